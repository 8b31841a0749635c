// Anti-shake deblur: photos without usable points fail and leave the destination alone, panels are divided by the
// kernel's magnitude only above 0.3, narrow photos are copied, a single-point kernel keeps the luma up to 8-bit
// quantisation (bottom rows included), the kernel estimated from a star field follows the shake's path, only luma
// changes, panels join without seams and leave a flat sky flat, and strips give the same result on any helper
// count.
#include "Src/Algorithm/Filters/Detail/AntiShakeBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/LumaOnlyCheck.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
// Length of the synthetic shake: a diagonal path of this many pixels, down and to the right.
constexpr int SHAKE_LENGTH = 9;

// A night sky: single-pixel stars of random brightness and colour on a dark ground, at least nSpacing pixels apart
// on a jittered grid. Alpha varies, to show it is kept.
std::unique_ptr<CHalvicImage16> StarField(int nWidth, int nHeight, int nSpacing, uint32_t nSeed, CPixel16 pxGround)
{
    auto pImage = TestImages::Flat16(nWidth, nHeight, pxGround);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            pImage->GetBuffer(x, y)->a = static_cast<uint16_t>(40000 + 97 * ((x * 7 + y * 13) % 256));
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> jitter(0, nSpacing / 3);
    std::uniform_int_distribution<int> level(30000, 65535);
    for (int gy = nSpacing / 2; gy < nHeight - nSpacing / 2; gy += nSpacing)
        for (int gx = nSpacing / 2; gx < nWidth - nSpacing / 2; gx += nSpacing)
        {
            const int v = level(gen);
            CPixel16* p = pImage->GetBuffer(gx + jitter(gen), gy + jitter(gen));
            p->r = static_cast<uint16_t>(v);
            p->g = static_cast<uint16_t>(v * 9 / 10);
            p->b = static_cast<uint16_t>(v * 8 / 10);
        }
    return pImage;
}

// The picture as a camera shaken along SHAKE_LENGTH diagonal pixels records it: the mean of the path's pixels in
// linear light (edges repeated) times nExposure, clipped as a sensor clips; alpha kept. A longer exposure keeps the
// smeared stars bright.
std::unique_ptr<CHalvicImage16> Shaken(const CHalvicImage16& sharp, int nExposure = 1)
{
    const int W = static_cast<int>(sharp.m_nWidth), H = static_cast<int>(sharp.m_nHeight);
    auto pOut = std::make_unique<CHalvicImage16>();
    pOut->DuplicateFrom(&sharp);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            int r = 0, g = 0, b = 0;
            for (int i = -SHAKE_LENGTH / 2; i <= SHAKE_LENGTH / 2; ++i)
            {
                const CPixel16 p = sharp.GetPixel(std::clamp(x + i, 0, W - 1), std::clamp(y + i, 0, H - 1));
                r += p.r, g += p.g, b += p.b;
            }
            CPixel16* q = pOut->GetBuffer(x, y);
            q->r = static_cast<uint16_t>(std::min(65535, r * nExposure / SHAKE_LENGTH));
            q->g = static_cast<uint16_t>(std::min(65535, g * nExposure / SHAKE_LENGTH));
            q->b = static_cast<uint16_t>(std::min(65535, b * nExposure / SHAKE_LENGTH));
        }
    return pOut;
}

// The picture with its luma taken to 8-bit sRGB and back, chroma and alpha as they are: what a run whose panels
// change nothing gives.
std::unique_ptr<CHalvicImage16> LumaQuantised(const CHalvicImage16& src)
{
    auto pOut = std::make_unique<CHalvicImage16>();
    pOut->DuplicateFrom(&src);
    pOut->ToYUV();
    for (uint32_t n = 0; n < pOut->m_nTotalPixel; ++n)
        pOut->m_pBits[n].r = g_sRGB[g_sRGBTab[pOut->m_pBits[n].r]];
    pOut->ToRGB();
    return pOut;
}

