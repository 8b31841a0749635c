// The colour-range builder without a display: the trapezoid and the soft union; the tone bands' change points; the
// "Red" preset's colour weight with its saturation and lightness weights; the order in which criteria combine; the
// edge weighting (step edges, the zeroed border, layers too small for it); pixels outside the layer and layers partly
// off the canvas; the limit to a selection; the checkerboard preview in both modes; and bad input (tiny layers, an
// empty canvas, a range bar with equal marks).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Filters/ColorRangeSelect.h"

namespace
{
// The "Red" preset's range.
COLOR_RANGE_CRITERIA RedRange()
{
    // The four marks lie symmetrically around the offset: 20000 minus and plus 4096 gives 15904
    // and 24096, and minus and plus 12288 gives 7712 and 32288. Changing nOffset without the marks
    // moves red off the plateau.
    COLOR_RANGE_CRITERIA c;
    c.bColorRange = true;
    const int32_t rgMarks[4] = {7712, 15904, 24096, 32288};
    std::copy(rgMarks, rgMarks + 4, c.rgMarks);
    c.nOffset = 20000;
    return c;
}

// A one-row layer of these pixels.
std::unique_ptr<CHalvicImage16> Row(const std::vector<CPixel16>& rgPixels)
{
    // The pixel count becomes the width, so the whole layer is one row and a single copy into
    // m_pBits fills it.
    auto pImg = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(pImg->Create(uint32_t(rgPixels.size()), 1));
    std::copy(rgPixels.begin(), rgPixels.end(), pImg->m_pBits);
    return pImg;
}

CPixel16 Grey(int v)
{
    // v has to be within 0..65535; the cast to uint16_t would wrap a larger value round without
    // any notice.
    return CPixel16(uint16_t(v), uint16_t(v), uint16_t(v));
}

// The selection values of a one-row layer on a canvas of its own size.
std::vector<int> Values(const CHalvicImage16& layer, const COLOR_RANGE_CRITERIA& c)
{
    // With the layer at (0, 0) on a canvas of exactly its size, entry i of the result belongs to
    // pixel i. The bytes are widened to int so they compare with the expected lists and gtest
    // prints them as numbers.
    CChannel8 ch;
    EXPECT_TRUE(BuildChannel(&ch, layer, CPointI(0, 0), CSizeI(int(layer.m_nWidth), int(layer.m_nHeight)), c));
    return std::vector<int>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize);
}

std::vector<int> Values(const std::unique_ptr<CHalvicImage16>& pLayer, const COLOR_RANGE_CRITERIA& c)
{
    // Lets a test pass Row(...) straight in; the temporary layer lives until the full expression
    // ends, which is long enough for the build.
    return Values(*pLayer, c);
}

