// Resolution enhance: the window table, the window chosen by strength, flat pictures, an isolated peak, every luma
// inside its window's range, the margins, a steepened edge, strips, the bare-double step and refusals.
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Src/Algorithm/Filters/Detail/DetailSteps.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
bool Enhance(CHalvicImage16* pSrc, CHalvicImage16* pDst, double dStrength)
{
    CResEnhance alg;
    return RunDirect(alg, pSrc, pDst, &dStrength);
}

// The luma plane of an RGB picture.
std::vector<int> Luma(const CHalvicImage16& img)
{
    CHalvicImage16 yuv;
    yuv.DuplicateFrom(&img);
    yuv.ToYUV();
    std::vector<int> rg(img.m_nTotalPixel);
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        rg[i] = yuv.m_pBits[i].r;
    return rg;
}

TEST(ResEnhance, WindowTableGrowsByItsThresholds)
{
    CResEnhance alg;
    alg.PrepareOrderSearch();
    const int rgWant[] = {0, 1, 3, 5, 8, 11, 15, 19, 24, 29, 35, 41, 48, 55, 63, 71};
    ASSERT_EQ(alg.m_nOrderCount, 31);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(alg.m_rgOrderSearch[i].nThreshold, rgWant[i]) << "entry " << i;
    EXPECT_EQ(alg.m_rgOrderSearch[30].nThreshold, 255);
    const RES_WINDOW& first = alg.m_rgOrderSearch[0];
    EXPECT_EQ(first.nX1 - first.nX0, 1);
    EXPECT_EQ(first.nY1 - first.nY0, 1);
    const RES_WINDOW& last = alg.m_rgOrderSearch[30];
    EXPECT_EQ(last.nX1 - last.nX0, 16);
    EXPECT_EQ(last.nY1 - last.nY0, 16);
}

TEST(ResEnhance, StrengthChoosesTheWindow)
{
    const struct
    {
        double dStrength;
        int nRadius, nWidth, nHeight;
    } cases[] = {
        {0.0, 3, 2, 2},  {1.4, 3, 2, 2},  {1.6, 5, 2, 3}, {1.5, 4, 2, 3},
        {2.0, 8, 3, 3},  {1e300, 8, 3, 3}, {-5.0, 3, 2, 2},
        {std::numeric_limits<double>::infinity(), 8, 3, 3}, {std::nan(""), 3, 2, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dStrength);
        CResEnhance alg;
        alg.m_nSearchRadius = CResEnhance::SearchRadiusFor(c.dStrength);
        alg.PrepareOrderSearch();
        EXPECT_EQ(alg.m_nSearchRadius, c.nRadius);
        const RES_WINDOW& w = alg.ChosenWindow();
        EXPECT_EQ(w.nX1 - w.nX0, c.nWidth);
        EXPECT_EQ(w.nY1 - w.nY0, c.nHeight);
        EXPECT_EQ(w.nX0, -1);
        EXPECT_EQ(w.nY0, -1);
    }
}

TEST(ResEnhance, FlatPictureAndIsolatedPeakKeepTheirLuma)
{
    auto flat = TestImages::Flat16(30, 20, CPixel16(20000, 20000, 20000));
    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(flat.get(), &dst, 2.0));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *flat, 0));

    auto peak = TestImages::Flat16(21, 21, CPixel16(10000, 10000, 10000));
    *peak->GetBuffer(10, 10) = CPixel16(60000, 60000, 60000);
    for (double dStrength : {1.0, 1.6, 2.0})
    {
        CHalvicImage16 out;
        ASSERT_TRUE(Enhance(peak.get(), &out, dStrength));
        EXPECT_EQ(out.GetPixel(10, 10), CPixel16(60000, 60000, 60000)) << dStrength;
    }
}

TEST(ResEnhance, EveryLumaStaysInsideItsWindowRange)
{
    // Grey seeded noise: large pushes everywhere, each must be clamped back into its own window. Grey keeps the
    // luma exact through the RGB round trip.
    auto src = TestImages::Noise16(64, 48, 17);
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        src->m_pBits[i].g = src->m_pBits[i].b = src->m_pBits[i].r;
    for (double dStrength : {0.5, 1.6, 2.5})
    {
        SCOPED_TRACE(dStrength);
        CHalvicImage16 dst;
        ASSERT_TRUE(Enhance(src.get(), &dst, dStrength));
        CResEnhance alg;
        alg.m_nSearchRadius = CResEnhance::SearchRadiusFor(dStrength);
        alg.PrepareOrderSearch();
        const RES_WINDOW& w = alg.ChosenWindow();
        const std::vector<int> in = Luma(*src), out = Luma(dst);
        const int W = 64, H = 48;
        int nMoved = 0;
        for (int y = -w.nY0; y < H - w.nY1; y++)
            for (int x = -w.nX0; x < W - w.nX1; x++)
            {
                int nMin = 65535, nMax = 0;
                for (int yy = y + w.nY0; yy < y + w.nY1; yy++)
                    for (int xx = x + w.nX0; xx < x + w.nX1; xx++)
                    {
                        nMin = std::min(nMin, in[yy * W + xx]);
                        nMax = std::max(nMax, in[yy * W + xx]);
                    }
                ASSERT_GE(out[y * W + x], nMin) << x << "," << y;
                ASSERT_LE(out[y * W + x], nMax) << x << "," << y;
                nMoved += out[y * W + x] != in[y * W + x];
            }
        EXPECT_GT(nMoved, (W - 3) * (H - 3) / 2) << "most pixels of noise should move";
    }
}