// Pearson correlation of two equal-size planes of doubles.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    double sa = 0, sb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sa += a[i], sb += b[i];
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double da = a[i] - sa / n, db = b[i] - sb / n;
        sab += da * db, saa += da * da, sbb += db * db;
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// The best correlation of the kernel picture with the shake's path placed anywhere in it: the deblur divides by the
// kernel's magnitude only, so where the path lies in the picture does not matter.
double BestPathCorrelation(const CChannel8& kernel)
{
    const int S = CAntiShakeBlur::KERNEL_SIDE;
    std::vector<double> rgKernel(kernel.m_pBits, kernel.m_pBits + S * S);
    double dBest = -1;
    for (int y0 = 0; y0 + SHAKE_LENGTH <= S; ++y0)
        for (int x0 = 0; x0 + SHAKE_LENGTH <= S; ++x0)
        {
            std::vector<double> rgPath(S * S, 0.0);
            for (int i = 0; i < SHAKE_LENGTH; ++i)
                rgPath[(y0 + i) * S + x0 + i] = 1.0;
            dBest = std::max(dBest, Correlation(rgKernel, rgPath));
        }
    return dBest;
}

TEST(AntiShakeBlur, RecordIsFixed)
{
    const CAntiShakeBlur alg;
    EXPECT_EQ(alg.m_Param.nSize, 12);
    EXPECT_EQ(alg.m_Param.m_bLuma, 1);
    EXPECT_EQ(alg.m_Param.m_nReserved, 0);
}

TEST(AntiShakeBlur, PhotosWithoutAKernelFailAndLeaveTheDestinationAlone)
{
    struct CASE
    {
        const char* pszWhat;
        std::unique_ptr<CHalvicImage16> pSrc;
    };
    // One star well inside the photo, and the same star too close to the edge to keep its neighbourhood.
    auto pLoneStar = TestImages::Flat16(300, 200, CPixel16(0, 0, 0));
    *pLoneStar->GetBuffer(151, 101) = CPixel16(65535, 65535, 65535);
    auto pEdgeStar = TestImages::Flat16(300, 200, CPixel16(0, 0, 0));
    *pEdgeStar->GetBuffer(15, 101) = CPixel16(65535, 65535, 65535);
    CASE rgCases[] = {
        {"flat grey", TestImages::Flat16(300, 200, CPixel16(20000, 20000, 20000))},
        {"smooth ramp", TestImages::Ramp16(300, 200)},
        {"a soft disc, no small points", TestImages::Disc16(300, 200, 60, 6, CPixel16(40000, 30000, 20000),
                                                            CPixel16(5000, 6000, 7000))},
        {"the only point within 26 pixels of the edge", std::move(pEdgeStar)},
        {"too low to be reduced to a sixth", TestImages::Noise16(300, 5, 3)},
        {"a photo one pixel high", TestImages::Noise16(300, 1, 3)},
    };
    for (CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto pDst = Marker(c.pSrc->m_nWidth, c.pSrc->m_nHeight);
        auto pBefore = Marker(c.pSrc->m_nWidth, c.pSrc->m_nHeight);
        CAntiShakeBlur alg;
        EXPECT_FALSE(RunDirect(alg, c.pSrc.get(), pDst.get(), nullptr));
        EXPECT_TRUE(TestImages::ImagesNear(*pDst, *pBefore, 0));
    }
    // The lone star inside the photo is a kernel: the same photo succeeds.
    CHalvicImage16 dst;
    CAntiShakeBlur alg;
    EXPECT_TRUE(RunDirect(alg, pLoneStar.get(), &dst, nullptr));
    EXPECT_EQ(alg.m_rgSamples.size(), 1u);
}

TEST(AntiShakeBlur, RefusesMissingImages)
{
    auto pSrc = TestImages::Noise16(200, 200, 1);
    CHalvicImage16 empty, dst;
    auto pWrongSize = Marker(100, 100);
    CAntiShakeBlur alg;
    EXPECT_FALSE(RunDirect(alg, &empty, &dst, nullptr));
    EXPECT_FALSE(RunDirect(alg, pSrc.get(), nullptr, nullptr));
    EXPECT_FALSE(RunDirect(alg, pSrc.get(), pWrongSize.get(), nullptr));
}