// A layer w x h of greys whose 8-bit sRGB value is fn(x, y).
template <typename Fn> std::unique_ptr<CHalvicImage16> SrgbGreys(int w, int h, Fn fn)
{
    // fn has to return 0..255 because its result indexes g_sRGB, which gives the 16-bit value
    // stored in the pixel. Steps can so be stated in 8-bit units, the ones the edge expectations
    // below use.
    auto pImg = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(pImg->Create(uint32_t(w), uint32_t(h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *pImg->GetBuffer(x, y) = Grey(g_sRGB[fn(x, y)]);
    return pImg;
}

COLOR_RANGE_CRITERIA EdgesOnly()
{
    // With no tone or colour criterion set, the edge weight itself becomes the selection value.
    COLOR_RANGE_CRITERIA c;
    c.bEdges = true;
    return c;
}
} // namespace

TEST(ColorRangeSelect, TheTrapezoidAndTheSoftUnionFollowTheirIntegerRules)
{
    // The rise truncates: v = 15 gives 5 * 255 / 10 = 127. The fall is 255 minus a truncated ramp,
    // so v = 35 gives 255 - 127 = 128. A mark pair of 65536 is above every 16-bit value, so such a
    // trapezoid never falls. With four equal marks the value on them yields 0: reaching the last
    // mark wins over reaching the plateau.
    struct
    {
        int a, b, c, d, v, nExpected;
    } rgCases[] = {
        {10, 20, 30, 40, 9, 0},    {10, 20, 30, 40, 10, 0},  {10, 20, 30, 40, 15, 127}, {10, 20, 30, 40, 20, 255},
        {10, 20, 30, 40, 29, 255}, {10, 20, 30, 40, 35, 128}, {10, 20, 30, 40, 40, 0},   {0, 0, 5, 9, 0, 255},
        {5, 9, 65536, 65536, 65535, 255}, {7, 7, 7, 7, 7, 0},
    };
    for (const auto& t : rgCases)
        EXPECT_EQ(t.nExpected, GetBrightAlpha(t.a, t.b, t.c, t.d, t.v)) << t.a << " " << t.b << " " << t.c << " "
                                                                          << t.d << " v " << t.v;
    EXPECT_EQ(0, AddAlpha(0, 0));
    EXPECT_EQ(255, AddAlpha(0, 255));
    EXPECT_EQ(255, AddAlpha(255, 0));
    // The union adds the first weight only to the share the second leaves free, with one division
    // at the end: (25500 + 7750) / 255 = 130, where a plain sum would be 150.
    EXPECT_EQ((100 * 255 + 50 * 155) / 255, AddAlpha(50, 100));
}

TEST(ColorRangeSelect, TheToneBandsChangeAtTheirFourThresholds)
{
    // Every change point is sampled on the mark itself, and the upper two also one step below it,
    // so a comparison that is off by one shows up in one of the three lists.
    const std::vector<int> rgGreys = {0,         TONE_T64 - 1, TONE_T64,      TONE_T100,    TONE_T160 - 1,
                                      TONE_T160, TONE_T192 - 1, TONE_T192, 65535};
    std::vector<CPixel16> rgPixels;
    for (int g : rgGreys)
        rgPixels.push_back(Grey(g));
    const auto p_layer = Row(rgPixels);
    const CHalvicImage16& layer = *p_layer;
    // Midtones fall over the same stretch on which highlights rise. Both use the same truncated
    // quotient, so the two weights at this grey add up to exactly 255.
    const int nFallMid = 255 - (TONE_T192 - 1 - TONE_T160) * 255 / (TONE_T192 - TONE_T160);
    const int nRiseHigh = (TONE_T192 - 1 - TONE_T160) * 255 / (TONE_T192 - TONE_T160);
    // One band is ticked at a time; c is reset to its defaults before the next, otherwise the
    // bands would be joined by the soft union.
    COLOR_RANGE_CRITERIA c;
    c.bShadows = true;
    EXPECT_EQ((std::vector<int>{255, 255, 255, 0, 0, 0, 0, 0, 0}), Values(layer, c));
    c = COLOR_RANGE_CRITERIA();
    c.bMidtones = true;
    EXPECT_EQ((std::vector<int>{0, 0, 0, 255, 255, 255, nFallMid, 0, 0}), Values(layer, c));
    c = COLOR_RANGE_CRITERIA();
    c.bHighlights = true;
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, nRiseHigh, 255, 255}), Values(layer, c));
}

