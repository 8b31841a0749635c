// Gaussian blur: kernel, radius and scale rules, the full-size pass against a plain reference, the shrunk path,
// the three entries, strips against one task, and bad radii.
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
// The weights written out from their definition: 1024 * 2.7188282^(-i^2 / (2 rho^2)), cut at the first zero,
// normalised to (w * 2048) / sum.
std::vector<int> ReferenceWeights(double dRadius)
{
    std::vector<int> w;
    int nSum = 0;
    for (int i = 0; i < 16; i++)
    {
        const int v = static_cast<int>(1024.0 * std::pow(2.7188282, -double(i * i) / (2 * dRadius * dRadius)));
        if (v == 0)
            break;
        w.push_back(v);
        nSum += i ? 2 * v : v;
    }
    for (int& v : w)
        v = v * 2048 / nSum;
    return w;
}

// One pass of the blur written plainly: every row, then every column, each window cut at the line's ends and
// renormalised by the weights inside.
void ReferencePass(const uint16_t* pIn, uint16_t* pOut, int W, int H, int C, double dRadius)
{
    const std::vector<int> w = ReferenceWeights(dRadius);
    const int n = static_cast<int>(w.size());
    std::vector<uint16_t> rows(static_cast<size_t>(W) * H * C);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < C; c++)
            {
                long long s = 0, d = 0;
                for (int j = std::max(0, x - n + 1); j < std::min(W, x + n); j++)
                {
                    s += w[std::abs(j - x)] * pIn[(y * W + j) * C + c];
                    d += w[std::abs(j - x)];
                }
                rows[(y * W + x) * C + c] = static_cast<uint16_t>(s / d);
            }
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < C; c++)
            {
                long long s = 0, d = 0;
                for (int j = std::max(0, y - n + 1); j < std::min(H, y + n); j++)
                {
                    s += w[std::abs(j - y)] * rows[(j * W + x) * C + c];
                    d += w[std::abs(j - y)];
                }
                pOut[(y * W + x) * C + c] = static_cast<uint16_t>(s / d);
            }
}

uint16_t* Samples(CHalvicImage16& img) { return reinterpret_cast<uint16_t*>(img.m_pBits); }

TEST(GaussBlur, KernelWeightsAndTapCounts)
{
    const GAUSS_KERNEL k = BuildGaussKernel(1.0);
    EXPECT_EQ(k.nTaps, 4);
    const int expected[] = {817, 496, 110, 8};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(k.rgWeight[GAUSS_KERNEL::KERNEL_CENTRE + i], expected[i]) << "tap " << i;
        EXPECT_EQ(k.rgWeight[GAUSS_KERNEL::KERNEL_CENTRE - i], expected[i]) << "tap " << -i;
    }
    EXPECT_EQ(k.rgWeight[GAUSS_KERNEL::KERNEL_CENTRE + 4], 0);
    const struct { double dRadius; int nTaps; } taps[] = {{0.1, 1}, {0.5, 2}, {0.8, 3}, {1, 4}, {1.5, 6}, {2, 8},
                                                         {2.5, 10}};
    for (const auto& t : taps)
        EXPECT_EQ(BuildGaussKernel(t.dRadius).nTaps, t.nTaps) << "radius " << t.dRadius;
}

TEST(GaussBlur, RadiusScaleAndMargin)
{
    CGaussBlur blur;
    const struct { double dRadius; int nMargin; } margins[] = {{0.5, 2}, {0.8, 3}, {1, 4},  {2.5, 10},
                                                               {2.6, 9}, {4, 15},  {5, 19}, {12, 44}};
    for (const auto& m : margins)
        EXPECT_EQ(blur.DecideRadius(m.dRadius), m.nMargin) << "radius " << m.dRadius;
    blur.DecideRadiusAndScale(2.5);
    EXPECT_EQ(blur.m_nScale, 1);
    blur.DecideRadiusAndScale(2.6);
    EXPECT_EQ(blur.m_nScale, 2);
    EXPECT_DOUBLE_EQ(blur.m_dSmallRadius, 1.3);
    blur.DecideRadiusAndScale(12);
    EXPECT_EQ(blur.m_nScale, 5);
    EXPECT_DOUBLE_EQ(blur.m_dSmallRadius, 2.4);
    blur.DecideRadiusAndScale(1e300); // must not count up for ever
    EXPECT_EQ(blur.m_nScale, 80000);
}

