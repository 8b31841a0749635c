// The mask view's composition: sampling at each zoom, the show modes, the fade of the original, the trimap, stroke
// and segment tints, the outline map, and a changed rectangle recomposed equal to a whole composition.
#include "Src/Mask/View/MaskViewCompositor.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Pixel/BlockMean.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace
{
// A 16-bit working image whose pixels come from 8-bit sRGB values, so expectations are written in 8 bits (the
// conversion there and back is exact, checked by EightBitValuesSurviveTheWorkingImage).
std::unique_ptr<CHalvicImage16> From8(uint32_t nWidth, uint32_t nHeight,
                                      const std::function<CPixel8(int x, int y)>& fnPixel)
{
    CHalvicImage8 img8;
    if (!img8.Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            img8.PutPixel(static_cast<int>(x), static_cast<int>(y), fnPixel(static_cast<int>(x), static_cast<int>(y)));
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->From8Bit(&img8, COLOR_SPACE_SRGB))
        return nullptr;
    return img;
}

std::unique_ptr<CHalvicImage16> Flat(uint32_t nWidth, uint32_t nHeight, CPixel8 px)
{
    return From8(nWidth, nHeight, [px](int, int) { return px; });
}

std::unique_ptr<CChannel8> Plane(uint32_t nWidth, uint32_t nHeight, const std::function<uint8_t(int x, int y)>& fn)
{
    auto ch = std::make_unique<CChannel8>();
    if (!ch->Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            ch->Set(static_cast<int>(x), static_cast<int>(y), fn(static_cast<int>(x), static_cast<int>(y)));
    return ch;
}

// The whole image shown at the ratio, in a display area that holds it.
MASK_VIEW_INPUT WholeImage(const CHalvicImage16* pImage, double dRatio, int nMode)
{
    MASK_VIEW_INPUT in;
    in.pWorking = pImage;
    in.rcShown = CRectI(0, 0, static_cast<int>(pImage->m_nWidth), static_cast<int>(pImage->m_nHeight));
    in.dRatio = dRatio;
    in.rcDisplay = CRectI(0, 40, 4000, 3000);
    in.nShowMode = nMode;
    return in;
}

// The sRGB picture of a working image's pixel.
CPixel8 Srgb(const CPixel16& px)
{
    CPixel8 out;
    CPixel16 in = px;
    CColorSpace::PixelToSRGB8(&in, &out, 1);
    return out;
}

// The fixture of the goldens: a colour ramp with a soft-edged transparent disc cut out of it.
std::unique_ptr<CHalvicImage16> GoldenSource()
{
    constexpr uint32_t W = 96, H = 64;
    auto img = TestImages::Ramp16(W, H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
        {
            const double dCover = TestImages::DiscCoverage(W, H, /*dRadius=*/20, /*dEdge=*/8, x, y);
            img->GetBuffer(static_cast<int>(x), static_cast<int>(y))->a =
                static_cast<uint16_t>(std::lround(65535 * (1 - dCover)));
        }
    return img;
}

TEST(MaskViewComposeTest, EightBitValuesSurviveTheWorkingImage)
{
    // Precondition of the hand-checked values below.
    // Blue takes every value too: 7 x mod 256 runs through them all.
    auto img = From8(256, 1, [](int x, int) { return CPixel8(x, 255 - x, x * 7 % 256, x); });
    ASSERT_TRUE(img);
    for (int x = 0; x < 256; ++x)
    {
        const CPixel8 px = Srgb(img->GetPixel(x, 0));
        ASSERT_EQ(px, CPixel8(x, 255 - x, x * 7 % 256, x)) << "x " << x;
    }
}

// ---- Sampling at each zoom ------------------------------------------------------------------------------------

struct GOLDEN_CASE
{
    const char* pszFile;
    double dRatio;
    int nWidth, nHeight; // the picture's size
};

TEST(MaskViewComposeTest, GoldenPicturesAtEachRatio)
{
    const GOLDEN_CASE rgCases[] = {
        {"Mask/MaskViewRatio1.png", 1.0, 96, 64},
        {"Mask/MaskViewRatio0.5.png", 0.5, 48, 32},
        {"Mask/MaskViewRatio2.png", 2.0, 192, 128},
        {"Mask/MaskViewRatio0.333333.png", 0.333333, 32, 21}, // 96 x 0.333333 + 0.5 = 32.49, 64 x ... = 21.83
    };
    auto img = GoldenSource();
    ASSERT_TRUE(img);
    for (const GOLDEN_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszFile);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(WholeImage(img.get(), c.dRatio, MV_SM_NORMAL)));
        ASSERT_EQ(comp.GetPicture().m_nWidth, static_cast<uint32_t>(c.nWidth));
        ASSERT_EQ(comp.GetPicture().m_nHeight, static_cast<uint32_t>(c.nHeight));
        EXPECT_TRUE(Golden::MatchesPng(c.pszFile, comp.GetPicture(), /*nTolerance=*/0));
    }
}

TEST(MaskViewComposeTest, RatioOneIsTheShownPartPixelForPixel)
{
    auto img = TestImages::Noise16(40, 30, /*nSeed=*/7, /*bNoisyAlpha=*/true);
    CHalvicImage8 whole;
    ASSERT_TRUE(img->To8Bit(&whole, COLOR_SPACE_SRGB));
    MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_MASK);
    in.nOrgOpacity = MASK_ORG_OPACITY_FULL; // mode 3 at full opacity keeps colours and alphas
    in.rcShown = CRectI(5, 3, 20, 11);
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    const CHalvicImage8& pic = comp.GetPicture();
    ASSERT_EQ(pic.m_nWidth, 20u);
    ASSERT_EQ(pic.m_nHeight, 11u);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pic.GetPixel(x, y), whole.GetPixel(x + 5, y + 3)) << x << "," << y;
}

TEST(MaskViewComposeTest, HalfRatioIsTheExactTwoByTwoIntegerMean)
{
    auto img = TestImages::Noise16(64, 48, /*nSeed=*/11, /*bNoisyAlpha=*/true);
    CHalvicImage16 half16;
    ASSERT_TRUE((LevelReduce<uint16_t, 4>(img.get(), &half16, /*n=*/2, /*bRoundUp=*/false)));
    CHalvicImage8 half;
    ASSERT_TRUE(half16.To8Bit(&half, COLOR_SPACE_SRGB));

    MASK_VIEW_INPUT in = WholeImage(img.get(), 0.5, MV_SM_MASK);
    in.nOrgOpacity = MASK_ORG_OPACITY_FULL;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_TRUE(comp.IsZoomedOut());
    EXPECT_TRUE(TestImages::ImagesNear(comp.GetPicture(), half, /*nTolerance=*/0));
}