TEST(ColorRangeSelect, TheRedPresetWeighsHueSaturationAndLightness)
{
    // A value is the hue weight (up to 255) times the saturation weight (256 for these pure tints)
    // times the lightness weight, divided by 65536. For the dark red that is 255 * 256 * 100 /
    // 65536 = 99. The full weight ends abruptly: L 60000 still gives 255, while L 60001 gives 250.
    const COLOR_RANGE_CRITERIA c = RedRange();
    struct
    {
        CPixel16 px;
        int nExpected;
        const char* pszWhy;
    } rgCases[] = {
        {CPixel16(65535, 0, 0), 255, "pure red at mid lightness"},
        {Grey(32768), 0, "a grey has no saturation"},
        {CPixel16(0, 65535, 0), 0, "green is outside the range"},
        // L = 100: the weight is scaled by 100 / 256.
        {CPixel16(200, 0, 0), 255 * 256 * 100 / 65536, "a dark red"},
        // L = 62767: v = (65536 - 62767) / 22 = 125.
        {CPixel16(65535, 60000, 60000), 255 * 256 * 125 / 65536, "a very light red"},
        // L = 65534: v = 2 / 22 = 0.
        {CPixel16(65535, 65533, 65533), 0, "next to white"},
        // L = 60000 keeps the full weight; L = 60001 has v = 5535 / 22 = 251.
        {CPixel16(65535, 54465, 54465), 255, "L 60000"},
        {CPixel16(65535, 54467, 54467), 255 * 256 * 251 / 65536, "L 60001"},
    };
    for (const auto& t : rgCases)
        EXPECT_EQ(t.nExpected, Values(Row({t.px}), c)[0]) << t.pszWhy;
}

TEST(ColorRangeSelect, CriteriaCombineInOrderTonesByUnionThenTheColourProduct)
{
    // An orange on the range's falling side, its grey between midtones' top and highlights' rise.
    const CPixel16 px(40000, 29816, 2000);
    // The two assertions on the tone weights make sure the grey really sits where both bands are
    // partial; at 0 or 255 a wrong order or a missing band could go unnoticed.
    const int g = px.GetGray2();
    const int wHigh = GetBrightAlpha(TONE_T160, TONE_T192, 65536, 65536, g);
    const int wMid = GetBrightAlpha(TONE_T64, TONE_T100, TONE_T160, TONE_T192, g);
    ASSERT_GT(wHigh, 0);
    ASSERT_GT(wMid, 0);
    // The colour weight alone, taken from a build without tones. It has to be strictly between 0
    // and 255 so that leaving out the product, or applying it twice, changes the result.
    const int D = Values(Row({px}), RedRange())[0];
    ASSERT_GT(D, 0);
    ASSERT_LT(D, 255);
    COLOR_RANGE_CRITERIA c = RedRange();
    c.bHighlights = c.bMidtones = true;
    EXPECT_EQ(AddAlpha(uint8_t(wHigh), uint8_t(wMid)) * D / 255, Values(Row({px}), c)[0]);
    // A highlight weight above 0 puts g beyond TONE_T160, where shadows weigh 0. The third union
    // therefore has to leave the value as it was, and ticking another band must not dilute the
    // others.
    c.bShadows = true;
    const int wShadow = GetBrightAlpha(0, 0, TONE_T64, TONE_T100, g);
    EXPECT_EQ(AddAlpha(AddAlpha(uint8_t(wHigh), uint8_t(wMid)), uint8_t(wShadow)) * D / 255, Values(Row({px}), c)[0]);
}

TEST(ColorRangeSelect, EdgesAloneGiveTheEdgeStrengthWithAZeroBorder)
{
    // 7 x 5: left four columns sRGB 100, the rest 130: a vertical step of 30.
    const auto p_layer = SrgbGreys(7, 5, [](int x, int) { return x < 4 ? 100 : 130; });
    const CHalvicImage16& layer = *p_layer;
    CChannel8 ch;
    ASSERT_TRUE(BuildChannel(&ch, layer, CPointI(0, 0), CSizeI(7, 5), EdgesOnly()));
    // The step is read back through both tables instead of being written as 30, so rounding in the
    // tables can't break the expectation.
    const int d = g_sRGBTab[g_sRGB[130]] - g_sRGBTab[g_sRGB[100]];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
        {
            // Columns 3 and 4 both respond because each has the other side of the step as a direct
            // neighbour; columns 2 and 5 have equal neighbours. An exact step of 30 gives 3 * 30 =
            // 90. The step also crosses rows 0 and 4, yet the border stays 0.
            int nExpected = 0;
            if (x > 0 && x < 6 && y > 0 && y < 4 && (x == 3 || x == 4))
                nExpected = std::min(3 * d, 255);
            EXPECT_EQ(nExpected, ch.Get(x, y)) << x << "," << y;
        }
    // A step of 100 saturates.
    const auto p_steep = SrgbGreys(5, 4, [](int x, int) { return x < 2 ? 20 : 120; });
    const CHalvicImage16& steep = *p_steep;
    // The same channel is built again at another size. 3 * 100 = 300 is over the byte range and
    // has to stop at 255 instead of wrapping to 44.
    ASSERT_TRUE(BuildChannel(&ch, steep, CPointI(0, 0), CSizeI(5, 4), EdgesOnly()));
    EXPECT_EQ(255, ch.Get(1, 1));
    EXPECT_EQ(255, ch.Get(2, 1));
    EXPECT_EQ(0, ch.Get(3, 1)) << "flat ground";
}

