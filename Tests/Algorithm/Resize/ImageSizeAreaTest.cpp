// The area reduction and the advanced resize: hand-checked boxes, a literal per-pixel reference on odd ratios, the
// sharpening and its limits, and the advanced resize's choice of sampler.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
// A 10 x 2 image whose top row holds rgValues (every component alike) and whose bottom row is noise: reduced to
// 5 x 1, the bottom row gets weight 0 (the box ends at the clamped last row).
std::vector<int> ReduceRowOfTen(const int rgValues[10], int nQuality)
{
    auto src = TestImages::Noise16(10, 2, 8);
    for (int x = 0; x < 10; x++)
    {
        const uint16_t v = static_cast<uint16_t>(rgValues[x]);
        *src->GetBuffer(x, 0) = CPixel16(v, v, v, v);
    }
    CImageSize size;
    size.m_Param.m_nQuality = nQuality;
    CHalvicImage16 dst;
    EXPECT_TRUE(size.AverageScaleDown(src.get(), &dst, 5, 1));
    std::vector<int> rg;
    for (int x = 0; x < 5; x++)
    {
        const CPixel16 px = *dst.GetBuffer(x, 0);
        EXPECT_TRUE(px.b == px.g && px.g == px.r && px.r == px.a) << "components alike at " << x;
        rg.push_back(px.g);
    }
    return rg;
}

TEST(AverageScaleDown, TenToFiveAtFullQualityAveragesPairs)
{
    // Outputs average (0), (1, 2), (3, 4), (5, 6), (7, 8); pixel 9 has weight 0. Odd pair sums show the truncation.
    const int rgValues[10] = {100, 201, 302, 403, 504, 605, 706, 807, 908, 60000};
    EXPECT_EQ(ReduceRowOfTen(rgValues, 100), (std::vector<int>{100, 251, 453, 655, 857}));
}

TEST(AverageScaleDown, LowerQualityWidensTheBoxByAQuarterPixel)
{
    // One bright pixel at 3. At quality 100 output 1 averages (1, 2) and output 2 (3, 4). At quality 0 output 1
    // spans 0.5 .. 3.5 (weights 0.5, 1, 1, 0.5 over pixels 0..3: 1500 / 3) and output 2 spans 2.5 .. 5.5 (weights
    // 0.5, 1, 1, 0.5 over pixels 2..5: 3000 / 3).
    const int rgValues[10] = {0, 0, 0, 3000, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReduceRowOfTen(rgValues, 100), (std::vector<int>{0, 0, 1500, 0, 0}));
    EXPECT_EQ(ReduceRowOfTen(rgValues, 0), (std::vector<int>{0, 500, 1000, 0, 0}));
}

// The area reduction written literally per pixel: both passes sum weights k = m..M in doubles and truncate.
void LiteralAreaReduction(const CHalvicImage16& src, int w, int h, int nQuality, CHalvicImage16& out)
{
    const double d = (100 - nQuality) / 400.0;
    auto reduce = [&](auto get, int nSrc, int nDst, int j, int c) {
        double a = (j - 0.5 - d) * nSrc / nDst, b = (j + 0.5 + d) * nSrc / nDst;
        a = std::max(a, 0.0);
        b = std::min(b, nSrc - 1.0);
        const int m = static_cast<int>(a), M = static_cast<int>(b);
        double dSum = 0, dWeights = 0;
        for (int k = m; k <= M; k++)
        {
            double wk = 1;
            if (k == M)
                wk = b - M;
            else if (k == m)
                wk = 1 - (a - m);
            dSum += wk * get(k, c);
            dWeights += wk;
        }
        return static_cast<uint16_t>(std::trunc(dSum / dWeights));
    };
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    std::vector<uint16_t> temp(static_cast<size_t>(w) * H * 4);
    for (int y = 0; y < H; y++)
        for (int j = 0; j < w; j++)
            for (int c = 0; c < 4; c++)
                temp[(static_cast<size_t>(y) * w + j) * 4 + c] = reduce(
                    [&](int k, int cc) { return reinterpret_cast<const uint16_t*>(src.GetBuffer(k, y))[cc]; }, W, w, j,
                    c);
    ASSERT_TRUE(out.Create(w, h));
    for (int l = 0; l < h; l++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++)
                reinterpret_cast<uint16_t*>(out.GetBuffer(x, l))[c] =
                    reduce([&](int k, int cc) { return temp[(static_cast<size_t>(k) * w + x) * 4 + cc]; }, H, h, l, c);
}