TEST(MaskViewComposeTest, DoubleRatioRepeatsEachSourcePixelTwice)
{
    // Picture column j shows source column left + j / 2 rounded half up, the rounding the view's point mapping
    // uses, so a tool edits the pixel shown under the cursor: the first picture column shows half a source pixel,
    // every later source pixel two columns, and the last column reaches one pixel past the shown part (the last
    // image column again at the image's edge).
    struct CASE
    {
        CRectI rcShown;
        int rgColumn[6];
        int rgRow[4];
    };
    const CASE rgCases[] = {
        {CRectI(0, 0, 3, 2), {0, 1, 1, 2, 2, 3}, {0, 1, 1, 2}},
        {CRectI(2, 2, 3, 2), {2, 3, 3, 4, 4, 4}, {2, 3, 3, 3}}, // at the image's bottom-right edge
    };
    auto img = TestImages::Noise16(5, 4, /*nSeed=*/3);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.rcShown.x);
        MASK_VIEW_INPUT in = WholeImage(img.get(), 2.0, MV_SM_NORMAL);
        in.rcShown = c.rcShown;
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        ASSERT_EQ(comp.GetPicture().m_nWidth, 6u);
        ASSERT_EQ(comp.GetPicture().m_nHeight, 4u);
        EXPECT_FALSE(comp.IsZoomedOut());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 6; ++j)
                ASSERT_EQ(comp.GetPicture().GetPixel(j, i), Srgb(img->GetPixel(c.rgColumn[j], c.rgRow[i])))
                    << j << "," << i;
    }
}

TEST(MaskViewComposeTest, PictureIsCentredInTheDisplayArea)
{
    auto img = Flat(100, 50, CPixel8(10, 20, 30, 255));
    struct CASE
    {
        CRectI rcDisplay;
        CRectI rcExpected;
    };
    const CASE rgCases[] = {
        {CRectI(0, 40, 1901, 1001), CRectI(900, 515, 100, 50)},
        {CRectI(0, 40, 100, 50), CRectI(0, 40, 100, 50)},
        // Wider than the display: the offset is a negative half, truncated toward zero.
        {CRectI(0, 40, 97, 47), CRectI(-1, 39, 100, 50)},
    };
    for (const CASE& c : rgCases)
    {
        MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_NORMAL);
        in.rcDisplay = c.rcDisplay;
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_EQ(comp.GetImageRect(), c.rcExpected) << c.rcDisplay.width;
    }
}

TEST(MaskViewComposeTest, RefusedCompositionKeepsThePreviousPicture)
{
    auto img = Flat(20, 20, CPixel8(10, 20, 30, 255));
    auto other = Flat(20, 20, CPixel8(200, 100, 50, 255));
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(WholeImage(img.get(), 1.0, MV_SM_NORMAL)));
    const CRectI rcBefore = comp.GetImageRect();

    CHalvicImage16 empty;
    struct CASE
    {
        const char* pszWhat;
        std::function<void(MASK_VIEW_INPUT&)> fnBreak;
    };
    const CASE rgCases[] = {
        {"no working image", [](MASK_VIEW_INPUT& in) { in.pWorking = nullptr; }},
        {"empty working image", [&](MASK_VIEW_INPUT& in) { in.pWorking = &empty; }},
        {"empty shown rectangle", [](MASK_VIEW_INPUT& in) { in.rcShown.width = 0; }},
        {"negative shown height", [](MASK_VIEW_INPUT& in) { in.rcShown.height = -4; }},
        {"ratio 0", [](MASK_VIEW_INPUT& in) { in.dRatio = 0; }},
        {"negative ratio", [](MASK_VIEW_INPUT& in) { in.dRatio = -1; }},
        {"ratio not a number", [](MASK_VIEW_INPUT& in) { in.dRatio = std::nan(""); }},
        {"infinite ratio", [](MASK_VIEW_INPUT& in) { in.dRatio = INFINITY; }},
        // 20 x 500.03 + 0.5 = 10001.1 picture pixels.
        {"picture wider than the tables", [](MASK_VIEW_INPUT& in) { in.dRatio = 500.03; }},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        MASK_VIEW_INPUT in = WholeImage(other.get(), 1.0, MV_SM_NORMAL);
        c.fnBreak(in);
        EXPECT_FALSE(comp.UpdateView(in));
        CRectI rcChanged(1, 1, 1, 1);
        EXPECT_FALSE(comp.UpdateChanged(in, CRectI(0, 0, 5, 5), &rcChanged));
        EXPECT_EQ(comp.GetImageRect(), rcBefore);
        ASSERT_EQ(comp.GetPicture().m_nWidth, 20u);
        EXPECT_EQ(comp.GetPicture().GetPixel(3, 3), CPixel8(10, 20, 30, 255));
    }
    // At the limit the picture is made.
    MASK_VIEW_INPUT in = WholeImage(img.get(), 500.0, MV_SM_NORMAL);
    in.rcShown.height = 1;
    EXPECT_TRUE(comp.UpdateView(in));
    EXPECT_EQ(comp.GetPicture().m_nWidth, static_cast<uint32_t>(MASK_VIEW_MAX_SIDE));
    EXPECT_EQ(comp.GetPicture().m_nHeight, 500u);
}

TEST(MaskViewComposeTest, ShownRectangleOutsideTheImageReadsOnlyItsEdge)
{
    // The base keeps the shown part inside the image; a rectangle beyond it still reads only image pixels.
    auto img = TestImages::Noise16(10, 8, /*nSeed=*/5);
    MASK_VIEW_INPUT in = WholeImage(img.get(), 0.5, MV_SM_NORMAL);
    in.rcShown = CRectI(6, 5, 20, 20);
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    for (const MASK_SAMPLE_PAIR& p : comp.GetColumnTable())
        EXPECT_LE(p.n1, 9);
    for (const MASK_SAMPLE_PAIR& p : comp.GetRowTable())
        EXPECT_LE(p.n1, 7);
}