TEST(ColorRangeSelect, EdgesWeightTheOtherCriteria)
{
    // Only row 1 and columns 1 to 3 lie inside the border. The greys are chosen to give a partial
    // midtone weight, and the small step of 10 a partial edge weight of about 30.
    const auto p_layer = SrgbGreys(5, 3, [](int x, int) { return x < 2 ? 80 : 90; });
    const CHalvicImage16& layer = *p_layer;
    COLOR_RANGE_CRITERIA c;
    c.bMidtones = true;
    CChannel8 tones, both;
    ASSERT_TRUE(BuildChannel(&tones, layer, CPointI(0, 0), CSizeI(5, 3), c));
    c.bEdges = true;
    ASSERT_TRUE(BuildChannel(&both, layer, CPointI(0, 0), CSizeI(5, 3), c));
    const int e = std::min(3 * (g_sRGBTab[g_sRGB[90]] - g_sRGBTab[g_sRGB[80]]), 255);
    ASSERT_GT(tones.Get(1, 1), 0);
    ASSERT_LT(tones.Get(1, 1), 255);
    // Edges multiply the tone weight and don't join it by union: a tone of 128 with an edge of 30
    // would give 128 * 30 / 255 = 15.
    EXPECT_EQ(tones.Get(1, 1) * e / 255, both.Get(1, 1));
    EXPECT_EQ(0, both.Get(0, 1)) << "the border";
    EXPECT_EQ(0, both.Get(3, 1)) << "flat ground";
}

TEST(ColorRangeSelect, LayersTooSmallForTheEdgeMapKeepTheirFullWeight)
{
    // What counts is the part of the layer on the canvas. The 6 x 6 layer at -4 shows only its
    // columns 4 and 5, so it is as narrow as the 2 x 5 one. With fewer than three pixels in a
    // direction there is no pixel inside the border, and a zeroed border would wipe out the whole
    // selection.
    struct
    {
        int w, h, ox, oy, cw, ch;
    } rgCases[] = {{1, 1, 0, 0, 1, 1}, {2, 5, 0, 0, 2, 5}, {5, 2, 1, 1, 8, 8}, {6, 6, -4, 0, 6, 6}};
    for (const auto& t : rgCases)
    {
        SCOPED_TRACE(testing::Message() << t.w << "x" << t.h << " at " << t.ox << "," << t.oy);
        // An uneven pattern, so an edge map computed by mistake would give something other than an
        // even 255.
        const auto p_layer = SrgbGreys(t.w, t.h, [](int x, int y) { return (x * 97 + y * 31) % 256; });
        const CHalvicImage16& layer = *p_layer;
        CChannel8 ch;
        ASSERT_TRUE(BuildChannel(&ch, layer, CPointI(t.ox, t.oy), CSizeI(t.cw, t.ch), EdgesOnly()));
        for (int y = 0; y < t.ch; ++y)
            for (int x = 0; x < t.cw; ++x)
            {
                const bool bInside = x >= t.ox && x < t.ox + t.w && y >= t.oy && y < t.oy + t.h;
                EXPECT_EQ(bInside ? 255 : 0, ch.Get(x, y)) << x << "," << y;
            }
    }
}

