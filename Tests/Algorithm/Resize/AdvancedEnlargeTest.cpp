// The enlargement of the advanced resize: bands of 100 source rows whose output rows follow each other, a band
// against a plain reference built here (edge-repeating margins, the three-times enlargement, the cut and the
// resample), the enhancement as the only difference between its two settings, flat images kept flat up to their
// edges, and refusals that leave the destination alone.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Src/Algorithm/Filters/Detail/ResEnhance.h"
#include "Src/Algorithm/Resize/X3Enlarge.h"
#include "Tests/Common/TestImages.h"

namespace
{
bool Advanced(const CHalvicImage16& src, CHalvicImage16& dst, int w, int h, bool bEnhance)
{
    CImageSize size;
    size.m_Param.m_bEnhance = bEnhance ? 1 : 0;
    return size.AdvancedResize(&src, &dst, w, h);
}

// The literal band of a source of at most 100 rows: margins of 3 repeating the edges, the plain three-times
// enlargement (smoothed when bSmooth), the source's own part cut out and resampled to w x h.
bool ReferenceBand(const CHalvicImage16& src, int w, int h, bool bSmooth, CHalvicImage16& out)
{
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    CHalvicImage16 work, big, cut;
    if (!work.Create(W + 6, 106))
        return false;
    for (int k = 0; k < 106; k++)
        for (int x = 0; x < W + 6; x++)
            *work.GetBuffer(x, k) = src.GetPixel(std::clamp(x - 3, 0, W - 1), std::clamp(k - 3, 0, H - 1));
    CX3Enlarge x3;
    x3.m_Param.m_nFakeTexture = 0;
    x3.m_Param.m_nDeblur = 0;
    x3.m_Param.m_bPeakPixel = 0;
    x3.m_Param.m_bShrinkLine = 0;
    x3.m_Param.m_bSmooth = bSmooth ? 1 : 0;
    if (!x3.FracalX3Enlarge(&work, &big) || !cut.Create(3 * W, 3 * H))
        return false;
    for (int y = 0; y < 3 * H; y++)
        for (int x = 0; x < 3 * W; x++)
            *cut.GetBuffer(x, y) = big.GetPixel(x + 9, y + 9);
    CImageSize resample;
    return resample.FastBilinearResize(&cut, &out, w, h);
}

TEST(AdvancedEnlarge, OneBandIsTheEnlargedBandResampled)
{
    // Without enhancement the band is smoothed; with it, the unsmoothed band gets the edge enhancement of strength
    // f x 0.66 + 0.33: the two results differ by exactly that.
    auto src = TestImages::Noise16(30, 20, 14, /*bNoisyAlpha=*/true);
    const struct
    {
        int w, h;
    } sizes[] = {{75, 50}, {100, 44}, {45, 15}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        CHalvicImage16 plain, enhanced, wantPlain, wantBand;
        ASSERT_TRUE(Advanced(*src, plain, s.w, s.h, /*bEnhance=*/false));
        ASSERT_TRUE(Advanced(*src, enhanced, s.w, s.h, /*bEnhance=*/true));
        ASSERT_TRUE(ReferenceBand(*src, s.w, s.h, /*bSmooth=*/true, wantPlain));
        EXPECT_TRUE(TestImages::ImagesNear(plain, wantPlain, 0));

        ASSERT_TRUE(ReferenceBand(*src, s.w, s.h, /*bSmooth=*/false, wantBand));
        double dStrength = std::max(s.w / 30.0, s.h / 20.0) * 0.66 + 0.33;
        CResEnhance enhance;
        CHalvicImage16 wantEnhanced;
        enhance.m_pSrcImage = &wantBand;
        enhance.m_pDstImage = &wantEnhanced;
        enhance.m_pParam = &dStrength;
        ASSERT_TRUE(enhance.DoAlgorithm());
        EXPECT_TRUE(TestImages::ImagesNear(enhanced, wantEnhanced, 0));
        EXPECT_FALSE(TestImages::ImagesNear(enhanced, wantBand, 0));
    }
}

TEST(AdvancedEnlarge, ThreeBandsOfA250RowSourceFollowEachOther)
{
    // Three bands of 100, 100 and 50 rows, each of its own flat grey: doubled, their output rows are 0..199,
    // 200..399 and 400..499. Every row lies between its band's neighbours' greys, and away from the joins it is
    // exactly its band's grey (a flat image stays flat); a row left unwritten or written twice would show.
    const uint16_t rgGrey[3] = {10000, 30000, 50000};
    auto src = TestImages::Flat16(40, 250, CPixel16(0, 0, 0, 65535));
    for (int y = 0; y < 250; y++)
        for (int x = 0; x < 40; x++)
        {
            const uint16_t g = rgGrey[y / 100];
            *src->GetBuffer(x, y) = CPixel16(g, g, g, 65535);
        }
    for (const bool bEnhance : {false, true})
    {
        SCOPED_TRACE(bEnhance ? "enhanced" : "plain");
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.Create(80, 500));
        std::fill_n(reinterpret_cast<uint16_t*>(dst.m_pBits), 4u * dst.m_nTotalPixel, uint16_t(0xDEAD));
        ASSERT_TRUE(Advanced(*src, dst, 80, 500, bEnhance));
        for (int y = 0; y < 500; y++)
        {
            const int nBand = y / 200;
            // The context rows of each band reach 3 source rows into the next: 6 output rows, and a little more
            // for the resample's and the enlarger's reach.
            const bool bNearJoin = (y % 200) < 10 || (y % 200) >= 190;
            for (int x = 0; x < 80; x++)
            {
                const uint16_t v = dst.GetPixel(x, y).g;
                ASSERT_GE(v, rgGrey[0]) << x << "," << y;
                ASSERT_LE(v, rgGrey[2]) << x << "," << y;
                if (!bNearJoin)
                {
                    ASSERT_EQ(v, rgGrey[nBand]) << x << "," << y;
                }
                ASSERT_EQ(dst.GetPixel(x, y).a, 65535);
            }
        }
    }
}

