// Colour keying's further operations: the hue-turned green-screen alpha, the 5 x 5 similarity map, the alpha
// smoothing over it and the 16-bit filling of empty pixels.
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"

#include "Lib/ImageCore/ColorSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
class ChromakeyExtra : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};

void Flat(CHalvicImage16& img, uint32_t w, uint32_t h, CPixel16 px)
{
    ASSERT_TRUE(img.Create(w, h));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, px);
}

constexpr uint32_t FULL_WINDOW = (1u << 25) - 1;
} // namespace

// ------------------------------------------------------------------------------------------------- ExpandColor

TEST_F(ChromakeyExtra, ExpandColorFillsNearAndEmptiesFar)
{
    CHalvicImage16 img;
    Flat(img, 40, 40, CPixel16(0, 0, 0, 0));
    const CPixel16 patch(50000, 20000, 9000, 65535);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            *img.GetBuffer(x, y) = patch;
    *img.GetBuffer(2, 2) = CPixel16(0, 0, 0, 0);
    const int nEmpty = ExpandColor(&img, /*dSigma=*/1.5);
    int nZero = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        nZero += img.m_pBits[i] == CPixel16(0, 0, 0, 0);
    EXPECT_EQ(nEmpty, nZero);
    EXPECT_GT(nEmpty, 1500);
    const CPixel16 gap = img.GetPixel(2, 2);
    EXPECT_EQ(gap.a, 65535);
    EXPECT_NEAR(gap.r, patch.r, 300); // colour / coverage up to the blur's integer rounding
    EXPECT_NEAR(gap.g, patch.g, 300);
    EXPECT_NEAR(gap.b, patch.b, 300);

    CHalvicImage16 full;
    Flat(full, 8, 8, CPixel16(1, 2, 3, 65535));
    EXPECT_EQ(ExpandColor(&full, 2.0), 0);
    EXPECT_EQ(full.GetPixel(4, 4), CPixel16(1, 2, 3, 65535));
    EXPECT_EQ(ExpandColor(&full, std::numeric_limits<double>::quiet_NaN()), -1);
    EXPECT_EQ(ExpandColor(nullptr, 2.0), -1);
}

// ------------------------------------------------------------------------------------------------- blur map

TEST_F(ChromakeyExtra, BlurMapSetsBitsOfSimilarWindowPixels)
{
    CHalvicImage16 src;
    Flat(src, 7, 6, CPixel16(30000, 30000, 30000));
    *src.GetBuffer(1, 1) = CPixel16(0, 0, 0);
    CChromakey key;
    key.m_pSrcImage = &src;
    const std::unique_ptr<uint32_t[]> pMap = key.CreateBlurMap();
    ASSERT_TRUE(pMap);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 7; x++)
        {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const uint32_t v = pMap[y * 7 + x];
            if (x < 2 || y < 2 || x > 4 || y > 3)
                EXPECT_EQ(v, 0u); // the two-pixel margin
            else if (x == 2 && y == 2)
                EXPECT_EQ(v, FULL_WINDOW & ~(1u << 6)); // (1, 1) is window row 1, column 1
            else if (x == 3 && y == 3)
                EXPECT_EQ(v, FULL_WINDOW & ~(1u << 0)); // (1, 1) is the window's top-left
            else if (x <= 3 && y <= 3)
                EXPECT_NE(v, FULL_WINDOW);
            else
                EXPECT_EQ(v, FULL_WINDOW);
        }
    CChromakey empty;
    EXPECT_FALSE(empty.CreateBlurMap());
}

// ------------------------------------------------------------------------------------------------- NRAlphaOptimize