TEST(ColorRangeSelect, OutsideTheLayerIsZeroAlsoForALayerPartlyOffTheCanvas)
{
    // A 4 x 3 red layer at (-2, 1) on a 5 x 5 canvas: canvas columns 0..1, rows 1..3 are covered.
    CHalvicImage16 layer;
    ASSERT_TRUE(layer.Create(4, 3));
    for (uint32_t i = 0; i < layer.m_nTotalPixel; ++i)
        layer.m_pBits[i] = CPixel16(65535, 0, 0);
    CChannel8 ch;
    // The offset is the layer's position on the canvas: its columns 2 and 3 land on canvas columns
    // 0 and 1, and its first two columns are cut off.
    ASSERT_TRUE(BuildChannel(&ch, layer, CPointI(-2, 1), CSizeI(5, 5), RedRange()));
    ASSERT_EQ(5u, ch.m_nWidth);
    ASSERT_EQ(5u, ch.m_nHeight);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(x < 2 && y >= 1 && y <= 3 ? 255 : 0, ch.Get(x, y)) << x << "," << y;
    // Entirely off the canvas: all 0.
    ASSERT_TRUE(BuildChannel(&ch, layer, CPointI(9, 9), CSizeI(5, 5), RedRange()));
    // The channel still held 255 from the build before, so zeros here also prove that old values
    // are cleared.
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        EXPECT_EQ(0, ch.m_pBits[i]);
}

TEST(ColorRangeSelect, BadInputFailsOrStaysWithinTheRules)
{
    CHalvicImage16 layer;
    ASSERT_TRUE(layer.Create(3, 3));
    CChannel8 ch;
    // A canvas without area is a failure, whereas a layer without pixels further down is not: that
    // one succeeds and gives an all-zero channel of canvas size.
    EXPECT_FALSE(BuildChannel(&ch, layer, CPointI(0, 0), CSizeI(0, 4), RedRange())) << "empty canvas";
    EXPECT_FALSE(BuildChannel(nullptr, layer, CPointI(0, 0), CSizeI(3, 3), RedRange()));
    CHalvicImage16 none;
    ASSERT_TRUE(BuildChannel(&ch, none, CPointI(0, 0), CSizeI(3, 3), RedRange())) << "a layer without pixels";
    EXPECT_EQ(0, ch.Get(1, 1));
    // A range bar with equal marks selects nothing, without dividing by zero.
    COLOR_RANGE_CRITERIA c = RedRange();
    // Both ramps now have zero width, the case {7, 7, 7, 7, 7} of the trapezoid test, here reached
    // through a whole build.
    std::fill(c.rgMarks, c.rgMarks + 4, 20000);
    EXPECT_EQ((std::vector<int>{0, 0}), Values(Row({CPixel16(65535, 0, 0), CPixel16(0, 0, 65535)}), c));
    // No criterion: nothing selected.
    EXPECT_EQ((std::vector<int>{0}), Values(Row({CPixel16(65535, 0, 0)}), COLOR_RANGE_CRITERIA()));
}

TEST(ColorRangeSelect, TheLimitToASelectionMultipliesAndWithoutOneChangesNothing)
{
    // The mask is changed in place, and the three calls build on each other: the first two have to
    // leave it alone for the last expectation to hold.
    CChannel8 mask, sel;
    ASSERT_TRUE(mask.Create(3, 1));
    ASSERT_TRUE(sel.Create(3, 1));
    const uint8_t rgMask[3] = {255, 200, 100}, rgSel[3] = {0, 128, 255};
    std::copy(rgMask, rgMask + 3, mask.m_pBits);
    std::copy(rgSel, rgSel + 3, sel.m_pBits);
    BlendingWithCurMask(&mask, nullptr);
    EXPECT_EQ((std::vector<int>{255, 200, 100}), std::vector<int>(mask.m_pBits, mask.m_pBits + 3));
    CChannel8 other;
    ASSERT_TRUE(other.Create(2, 1));
    BlendingWithCurMask(&mask, &other);
    EXPECT_EQ(255, mask.m_pBits[0]) << "another size is ignored";
    BlendingWithCurMask(&mask, &sel);
    // Each value is mask * selection / 255, truncated: 200 * 128 / 255 = 100, while 255 in the
    // selection keeps the mask value.
    EXPECT_EQ((std::vector<int>{0, 200 * 128 / 255, 100}), std::vector<int>(mask.m_pBits, mask.m_pBits + 3));
}

