// Iterative anti-blur: kernel checks, the local range map against a plain window scan, the turned kernel, flat luma
// under limit mode 2, the error to a sharp edge falling with the iterations, the enlarger's settings, tiled strips
// and the 56-byte record.
#include "Src/Algorithm/Filters/Detail/IterAntiBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Src/Algorithm/PatternProcess.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CIterAntiBlur::_PARAM_;

// The 3x enlarger's kernel: rows 0 1 2 1 0 / 1 4 6 4 1 / 2 6 9 6 2 / 1 4 6 4 1 / 0 1 2 1 0, sum 65.
const int32_t ENLARGER_KERNEL[25] = {0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 9, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0};

PARAM EnlargerRecord(int nIterations, int nLimitMode, bool bTiled)
{
    PARAM p;
    p.m_pMask = ENLARGER_KERNEL;
    p.m_nMaskWidth = 5;
    p.m_nMaskHeight = 5;
    p.m_nAnchorX = 2;
    p.m_nAnchorY = 2;
    p.m_nDivisor = 65;
    p.m_nIterations = nIterations;
    p.m_bTiled = bTiled ? 1 : 0;
    p.m_nLimitMode = nLimitMode;
    return p;
}

bool Deblur(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CIterAntiBlur alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// A grey vertical step (dark left, bright right) and its blur by the enlarger's kernel.
std::unique_ptr<CHalvicImage16> SharpStep(int W, int H)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const uint16_t v = x < W / 2 ? 12000 : 48000;
            *img->GetBuffer(x, y) = CPixel16(v, v, v);
        }
    return img;
}

double L2ToSharp(const CHalvicImage16& a, const CHalvicImage16& sharp)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const double d = double(a.m_pBits[i].r) - sharp.m_pBits[i].r;
        dSum += d * d;
    }
    return std::sqrt(dSum / a.m_nTotalPixel);
}

TEST(IterAntiBlur, KernelBeyondThirtyTwoFailsWithTheDestinationUntouched)
{
    std::vector<int32_t> wide(33 * 2, 1);
    auto src = TestImages::Noise16(20, 20, 2);
    for (auto size : {std::pair<int, int>{33, 2}, {2, 33}, {0, 3}, {3, -1}})
    {
        SCOPED_TRACE(::testing::Message() << size.first << " x " << size.second);
        PARAM p = EnlargerRecord(3, 2, false);
        p.m_pMask = wide.data();
        p.m_nMaskWidth = size.first;
        p.m_nMaskHeight = size.second;
        p.m_nAnchorX = 0;
        p.m_nAnchorY = 0;
        auto dst = Marker(20, 20);
        EXPECT_FALSE(Deblur(src.get(), dst.get(), p));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(20, 20), 0));
    }
    // Nor a missing kernel, an anchor outside it or a zero divisor.
    PARAM noKernel = EnlargerRecord(3, 2, false);
    noKernel.m_pMask = nullptr;
    PARAM badAnchor = EnlargerRecord(3, 2, false);
    badAnchor.m_nAnchorX = 5;
    PARAM zeroDivisor = EnlargerRecord(3, 2, false);
    zeroDivisor.m_nDivisor = 0;
    for (const PARAM& p : {noKernel, badAnchor, zeroDivisor})
    {
        auto dst = Marker(20, 20);
        EXPECT_FALSE(Deblur(src.get(), dst.get(), p));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(20, 20), 0));
    }
}

