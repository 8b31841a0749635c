// The edit view's composite as functions of a document: the checkerboard, every blend mode against an independent
// reference, opacity and alpha, sampling at ratios above and below 1 (the half-strength line, the top/left edge
// asymmetry, negative offsets, composites and layers past the old 16-bit table limits), the selection outline and its
// stripes, the histogram and the view thumbnail.
#include "Src/Trevix/Edit/View/ViewComposite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
constexpr uint16_t WHITE = 65535;

// The checker tone of composite pixel (c, r), written from the rule, not from the code.
uint16_t CheckerTone(int c, int r)
{
    return ((c / 8) + (r / 8)) % 2 == 0 ? 0xF0F0 : 0xA0A0;
}

// A document whose background is the image (canvas = its size).
std::unique_ptr<COVDoc> DocOf(const CHalvicImage16& image)
{
    auto pDoc = std::make_unique<COVDoc>();
    EXPECT_EQ(1, pDoc->AddImageLayer(&image, L"background", -1));
    return pDoc;
}

// Adds a floating layer holding the image at the offset.
std::shared_ptr<COVLayer> AddLayerAt(COVDoc& doc, const CHalvicImage16& image, int x, int y)
{
    EXPECT_GT(doc.AddImageLayer(&image, L"layer", -1), 0);
    std::shared_ptr<COVLayer> pLayer = doc.GetLayer(doc.GetLayerCount() - 1);
    pLayer->m_ptOffset = CPointI(x, y);
    return pLayer;
}

std::unique_ptr<CHalvicImage16> Compose(COVDoc& doc, CRectI rcSrc, double dRatio, int w, int h)
{
    auto pImage = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(ComposeView(doc, rcSrc, dRatio, w, h, pImage.get()));
    return pImage;
}

// ==================================================================== independent blend reference (64-bit)

int64_t BlendChannel(int64_t b, int64_t s, int nMode)
{
    switch (nMode)
    {
    case BLEND_DARKEN:
        return b < s ? b : s;
    case BLEND_LIGHTEN:
        return b > s ? b : s;
    case BLEND_MULTIPLY:
        return (b * s + 32767) / 65536;
    case BLEND_SCREEN:
        return 65535 - ((65535 - b) * (65535 - s) + 32767) / 65535;
    case BLEND_OVERLAY:
        return b >= 32768 ? 65535 - ((65535 - b) * (65535 - s)) / 32768 : (b * s) / 32768;
    case BLEND_HARD_LIGHT:
        return s >= 32768 ? 65535 - ((65535 - b) * (65535 - s)) / 32768 : (b * s) / 32768;
    case BLEND_SOFT_LIGHT:
    {
        const double x = b / 65535.0;
        const double y = std::sqrt(s / 65535.0);
        const double d = y <= 0.25 ? ((16 * y - 12) * y + 4) * y : y;
        const double v = x <= 0.5 ? y - (1 - 2 * x) * y * (1 - y) : y + (2 * x - 1) * (d - y);
        return static_cast<int64_t>(v * 65535);
    }
    case BLEND_DIFFERENCE:
        return b > s ? b - s : s - b;
    default:
        return s;
    }
}

TEST(ViewComposite, EveryBlendModeAtFullStrengthIsTheBlendOverTheChecker)
{
    const int rgModes[] = {BLEND_NORMAL, BLEND_DARKEN,  BLEND_LIGHTEN,    BLEND_MULTIPLY,  BLEND_SCREEN,
                           BLEND_OVERLAY, BLEND_HARD_LIGHT, BLEND_SOFT_LIGHT, BLEND_DIFFERENCE};
    // 48 x 40: six checker columns and five rows, every source value a seeded draw over the whole 16-bit range.
    const std::unique_ptr<CHalvicImage16> pLayer = TestImages::Noise16(48, 40, /*nSeed=*/73);
    for (int nMode : rgModes)
    {
        SCOPED_TRACE("mode " + std::to_string(nMode));
        CHalvicImage16 background;
        ASSERT_TRUE(background.Create(48, 40));
        std::unique_ptr<COVDoc> pDoc = DocOf(background);
        pDoc->GetLayer(0)->m_bVisible = 0; // only the layer under test over the checker
        std::shared_ptr<COVLayer> pTop = AddLayerAt(*pDoc, *pLayer, 0, 0);
        pTop->m_nBlendMode = static_cast<uint8_t>(nMode);
        pTop->m_nOpacity = 255;
        for (uint32_t n = 0; n < pTop->m_Bmp.m_nTotalPixel; ++n)
            pTop->m_Bmp.m_pBits[n].a = 65535;

        CHalvicImage16 reference;
        ASSERT_TRUE(reference.Create(48, 40));
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 48; ++c)
            {
                const int64_t b = CheckerTone(c, r);
                const CPixel16 s = pTop->m_Bmp.GetPixel(c, r);
                reference.GetBuffer(c, r)[0] =
                    CPixel16(static_cast<uint16_t>(BlendChannel(b, s.r, nMode)),
                             static_cast<uint16_t>(BlendChannel(b, s.g, nMode)),
                             static_cast<uint16_t>(BlendChannel(b, s.b, nMode)));
            }
        const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 48, 40), 1.0, 48, 40);
        const CHalvicImage16& composite = *pComposite;
        // Soft light goes through a square root in double: one step either way of a truncation edge.
        const int nTolerance = nMode == BLEND_SOFT_LIGHT ? 1 : 0;
        EXPECT_TRUE(TestImages::ImagesNear(composite, reference, nTolerance, /*bAlpha=*/false));
        // The display picture made in the same pass is the working composite through To8Bit.
        CHalvicImage16 work;
        CHalvicImage8 shown;
        CHalvicImage8 converted;
        CHalvicImage8 expected;
        ASSERT_TRUE(ComposeView(*pDoc, CRectI(0, 0, 48, 40), 1.0, 48, 40, &work, &shown));
        ASSERT_TRUE(composite.To8Bit(&converted, VIEW_DISPLAY_TYPE));
        EXPECT_TRUE(TestImages::ImagesNear(shown, converted, 0));
        ASSERT_TRUE(reference.To8Bit(&expected, VIEW_DISPLAY_TYPE));
        EXPECT_TRUE(TestImages::ImagesNear(shown, expected, nTolerance));
    }
}