TEST(MaskViewComposeTest, ZoomLabelRoundsToWholePercent)
{
    const struct
    {
        double dRatio;
        const char* pszLabel;
    } rgCases[] = {
        {0.666667, "67%"}, {2.0 / 3.0, "67%"}, {0.333333, "33%"}, {0.1, "10%"},  {20.0, "2000%"},
        {1.0, "100%"},     {0.125, "13%"},      {0.124, "12%"},    {8.0, "800%"}, {0.25, "25%"},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(MaskZoomLabel(c.dRatio), c.pszLabel) << c.dRatio;
}

// ---- Show modes and the original ------------------------------------------------------------------------------

TEST(MaskViewComposeTest, CheckerCellsAreAnchoredToThePicture)
{
    struct CASE
    {
        int nMode;
        int nEven, nOdd;
    };
    const CASE rgCases[] = {{MV_SM_NORMAL, 240, 160}, {MV_SM_BW, 255, 0}};
    // Fully transparent, with a colour that must not show: alpha 0 takes the checker value exactly.
    auto img = Flat(60, 50, CPixel8(90, 180, 45, 0));
    for (const CASE& c : rgCases)
        for (const CRectI& rcShown : {CRectI(0, 0, 20, 20), CRectI(3, 5, 20, 20), CRectI(37, 21, 20, 20)})
        {
            SCOPED_TRACE(c.nMode * 1000 + rcShown.x);
            MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, c.nMode);
            in.rcShown = rcShown;
            CMaskViewCompositor comp;
            ASSERT_TRUE(comp.UpdateView(in));
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                {
                    const int g = ((x / 8 + y / 8) % 2 == 0) ? c.nEven : c.nOdd;
                    ASSERT_EQ(comp.GetPicture().GetPixel(x, y), CPixel8(g, g, g, 255)) << x << "," << y;
                }
        }
}

TEST(MaskViewComposeTest, ShowModesBlendPartialAlphaAndLeaveOpaquePixels)
{
    // Column 0 opaque, column 1 alpha 100, column 2 transparent; colour (200, 60, 10). Row 0 lies in an even
    // checker cell. Background colour of mode 4: sRGB (30, 130, 250).
    auto img = From8(3, 1, [](int x, int) { return CPixel8(200, 60, 10, x == 0 ? 255 : x == 1 ? 100 : 0); });
    auto back = From8(1, 1, [](int, int) { return CPixel8(30, 130, 250, 255); });
    struct CASE
    {
        int nMode;
        int nOpacity;
        CPixel8 rgExpected[3];
    };
    // Partial: (c x 100 + g x 155) / 255, e.g. (200 x 100 + 240 x 155) / 255 = 224.
    const CASE rgCases[] = {
        {MV_SM_NORMAL, 0, {CPixel8(200, 60, 10, 255), CPixel8(224, 169, 149, 255), CPixel8(240, 240, 240, 255)}},
        {MV_SM_BW, 0, {CPixel8(200, 60, 10, 255), CPixel8(233, 178, 158, 255), CPixel8(255, 255, 255, 255)}},
        {MV_SM_COLOR, 0, {CPixel8(200, 60, 10, 255), CPixel8(96, 102, 155, 255), CPixel8(30, 130, 250, 255)}},
        {MV_SM_MASK, 0, {CPixel8(255, 255, 255, 255), CPixel8(100, 100, 100, 255), CPixel8(0, 0, 0, 255)}},
        {MV_SM_MASK, 127, {CPixel8(255, 255, 255, 255), CPixel8(100, 100, 100, 255), CPixel8(0, 0, 0, 255)}},
        // From 128 on, mode 3 keeps colours and alphas (the render hook blends them over the view background).
        {MV_SM_MASK, 128, {CPixel8(200, 60, 10, 255), CPixel8(200, 60, 10, 100), CPixel8(200, 60, 10, 0)}},
        {MV_SM_MASK, 256, {CPixel8(200, 60, 10, 255), CPixel8(200, 60, 10, 100), CPixel8(200, 60, 10, 0)}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nMode * 1000 + c.nOpacity);
        MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, c.nMode);
        in.nOrgOpacity = c.nOpacity; // no original: only the stored value matters
        in.pxBackground = back->GetPixel(0, 0);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(comp.GetPicture().GetPixel(x, 0), c.rgExpected[x]) << "column " << x;
    }
}