// The local range map written plainly: strong edges are the pixels whose largest step to a 4-neighbour (high byte)
// is above the top 8 % level (at least 7); each pixel's window is scanned whole.
std::unique_ptr<CChannel16> PlainRangeMap(const CChannel16& g, const PARAM& p)
{
    const int W = int(g.m_nWidth), H = int(g.m_nHeight);
    std::vector<int> edge(size_t(W) * H, 0), rgHist(256, 0);
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
        {
            const int c = *g.GetBuffer(x, y);
            const int d = std::max(std::max(std::abs(c - *g.GetBuffer(x - 1, y)), std::abs(c - *g.GetBuffer(x + 1, y))),
                                   std::max(std::abs(c - *g.GetBuffer(x, y - 1)), std::abs(c - *g.GetBuffer(x, y + 1))));
            edge[size_t(y) * W + x] = d >> 8;
            rgHist[d >> 8]++;
        }
    int nThreshold = 7, nRunning = 0;
    for (int level = 255; level >= 0; level--)
        if ((nRunning += rgHist[level]) >= int64_t(W) * H * 8 / 100)
        {
            nThreshold = std::max(level, 7);
            break;
        }
    auto out = std::make_unique<CChannel16>();
    EXPECT_TRUE(out->Create(g.m_nWidth, g.m_nHeight));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const bool bStrong = edge[size_t(y) * W + x] > nThreshold;
            int nMax = bStrong ? 0 : *g.GetBuffer(x, y), nMin = bStrong ? 65535 : *g.GetBuffer(x, y);
            for (int yy = std::max(0, y - p.m_nAnchorY); yy < std::min(H, y - p.m_nAnchorY + p.m_nMaskHeight); yy++)
                for (int xx = std::max(0, x - p.m_nAnchorX); xx < std::min(W, x - p.m_nAnchorX + p.m_nMaskWidth); xx++)
                    if (bStrong || edge[size_t(yy) * W + xx] <= nThreshold)
                    {
                        nMax = std::max<int>(nMax, *g.GetBuffer(xx, yy));
                        nMin = std::min<int>(nMin, *g.GetBuffer(xx, yy));
                    }
            *out->GetBuffer(x, y) = static_cast<uint16_t>((nMax & 0xFF00) + (nMin >> 8));
        }
    return out;
}

TEST(IterAntiBlur, LocalRangeMapMatchesAPlainWindowScan)
{
    const int32_t rgKernel[32 * 7] = {1};
    const struct
    {
        int nWidth, nHeight, nKernelWidth, nKernelHeight, nAnchorX, nAnchorY;
    } rgCases[] = {
        {70, 50, 5, 5, 2, 2}, {70, 50, 3, 7, 0, 6}, {70, 50, 1, 1, 0, 0},
        {70, 50, 32, 2, 31, 1}, {3, 40, 5, 5, 4, 0}, {41, 1, 7, 3, 3, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nWidth << " x " << c.nHeight << ", kernel " << c.nKernelWidth << " x "
                                          << c.nKernelHeight << " at " << c.nAnchorX << "," << c.nAnchorY);
        // Smooth noise with steps across it, so some pixels are strong edges and most are not.
        CChannel16 g;
        ASSERT_TRUE(g.Create(uint32_t(c.nWidth), uint32_t(c.nHeight)));
        uint32_t nState = 5;
        for (int y = 0; y < c.nHeight; y++)
            for (int x = 0; x < c.nWidth; x++)
            {
                nState = nState * 1664525u + 1013904223u;
                const int nStep = ((x / 9 + y / 7) % 3) * 20000;
                *g.GetBuffer(x, y) = static_cast<uint16_t>(nStep + 3000 + (nState >> 20));
            }
        PARAM p = EnlargerRecord(3, 1, false);
        p.m_pMask = rgKernel;
        p.m_nMaskWidth = c.nKernelWidth;
        p.m_nMaskHeight = c.nKernelHeight;
        p.m_nAnchorX = c.nAnchorX;
        p.m_nAnchorY = c.nAnchorY;
        CIterAntiBlur alg;
        alg.m_Param = p;
        CChannel16 map;
        ASSERT_TRUE(alg.CreateMinMaxMap(&g, &map));
        const auto want = PlainRangeMap(g, p);
        for (int y = 0; y < c.nHeight; y++)
            for (int x = 0; x < c.nWidth; x++)
                ASSERT_EQ(*map.GetBuffer(x, y), *want->GetBuffer(x, y)) << x << "," << y;
    }
}