TEST(ViewComposite, NoOpacityOrNoAlphaLeavesTheChecker)
{
    struct
    {
        const char* pszName;
        uint8_t nOpacity;
        uint16_t nAlpha;
        double dRatio;
    } const rgCases[] = {
        {"opacity 0", 0, 65535, 1.0},
        {"alpha 0", 255, 0, 1.0},
        {"opacity 0 zoomed out", 0, 65535, 0.5},
        {"alpha 0 zoomed out", 255, 0, 0.5},
        {"alpha 255 rounds to no coverage at ratio 1", 255, 255, 1.0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Flat16(40, 24, CPixel16(1000, 2000, 3000, c.nAlpha));
        std::unique_ptr<COVDoc> pDoc = DocOf(*pImage);
        pDoc->GetLayer(0)->m_nOpacity = c.nOpacity;
        const int w = static_cast<int>(40 * c.dRatio);
        const int h = static_cast<int>(24 * c.dRatio);
        const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 40, 24), c.dRatio, w, h);
        const CHalvicImage16& composite = *pComposite;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col)
                ASSERT_EQ(CPixel16(CheckerTone(col, r), CheckerTone(col, r), CheckerTone(col, r)),
                          composite.GetPixel(col, r))
                    << col << "," << r;
    }
}

TEST(ViewComposite, HiddenLayersAndLayersOutsideTheShownPartContributeNothing)
{
    std::unique_ptr<CHalvicImage16> pBlack = TestImages::Flat16(64, 64, CPixel16(0, 0, 0));
    std::unique_ptr<COVDoc> pDoc = DocOf(*pBlack);
    std::unique_ptr<CHalvicImage16> pWhite = TestImages::Flat16(8, 8, CPixel16(WHITE, WHITE, WHITE));
    AddLayerAt(*pDoc, *pWhite, 40, 40);                       // outside the shown part (0, 0, 32, 32)
    AddLayerAt(*pDoc, *pWhite, 4, 4)->m_bVisible = 0;         // hidden
    const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 32, 32), 1.0, 32, 32);
        const CHalvicImage16& composite = *pComposite;
    const std::unique_ptr<CHalvicImage16> pExpected = TestImages::Flat16(32, 32, CPixel16(0, 0, 0));
    EXPECT_TRUE(TestImages::ImagesNear(composite, *pExpected, 0, /*bAlpha=*/false));
}

// ==================================================================== sampling

TEST(ViewComposite, ZoomedOutOnePixelLineShowsAtHalfStrengthOrNotAtAll)
{
    // A 16 x 16 black picture with one white column, at ratio 0.25: composite column i averages picture columns 4i
    // and 4i + 1 (rows alike), so a line on one of them shows at half strength and a line between them vanishes.
    struct
    {
        int nLine;
        int nShownColumn; // -1: no composite column shows it
    } const rgCases[] = {{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, 1}, {13, 3}, {15, -1}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE("line at column " + std::to_string(c.nLine));
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Flat16(16, 16, CPixel16(0, 0, 0));
        for (int y = 0; y < 16; ++y)
            pImage->GetBuffer(c.nLine, y)[0] = CPixel16(WHITE, WHITE, WHITE);
        std::unique_ptr<COVDoc> pDoc = DocOf(*pImage);
        const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 16, 16), 0.25, 4, 4);
        const CHalvicImage16& composite = *pComposite;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(col == c.nShownColumn ? (WHITE + WHITE) / 4 : 0, composite.GetPixel(col, r).g)
                    << col << "," << r;
    }
}

TEST(ViewComposite, RowJustAboveALayerShowsItsFirstRowButColumnJustLeftShowsNothing)
{
    // A white 4 x 4 layer at (10, 10) on black, at ratio 2: composite column or row 19 samples 9.5 - 10 = -0.5.
    std::unique_ptr<CHalvicImage16> pBlack = TestImages::Flat16(32, 32, CPixel16(0, 0, 0));
    std::unique_ptr<COVDoc> pDoc = DocOf(*pBlack);
    std::unique_ptr<CHalvicImage16> pWhite = TestImages::Flat16(4, 4, CPixel16(WHITE, WHITE, WHITE));
    AddLayerAt(*pDoc, *pWhite, 10, 10);
    const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 32, 32), 2.0, 64, 64);
        const CHalvicImage16& composite = *pComposite;
    auto white = [&](int c, int r) { return composite.GetPixel(c, r).g == WHITE; };
    EXPECT_TRUE(white(20, 19)) << "the row half a pixel above the layer samples its first row";
    EXPECT_FALSE(white(19, 20)) << "the column half a pixel left of the layer samples nothing";
    EXPECT_FALSE(white(20, 18)) << "a whole pixel above: nothing";
    EXPECT_TRUE(white(20, 20));
    EXPECT_TRUE(white(27, 27));
    EXPECT_FALSE(white(28, 27)) << "right of the layer";
    EXPECT_FALSE(white(27, 28)) << "below the layer";
}