TEST(AdvancedEnlarge, FlatImagesStayFlatUpToTheirEdges)
{
    // The margins repeat the edge pixels, so nothing lightens the first and last columns.
    const CPixel16 px(1200, 40000, 9000, 30000);
    auto src = TestImages::Flat16(33, 150, px);
    for (const bool bEnhance : {false, true})
    {
        SCOPED_TRACE(bEnhance ? "enhanced" : "plain");
        CHalvicImage16 dst;
        ASSERT_TRUE(Advanced(*src, dst, 100, 301, bEnhance));
        // The enhancement's round trip through YUV moves every colour alike by a few levels (12 measured), so the
        // enhanced result is flat at its own value.
        const CPixel16 flat = bEnhance ? dst.GetPixel(50, 150) : px;
        EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(100, 301, flat), 0));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(100, 301, px), bEnhance ? 16 : 0));
    }
}

TEST(AdvancedEnlarge, SameSizeCopiesAndOneAxisEnlargedStillWorks)
{
    auto src = TestImages::Noise16(21, 17, 3, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(Advanced(*src, dst, 21, 17, true));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    // Wider but lower: still the band enlargement, each band to its share of fewer rows.
    ASSERT_TRUE(Advanced(*src, dst, 50, 9, true));
    EXPECT_EQ(dst.m_nWidth, 50u);
    EXPECT_EQ(dst.m_nHeight, 9u);
}

TEST(AdvancedEnlarge, BadInputFailsAndLeavesTheDestinationAlone)
{
    auto marker = TestImages::Checker16(5, 4, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
    auto src = TestImages::Noise16(10, 1000, 2);
    CHalvicImage16 wide;
    ASSERT_TRUE(wide.Create(21843, 1));
    const struct
    {
        const char* szName;
        const CHalvicImage16* pSrc;
        int w, h;
    } cases[] = {// The first band would own no output row: a vertical factor below 1/100 while the width grows.
                 {"vertical factor below 1/100", src.get(), 30, 5},
                 {"too wide for the three-times enlarger with its margins", &wide, 21844, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.DuplicateFrom(marker.get()));
        EXPECT_FALSE(Advanced(*c.pSrc, dst, c.w, c.h, true));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *marker, 0));
    }
    CImageSize size;
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(marker.get()));
    EXPECT_FALSE(size.AdvancedResize(nullptr, &dst, 30, 30));
    auto same = TestImages::Noise16(10, 10, 2);
    EXPECT_FALSE(size.AdvancedResize(same.get(), same.get(), 30, 30));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *marker, 0));
}
} // namespace