TEST(AverageScaleDown, EqualsTheLiteralBoxOnOddRatios)
{
    const struct { int W, H, w, h, nQuality; } cases[] = {
        {37, 29, 11, 7, 100}, {40, 30, 20, 15, 100}, {41, 33, 20, 16, 75}, {100, 9, 3, 2, 0}, {64, 64, 21, 63, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h << " q" << c.nQuality);
        auto src = TestImages::Noise16(c.W, c.H, 31, true);
        CHalvicImage16 expected, dst;
        LiteralAreaReduction(*src, c.w, c.h, c.nQuality, expected);
        CImageSize size;
        size.m_Param.m_nQuality = c.nQuality;
        ASSERT_TRUE(size.AverageScaleDown(src.get(), &dst, c.w, c.h));
        // 1: where the true quotient is a whole number (33634 for pixels 11..15 of a 37 -> 11 row) the literal
        // doubles land a hair below it and truncate to one less; the resampler keeps the whole number.
        EXPECT_TRUE(TestImages::ImagesNear(dst, expected, 1));
    }
}

TEST(AverageScaleDown, ExactHalvingsEqualTheLiteralBox)
{
    // An exact halving at full quality takes its own path (pairs of pixels, four destination pixels at a time where
    // the processor allows). Widths around the four-pixel blocks check the tails; one axis halved alone takes the
    // halving along the rows only. Pair sums divide exactly in doubles, so a halving on both axes is bit-exact.
    const struct { int W, H, w, h, nTolerance; } cases[] = {
        {2, 2, 1, 1, 0},    {8, 6, 4, 3, 0},     {10, 10, 5, 5, 0},   {18, 4, 9, 2, 0},
        {70, 34, 35, 17, 0}, {258, 12, 129, 6, 0}, {70, 31, 35, 9, 1}, {37, 40, 11, 20, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        auto src = TestImages::Noise16(c.W, c.H, 77, true);
        CHalvicImage16 expected, dst;
        LiteralAreaReduction(*src, c.w, c.h, 100, expected);
        CImageSize size;
        ASSERT_TRUE(size.AverageScaleDown(src.get(), &dst, c.w, c.h));
        EXPECT_TRUE(TestImages::ImagesNear(dst, expected, c.nTolerance));
    }
}

TEST(AverageScaleDown, FlatImagesStayFlatAtEveryQuality)
{
    // Fractional weights must not truncate a flat value to one less.
    const CPixel16 px(12345, 65535, 1, 40000);
    auto src = TestImages::Flat16(53, 41, px);
    for (int nQuality : {0, 33, 75, 100})
        for (int nSharpen : {0, 35})
        {
            SCOPED_TRACE(::testing::Message() << "quality " << nQuality << " sharpen " << nSharpen);
            CImageSize size;
            size.m_Param.m_nQuality = nQuality;
            size.m_Param.m_nSharpen = nSharpen;
            CHalvicImage16 dst;
            ASSERT_TRUE(size.AverageScaleDown(src.get(), &dst, 17, 13));
            EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(17, 13, px), 0));
        }
}