TEST(ViewComposite, SampleTablesKeepTheEdgeRules)
{
    std::vector<VIEW_SAMPLE_PAIR> rg;
    // Eight composite columns over 4 shown pixels starting at 0, layer at offset 2 of 3 pixels: positions
    // 0, 0.5, ..., 3.5 less 2.
    BuildViewSampleTable(&rg, 8, 0, 4, 2, 3, /*bRows=*/false);
    const int rgColumns[8][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 1}, {0, 1}, {1, 2}, {1, 2}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(rgColumns[i][0], rg[i].n0) << i;
        EXPECT_EQ(rgColumns[i][1], rg[i].n1) << i;
    }
    BuildViewSampleTable(&rg, 8, 0, 4, 2, 3, /*bRows=*/true);
    EXPECT_EQ(-1, rg[1].n0) << "position -1.5: below -1 stays outside";
    EXPECT_EQ(-1, rg[2].n0) << "position -1 truncates to -1, less one: -2, outside";
    EXPECT_EQ(0, rg[3].n0) << "position -0.5: the first row";
    EXPECT_EQ(0, rg[3].n1);
    // The last pixel pairs with itself; past it nothing.
    BuildViewSampleTable(&rg, 4, 0, 4, 0, 3, /*bRows=*/false);
    EXPECT_EQ(2, rg[2].n0);
    EXPECT_EQ(2, rg[2].n1);
    EXPECT_EQ(-1, rg[3].n0);
}

TEST(ViewComposite, NegativeOffsetsShowTheLayersVisiblePart)
{
    std::unique_ptr<CHalvicImage16> pBlack = TestImages::Flat16(16, 16, CPixel16(0, 0, 0));
    std::unique_ptr<COVDoc> pDoc = DocOf(*pBlack);
    CHalvicImage16 layer;
    ASSERT_TRUE(layer.Create(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            layer.GetBuffer(x, y)[0] = CPixel16(static_cast<uint16_t>(1000 + x), static_cast<uint16_t>(2000 + y), 7);
    AddLayerAt(*pDoc, layer, -4, -2);
    const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 16, 16), 1.0, 16, 16);
        const CHalvicImage16& composite = *pComposite;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
        {
            const CPixel16 expected = c < 4 && r < 6 ? layer.GetPixel(c + 4, r + 2) : CPixel16(0, 0, 0);
            ASSERT_EQ(expected, composite.GetPixel(c, r)) << c << "," << r;
        }
}

TEST(ViewComposite, CompositesAndLayersPastTheOld16BitLimitsAreDrawn)
{
    {
        SCOPED_TRACE("a 5000-pixel-wide composite");
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Flat16(2500, 4, CPixel16(WHITE, 0, 0));
        std::unique_ptr<COVDoc> pDoc = DocOf(*pImage);
        const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 2500, 4), 2.0, 5000, 8);
        const CHalvicImage16& composite = *pComposite;
        for (int c : {0, 3999, 4000, 4999})
            EXPECT_EQ(CPixel16(WHITE, 0, 0), composite.GetPixel(c, 7)) << c;
    }
    {
        SCOPED_TRACE("columns of a layer beyond 32767");
        CHalvicImage16 image;
        ASSERT_TRUE(image.Create(40000, 2));
        for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
            image.m_pBits[n] = CPixel16(static_cast<uint16_t>(n % 40000), 0, 0);
        std::unique_ptr<COVDoc> pDoc = DocOf(image);
        const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(39990, 0, 10, 2), 1.0, 10, 2);
        const CHalvicImage16& composite = *pComposite;
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(39990 + c, composite.GetPixel(c, 1).r) << c;
    }
}

TEST(ViewComposite, ZoomedInLayerPixelsAreRepeated)
{
    // Ratio 3 over a 2 x 2 picture: each picture pixel fills 3 x 3 composite pixels, taken at alpha >> 8.
    CHalvicImage16 image;
    ASSERT_TRUE(image.Create(2, 2));
    image.GetBuffer(0, 0)[0] = CPixel16(100, 200, 300);
    image.GetBuffer(1, 0)[0] = CPixel16(400, 500, 600);
    image.GetBuffer(0, 1)[0] = CPixel16(700, 800, 900);
    image.GetBuffer(1, 1)[0] = CPixel16(WHITE, WHITE, WHITE, 32768); // coverage 128 of 255 over the checker
    std::unique_ptr<COVDoc> pDoc = DocOf(image);
    const std::unique_ptr<CHalvicImage16> pComposite = Compose(*pDoc, CRectI(0, 0, 2, 2), 3.0, 6, 6);
        const CHalvicImage16& composite = *pComposite;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
        {
            CPixel16 expected = image.GetPixel(c / 3, r / 3);
            if (c >= 3 && r >= 3)
            {
                const int t = CheckerTone(c, r);
                const uint16_t v = static_cast<uint16_t>(t + (WHITE - t) * 128 / 255);
                expected = CPixel16(v, v, v);
            }
            expected.a = 65535;
            EXPECT_EQ(expected, composite.GetPixel(c, r)) << c << "," << r;
        }
}

// ==================================================================== selection outline