TEST(MaskViewComposeTest, OriginalFadesInOnlyOverAnImageWithTransparency)
{
    // Working red, original blue; one pixel's alpha decides whether there is anything to fade.
    auto original = Flat(4, 4, CPixel8(0, 0, 255, 255));
    struct CASE
    {
        const char* pszWhat;
        uint8_t nCornerAlpha; // alpha of pixel (3, 3); the rest is opaque
        int nOpacity;
        int nMode;
        CPixel8 pxExpected;   // pixel (0, 0)
        int nInEffect;
    };
    const CASE rgCases[] = {
        {"opaque image ignores full opacity", 255, 256, MV_SM_NORMAL, CPixel8(255, 0, 0, 255), 0},
        {"transparency lets the original in", 254, 256, MV_SM_NORMAL, CPixel8(0, 0, 255, 255), 256},
        {"zero opacity keeps the working image", 0, 0, MV_SM_NORMAL, CPixel8(255, 0, 0, 255), 0},
        // Mode 3 reads the stored opacity: colours stay although nothing is faded in.
        {"mode 3 on an opaque image", 255, 200, MV_SM_MASK, CPixel8(255, 0, 0, 255), 0},
        {"opacity above the range is full", 0, 999, MV_SM_NORMAL, CPixel8(0, 0, 255, 255), 256},
        {"negative opacity is none", 0, -5, MV_SM_NORMAL, CPixel8(255, 0, 0, 255), 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto work = From8(4, 4, [&](int x, int y) {
            return CPixel8(255, 0, 0, x == 3 && y == 3 ? c.nCornerAlpha : 255);
        });
        MASK_VIEW_INPUT in = WholeImage(work.get(), 1.0, c.nMode);
        in.pOriginal = original.get();
        in.nOrgOpacity = c.nOpacity;
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_EQ(comp.GetPicture().GetPixel(0, 0), c.pxExpected);
        EXPECT_EQ(comp.GetOpacityInEffect(), c.nInEffect);
    }
}

TEST(MaskViewComposeTest, HalfOpacityBlendsEveryChannelIncludingAlpha)
{
    // (original x f + working x (256 - f)) >> 8 on the 16-bit values, alpha too.
    CHalvicImage16 work, original;
    ASSERT_TRUE(work.Create(2, 1));
    ASSERT_TRUE(original.Create(2, 1));
    work.m_pBits[0] = CPixel16(40000, 1000, 0, 0);
    work.m_pBits[1] = CPixel16(0, 0, 0, 65535);
    original.m_pBits[0] = CPixel16(0, 21000, 65535, 65535);
    original.m_pBits[1] = CPixel16(65535, 65535, 65535, 65535);
    MASK_VIEW_INPUT in = WholeImage(&work, 1.0, MV_SM_MASK);
    in.pOriginal = &original;
    in.nOrgOpacity = 192;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    // r: (0 x 192 + 40000 x 64) >> 8 = 10000; g: (21000 x 192 + 1000 x 64) >> 8 = 16000;
    // b: 65535 x 192 >> 8 = 49151; a: 49151.
    EXPECT_EQ(comp.GetPicture().GetPixel(0, 0), Srgb(CPixel16(10000, 16000, 49151, 49151)));
    EXPECT_EQ(comp.GetPicture().GetPixel(1, 0), Srgb(CPixel16(49151, 49151, 49151, 65535)));
}

TEST(MaskViewComposeTest, OriginalOfAnotherSizeIsNotFadedIn)
{
    auto work = Flat(4, 4, CPixel8(255, 0, 0, 0));
    auto original = Flat(5, 4, CPixel8(0, 0, 255, 255));
    MASK_VIEW_INPUT in = WholeImage(work.get(), 1.0, MV_SM_MASK);
    in.pOriginal = original.get();
    in.nOrgOpacity = 256;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_EQ(comp.GetOpacityInEffect(), 0);
    EXPECT_EQ(comp.GetPicture().GetPixel(3, 3), CPixel8(255, 0, 0, 0));
}

// ---- Trimap, strokes and segment borders ----------------------------------------------------------------------

TEST(MaskViewComposeTest, TintsHaveTheirExactValues)
{
    // Every pixel (120, 60, 200) opaque; one pixel a case.
    struct CASE
    {
        const char* pszWhat;
        uint8_t p, q, s;   // channels 0, 1, 2
        bool bBorder;      // the segment map holds 65535
        CPixel8 pxExpected;
    };
    const CASE rgCases[] = {
        {"inside: green up, red and blue 5/6", 255, 255, 0, false, CPixel8(100, 92, 166, 255)},
        {"inside from 129", 129, 255, 0, false, CPixel8(100, 92, 166, 255)},
        {"128 is not inside", 128, 255, 0, false, CPixel8(142, 50, 166, 255)},
        {"outside: blue up", 0, 0, 0, false, CPixel8(100, 50, 209, 255)},
        {"outside up to 126", 0, 126, 0, false, CPixel8(100, 50, 209, 255)},
        {"127 is unknown", 0, 127, 0, false, CPixel8(142, 50, 166, 255)},
        {"unknown: red up", 0, 200, 0, false, CPixel8(142, 50, 166, 255)},
        {"drop mark over inside", 255, 255, 1, false, CPixel8(50, 46, 210, 255)},
        {"keep mark over unknown", 0, 200, 3, false, CPixel8(71, 152, 83, 255)},
        {"other mark values change nothing", 0, 200, 2, false, CPixel8(142, 50, 166, 255)},
        {"border halves, no tint", 255, 255, 0, true, CPixel8(60, 30, 100, 255)},
        {"border in the outside, no tint", 0, 0, 0, true, CPixel8(60, 30, 100, 255)},
        {"drop mark over a border still shows", 255, 255, 1, true, CPixel8(30, 15, 177, 255)},
        {"keep mark over a border still shows", 0, 0, 3, true, CPixel8(30, 142, 50, 255)},
    };
    const int n = static_cast<int>(std::size(rgCases));
    auto img = Flat(static_cast<uint32_t>(n), 1, CPixel8(120, 60, 200, 255));
    auto inside = Plane(n, 1, [&](int x, int) { return rgCases[x].p; });
    auto outer = Plane(n, 1, [&](int x, int) { return rgCases[x].q; });
    auto marks = Plane(n, 1, [&](int x, int) { return rgCases[x].s; });
    CChannel16 segments;
    ASSERT_TRUE(segments.Create(static_cast<uint32_t>(n), 1));
    for (int x = 0; x < n; ++x)
        segments.Set(x, 0, rgCases[x].bBorder ? 65535 : 65534);

    MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_NORMAL);
    in.bInOut = true;
    in.pInside = inside.get();
    in.pOuter = outer.get();
    in.pMarks = marks.get();
    in.pSegments = &segments;
    in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = true;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    for (int x = 0; x < n; ++x)
        EXPECT_EQ(comp.GetPicture().GetPixel(x, 0), rgCases[x].pxExpected) << rgCases[x].pszWhat;
}

TEST(MaskViewComposeTest, TintsFollowTheirFlagsAndPlanes)
{
    // One opaque pixel (120, 60, 200), inside, on a border, with a drop mark.
    auto img = Flat(1, 1, CPixel8(120, 60, 200, 255));
    auto inside = Plane(1, 1, [](int, int) { return uint8_t(255); });
    auto outer = Plane(1, 1, [](int, int) { return uint8_t(255); });
    auto marks = Plane(1, 1, [](int, int) { return uint8_t(1); });
    auto wrongSize = Plane(2, 1, [](int, int) { return uint8_t(255); });
    CChannel16 border;
    ASSERT_TRUE(border.Create(1, 1));
    border.Set(0, 0, 65535);
    CChannel8 noPlane;
    struct CASE
    {
        const char* pszWhat;
        std::function<void(MASK_VIEW_INPUT&)> fnSet;
        CPixel8 pxExpected;
    };
    const CPixel8 pxPlain(120, 60, 200, 255);
    const CASE rgCases[] = {
        {"all shown", [](MASK_VIEW_INPUT&) {}, CPixel8(30, 15, 177, 255)},
        {"fewer than three channels", [](MASK_VIEW_INPUT& in) { in.bInOut = false; }, pxPlain},
        {"nothing shown",
         [](MASK_VIEW_INPUT& in) { in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = false; }, pxPlain},
        {"trimap only",
         [](MASK_VIEW_INPUT& in) { in.bShowMarks = in.bShowSegmentBorders = false; }, CPixel8(100, 92, 166, 255)},
        {"marks only", [](MASK_VIEW_INPUT& in) { in.bShowTrimap = in.bShowSegmentBorders = false; },
         CPixel8(60, 30, 227, 255)},
        {"borders only", [](MASK_VIEW_INPUT& in) { in.bShowTrimap = in.bShowMarks = false; },
         CPixel8(60, 30, 100, 255)},
        {"no outer plane: no trimap", [&](MASK_VIEW_INPUT& in) { in.pOuter = &noPlane; in.bShowSegmentBorders = false; },
         CPixel8(60, 30, 227, 255)},
        {"inside plane of another size: no trimap",
         [&](MASK_VIEW_INPUT& in) { in.pInside = wrongSize.get(); in.bShowMarks = in.bShowSegmentBorders = false; },
         pxPlain},
        {"no segment map", [](MASK_VIEW_INPUT& in) { in.pSegments = nullptr; in.bShowMarks = false; },
         CPixel8(100, 92, 166, 255)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_NORMAL);
        in.bInOut = true;
        in.pInside = inside.get();
        in.pOuter = outer.get();
        in.pMarks = marks.get();
        in.pSegments = &border;
        in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = true;
        c.fnSet(in);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_EQ(comp.GetPicture().GetPixel(0, 0), c.pxExpected);
    }
}