TEST(AntiShakeBlur, EmptyAccumulatedKernelFails)
{
    // A sample on a flat plane has no high-pass response: nothing to divide by.
    CChannel8 grey;
    ASSERT_TRUE(grey.Create(200, 200));
    std::fill_n(grey.m_pBits, 200 * 200, 90);
    CAntiShakeBlur alg;
    alg.m_rgSamples.push_back({100, 100, 1});
    EXPECT_FALSE(alg.BuildMask(&grey));
    alg.m_rgSamples.clear();
    EXPECT_FALSE(alg.BuildMask(&grey));
}

TEST(AntiShakeBlur, PanelIsDividedByTheKernelMagnitudeAboveThreshold)
{
    // A kernel spectrum of one magnitude everywhere: at 0.3 or less nothing is amplified, at 0.5 (whatever its
    // phase) every frequency doubles, and so does the panel.
    struct
    {
        TRANSFORM_COMPLEX k;
        double dGain;
    } rgCases[] = {{{0.3, 0.0}, 1.0}, {{0.0, -0.2}, 1.0}, {{0.0, 0.5}, 2.0}, {{0.3, 0.4}, 2.0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.k.real()) + " + " + std::to_string(c.k.imag()) + "i");
        CAntiShakeBlur alg;
        alg.m_rgPanelGain.assign(CAntiShakeBlur::PANEL * CAntiShakeBlur::PANEL, CAntiShakeBlur::PanelGain(c.k));
        CTransform plane;
        ASSERT_TRUE(plane.Create(CAntiShakeBlur::PANEL_LOG2));
        std::mt19937 gen(3);
        std::vector<double> rgBefore;
        for (int y = 0; y < CAntiShakeBlur::PANEL; ++y)
            for (int x = 0; x < CAntiShakeBlur::PANEL; ++x)
                rgBefore.push_back(*plane.GetResultBuf(x, y) = static_cast<double>(gen() % 256));
        ASSERT_TRUE(alg.ProcessPanel(&plane));
        double dError = 0;
        for (int y = 0; y < CAntiShakeBlur::PANEL; ++y)
            for (int x = 0; x < CAntiShakeBlur::PANEL; ++x)
                dError = std::max(dError, std::abs(*plane.GetResultBuf(x, y) -
                                                   c.dGain * rgBefore[y * CAntiShakeBlur::PANEL + x]));
        // The cosine transform and its inverse agree to about 1e-5 of a level.
        EXPECT_LT(dError, 1e-4) << dError;
    }
}

TEST(AntiShakeBlur, NarrowPhotoIsCopiedUnchanged)
{
    // Panel columns reflected at the edges would leave a photo narrower than 112 pixels.
    auto pSrc = StarField(CAntiShakeBlur::MIN_WIDTH - 1, 300, 32, 5, CPixel16(1000, 1000, 1000));
    auto pDst = Marker(pSrc->m_nWidth, pSrc->m_nHeight);
    CAntiShakeBlur alg;
    EXPECT_TRUE(RunDirect(alg, pSrc.get(), pDst.get(), nullptr));
    EXPECT_TRUE(TestImages::ImagesNear(*pDst, *pSrc, 0));
}