TEST(ViewComposite, OutlineOfAFilledRectangleIsItsBorder)
{
    CChannel8 selection;
    ASSERT_TRUE(selection.Create(20, 16));
    std::fill_n(selection.m_pBits, selection.m_nbyteSize, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 5; x < 15; ++x)
            selection.Set(x, y, 255);
    CChannel8 outline;
    uint32_t nPeak = 0;
    ASSERT_TRUE(BuildSelectionOutline(selection, CRectI(0, 0, 20, 16), 1.0, 20, 16, &outline, &nPeak));
    EXPECT_EQ(255u, nPeak);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const bool bInside = x >= 5 && x < 15 && y >= 4 && y < 12;
            const bool bBorder = bInside && (x == 5 || x == 14 || y == 4 || y == 11);
            ASSERT_EQ(bBorder ? 1 : 0, outline.Get(x, y)) << x << "," << y;
        }
    // Filling the whole map: only the map's own border is outline.
    std::fill_n(selection.m_pBits, selection.m_nbyteSize, 200);
    ASSERT_TRUE(BuildSelectionOutline(selection, CRectI(0, 0, 20, 16), 1.0, 20, 16, &outline, &nPeak));
    EXPECT_EQ(1, outline.Get(0, 7));
    EXPECT_EQ(1, outline.Get(19, 7));
    EXPECT_EQ(0, outline.Get(10, 7));
}