TEST(MaskViewComposeTest, LayersTakeTheFirstSampleWhenZoomedOut)
{
    // Zoomed out the colours are 2 x 2 means, but a trimap pixel is the one at the first sample: with inside
    // only on odd columns, no picture pixel at 0.5 is tinted green.
    auto img = Flat(8, 8, CPixel8(120, 60, 200, 255));
    auto inside = Plane(8, 8, [](int x, int) { return uint8_t(x % 2 == 1 ? 255 : 0); });
    auto outer = Plane(8, 8, [](int, int) { return uint8_t(255); });
    MASK_VIEW_INPUT in = WholeImage(img.get(), 0.5, MV_SM_NORMAL);
    in.bInOut = true;
    in.pInside = inside.get();
    in.pOuter = outer.get();
    in.bShowTrimap = true;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(comp.GetPicture().GetPixel(x, y), CPixel8(142, 50, 166, 255)) << x << "," << y;
}

TEST(MaskViewComposeTest, GoldenTrimapTintsAndMarks)
{
    // The golden fixture's transparent disc as the object: inside in its core, unknown on its rim, outside beyond;
    // a keep stroke across the object, a drop stroke across the backdrop and a segment border through the middle.
    // Shown at 2:1 in mode 1, scrolled into the image.
    constexpr int W = 96, H = 64;
    auto img = GoldenSource();
    auto inside = Plane(W, H, [](int x, int y) { return uint8_t(std::hypot(x - 48, y - 32) < 14 ? 255 : 0); });
    auto outer = Plane(W, H, [](int x, int y) { return uint8_t(std::hypot(x - 48, y - 32) < 22 ? 255 : 0); });
    auto marks = Plane(W, H, [](int x, int y) {
        if (y == 32 && x > 40 && x < 56)
            return uint8_t(3);
        if (y == 12 && x > 18 && x < 40)
            return uint8_t(1);
        return uint8_t(0);
    });
    CChannel16 segments;
    ASSERT_TRUE(segments.Create(W, H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            segments.Set(x, y, x == 48 ? 65535 : 7);

    MASK_VIEW_INPUT in = WholeImage(img.get(), 2.0, MV_SM_NORMAL);
    in.rcShown = CRectI(16, 8, 64, 48);
    in.bInOut = true;
    in.pInside = inside.get();
    in.pOuter = outer.get();
    in.pMarks = marks.get();
    in.pSegments = &segments;
    in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = true;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_TRUE(Golden::MatchesPng("Mask/MaskViewTrimap.png", comp.GetPicture(), /*nTolerance=*/0));
}

// ---- Outline map ----------------------------------------------------------------------------------------------

// The outline by its definition, from the compositor's sample tables: a sample of 128 or more at the first sample
// of each pair is an edge on the picture's border or beside a sample below 128 (four neighbours).
void BruteOutline(const CMaskViewCompositor& comp, const CChannel8* pInside, const CChannel8* pOuter,
                  CChannel8& out)
{
    const auto& rgCols = comp.GetColumnTable();
    const auto& rgRows = comp.GetRowTable();
    const int w = static_cast<int>(rgCols.size()), h = static_cast<int>(rgRows.size());
    out.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    std::fill(out.m_pBits, out.m_pBits + out.m_nbyteSize, uint8_t(0));
    const std::pair<const CChannel8*, uint8_t> rgLayers[] = {{pInside, 255}, {pOuter, 128}};
    for (const auto& layer : rgLayers)
    {
        if (layer.first == nullptr)
            continue;
        auto set = [&](int i, int j) { return layer.first->Get(rgCols[j].n0, rgRows[i].n0) >= 128; };
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
            {
                if (!set(i, j))
                    continue;
                const bool bEdge = i == 0 || j == 0 || i == h - 1 || j == w - 1 || !set(i - 1, j) ||
                                   !set(i + 1, j) || !set(i, j - 1) || !set(i, j + 1);
                if (bEdge)
                    out.Set(j, i, std::max(out.Get(j, i), layer.second));
            }
    }
}

// Soft blobs of seeded centres: many small regions, holes and touching edges.
std::unique_ptr<CChannel8> Blobs(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    auto ch = Plane(nWidth, nHeight, [](int, int) { return uint8_t(0); });
    for (int k = 0; k < 12; ++k)
    {
        const int cx = static_cast<int>(rng() % nWidth), cy = static_cast<int>(rng() % nHeight);
        const double r = 3 + rng() % 25;
        for (uint32_t y = 0; y < nHeight; ++y)
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                const double d = std::hypot(double(x) - cx, double(y) - cy);
                const int v = static_cast<int>(std::clamp((r - d) * 40 + 128, 0.0, 255.0));
                uint8_t* p = ch->GetBuffer(static_cast<int>(x), static_cast<int>(y));
                *p = static_cast<uint8_t>(k % 3 == 2 ? std::min<int>(*p, 255 - v) : std::max<int>(*p, v));
            }
    }
    return ch;
}

TEST(MaskViewComposeTest, OutlineMapEqualsTheInnerBoundary)
{
    auto img = TestImages::Noise16(150, 110, /*nSeed=*/2);
    auto inside = Blobs(150, 110, 21);
    auto outer = Blobs(150, 110, 22);
    struct CASE
    {
        double dRatio;
        CRectI rcShown;
        bool bInside, bOuter;
    };
    const CASE rgCases[] = {
        {1.0, CRectI(0, 0, 150, 110), true, true},
        {1.0, CRectI(30, 20, 60, 50), true, false},
        {0.5, CRectI(0, 0, 150, 110), false, true},
        {0.333333, CRectI(1, 2, 140, 100), true, true},
        {2.0, CRectI(40, 30, 50, 40), true, true},
        {8.0, CRectI(70, 50, 12, 9), true, true},
        {0.1, CRectI(0, 0, 150, 110), true, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.dRatio * 1000 + c.rcShown.x);
        MASK_VIEW_INPUT in = WholeImage(img.get(), c.dRatio, MV_SM_NORMAL);
        in.rcShown = c.rcShown;
        in.bInOut = true;
        in.pInside = inside.get();
        in.pOuter = outer.get();
        in.bShowInsideOutline = c.bInside;
        in.bShowOuterOutline = c.bOuter;
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        ASSERT_TRUE(comp.HasOutline());
        CChannel8 expected;
        BruteOutline(comp, c.bInside ? inside.get() : nullptr, c.bOuter ? outer.get() : nullptr, expected);
        EXPECT_TRUE(TestChannels::ChannelsNear(comp.GetOutlineMap(), expected, /*nTolerance=*/0));
    }
}

TEST(MaskViewComposeTest, OutlineOfAFullPlaneRunsAlongThePictureBorder)
{
    auto img = Flat(6, 5, CPixel8(1, 2, 3, 255));
    auto full = Plane(6, 5, [](int, int) { return uint8_t(200); });
    MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_NORMAL);
    in.bInOut = true;
    in.pInside = full.get();
    in.bShowInsideOutline = true;
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    const char* rgExpected[] = {"XXXXXX", "X....X", "X....X", "X....X", "XXXXXX"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(comp.GetOutlineMap().Get(x, y), rgExpected[y][x] == 'X' ? 255 : 0) << x << "," << y;
}

TEST(MaskViewComposeTest, OutlineMapIsFreedWhenNothingIsOutlined)
{
    auto img = Flat(6, 5, CPixel8(1, 2, 3, 255));
    auto full = Plane(6, 5, [](int, int) { return uint8_t(200); });
    CChannel8 noPlane;
    struct CASE
    {
        const char* pszWhat;
        std::function<void(MASK_VIEW_INPUT&)> fnSet;
        bool bOutline;
    };
    const CASE rgCases[] = {
        {"both flags", [](MASK_VIEW_INPUT&) {}, true},
        {"no flag", [](MASK_VIEW_INPUT& in) { in.bShowInsideOutline = in.bShowOuterOutline = false; }, false},
        {"flagged channel without a plane",
         [&](MASK_VIEW_INPUT& in) { in.pInside = &noPlane; in.bShowOuterOutline = false; }, false},
        {"one flagged channel with a plane", [&](MASK_VIEW_INPUT& in) { in.pInside = &noPlane; }, true},
        {"fewer than three channels", [](MASK_VIEW_INPUT& in) { in.bInOut = false; }, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        MASK_VIEW_INPUT in = WholeImage(img.get(), 1.0, MV_SM_NORMAL);
        in.bInOut = true;
        in.pInside = in.pOuter = full.get();
        in.bShowInsideOutline = in.bShowOuterOutline = true;
        CMaskViewCompositor comp;
        // A map from an earlier composition goes when the next one outlines nothing.
        MASK_VIEW_INPUT first = in;
        first.pInside = first.pOuter = full.get();
        first.bInOut = first.bShowInsideOutline = true;
        ASSERT_TRUE(comp.UpdateView(first));
        ASSERT_TRUE(comp.HasOutline());
        c.fnSet(in);
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_EQ(comp.HasOutline(), c.bOutline);
        if (c.bOutline)
        {
            EXPECT_EQ(comp.GetOutlineMap().m_nWidth, 6u);
        }
    }
}

// ---- A changed rectangle against a whole composition ----------------------------------------------------------

// A document of random pixels and layers, edited in random rectangles.
struct RANDOM_DOC
{
    std::unique_ptr<CHalvicImage16> work, original;
    std::unique_ptr<CChannel8> inside, outer, marks;
    std::unique_ptr<CChannel16> segments;
};

RANDOM_DOC MakeDoc(uint32_t w, uint32_t h, uint32_t nSeed, bool bOpaque)
{
    RANDOM_DOC doc;
    doc.work = TestImages::Noise16(w, h, nSeed, /*bNoisyAlpha=*/!bOpaque);
    doc.original = TestImages::Noise16(w, h, nSeed + 1);
    doc.inside = Blobs(w, h, nSeed + 2);
    doc.outer = Blobs(w, h, nSeed + 3);
    doc.marks = TestChannels::Noise8(w, h, nSeed + 4);
    for (uint32_t i = 0; i < doc.marks->m_nbyteSize; ++i)
        doc.marks->m_pBits[i] %= 4;
    doc.segments = std::make_unique<CChannel16>();
    doc.segments->Create(w, h);
    std::mt19937 rng(nSeed + 5);
    for (uint32_t i = 0; i < doc.segments->m_nTotalPixel; ++i)
        doc.segments->m_pBits[i] = rng() % 5 == 0 ? 65535 : 3;
    return doc;
}

MASK_VIEW_INPUT DocInput(const RANDOM_DOC& doc, std::mt19937& rng)
{
    static const double rgRatios[] = {0.1, 0.25, 0.333333, 0.5, 0.666667, 0.8, 1.0, 1.37, 2.0, 3.0, 8.0};
    MASK_VIEW_INPUT in = WholeImage(doc.work.get(), rgRatios[rng() % std::size(rgRatios)],
                                    1 + static_cast<int>(rng() % 4));
    const int w = static_cast<int>(doc.work->m_nWidth), h = static_cast<int>(doc.work->m_nHeight);
    in.rcShown.width = 1 + static_cast<int>(rng() % w);
    in.rcShown.height = 1 + static_cast<int>(rng() % h);
    in.rcShown.x = static_cast<int>(rng() % (w - in.rcShown.width + 1));
    in.rcShown.y = static_cast<int>(rng() % (h - in.rcShown.height + 1));
    in.pOriginal = doc.original.get();
    in.nOrgOpacity = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 257);
    in.pxBackground = CPixel16(1000, 30000, 60000);
    in.bInOut = rng() % 4 != 0;
    in.pInside = doc.inside.get();
    in.pOuter = doc.outer.get();
    in.pMarks = doc.marks.get();
    in.pSegments = doc.segments.get();
    in.bShowTrimap = rng() % 2 == 0;
    in.bShowMarks = rng() % 2 == 0;
    in.bShowSegmentBorders = rng() % 2 == 0;
    in.bShowInsideOutline = rng() % 2 == 0;
    in.bShowOuterOutline = rng() % 2 == 0;
    return in;
}

CRectI RandomRect(const CHalvicImage16& img, std::mt19937& rng)
{
    const int w = static_cast<int>(img.m_nWidth), h = static_cast<int>(img.m_nHeight);
    CRectI rc;
    rc.width = 1 + static_cast<int>(rng() % (w / 3));
    rc.height = 1 + static_cast<int>(rng() % (h / 3));
    rc.x = static_cast<int>(rng() % (w - rc.width + 1));
    rc.y = static_cast<int>(rng() % (h - rc.height + 1));
    return rc;
}

// Rewrites everything inside rc: colours, alpha (as nAlphaMode says), the layers.
enum class AlphaEdit
{
    Random,
    Opaque,
    Transparent
};
void Edit(RANDOM_DOC& doc, const CRectI& rc, std::mt19937& rng, AlphaEdit alpha)
{
    for (int y = rc.y; y < rc.Bottom(); ++y)
        for (int x = rc.x; x < rc.Right(); ++x)
        {
            CPixel16* p = doc.work->GetBuffer(x, y);
            p->r = static_cast<uint16_t>(rng());
            p->g = static_cast<uint16_t>(rng());
            p->b = static_cast<uint16_t>(rng());
            p->a = alpha == AlphaEdit::Opaque ? 65535
                   : alpha == AlphaEdit::Transparent ? static_cast<uint16_t>(rng() % 65535)
                                                     : static_cast<uint16_t>(rng());
            doc.inside->Set(x, y, static_cast<uint8_t>(rng()));
            doc.outer->Set(x, y, static_cast<uint8_t>(rng()));
            doc.marks->Set(x, y, static_cast<uint8_t>(rng() % 4));
            doc.segments->Set(x, y, rng() % 3 == 0 ? 65535 : 9);
        }
}

bool LiteralTransparency(const CHalvicImage16& img)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        if (img.m_pBits[i].a < 65535)
            return true;
    return false;
}