TEST(AntiShakeBlur, SinglePointKernelKeepsLumaUpToQuantisation)
{
    // Unblurred stars at odd positions, further apart than a kernel's neighbourhood: each refined sample lands on its
    // star and sees no other, so the accumulated kernel is one value, whose spectrum has magnitude 1 everywhere.
    // 250 rows: the last strip's block is shorter than a panel and is processed all the same.
    auto pSrc = TestImages::Flat16(300, 250, CPixel16(0, 0, 0));
    for (int y = 33; y < 250 - 20; y += 32)
        for (int x = 17; x < 300 - 20; x += 32)
            *pSrc->GetBuffer(x, y) = CPixel16(65535, 60000, 50000, 30000);
    // Colour and alpha elsewhere, away from the stars, that the deblur must keep.
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x)
        {
            CPixel16* p = pSrc->GetBuffer(x, y);
            if (p->r == 0)
                *p = CPixel16(static_cast<uint16_t>(x % 3), static_cast<uint16_t>(y % 2), 0,
                              static_cast<uint16_t>(100 * x + y));
        }
    CTestAlgorithmWorker worker(4);
    ASSERT_TRUE(worker.Started());
    CAntiShakeBlur alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, pSrc.get(), &dst));
    const int nNonZero = static_cast<int>(std::count_if(alg.m_Kernel.m_pBits, alg.m_Kernel.m_pBits + 48 * 48,
                                                        [](uint8_t v) { return v != 0; }));
    EXPECT_EQ(nNonZero, 1);
    EXPECT_EQ(*std::max_element(alg.m_Kernel.m_pBits, alg.m_Kernel.m_pBits + 48 * 48), 255);
    EXPECT_TRUE(TestImages::ImagesNear(dst, *LumaQuantised(*pSrc), 0));
}

TEST(AntiShakeBlur, KernelFromAShakenStarFieldFollowsThePath)
{
    auto pSharp = StarField(640, 480, 40, 11, CPixel16(100, 110, 120));
    auto pShaken = Shaken(*pSharp, /*nExposure=*/4);
    CTestAlgorithmWorker worker(4);
    ASSERT_TRUE(worker.Started());
    CAntiShakeBlur alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, pShaken.get(), &dst));
    // Many stars add up to the kernel (41 of the 192 on the first run).
    EXPECT_GE(alg.m_rgSamples.size(), 20u);
    // Frozen from the first run, which gave 0.977.
    EXPECT_GE(BestPathCorrelation(alg.m_Kernel), 0.7);
}

TEST(AntiShakeBlur, OnlyLumaChanges)
{
    auto pShaken = Shaken(*StarField(400, 300, 40, 3, CPixel16(200, 350, 500)), /*nExposure=*/4);
    CHalvicImage16 dst;
    CAntiShakeBlur alg;
    ASSERT_TRUE(RunDirect(alg, pShaken.get(), &dst, nullptr));
    EXPECT_FALSE(TestImages::ImagesNear(dst, *pShaken, 0));
    // The conversions to YUV and back floor each component: a few levels.
    EXPECT_TRUE(LumaOnlyCheck::ChromaAndAlphaKept(*pShaken, dst, /*nTolerance=*/4));
}

// A landscape at a quarter of its exposure (Shaken with 4 brings it up): a smooth sky over the top two thirds
// (flat enough that any texture shows), and below it a dark ground with small bright points (what the kernel is
// estimated from) and a few hard-edged boxes.
std::unique_ptr<CHalvicImage16> Landscape(int nWidth, int nHeight, uint32_t nSeed)
{
    auto pImage = TestImages::Flat16(nWidth, nHeight, CPixel16(0, 0, 0));
    std::mt19937 gen(nSeed);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const bool bSky = y < nHeight * 2 / 3;
            const int v = bSky ? 4000 + 1500 * y / nHeight + 500 * x / nWidth : 600;
            *pImage->GetBuffer(x, y) = CPixel16(static_cast<uint16_t>(v * 8 / 10), static_cast<uint16_t>(v * 9 / 10),
                                                static_cast<uint16_t>(v));
        }
    std::uniform_int_distribution<int> dot(30000, 65535);
    for (int gy = nHeight * 2 / 3 + 20; gy < nHeight - 20; gy += 23)
        for (int gx = 20; gx < nWidth - 20; gx += 29)
        {
            const uint16_t v = static_cast<uint16_t>(dot(gen));
            *pImage->GetBuffer(gx + static_cast<int>(gen() % 7), gy + static_cast<int>(gen() % 5)) = CPixel16(v, v, v);
        }
    for (int n = 0; n < nWidth / 60; ++n)
    {
        const int x0 = static_cast<int>(gen() % (nWidth - 40));
        const int y0 = nHeight * 2 / 3 + static_cast<int>(gen() % (nHeight / 4));
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 25; ++x)
                *pImage->GetBuffer(x, y) = CPixel16(3500, 3000, 2200);
    }
    return pImage;
}