TEST(GaussBlur, DeltaGivesTheNormalisedKernel)
{
    // A single bright pixel far from the borders: each output is floor(floor(65535 wx / D) wy / D).
    const int N = 31, c = 15;
    auto img = TestImages::Flat16(N, N, CPixel16(0, 0, 0, 0));
    img->GetBuffer(c, c)->g = 65535;
    CHalvicImage16 out;
    CGaussBlur blur;
    ASSERT_TRUE(blur.GaussBlur(img.get(), &out, 1.0));
    const int w[] = {817, 496, 110, 8};
    const int D = 817 + 2 * (496 + 110 + 8);
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++)
        {
            const int wx = std::abs(dx) < 4 ? w[std::abs(dx)] : 0;
            const int wy = std::abs(dy) < 4 ? w[std::abs(dy)] : 0;
            EXPECT_EQ(out.GetBuffer(c + dx, c + dy)->g, (65535 * wx / D) * wy / D) << dx << "," << dy;
            EXPECT_EQ(out.GetBuffer(c + dx, c + dy)->r, 0);
        }
}

TEST(GaussBlur, FullSizePassEqualsThePlainReference)
{
    // Odd sizes and a kernel wider than the small image's height exercise the cut windows at every border.
    const struct { int W, H; double dRadius; } cases[] = {{37, 23, 1.7}, {5, 40, 2.5}, {1, 9, 2}, {64, 3, 0.8}};
    for (const auto& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.W << "x" << t.H << " r=" << t.dRadius);
        auto src = TestImages::Noise16(t.W, t.H, 11, true);
        CHalvicImage16 out, ref;
        ASSERT_TRUE(ref.Create(t.W, t.H));
        ReferencePass(Samples(*src), Samples(ref), t.W, t.H, 4, t.dRadius);
        CGaussBlur blur;
        ASSERT_TRUE(blur.GaussBlur(src.get(), &out, t.dRadius));
        EXPECT_TRUE(TestImages::ImagesNear(out, ref, 0));
    }
}