// The whole composition of a compositor that has never seen the document.
void ExpectSameAsFresh(const CMaskViewCompositor& comp, const MASK_VIEW_INPUT& in)
{
    CMaskViewCompositor fresh;
    ASSERT_TRUE(fresh.UpdateView(in));
    EXPECT_TRUE(TestImages::ImagesNear(comp.GetPicture(), fresh.GetPicture(), /*nTolerance=*/0));
    ASSERT_EQ(comp.HasOutline(), fresh.HasOutline());
    if (fresh.HasOutline())
    {
        EXPECT_TRUE(TestChannels::ChannelsNear(comp.GetOutlineMap(), fresh.GetOutlineMap(), /*nTolerance=*/0));
    }
    EXPECT_EQ(comp.GetImageRect(), fresh.GetImageRect());
}

TEST(MaskViewComposeTest, ChangedRectangleGivesTheWholeComposition)
{
    std::mt19937 rng(1234);
    for (int nRound = 0; nRound < 60; ++nRound)
    {
        SCOPED_TRACE(nRound);
        RANDOM_DOC doc = MakeDoc(90 + rng() % 60, 70 + rng() % 50, 100 + nRound, /*bOpaque=*/false);
        const MASK_VIEW_INPUT in = DocInput(doc, rng);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        for (int nEdit = 0; nEdit < 4; ++nEdit)
        {
            const CRectI rc = RandomRect(*doc.work, rng);
            Edit(doc, rc, rng, AlphaEdit::Random);
            CRectI rcChanged;
            ASSERT_TRUE(comp.UpdateChanged(in, rc, &rcChanged));
            ExpectSameAsFresh(comp, in);
            if (HasFailure())
                return;
        }
    }
}