TEST(IterAntiBlur, TurnedKernelAndAnchor)
{
    const int32_t kernel[6] = {1, 2, 3, 4, 5, 6}; // 3 wide, 2 high
    CIterAntiBlur alg;
    alg.m_Param.m_pMask = kernel;
    alg.m_Param.m_nMaskWidth = 3;
    alg.m_Param.m_nMaskHeight = 2;
    alg.m_Param.m_nAnchorX = 0;
    alg.m_Param.m_nAnchorY = 0;
    alg.PrepareReverseMask();
    EXPECT_EQ(alg.m_nReverseAnchorX, 2);
    EXPECT_EQ(alg.m_nReverseAnchorY, 1);
    const int32_t want[6] = {6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(alg.m_rgReverseMask[i], want[i]) << i;
}

// The local range map keeps its ends to 256 levels; read back, the range must still hold the picture, or every
// flat area is clamped down to a multiple of 256 (several 8-bit levels in the shadows of linear light).
TEST(IterAntiBlur, FlatPictureIsKeptInLimitModeTwo)
{
    for (int v : {30000, 12345, 65535, 255, 700})
    {
        SCOPED_TRACE(v);
        auto src = TestImages::Flat16(24, 20, CPixel16(v, v, v, 777));
        CHalvicImage16 dst;
        ASSERT_TRUE(Deblur(src.get(), &dst, EnlargerRecord(3, 2, false)));
        const uint16_t want = static_cast<uint16_t>(v);
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_EQ(dst.m_pBits[i], CPixel16(want, want, want, 777)) << i;
    }
}

TEST(IterAntiBlur, ErrorToTheSharpEdgeFallsOverTheFirstIterations)
{
    auto sharp = SharpStep(48, 24);
    CPatternProcess blur;
    ASSERT_TRUE(blur.SetPattern(ENLARGER_KERNEL, 65, 5, 5, 2, 2));
    CHalvicImage16 blurred;
    ASSERT_TRUE(blur.Apply(sharp.get(), &blurred, 0, -1));
    const double dBlurred = L2ToSharp(blurred, *sharp);
    double dPrevious = dBlurred;
    // The residual deconvolution starts from the blurred observation itself, so its first iteration mostly removes
    // that start; from there every further iteration brings the edge closer. Measured: blurred 2306, then 1605,
    // 1595, 1575, 1521, 1463 for 1, 2, 3, 6 and 10 iterations.
    for (int nIterations : {1, 2, 3, 6, 10})
    {
        CHalvicImage16 out;
        ASSERT_TRUE(Deblur(&blurred, &out, EnlargerRecord(nIterations, 1, false)));
        const double d = L2ToSharp(out, *sharp);
        EXPECT_LT(d, dPrevious) << nIterations << " iterations";
        dPrevious = d;
    }
    EXPECT_LT(dPrevious, 0.7 * dBlurred);
}

TEST(IterAntiBlur, OtherLimitModesLeaveTheRefinementOut)
{
    // Mode 7 refines nothing: the result is the residual deconvolution alone, which differs from mode 2's.
    auto src = TestImages::Noise16(30, 20, 5);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Deblur(src.get(), &a, EnlargerRecord(3, 7, false)));
    ASSERT_TRUE(Deblur(src.get(), &b, EnlargerRecord(3, 2, false)));
    EXPECT_FALSE(TestImages::ImagesNear(a, b, 0));
}

TEST(IterAntiBlur, TiledStripsDoNotDependOnTheHelpers)
{
    auto src = TestImages::Noise16(1000, 900, 8);
    PARAM rec = EnlargerRecord(3, 1, true);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CIterAntiBlur>(); }, *src,
                                                           &rec));
}

TEST(IterAntiBlur, RecordDefaultsAndShortRecords)
{
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 56);
    EXPECT_EQ(defaults.m_bTiled, 1);
    EXPECT_EQ(defaults.m_nLimitMode, 1);
    EXPECT_EQ(defaults.nReserved, 0);
    // A record cut after the iterations keeps the tiling and limit defaults.
    PARAM full = EnlargerRecord(3, 2, false);
    full.nSize = 40;
    PARAM read;
    ASSERT_TRUE(CopyParamRecord(read, &full));
    EXPECT_EQ(read.nSize, 56);
    EXPECT_EQ(read.m_nIterations, 3);
    EXPECT_EQ(read.m_bTiled, 1);
    EXPECT_EQ(read.m_nLimitMode, 1);
    auto src = TestImages::Noise16(10, 10, 1);
    CHalvicImage16 dst;
    PARAM zeroSize = EnlargerRecord(3, 2, false);
    zeroSize.nSize = 0;
    EXPECT_FALSE(Deblur(src.get(), &dst, zeroSize));
    CIterAntiBlur alg;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
}
} // namespace