TEST(ColorRangeSelect, ThePreviewLaysTheLayerOverTheCheckerboardAsGreyMaskOrTransparency)
{
    // A 16 x 16 canvas with a red 8 x 8 layer at (8, 0); the selection 255 on the layer's left half, 128 beyond.
    CHalvicImage16 layer;
    ASSERT_TRUE(layer.Create(8, 8));
    for (uint32_t i = 0; i < layer.m_nTotalPixel; ++i)
        layer.m_pBits[i] = CPixel16(65535, 0, 0);
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ch.Set(x, y, x < 12 ? 255 : 128);
    // Squares of 8 pixels, light at the origin: (0, 0) is 240, (8, 0) and (0, 8) are 160, (8, 8)
    // is 240 again.
    const auto cell = [](int x, int y) { return ((x / 8 + y / 8) & 1) ? 160 : 240; };
    CHalvicImage8 preview;
    ASSERT_TRUE(PreaprePreviewBitmap(&preview, ch, layer, CPointI(8, 0), CSizeI(16, 16), PREVIEW_TRANSPARENCY));
    // The channel is 255 at all these points, yet no selection is drawn there: only the layer's
    // own pixels are painted over the checkerboard.
    for (wxPoint pt : {wxPoint(0, 0), wxPoint(3, 9), wxPoint(7, 15), wxPoint(9, 12)})
    {
        // Outside the layer: transparent, so the checkerboard itself.
        if (pt.x >= 8 && pt.y < 8)
            continue;
        const int c = cell(pt.x, pt.y);
        EXPECT_EQ(CPixel8(uint8_t(c), uint8_t(c), uint8_t(c), 255), preview.GetPixel(pt.x, pt.y)) << pt.x << "," << pt.y;
    }
    EXPECT_EQ(CPixel8(255, 0, 0, 255), preview.GetPixel(9, 2)) << "fully selected: the layer";
    // The cell here is 160 and nClear 127. Red is 255 + (-95 * 127 / 255) = 255 - 47 = 208, as
    // integer division truncates toward zero; green and blue are 160 * 127 / 255 = 79. The result
    // itself stays opaque.
    const int c = cell(13, 2), nClear = 255 - 128;
    EXPECT_EQ(CPixel8(uint8_t(255 + (c - 255) * nClear / 255), uint8_t(c * nClear / 255), uint8_t(c * nClear / 255),
                      255),
              preview.GetPixel(13, 2))
        << "half selected: half over the checkerboard";
    ASSERT_TRUE(PreaprePreviewBitmap(&preview, ch, layer, CPointI(8, 0), CSizeI(16, 16), PREVIEW_GREY_MASK));
    EXPECT_EQ(CPixel8(255, 255, 255, 255), preview.GetPixel(9, 2));
    EXPECT_EQ(CPixel8(128, 128, 128, 255), preview.GetPixel(13, 2)) << "an opaque layer shows the mask as grey";
    EXPECT_EQ(CPixel8(240, 240, 240, 255), preview.GetPixel(0, 0)) << "outside: the checkerboard";
    EXPECT_EQ(CPixel8(160, 160, 160, 255), preview.GetPixel(0, 8));
    // A channel of another size is refused.
    CChannel8 small;
    // The channel has to match the canvas, 16 x 16 here, not the layer.
    ASSERT_TRUE(small.Create(4, 4));
    EXPECT_FALSE(PreaprePreviewBitmap(&preview, small, layer, CPointI(8, 0), CSizeI(16, 16), PREVIEW_GREY_MASK));
}