TEST(MaskViewComposeTest, ChangedRectangleTouchesOnlyThePixelsItSamples)
{
    // At 1:1 with a 5 x 4 edit the picture changes inside that box (plus one pixel of outline around it).
    RANDOM_DOC doc = MakeDoc(80, 60, 9, /*bOpaque=*/false);
    std::mt19937 rng(9);
    MASK_VIEW_INPUT in = WholeImage(doc.work.get(), 1.0, MV_SM_NORMAL);
    in.rcShown = CRectI(10, 10, 50, 40);
    in.bInOut = true;
    in.pInside = doc.inside.get();
    struct CASE
    {
        bool bOutline;
        CRectI rcExpected;
    };
    for (const CASE& c : {CASE{false, CRectI(10, 5, 5, 4)}, CASE{true, CRectI(9, 4, 7, 6)}})
    {
        in.bShowInsideOutline = c.bOutline;
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        CRectI rcChanged;
        ASSERT_TRUE(comp.UpdateChanged(in, CRectI(20, 15, 5, 4), &rcChanged));
        EXPECT_EQ(rcChanged, c.rcExpected);
        // Outside the shown part: nothing to do.
        ASSERT_TRUE(comp.UpdateChanged(in, CRectI(70, 0, 10, 10), &rcChanged));
        EXPECT_EQ(rcChanged.width * rcChanged.height, 0);
        // Another input composes the whole picture.
        MASK_VIEW_INPUT moved = in;
        moved.rcShown.x += 1;
        ASSERT_TRUE(comp.UpdateChanged(moved, CRectI(20, 15, 5, 4), &rcChanged));
        EXPECT_EQ(rcChanged, CRectI(0, 0, 50, 40));
    }
}