// What the deblur did, column by column: for every column x >= 1, the mean over the rows [y0, y1) of how much the
// change (result less input luma, in 8-bit sRGB levels) differs from that of column x - 1. A seam is a spike.
std::vector<double> ChangeSteps(const CHalvicImage16& result, const CHalvicImage16& input, int y0, int y1)
{
    const int W = static_cast<int>(input.m_nWidth);
    auto change = [&](int x, int y) {
        return int(g_sRGBTab[result.GetPixel(x, y).GetGray2()]) - int(g_sRGBTab[input.GetPixel(x, y).GetGray2()]);
    };
    std::vector<double> rgStep(W, 0.0);
    for (int y = y0; y < y1; ++y)
        for (int x = 1; x < W; ++x)
            rgStep[x] += std::abs(change(x, y) - change(x - 1, y));
    for (double& d : rgStep)
        d /= (y1 - y0);
    return rgStep;
}

// Panels join without a seam: at every multiple of the panel step the step between two columns is that of the
// columns around it; and a flat sky stays flat: it keeps its levels and gains no texture.
TEST(AntiShakeBlur, PanelsJoinWithoutSeamsAndFlatSkyStaysFlat)
{
    struct
    {
        int nWidth, nHeight;
        uint32_t nSeed;
    } rgCases[] = {{640, 420, 1}, {1000, 560, 2}, {560, 420, 3}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        auto pShaken = Shaken(*Landscape(c.nWidth, c.nHeight, c.nSeed), /*nExposure=*/4);
        CTestAlgorithmWorker worker(4);
        ASSERT_TRUE(worker.Started());
        CAntiShakeBlur alg;
        CHalvicImage16 dst;
        ASSERT_TRUE(worker.Run(alg, pShaken.get(), &dst));
        // Seams: over the ground, where the deblur has most to do, and over the whole height.
        for (int y0 : {c.nHeight * 2 / 3 + 10, 0})
        {
            const std::vector<double> rgStep = ChangeSteps(dst, *pShaken, y0, c.nHeight - 10);
            for (int x = CAntiShakeBlur::PANEL_STEP; x + 1 < c.nWidth; x += CAntiShakeBlur::PANEL_STEP)
                EXPECT_LE(rgStep[x], std::max(rgStep[x - 1], rgStep[x + 1]) + 0.5) << "column " << x << ", row " << y0;
        }
        // The sky further from the ground than a panel reaches: within two levels of what came in, everywhere.
        int nWorst = 0;
        for (int y = 0; y < c.nHeight * 2 / 3 - CAntiShakeBlur::PANEL; ++y)
            for (int x = 0; x < c.nWidth; ++x)
                nWorst = std::max(nWorst, std::abs(int(g_sRGBTab[dst.GetPixel(x, y).GetGray2()]) -
                                                   int(g_sRGBTab[pShaken->GetPixel(x, y).GetGray2()])));
        EXPECT_LE(nWorst, 2);
    }
}

TEST(AntiShakeBlur, SameWithOneAndEightHelpers)
{
    auto pShaken = Shaken(*StarField(1200, 800, 40, 7, CPixel16(100, 100, 120)), /*nExposure=*/4);
    CHalvicImage16 first;
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CAntiShakeBlur>(); },
                                                           *pShaken, nullptr, &first));
    // The strips did deblur: the result is not the input.
    EXPECT_FALSE(TestImages::ImagesNear(first, *pShaken, 0));
}
} // namespace