TEST(ResEnhance, MarginKeepsItsLumaAndEdgesGetSteeper)
{
    // A smooth S-shaped vertical edge: above its middle each pixel lies above its window's mid-range and is pushed
    // up, below it down, so the enhanced edge rises over fewer columns. With the 3 x 3 window of strength 2 the top
    // row and left column, and the bottom two rows and right two columns, keep their luma.
    constexpr int W = 40, H = 12;
    auto src = std::make_unique<CHalvicImage16>();
    src->Create(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const double t = std::clamp((x - 14) / 12.0, 0.0, 1.0);
            const int v = static_cast<int>(10000 + 40000 * t * t * (3 - 2 * t));
            *src->GetBuffer(x, y) = CPixel16(v, v, v);
        }
    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(src.get(), &dst, 2.0));
    const std::vector<int> in = Luma(*src), out = Luma(dst);
    for (int x = 0; x < W; x++)
        for (int y : {0, H - 2, H - 1})
            EXPECT_EQ(out[y * W + x], in[y * W + x]) << "row " << y << ", column " << x;
    for (int y = 0; y < H; y++)
        for (int x : {0, W - 2, W - 1})
            EXPECT_EQ(out[y * W + x], in[y * W + x]) << "column " << x << ", row " << y;
    // Distance of a row from the ideal step: each pixel's distance to the nearer of the two levels.
    auto spread = [&](const std::vector<int>& l, int y) {
        int64_t n = 0;
        for (int x = 0; x < W; x++)
            n += std::min(std::abs(l[y * W + x] - 10000), std::abs(l[y * W + x] - 50000));
        return n;
    };
    // Measured: 90835 before, 88501 after one pass (the pushes are a fraction of the curvature).
    EXPECT_LT(spread(out, 5), spread(in, 5));
}

TEST(ResEnhance, StripsGiveTheOneTaskResult)
{
    auto src = TestImages::Noise16(1200, 800, 5);
    double dStrength = 1.6;
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CResEnhance>(); }, *src,
                                                           &dStrength));
}

TEST(ResEnhance, StepReplaysFromItsEightBytes)
{
    double dStrength = 1.6;
    std::vector<uint8_t> rg(8);
    std::memcpy(rg.data(), &dStrength, 8);
    EXPECT_TRUE(Golden::MatchesBytes("Records/ResEnhanceStep.bin", rg));
    const std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/ResEnhanceStep.bin"));
    auto src = TestImages::Noise16(40, 30, 8);
    CHalvicImage16 replayed, direct;
    ADJUST_STEP_RUN run;
    run.pSrc = src.get();
    run.pDst = &replayed;
    ASSERT_TRUE(ReplayDetailStep(STEP_RES_ENHANCE, rgStored.data(), rgStored.size(), run));
    ASSERT_TRUE(Enhance(src.get(), &direct, 1.6));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // A parameter shorter than a double is refused with the destination untouched.
    auto dst = Marker(40, 30);
    run.pDst = dst.get();
    EXPECT_FALSE(ReplayDetailStep(STEP_RES_ENHANCE, rgStored.data(), 7, run));
    EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(40, 30), 0));
}

TEST(ResEnhance, RefusesMissingPicturesAndParameter)
{
    auto src = TestImages::Noise16(10, 10, 1);
    CHalvicImage16 dst, empty;
    auto wrong = TestImages::Noise16(11, 10, 1);
    double d = 1.0;
    CResEnhance alg;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
    EXPECT_FALSE(RunDirect(alg, &empty, &dst, &d));
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &d));
    EXPECT_FALSE(RunDirect(alg, src.get(), wrong.get(), &d));
    // Tiny pictures have no inner pixel and pass through.
    auto tiny = TestImages::Noise16(1, 1, 2);
    CHalvicImage16 tinyOut;
    EXPECT_TRUE(RunDirect(alg, tiny.get(), &tinyOut, &d));
}
} // namespace