TEST(MaskViewComposeTest, CachedTransparencyFollowsEditsThatAddAndRemoveIt)
{
    // Starting opaque, edits make parts transparent and opaque again; the original at full weight shows exactly
    // while some transparency is left, and the cache must agree with the literal scan after every edit.
    std::mt19937 rng(77);
    for (int nRound = 0; nRound < 12; ++nRound)
    {
        SCOPED_TRACE(nRound);
        RANDOM_DOC doc = MakeDoc(70, 50, 300 + nRound, /*bOpaque=*/true);
        MASK_VIEW_INPUT in = DocInput(doc, rng);
        in.nOrgOpacity = 1 + static_cast<int>(rng() % 256);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_FALSE(comp.HasTransparency());
        std::vector<CRectI> rgMadeTransparent;
        for (int nEdit = 0; nEdit < 8; ++nEdit)
        {
            CRectI rc;
            AlphaEdit edit;
            if (nEdit % 2 == 0)
            {
                rc = RandomRect(*doc.work, rng);
                edit = AlphaEdit::Transparent;
                rgMadeTransparent.push_back(rc);
            }
            else
            {
                // Remove the transparency added so far, one rectangle at a time; the last removal leaves none.
                rc = rgMadeTransparent.back();
                rgMadeTransparent.pop_back();
                edit = AlphaEdit::Opaque;
            }
            Edit(doc, rc, rng, edit);
            ASSERT_TRUE(comp.UpdateChanged(in, rc, nullptr));
            EXPECT_EQ(comp.HasTransparency(), LiteralTransparency(*doc.work)) << "edit " << nEdit;
            ExpectSameAsFresh(comp, in);
        }
        // Told that the whole image changed, a whole composition rescans.
        doc.work->GetBuffer(69, 49)->a = 3;
        comp.SetContentChanged();
        ASSERT_TRUE(comp.UpdateView(in));
        EXPECT_TRUE(comp.HasTransparency());
        ExpectSameAsFresh(comp, in);
    }
}

TEST(MaskViewComposeTest, ToldRectangleGivesWhatAWholeScanFinds)
{
    // A stroke's frames: edits add and remove transparency, each told with its rectangle before the next whole
    // composition; the scan of the told rows and tiles alone must leave the same picture, transparency and original
    // weight as a compositor that scans the whole image. Wider than two transparency tiles, so a rectangle covers
    // some tiles and not others; sometimes two edits are told before one composition, or a told edit is followed
    // by a changed rectangle.
    std::mt19937 rng(2024);
    for (int nRound = 0; nRound < 10; ++nRound)
    {
        SCOPED_TRACE(nRound);
        RANDOM_DOC doc = MakeDoc(600 + rng() % 200, 40 + rng() % 30, 500 + nRound, /*bOpaque=*/true);
        MASK_VIEW_INPUT in = DocInput(doc, rng);
        in.nOrgOpacity = 1 + static_cast<int>(rng() % 256);
        CMaskViewCompositor comp;
        ASSERT_TRUE(comp.UpdateView(in));
        std::vector<CRectI> rgMadeTransparent;
        for (int nEdit = 0; nEdit < 12; ++nEdit)
        {
            const bool bAdd = rgMadeTransparent.empty() || rng() % 2 == 0;
            const CRectI rc = bAdd ? RandomRect(*doc.work, rng) : rgMadeTransparent.back();
            if (bAdd)
                rgMadeTransparent.push_back(rc);
            else
                rgMadeTransparent.pop_back();
            Edit(doc, rc, rng, bAdd ? AlphaEdit::Transparent : AlphaEdit::Opaque);
            comp.SetContentChanged(rc);
            const int nHow = static_cast<int>(rng() % 3);
            if (nHow == 1)
                continue; // told, composed with the next edit
            if (nHow == 2)
            {
                const CRectI rcOther = RandomRect(*doc.work, rng);
                Edit(doc, rcOther, rng, AlphaEdit::Opaque);
                ASSERT_TRUE(comp.UpdateChanged(in, rcOther, nullptr));
            }
            else
            {
                ASSERT_TRUE(comp.UpdateView(in));
            }
            CMaskViewCompositor fresh;
            ASSERT_TRUE(fresh.UpdateView(in));
            EXPECT_EQ(comp.HasTransparency(), LiteralTransparency(*doc.work)) << "edit " << nEdit;
            EXPECT_EQ(comp.GetOpacityInEffect(), fresh.GetOpacityInEffect()) << "edit " << nEdit;
            ExpectSameAsFresh(comp, in);
            if (HasFailure())
                return;
        }
    }
}

TEST(MaskViewComposeTest, ToldRectangleIsAllThatIsScannedAgain)
{
    // The told scan stays inside its rectangle's tiles: transparency made elsewhere and not told is not found, and
    // telling the place of the only transparency that was found, made opaque again, leaves none known.
    RANDOM_DOC doc = MakeDoc(800, 40, 61, /*bOpaque=*/true);
    MASK_VIEW_INPUT in = WholeImage(doc.work.get(), 1.0, MV_SM_NORMAL);
    CMaskViewCompositor comp;
    ASSERT_TRUE(comp.UpdateView(in));
    const CRectI rcTold(10, 5, 20, 10);
    doc.work->GetBuffer(15, 8)->a = 100;
    doc.work->GetBuffer(700, 30)->a = 100; // three tiles away, never told
    comp.SetContentChanged(rcTold);
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_TRUE(comp.HasTransparency());
    doc.work->GetBuffer(15, 8)->a = 65535;
    comp.SetContentChanged(rcTold);
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_FALSE(comp.HasTransparency());
    // A change in an unknown place scans everything.
    comp.SetContentChanged();
    ASSERT_TRUE(comp.UpdateView(in));
    EXPECT_TRUE(comp.HasTransparency());
}

TEST(MaskViewComposeTest, StripsOnTheHelperPoolEqualOneTask)
{
    // Over 900 000 picture pixels the rows are split over the helpers.
    RANDOM_DOC doc = MakeDoc(1200, 900, 41, /*bOpaque=*/false);
    MASK_VIEW_INPUT in = WholeImage(doc.work.get(), 1.0, MV_SM_NORMAL);
    in.pOriginal = doc.original.get();
    in.nOrgOpacity = 100;
    in.bInOut = true;
    in.pInside = doc.inside.get();
    in.pOuter = doc.outer.get();
    in.pMarks = doc.marks.get();
    in.pSegments = doc.segments.get();
    in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = true;
    in.bShowInsideOutline = in.bShowOuterOutline = true;
    CMaskViewCompositor alone;
    ASSERT_TRUE(alone.UpdateView(in));

    CTestAlgorithmWorker worker(/*nHelpers=*/4);
    ASSERT_TRUE(worker.Started());
    CMaskViewCompositor pooled;
    ASSERT_TRUE(pooled.UpdateView(in));
    EXPECT_TRUE(TestImages::ImagesNear(pooled.GetPicture(), alone.GetPicture(), /*nTolerance=*/0));
    EXPECT_TRUE(TestChannels::ChannelsNear(pooled.GetOutlineMap(), alone.GetOutlineMap(), /*nTolerance=*/0));
    EXPECT_EQ(pooled.HasTransparency(), alone.HasTransparency());
}
} // namespace