TEST(AverageScaleDown, RefusesATargetThatIsNotSmallerOnBothAxes)
{
    auto src = TestImages::Noise16(10, 10, 2);
    const struct { int w, h; } cases[] = {{10, 5}, {5, 10}, {12, 5}, {0, 5}};
    for (const auto& c : cases)
    {
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.Create(3, 3));
        CImageSize size;
        EXPECT_FALSE(size.AverageScaleDown(src.get(), &dst, c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(dst.m_nWidth, 3u) << "destination untouched";
    }
}

TEST(AverageScaleDown, GetSharpValue)
{
    const struct { int nBlur, nOrig, nStrength, nExpected; const char* szWhy; } cases[] = {
        {1000, 1100, 50, 1150, "brightening detail at full strength"},
        {1100, 1000, 50, 975, "darkening detail at half strength"},
        {1000, 1000, 100, 1000, "no detail"},
        {5000, 1000, 0, 1000, "strength 0"},
        {0, 65535, 100, 65535, "clamped above"},
        {65535, 1000, 100, 0, "clamped below"},
        {1000, 1003, 50, 1004, "t = trunc(3 * 50 / 100) = 1"},
        {1003, 1000, 100, 999, "t = 3, half of it truncated to 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            CImageSize::GetSharpValue(static_cast<uint16_t>(c.nBlur), static_cast<uint16_t>(c.nOrig), c.nStrength),
            c.nExpected)
            << c.szWhy;
}

TEST(AverageScaleDown, SharpeningTouchesOnlyInnerColour)
{
    // A dark-to-bright step: the inner pixels next to it overshoot on the bright side, while the border pixels and
    // alpha stay as the unsharpened reduction has them.
    auto src = TestImages::Flat16(40, 40, CPixel16(10000, 10000, 10000, 30000));
    for (int y = 0; y < 40; y++)
        for (int x = 20; x < 40; x++)
            *src->GetBuffer(x, y) = CPixel16(40000, 40000, 40000, 30000);
    CHalvicImage16 plain, sharp;
    CImageSize size;
    ASSERT_TRUE(size.AverageScaleDown(src.get(), &plain, 10, 10));
    size.m_Param.m_nSharpen = 50;
    ASSERT_TRUE(size.AverageScaleDown(src.get(), &sharp, 10, 10));
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
        {
            const CPixel16 a = *plain.GetBuffer(x, y), b = *sharp.GetBuffer(x, y);
            EXPECT_EQ(a.a, b.a);
            if (x == 0 || y == 0 || x == 9 || y == 9)
            {
                EXPECT_EQ(a, b) << "border " << x << "," << y;
            }
        }
    // Output 5 averages source pixels 18..21 across the step; outputs 4 and 6 lie beside it.
    EXPECT_GT(sharp.GetBuffer(6, 5)->g, plain.GetBuffer(6, 5)->g) << "bright side of the step";
    EXPECT_LT(sharp.GetBuffer(4, 5)->g, plain.GetBuffer(4, 5)->g) << "dark side of the step";
    EXPECT_EQ(sharp.GetBuffer(2, 5)->g, plain.GetBuffer(2, 5)->g) << "flat away from the step";
}

// The matrix sampler literally, pixel by pixel.
void LiteralMatrix(const CHalvicImage16& src, int w, int h, int nSharpen, double dSpread, CHalvicImage16& out)
{
    double m[5][5];
    CImageSize::PrepareScaleMatrix(m, nSharpen);
    ASSERT_TRUE(out.Create(w, h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *out.GetBuffer(x, y) = CImageSize::GetPixelByMatrix(&src, x, y, w, h, m, dSpread);
}

TEST(AdvancedResize, PicksTheSamplerByTheFactors)
{
    auto src = TestImages::Noise16(60, 40, 12, true);
    CImageSize reference;
    reference.m_Param.m_nQuality = 75;
    reference.m_Param.m_nSharpen = 35;
    CHalvicImage16 area, bilinear, matrix, wide;
    ASSERT_TRUE(reference.AverageScaleDown(src.get(), &area, 30, 30));
    ASSERT_TRUE(reference.BilinearResize(src.get(), &bilinear, 60, 20));
    // Spread 0.666666 - 75 * 0.00333333.
    LiteralMatrix(*src, 36, 12, 35, 0.666666 - 75 * 0.00333333, matrix);
    LiteralMatrix(*src, 59, 39, 35, 0.666666 - 75 * 0.00333333, wide);
    const struct { int w, h; const CHalvicImage16* pExpected; const char* szWhy; } cases[] = {
        {30, 30, &area, "fx = 0.5 exactly, fy < 1: area reduction"},
        {36, 12, &matrix, "fx = 0.6, fy = 0.3: matrix sampler with sharpening"},
        {59, 39, &wide, "slight reduction: matrix sampler"},
        {60, 20, &bilinear, "width kept, height halved: BilinearResize"},
        {60, 40, src.get(), "same size: a copy"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        CImageSize size;
        size.m_Param.m_nQuality = 75;
        size.m_Param.m_nSharpen = 35;
        CHalvicImage16 dst;
        ASSERT_TRUE(size.AdvancedResize(src.get(), &dst, c.w, c.h));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *c.pExpected, 0));
    }
}

TEST(AdvancedResize, MatrixStripsEqualTheLiteralSamplerOnALargeImage)
{
    // About a million output pixels over four helpers, sharpening on: every strip gives GetPixelByMatrix's value.
    auto src = TestImages::Noise16(1301, 1111, 41, true);
    CTestAlgorithmWorker worker(4);
    CImageSize size;
    size.m_Param.m_nQuality = 60;
    size.m_Param.m_nSharpen = 80;
    CHalvicImage16 dst, expected;
    ASSERT_TRUE(size.AdvancedResize(src.get(), &dst, 1001, 999));
    LiteralMatrix(*src, 1001, 999, 80, 0.666666 - 60 * 0.00333333, expected);
    EXPECT_TRUE(TestImages::ImagesNear(dst, expected, 0));
}
} // namespace