TEST(ViewComposite, OutlineFollowsTheZoomAndTheFeatheredPeak)
{
    // A soft selection peaking at 128: pixels at 64 or more count, and the outline is drawn at half strength.
    CChannel8 selection;
    ASSERT_TRUE(selection.Create(10, 10));
    std::fill_n(selection.m_pBits, selection.m_nbyteSize, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            selection.Set(x, y, x == 2 ? 63 : 128);
    CChannel8 outline;
    uint32_t nPeak = 0;
    ASSERT_TRUE(BuildSelectionOutline(selection, CRectI(0, 0, 10, 10), 2.0, 20, 20, &outline, &nPeak));
    EXPECT_EQ(128u, nPeak);
    // Composite (j, i) samples selection column (int)(j / 2 + 0.5): columns 3..5 are set, i.e. composite columns
    // 5..10 and rows 2..5 composite rows 3..10; row 6 lies inside, so only its ends are outline.
    EXPECT_EQ(0, outline.Get(4, 6));
    EXPECT_EQ(1, outline.Get(5, 6));
    EXPECT_EQ(0, outline.Get(6, 6));
    EXPECT_EQ(1, outline.Get(10, 6));
    EXPECT_EQ(0, outline.Get(11, 6));
    EXPECT_EQ(1, outline.Get(7, 3)) << "the top row of the set area: (int)(3 / 2 + 0.5) = 2";
    EXPECT_EQ(0, outline.Get(7, 2));
    EXPECT_EQ(0, outline.Get(7, 4)) << "inside";
}

TEST(ViewComposite, SelectionOfZeroesAndOnesDrawsNoNewOutline)
{
    CChannel8 selection;
    ASSERT_TRUE(selection.Create(8, 8));
    for (uint32_t n = 0; n < selection.m_nbyteSize; ++n)
        selection.m_pBits[n] = static_cast<uint8_t>(n % 2);
    CChannel8 outline;
    ASSERT_TRUE(outline.Create(3, 3));
    std::fill_n(outline.m_pBits, outline.m_nbyteSize, 7);
    uint32_t nPeak = 99;
    EXPECT_FALSE(BuildSelectionOutline(selection, CRectI(0, 0, 8, 8), 1.0, 8, 8, &outline, &nPeak));
    EXPECT_EQ(3u, outline.m_nWidth) << "the previous outline stays";
    EXPECT_EQ(7, outline.Get(1, 1));
    EXPECT_EQ(99u, nPeak);
}

// The outline rule pixel by pixel, as written: the nearest selection pixel of each composite pixel is set at or above
// half the peak; a set pixel is outline on the map's border or beside a pixel that is not set.
std::vector<uint8_t> LiteralOutline(const CChannel8& selection, const CRectI& rcSrc, double dRatio, int w, int h)
{
    const uint8_t nPeak = *std::max_element(selection.m_pBits, selection.m_pBits + selection.m_nbyteSize);
    auto isSet = [&](int x, int y) {
        const int sx = std::clamp(rcSrc.x + int(x / dRatio + 0.5), 0, int(selection.m_nWidth) - 1);
        const int sy = std::clamp(rcSrc.y + int(y / dRatio + 0.5), 0, int(selection.m_nHeight) - 1);
        return selection.Get(sx, sy) >= nPeak / 2;
    };
    std::vector<uint8_t> rg(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rg[size_t(y) * size_t(w) + size_t(x)] =
                isSet(x, y) && (x == 0 || y == 0 || x == w - 1 || y == h - 1 || !isSet(x - 1, y) ||
                                !isSet(x + 1, y) || !isSet(x, y - 1) || !isSet(x, y + 1));
    return rg;
}

// A view-sized outline is built in row strips, on helpers or one after the other: rows at strip edges need the rows
// of the neighbouring strips. Blocks of 0, half and full peak with single odd pixels, at ratios that shrink, keep and
// enlarge, each outline a million pixels or more, equal the literal rule.
TEST(ViewComposite, OutlineBuiltInStripsFollowsTheLiteralRule)
{
    constexpr int SEL_W = 1500, SEL_H = 1300;
    CChannel8 selection;
    ASSERT_TRUE(selection.Create(SEL_W, SEL_H));
    uint32_t nSeed = 5;
    auto next = [&nSeed] {
        nSeed = nSeed * 1103515245u + 12345u;
        return nSeed >> 16;
    };
    const uint8_t rgLevels[] = {0, 90, 180};
    std::vector<uint8_t> rgCells(size_t(SEL_W / 37 + 1) * size_t(SEL_H / 29 + 1));
    for (uint8_t& c : rgCells)
        c = rgLevels[next() % 3];
    for (int y = 0; y < SEL_H; ++y)
        for (int x = 0; x < SEL_W; ++x)
            selection.Set(x, y, rgCells[size_t(y / 29) * size_t(SEL_W / 37 + 1) + size_t(x / 37)]);
    for (int k = 0; k < 3000; ++k)
        selection.Set(int(next() % SEL_W), int(next() % SEL_H), rgLevels[next() % 3]);
    struct CASE
    {
        double dRatio;
        CRectI rcSrc;
        int w, h;
    } rgCases[] = {{0.8, CRectI(0, 0, SEL_W, SEL_H), 1200, 1040},
                   {1.0, CRectI(211, 97, 1100, 1000), 1100, 1000},
                   {2.0, CRectI(300, 200, 520, 500), 1040, 1000}};
    for (int nHelpers : {0, 8})
    {
        std::unique_ptr<CTestAlgorithmWorker> pWorker;
        if (nHelpers > 0)
            pWorker = std::make_unique<CTestAlgorithmWorker>(nHelpers);
        for (const CASE& c : rgCases)
        {
            CChannel8 outline;
            uint32_t nPeak = 0;
            ASSERT_TRUE(BuildSelectionOutline(selection, c.rcSrc, c.dRatio, c.w, c.h, &outline, &nPeak));
            EXPECT_EQ(180u, nPeak);
            ASSERT_EQ(uint32_t(c.w), outline.m_nWidth);
            ASSERT_EQ(uint32_t(c.h), outline.m_nHeight);
            const std::vector<uint8_t> rgWant = LiteralOutline(selection, c.rcSrc, c.dRatio, c.w, c.h);
            EXPECT_TRUE(std::equal(rgWant.begin(), rgWant.end(), outline.m_pBits))
                << "ratio " << c.dRatio << " on " << nHelpers << " helpers";
        }
    }
}

TEST(ViewComposite, OutlineStripesMoveWithThePhase)
{
    ASSERT_TRUE(PrepareBlendingTable());
    CChannel8 outline;
    ASSERT_TRUE(outline.Create(16, 3));
    std::fill_n(outline.m_pBits, outline.m_nbyteSize, 1);
    outline.Set(0, 0, 0); // a pixel off the outline keeps the canvas
    auto draw = [&](int nPhase, uint32_t nOpacity) {
        std::unique_ptr<CHalvicImage8> pCanvas = TestImages::Flat8(20, 5, CPixel8(100, 100, 100, 255));
        DrawSelectionOutline(pCanvas.get(), CPointI(2, 1), outline, nOpacity, nPhase);
        return pCanvas;
    };
    const std::unique_ptr<CHalvicImage8> p0 = draw(0, 255);
    EXPECT_EQ(100, p0->GetPixel(2, 1).r) << "not an outline pixel";
    EXPECT_EQ(100, p0->GetPixel(1, 1).r) << "left of the outline";
    for (int i = 0; i < 3; ++i)
        for (int j = 1; j < 16; ++j)
        {
            const bool bWhite = ((i + j) / 4) % 2 == 0;
            EXPECT_EQ(bWhite ? 255 : 0, p0->GetPixel(2 + j, 1 + i).r) << j << "," << i;
        }
    // One step of the phase moves the stripes one pixel to the left; a phase below zero counts on.
    const std::unique_ptr<CHalvicImage8> p1 = draw(1, 255);
    const std::unique_ptr<CHalvicImage8> pMinus = draw(-1, 255);
    for (int j = 1; j < 15; ++j)
    {
        EXPECT_EQ(p0->GetPixel(2 + j + 1, 2).r, p1->GetPixel(2 + j, 2).r) << j;
        EXPECT_EQ(p0->GetPixel(2 + j, 2).r, pMinus->GetPixel(2 + j + 1, 2).r) << j;
    }
    // At half strength the stripes mix halfway toward white and black.
    const std::unique_ptr<CHalvicImage8> pHalf = draw(0, 128);
    EXPECT_EQ(g_pFwdBlendTab[128 * 256 + 255] + g_pBkBlendTab[128 * 256 + 100], pHalf->GetPixel(3, 1).r);
    EXPECT_EQ(g_pFwdBlendTab[128 * 256 + 0] + g_pBkBlendTab[128 * 256 + 100], pHalf->GetPixel(6, 1).r);
    EXPECT_NEAR(177, pHalf->GetPixel(3, 1).r, 1);
    EXPECT_NEAR(50, pHalf->GetPixel(6, 1).r, 1);
}

// ==================================================================== histogram

TEST(ViewComposite, HistogramOfAFlatImageIsOneFullBar)
{
    // 2048 pixels of 32768 in every channel (grey 32768 too): bin 64; the scale is capped at 4 x 2048 / 128 = 64,
    // so the bar reaches the top and the grey lift lands on the colour lifts: 80 + 140.
    std::unique_ptr<CHalvicImage16> pImage = TestImages::Flat16(64, 32, CPixel16(32768, 32768, 32768));
    CHalvicImage8 picture;
    ASSERT_TRUE(DrawViewHistogram(pImage.get(), 38, &picture));
    ASSERT_EQ(128u, picture.m_nWidth);
    ASSERT_EQ(38u, picture.m_nHeight);
    for (int y = 0; y < 38; ++y)
    {
        EXPECT_EQ(CPixel8(220, 220, 220, 255), picture.GetPixel(64, y)) << y;
        EXPECT_EQ(CPixel8(0, 0, 0, 255), picture.GetPixel(63, y)) << y;
    }
}

TEST(ViewComposite, HistogramBarsGrowFromTheBottomInTheirOwnChannels)
{
    // Half the pixels red 65535 (bin 127, grey 19660 -> bin 38), half green 65535 (bin 127, grey 39321 -> bin 76).
    CHalvicImage16 image;
    ASSERT_TRUE(image.Create(64, 64));
    for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
        image.m_pBits[n] = n % 2 == 0 ? CPixel16(WHITE, 0, 0) : CPixel16(0, WHITE, 0);
    CHalvicImage8 picture;
    ASSERT_TRUE(DrawViewHistogram(&image, 38, &picture));
    // The largest bin is blue 0 with 4096; the scale is capped at 4 x 4096 / 128 = 128. Red and green bin 127 hold
    // 2048 each: 2048 * 38 / 128 = 608 rows, the whole height.
    EXPECT_EQ(CPixel8(80, 80, 0, 255), picture.GetPixel(127, 0)) << "red and green bars at the top of bin 127";
    EXPECT_EQ(CPixel8(140, 140, 140, 255), picture.GetPixel(38, 37)) << "grey alone in bin 38";
    EXPECT_EQ(CPixel8(0, 0, 0, 255), picture.GetPixel(100, 20));
}

TEST(ViewComposite, HistogramStaysBlankBelowTheCountedMinimum)
{
    struct
    {
        const char* pszName;
        uint32_t w, h;
        uint16_t nAlpha;
    } const rgCases[] = {
        {"1200 pixels", 40, 30, 65535},
        {"all transparent", 100, 100, 0},
        {"1280 pixels is enough", 40, 32, 65535},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Flat16(c.w, c.h, CPixel16(5000, 5000, 5000, c.nAlpha));
        CHalvicImage8 picture;
        ASSERT_TRUE(DrawViewHistogram(pImage.get(), 38, &picture));
        bool bBlank = true;
        for (uint32_t n = 0; n < picture.m_nTotalPixel; ++n)
            bBlank = bBlank && picture.m_pBits[n] == CPixel8(0, 0, 0, 0);
        EXPECT_EQ(c.w * c.h < 1280 || c.nAlpha == 0, bBlank);
    }
    CHalvicImage8 picture;
    ASSERT_TRUE(DrawViewHistogram(nullptr, 38, &picture)) << "no current layer: a cleared picture";
    EXPECT_EQ(CPixel8(0, 0, 0, 0), picture.GetPixel(5, 5));
}

TEST(ViewComposite, HistogramIgnoresTransparentPixelsAndSamplesEveryStepThPixel)
{
    {
        SCOPED_TRACE("transparent pixels are not counted");
        CHalvicImage16 image;
        ASSERT_TRUE(image.Create(80, 40));
        for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
            image.m_pBits[n] = n % 2 == 0 ? CPixel16(WHITE, 0, 0) : CPixel16(0, 0, WHITE, 0);
        CHalvicImage8 picture;
        ASSERT_TRUE(DrawViewHistogram(&image, 38, &picture));
        EXPECT_EQ(0, picture.GetPixel(127, 37).b) << "no blue bar: the blue pixels are transparent";
        EXPECT_EQ(80, picture.GetPixel(127, 37).r);
    }
    {
        SCOPED_TRACE("900000 pixels: every third one");
        CHalvicImage16 image;
        ASSERT_TRUE(image.Create(1000, 900));
        for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
            image.m_pBits[n] = n % 3 == 0 ? CPixel16(0, 0, 0) : CPixel16(WHITE, WHITE, WHITE);
        CHalvicImage8 picture;
        ASSERT_TRUE(DrawViewHistogram(&image, 38, &picture));
        EXPECT_EQ(CPixel8(220, 220, 220, 255), picture.GetPixel(0, 37)) << "the sampled pixels are all black";
        EXPECT_EQ(CPixel8(0, 0, 0, 255), picture.GetPixel(127, 37)) << "the white ones are skipped";
    }
}

// ==================================================================== view thumbnail

TEST(ViewComposite, ThumbnailFadesItsLowerHalf)
{
    std::unique_ptr<CHalvicImage8> pPicture = TestImages::Flat8(400, 100, CPixel8(10, 20, 30, 255));
    CHalvicImage8 thumb;
    ASSERT_TRUE(MakeViewThumb(*pPicture, &thumb));
    ASSERT_EQ(200u, thumb.m_nWidth);
    ASSERT_EQ(50u, thumb.m_nHeight);
    const struct
    {
        int r;
        uint8_t a; // min(255, (50 - r) * 512 / 50)
    } rgRows[] = {{0, 255}, {25, 255}, {26, 245}, {40, 102}, {49, 10}};
    for (const auto& row : rgRows)
        for (int c : {0, 199})
            EXPECT_EQ(CPixel8(10, 20, 30, row.a), thumb.GetPixel(c, row.r)) << c << "," << row.r;
    // A side that would shrink to nothing makes no thumbnail.
    std::unique_ptr<CHalvicImage8> pThin = TestImages::Flat8(1, 1000, CPixel8(1, 2, 3, 255));
    EXPECT_FALSE(MakeViewThumb(*pThin, &thumb));
    EXPECT_EQ(200u, thumb.m_nWidth) << "the previous thumbnail stays";
}

TEST(ViewComposite, ThumbnailAveragesWhatItShrinks)
{
    // A one-pixel checker of black and white reduced 4:1 comes out mid-grey, not black or white.
    std::unique_ptr<CHalvicImage8> pPicture =
        TestImages::Checker8(800, 400, 1, CPixel8(0, 0, 0, 255), CPixel8(255, 255, 255, 255));
    CHalvicImage8 thumb;
    ASSERT_TRUE(MakeViewThumb(*pPicture, &thumb));
    ASSERT_EQ(200u, thumb.m_nWidth);
    EXPECT_NEAR(127, thumb.GetPixel(50, 10).g, 2);
}
} // namespace

// ==================================================================== parts of the composite

namespace
{
// The bytes of the part of an image.
std::vector<uint8_t> PartBytes(const CHalvicImage8& image, const CRectI& rc)
{
    std::vector<uint8_t> rg;
    for (int y = rc.y; y < rc.Bottom(); ++y)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(image.GetBuffer(rc.x, y));
        rg.insert(rg.end(), p, p + size_t(rc.width) * sizeof(CPixel8));
    }
    return rg;
}

std::vector<uint8_t> AllBytes(const CHalvicImage8& image)
{
    return PartBytes(image, CRectI(0, 0, int(image.m_nWidth), int(image.m_nHeight)));
}

// A background with noisy colours, a half-transparent noisy layer reaching beyond the canvas on the left and a
// multiplying layer with noisy alpha: every sampling rule and blend path has pixels to work on.
std::unique_ptr<COVDoc> LayeredDoc(int w, int h)
{
    std::unique_ptr<COVDoc> pDoc = DocOf(*TestImages::Noise16(uint32_t(w), uint32_t(h), 3));
    std::shared_ptr<COVLayer> pNormal = AddLayerAt(*pDoc, *TestImages::Noise16(70, 50, 5, true), -20, 30);
    pNormal->m_nOpacity = 200;
    std::shared_ptr<COVLayer> pMultiply = AddLayerAt(*pDoc, *TestImages::Noise16(60, 45, 7, true), 90, 11);
    pMultiply->m_nBlendMode = BLEND_MULTIPLY;
    return pDoc;
}

struct VIEW_CASE
{
    const char* pszName;
    double dRatio;
    CRectI rcSrc; // the shown part of the 200 x 150 canvas
};

// Ratios 1, 0.5, 0.25, 2, ratios that do not divide the sides, and views scrolled into the canvas.
const VIEW_CASE VIEW_CASES[] = {
    {"Ratio1", 1.0, CRectI(0, 0, 200, 150)},
    {"Ratio0_5", 0.5, CRectI(0, 0, 200, 150)},
    {"Ratio0_25", 0.25, CRectI(0, 0, 200, 150)},
    {"Ratio2", 2.0, CRectI(0, 0, 200, 150)},
    {"Ratio0_37", 0.37, CRectI(0, 0, 200, 150)},
    {"Ratio3Scrolled", 3.0, CRectI(57, 41, 70, 50)},
    {"Ratio2Scrolled", 2.0, CRectI(100, 75, 100, 75)},
    {"Ratio1Scrolled", 1.0, CRectI(33, 20, 120, 90)},
    {"Ratio0_5Scrolled", 0.5, CRectI(31, 17, 150, 120)},
};

class ViewCompositePart : public ::testing::TestWithParam<VIEW_CASE>
{
protected:
    int Width() const { return int(GetParam().rcSrc.width * GetParam().dRatio); }
    int Height() const { return int(GetParam().rcSrc.height * GetParam().dRatio); }
    std::unique_ptr<CHalvicImage8> Whole(COVDoc& doc) const
    {
        CHalvicImage16 work;
        auto pPicture = std::make_unique<CHalvicImage8>();
        EXPECT_TRUE(ComposeView(doc, GetParam().rcSrc, GetParam().dRatio, Width(), Height(), &work, pPicture.get()));
        return pPicture;
    }
    // The part of the composite that rcDoc reaches composed again into the picture; the part.
    CRectI Recompose(COVDoc& doc, const CRectI& rcDoc, CHalvicImage8* pPicture) const
    {
        const CRectI rcPart = ViewPartOfDocRect(rcDoc, GetParam().rcSrc, Width(), Height());
        if (rcPart.width == 0)
            return rcPart;
        CHalvicImage16 work;
        CHalvicImage8 part;
        EXPECT_TRUE(
            ComposeViewPart(doc, GetParam().rcSrc, GetParam().dRatio, Width(), Height(), rcPart, &work, &part));
        for (int y = 0; y < rcPart.height; ++y)
            for (int x = 0; x < rcPart.width; ++x)
                *pPicture->GetBuffer(rcPart.x + x, rcPart.y + y) = *part.GetBuffer(x, y);
        return rcPart;
    }
};

TEST_P(ViewCompositePart, APartHasTheBytesOfTheWholeCompositeThere)
{
    std::unique_ptr<COVDoc> pDoc = LayeredDoc(200, 150);
    const std::unique_ptr<CHalvicImage8> pWhole = Whole(*pDoc);
    const CHalvicImage8& whole = *pWhole;
    const int w = Width(), h = Height();
    for (const CRectI& rc : {CRectI(0, 0, w, h), CRectI(0, 0, 1, 1), CRectI(w - 1, h - 1, 1, 1),
                             CRectI(w / 3, h / 4, w / 2, h / 3), CRectI(3, h / 2, w - 3, 1), CRectI(w / 2, 0, 1, h)})
    {
        CHalvicImage16 work;
        CHalvicImage8 part;
        ASSERT_TRUE(ComposeViewPart(*pDoc, GetParam().rcSrc, GetParam().dRatio, w, h, rc, &work, &part));
        ASSERT_EQ(uint32_t(rc.width), part.m_nWidth);
        ASSERT_EQ(uint32_t(rc.height), part.m_nHeight);
        EXPECT_TRUE(PartBytes(whole, rc) == AllBytes(part)) << rc.x << "," << rc.y << " " << rc.width << "x" << rc.height;
    }
}

TEST_P(ViewCompositePart, RecomposingWhatEachChangeReachesGivesTheWholeRecomposition)
{
    std::unique_ptr<COVDoc> pDoc = LayeredDoc(200, 150);
    std::unique_ptr<CHalvicImage8> pShown = Whole(*pDoc);
    CHalvicImage8& shown = *pShown;
    uint32_t nSeed = 11;
    auto next = [&nSeed](int n) {
        nSeed = nSeed * 1103515245u + 12345u;
        return int((nSeed >> 8) % uint32_t(n));
    };
    int nSmallerParts = 0;
    for (int k = 0; k < 24; ++k)
    {
        CRectI rcChanged;
        if (k % 3 != 2)
        {
            // A layer moves, also partly or wholly off the canvas: its old and new places change.
            std::shared_ptr<COVLayer> pLayer = pDoc->GetLayer(1 + k % 2);
            rcChanged = pLayer->GetCanvasRect();
            pLayer->m_ptOffset = CPointI(next(260) - 70, next(200) - 50);
            const CRectI rcNow = pLayer->GetCanvasRect();
            EnlargeRect(&rcChanged, rcNow.Left(), rcNow.Top(), rcNow.Right(), rcNow.Bottom());
        }
        else
        {
            // Pixels of the background change inside a small rectangle, a one-pixel one among them.
            CHalvicImage16& bmp = pDoc->GetLayer(0)->m_Bmp;
            rcChanged = k == 2 ? CRectI(next(200), next(150), 1, 1) : CRectI(next(180), next(130), 1 + next(20), 1 + next(20));
            for (int y = rcChanged.y; y < rcChanged.Bottom(); ++y)
                for (int x = rcChanged.x; x < rcChanged.Right(); ++x)
                    *bmp.GetBuffer(x, y) = CPixel16(uint16_t(next(65536)), 0, uint16_t(next(65536)), 65535);
        }
        const CRectI rcPart = Recompose(*pDoc, rcChanged, &shown);
        ASSERT_TRUE(AllBytes(*Whole(*pDoc)) == AllBytes(shown)) << "change " << k;
        if (rcPart.width * rcPart.height < Width() * Height())
            ++nSmallerParts;
    }
    EXPECT_GT(nSmallerParts, 12) << "most changes recompose less than the whole";
}

INSTANTIATE_TEST_SUITE_P(Views, ViewCompositePart, ::testing::ValuesIn(VIEW_CASES),
                         [](const ::testing::TestParamInfo<VIEW_CASE>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(ViewComposite, APartOutsideTheCompositeOrEmptyIsRefused)
{
    std::unique_ptr<COVDoc> pDoc = LayeredDoc(200, 150);
    const CRectI rcSrc(0, 0, 200, 150);
    for (const CRectI& rc : {CRectI(0, 0, 0, 5), CRectI(-1, 0, 5, 5), CRectI(0, -1, 5, 5), CRectI(196, 0, 5, 5),
                             CRectI(0, 146, 5, 5), CRectI(0, 0, 201, 150)})
    {
        CHalvicImage16 work;
        EXPECT_FALSE(ComposeViewPart(*pDoc, rcSrc, 1.0, 200, 150, rc, &work)) << rc.x << "," << rc.y;
    }
}

TEST(ViewComposite, TheViewPartOfADocumentRectangleIsClippedToTheComposite)
{
    const CRectI rcSrc(0, 0, 200, 150);
    EXPECT_EQ(CRectI(), ViewPartOfDocRect(CRectI(), rcSrc, 200, 150)) << "nothing changed";
    EXPECT_EQ(CRectI(), ViewPartOfDocRect(CRectI(400, 10, 20, 20), rcSrc, 200, 150)) << "far right of the shown part";
    EXPECT_EQ(CRectI(), ViewPartOfDocRect(CRectI(-60, -60, 20, 20), rcSrc, 200, 150)) << "far above and left";
    EXPECT_EQ(CRectI(0, 0, 200, 150), ViewPartOfDocRect(CRectI(-500, -500, 2000, 2000), rcSrc, 200, 150));
    const CRectI rc = ViewPartOfDocRect(CRectI(100, 50, 10, 10), rcSrc, 100, 75);
    EXPECT_LE(rc.x, 50);
    EXPECT_GE(rc.Right(), 55);
    EXPECT_LT(rc.width, 12) << "a small change stays small at half size";
}
} // namespace