TEST(GaussBlur, SmallRadiiCopy)
{
    auto src = TestImages::Noise16(9, 7, 5, true);
    for (double r : {0.099, 0.1, 0.0, -3.0, -std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(r);
        CHalvicImage16 out;
        CGaussBlur blur;
        if (std::isinf(r))
        {
            EXPECT_FALSE(blur.GaussBlur(src.get(), &out, r));
            continue;
        }
        ASSERT_TRUE(blur.GaussBlur(src.get(), &out, r));
        EXPECT_TRUE(TestImages::ImagesNear(out, *src, 0));
    }
}

TEST(GaussBlur, FlatImagesStayFlatOnEveryPath)
{
    const CPixel16 px(40000, 1234, 65535, 30000);
    auto src = TestImages::Flat16(53, 29, px);
    auto src8 = TestImages::Flat8(53, 29, CPixel8(200, 17, 255, 90));
    for (double r : {0.5, 2.5, 2.6, 7.0, 12.0, 1000.0})
    {
        SCOPED_TRACE(r);
        CGaussBlur blur;
        CHalvicImage16 out;
        ASSERT_TRUE(blur.GaussBlur(src.get(), &out, r));
        EXPECT_TRUE(TestImages::ImagesNear(out, *src, 0));
        CHalvicImage8 out8;
        ASSERT_TRUE(blur.GaussBlur8(src8.get(), &out8, r));
        EXPECT_TRUE(TestImages::ImagesNear(out8, *src8, 0));
    }
}

TEST(GaussBlur, LargeRadiusShrinksBlursAndEnlarges)
{
    // Radius 10 on a width of 10: scale 4, a small image 2 wide. Output columns 0..3 run between the two small
    // columns, and from column 4 on every column repeats the second.
    auto src = TestImages::Ramp16(10, 8);
    CGaussBlur blur;
    CHalvicImage16 out;
    ASSERT_TRUE(blur.GaussBlur(src.get(), &out, 10.0));
    EXPECT_EQ(blur.m_nScale, 4);
    for (int y = 0; y < 8; y++)
    {
        for (int x = 5; x < 10; x++)
            ASSERT_EQ(out.GetBuffer(x, y)->r, out.GetBuffer(4, y)->r) << x << "," << y;
        const int a = out.GetBuffer(0, y)->r, b = out.GetBuffer(4, y)->r;
        for (int x = 1; x < 4; x++)
            ASSERT_EQ(out.GetBuffer(x, y)->r, a + (b - a) * x / 4) << x << "," << y;
    }
    // Radius 2.6 works on a copy halved by block means: a 2x2 checker becomes flat grey there.
    auto checker = TestImages::Checker16(40, 40, 1, CPixel16(0, 0, 0, 65535), CPixel16(60000, 60000, 60000, 65535));
    ASSERT_TRUE(blur.GaussBlur(checker.get(), &out, 2.6));
    EXPECT_EQ(blur.m_nScale, 2);
    EXPECT_EQ(out.GetBuffer(17, 23)->g, 30000);
}

TEST(GaussBlur, MaskAndEightBitEntriesMatchTheSixteenBitPass)
{
    // At full size the three entries run the same arithmetic on their samples.
    auto mask = TestChannels::Noise8(33, 21, 7);
    CHalvicImage16 wide;
    ASSERT_TRUE(wide.Create(33, 21));
    for (uint32_t i = 0; i < wide.m_nTotalPixel; i++)
        wide.m_pBits[i] = CPixel16(mask->m_pBits[i], mask->m_pBits[i], mask->m_pBits[i], mask->m_pBits[i]);
    CGaussBlur blur;
    CHalvicImage16 out;
    CChannel8 outMask;
    ASSERT_TRUE(blur.GaussBlur(&wide, &out, 1.9));
    ASSERT_TRUE(blur.GaussBlurMask(mask.get(), &outMask, 1.9));
    for (uint32_t i = 0; i < out.m_nTotalPixel; i++)
        ASSERT_EQ(outMask.m_pBits[i], out.m_pBits[i].b) << i;
    // A large radius on a mask comes back through the channel resampler, whose weights sum to 255 of 256.
    auto flat = TestChannels::Flat8(60, 50, 255);
    ASSERT_TRUE(blur.GaussBlurMask(flat.get(), &outMask, 8.0));
    EXPECT_GE(outMask.Get(30, 30), 252);
    EXPECT_LE(outMask.Get(30, 30), 253);
}

TEST(GaussBlur, BadInputFailsWithoutHanging)
{
    auto src = TestImages::Noise16(6, 6, 1);
    CHalvicImage16 out, empty;
    CGaussBlur blur;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(blur.GaussBlur(src.get(), &out, nan));
    EXPECT_FALSE(blur.GaussBlur(src.get(), &out, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(blur.GaussBlur(src.get(), &out, 1e300));
    EXPECT_FALSE(blur.GaussBlur(&empty, &out, 1.0));
    EXPECT_FALSE(blur.GaussBlur(src.get(), src.get(), 1.0));
    EXPECT_FALSE(blur.GaussBlur(src.get(), nullptr, 1.0));
    CChannel8 mask, maskOut;
    EXPECT_FALSE(blur.GaussBlurMask(&mask, &maskOut, 1.0));
    EXPECT_FALSE(blur.GaussBlurMask(TestChannels::Flat8(4, 4, 1).get(), &maskOut, nan));
    // The largest accepted radius on a tiny image ends at once with the image's mean.
    ASSERT_TRUE(blur.GaussBlur(TestImages::Flat16(3, 2, CPixel16(7, 8, 9, 10)).get(), &out, 150000.0));
    EXPECT_EQ(out.GetBuffer(2, 1)->r, 7);

    // The worker's record: a bare double that must be a radius a dialog could give.
    for (double r : {nan, 0.0, -1.0, 1e300, std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(r);
        CGaussBlur alg;
        CHalvicImage16 dst;
        alg.m_pSrcImage = src.get();
        alg.m_pDstImage = &dst;
        alg.m_pParam = &r;
        EXPECT_FALSE(alg.DoAlgorithm());
    }
    CGaussBlur alg;
    alg.m_pSrcImage = src.get();
    alg.m_pDstImage = &out;
    EXPECT_FALSE(alg.DoAlgorithm()); // no record
}

TEST(GaussBlur, StripsEqualOneTask)
{
    // 1200 x 800 = 960 000 pixels, so the helpers really split; both radii paths.
    auto src = TestImages::Noise16(1200, 800, 21, true);
    for (double r : {2.0, 6.5})
    {
        SCOPED_TRACE(r);
        CHalvicImage16 single, split;
        {
            CTestAlgorithmWorker worker(0);
            ASSERT_TRUE(worker.Started());
            CGaussBlur alg;
            ASSERT_TRUE(worker.Run(alg, src.get(), &single, &r));
        }
        {
            CTestAlgorithmWorker worker(4);
            ASSERT_TRUE(worker.Started());
            CGaussBlur alg;
            ASSERT_TRUE(worker.Run(alg, src.get(), &split, &r));
        }
        EXPECT_TRUE(TestImages::ImagesNear(split, single, 0));
        CHalvicImage16 direct;
        CGaussBlur blur;
        ASSERT_TRUE(blur.GaussBlur(src.get(), &direct, r));
        EXPECT_TRUE(TestImages::ImagesNear(direct, single, 0));
    }
}
} // namespace