// 5 x 5: only the centre is two from every edge. Its alpha 0 among 65535s over a full window averages 26 values
// (itself twice); a window without bits keeps the pixel.
TEST_F(ChromakeyExtra, AlphaSmoothingAveragesMarkedWindowPixels)
{
    CHalvicImage16 src, dst;
    Flat(src, 5, 5, CPixel16(100, 200, 300));
    Flat(dst, 5, 5, CPixel16(1000, 2000, 3000, 65535));
    *dst.GetBuffer(2, 2) = CPixel16(27000, 2000, 3000, 0);
    CChromakey key;
    key.m_pSrcImage = &src;
    key.m_pDstImage = &dst;

    std::vector<uint32_t> map(25, 0);
    ASSERT_TRUE(key.NRAlphaOptimize(true, map.data()));
    EXPECT_EQ(dst.GetPixel(2, 2), CPixel16(27000, 2000, 3000, 0)); // alpha 0 <= 40000: average of itself

    map[12] = FULL_WINDOW;
    ASSERT_TRUE(key.NRAlphaOptimize(false, map.data()));
    EXPECT_EQ(dst.GetPixel(2, 2), CPixel16(27000, 2000, 3000, 24 * 65535 / 26));
    EXPECT_EQ(dst.GetPixel(1, 1), CPixel16(1000, 2000, 3000, 65535));

    // Above 40000 the colour comes from the source.
    ASSERT_TRUE(key.NRAlphaOptimize(true, map.data()));
    EXPECT_EQ(dst.GetPixel(2, 2), CPixel16(100, 200, 300, (2 * 60493 + 24 * 65535) / 26));

    // At or below 40000 it is the window's average colour.
    for (uint32_t i = 0; i < 25; i++)
        dst.m_pBits[i].a = 13;
    *dst.GetBuffer(2, 2) = CPixel16(1000 + 26 * 10, 2000, 3000, 13);
    ASSERT_TRUE(key.NRAlphaOptimize(true, map.data()));
    EXPECT_EQ(dst.GetPixel(2, 2), CPixel16(1000 + 2 * 26 * 10 / 26, 2000, 3000, 13));

    EXPECT_FALSE(key.NRAlphaOptimize(true, nullptr));
    CHalvicImage16 other;
    Flat(other, 4, 5, CPixel16());
    key.m_pSrcImage = &other;
    EXPECT_FALSE(key.NRAlphaOptimize(true, map.data()));
    EXPECT_TRUE(key.NRAlphaOptimize(false, map.data())); // the source is read only for colours
}

// ------------------------------------------------------------------------------------------------- RelatedAlphaEstimate

// A blue key: every hue turned by the blue-to-green turn. The key colour itself answers as strongly as the reference
// (alpha 0), a grey pixel not at all (opaque), the key's opposite hue negatively (opaque).
TEST_F(ChromakeyExtra, RelatedAlphaFromTurnedHues)
{
    CChromakey key;
    key.m_keyColor = CPixel16(3000, 8000, 50000);
    key.m_param.nKeyColors = 1;
    key.m_param.rgKeyColors[0] = key.m_keyColor;
    CHalvicImage16 dst;
    Flat(dst, 4, 1, CPixel16());
    key.m_pDstImage = &dst;
    EXPECT_FALSE(key.RelatedAlphaEstimate()); // no tone curves yet
    ASSERT_TRUE(key.PrepareCurve());

    *dst.GetBuffer(0, 0) = key.m_keyColor;
    *dst.GetBuffer(1, 0) = CPixel16(20000, 20000, 20000);
    *dst.GetBuffer(2, 0) = CPixel16(50000, 30000, 3000); // orange: the key's opposite
    // Half as saturated as the key: partly keyed.
    *dst.GetBuffer(3, 0) = CPixel16(12000, 14000, 30000);
    ASSERT_TRUE(key.RelatedAlphaEstimate());
    EXPECT_EQ(dst.GetPixel(0, 0).a, 0);
    EXPECT_EQ(dst.GetPixel(1, 0).a, 65535);
    EXPECT_EQ(dst.GetPixel(2, 0).a, 65535);
    EXPECT_GT(dst.GetPixel(3, 0).a, 0);
    EXPECT_LT(dst.GetPixel(3, 0).a, 65535);
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(key.m_chAlpha.Get(x, 0), dst.GetPixel(x, 0).a) << x;
    // The key pixel was turned to green: its green leads.
    EXPECT_GT(dst.GetPixel(0, 0).g, dst.GetPixel(0, 0).b);
}
