// The fast window statistics, weight rows and sweeps give bit for bit what the plain per-pixel forms give, on a
// picture of about a million pixels with texture, noise, flat areas and ties between the components' ranges. The
// plain forms are kept here as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Laplacian/DoubleLaplacian.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianWeightRows.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/Laplacian/MattingLaplacianWeights.h"
#include "Tests/Algorithm/Matting/Laplacian/MattingTestUtil.h"

namespace
{
using namespace MattingLaplacian;

// ---- reference: the per-pixel forms ----------------------------------------------------------------------------

void RefWindowStats(const CHalvicImage16& img, CChannel16& chMean, CChannel16& chSpread)
{
    // For each pixel the colour component with the widest range over its 3 x 3 window is picked,
    // and that component's mean and standard deviation are stored. The two channels must already
    // have the picture's size, because nothing is created here.
    const int w = static_cast<int>(img.m_nWidth);
    const int h = static_cast<int>(img.m_nHeight);
    for (int y = 0; y < h; ++y)
    {
        // Rows and columns outside the picture repeat the border, so a window has nine samples
        // everywhere. At (0, 0) the rows are 0, 0, 1 and the columns 0, 0, 1, so the corner pixel
        // itself counts four times.
        const CPixel16* rgRows[3];
        for (int d = -1; d <= 1; ++d)
            rgRows[d + 1] = img.GetBuffer(0, std::clamp(y + d, 0, h - 1));
        for (int x = 0; x < w; ++x)
        {
            const int rgX[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
            // The start values lie outside the 16-bit range, so the first sample replaces both of
            // them. Nine samples of 65535 add up to 589815, which an int holds easily.
            int rgMin[3] = {65536, 65536, 65536};
            int rgMax[3] = {-1, -1, -1};
            int rgSum[3] = {0, 0, 0};
            int rgV[3][WINDOW_PIXELS];
            int n = 0;
            for (const CPixel16* pRow : rgRows)
                for (int cx : rgX)
                {
                    const CPixel16& px = pRow[cx];
                    const int rgC[3] = {px.b, px.g, px.r};
                    for (int c = 0; c < 3; ++c)
                    {
                        rgMin[c] = std::min(rgMin[c], rgC[c]);
                        rgMax[c] = std::max(rgMax[c], rgC[c]);
                        rgSum[c] += rgC[c];
                        rgV[c][n] = rgC[c];
                    }
                    ++n;
                }
            const int rgRange[3] = {rgMax[0] - rgMin[0], rgMax[1] - rgMin[1], rgMax[2] - rgMin[2]};
            // Index 0 is blue, 1 green and 2 red, as in rgC. Red wins any tie for the widest
            // range, and blue wins a tie with green. The fast form has to break ties the same way,
            // or it would store another component's mean.
            int c = 0;
            if (rgRange[2] >= rgRange[1] && rgRange[2] >= rgRange[0])
                c = 2;
            else if (rgRange[1] > rgRange[0])
                c = 1;
            // The mean is cut to a whole number and the deviations are taken from that cut value,
            // not from the exact mean. Eight samples of 0 and one of 900 give mean 100 and
            // variance (8 * 10000 + 640000) / 9 = 80000.
            const int nMean = rgSum[c] / WINDOW_PIXELS;
            double dVar = 0;
            for (int i = 0; i < WINDOW_PIXELS; ++i)
            {
                const double dDev = static_cast<double>(rgV[c][i] - nMean);
                dVar += dDev * dDev;
            }
            // The root is cut to a whole number and stored in steps of four, beneath the component
            // index. The variance of 80000 gives 282 and is stored as 70. Two spreads within the
            // same step of four become equal here.
            const int s = static_cast<int>(std::sqrt(dVar / WINDOW_PIXELS));
            chMean.Set(x, y, static_cast<uint16_t>(nMean));
            chSpread.Set(x, y, static_cast<uint16_t>((c << SPREAD_SHIFT) | ((s / 4) & SPREAD_MASK)));
        }
    }
}

// Weights of every unknown pixel as 16-bit integers, raster order.
std::vector<int16_t> RefIntegerWeights(const CHalvicImage16& img, const CChannel8& mask, bool bSingle)
{
    // The result holds 25 entries for each pixel whose mask is not 255, without gaps for the fixed
    // ones. A reader must therefore walk the picture in the same order and skip by the same mask
    // test, or it pairs pixels with foreign weights.
    CChannel16 chMean, chSpread;
    chMean.Create(img.m_nWidth, img.m_nHeight);
    chSpread.Create(img.m_nWidth, img.m_nHeight);
    RefWindowStats(img, chMean, chSpread);
    std::vector<int16_t> rgOut;
    for (int y = 0; y < static_cast<int>(img.m_nHeight); ++y)
        for (int x = 0; x < static_cast<int>(img.m_nWidth); ++x)
        {
            if (mask.Get(x, y) == 255)
                continue;
            double rgW[NEIGHBOURS];
            ComputeWeights(img, chMean, chSpread, x, y, bSingle, rgW);
            int nSum = 0;
            // The centre is kept as an index, not a pointer, since the push_back calls below may
            // move the vector's storage.
            size_t nCentre = rgOut.size() + CENTRE;
            for (int i = 0; i < NEIGHBOURS; ++i)
            {
                // Adding 0.5 and cutting toward zero rounds positive weights to nearest but pulls
                // negative ones toward zero: -0.6667 becomes -666.17 and then -666. The centre
                // goes in as 0 for now, so it adds nothing to the sum.
                const int16_t v = i == CENTRE ? 0 : static_cast<int16_t>(static_cast<int>(rgW[i] * 1000.0 + 0.5));
                rgOut.push_back(v);
                nSum += v;
            }
            // The centre is minus the sum of the rounded neighbours, not the rounded centre
            // weight, so a row adds up to zero unless the clamp to 16 bits takes effect. In a flat
            // area the neighbours sum to -7972 and the centre is 7972.
            rgOut[nCentre] = static_cast<int16_t>(std::clamp(-nSum, -32768, 32767));
        }
    return rgOut;
}

// Integer Jacobi sweeps over the reference weights.
void RefSweeps(const std::vector<int16_t>& rgW, const CChannel8& mask, CChannel16& alpha, int nSweeps, int nReach)
{
    // Every sweep reads a copy of the alpha taken before it started and writes into the alpha
    // itself. The order in which pixels are visited therefore has no influence, which is what lets
    // a version split into strips match this one exactly.
    const int w = static_cast<int>(alpha.m_nWidth), h = static_cast<int>(alpha.m_nHeight);
    for (int s = 0; s < nSweeps; ++s)
    {
        const std::vector<uint16_t> rgPrev(alpha.m_pBits, alpha.m_pBits + alpha.m_nTotalPixel);
        const int16_t* pW = rgW.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (mask.Get(x, y) == 255)
                    continue;
                int64_t S = 0;
                int32_t W = 0, A = 0;
                for (int dy = -nReach; dy <= nReach; ++dy)
                    for (int dx = -nReach; dx <= nReach; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || nx >= w || ny < 0 || ny >= h)
                            continue;
                        // The weight index uses the 5-wide row even with a reach of 1; the smaller
                        // reach just leaves out the outer ring.
                        const int32_t wt = pW[(dy + 2) * 5 + dx + 2];
                        // The sum needs 64 bits: a single product such as 65535 * -32768 already
                        // nearly fills 32 bits.
                        S += static_cast<int64_t>(rgPrev[static_cast<size_t>(ny) * w + nx]) * wt;
                        W += wt;
                        A += std::abs(wt);
                    }
                // The pointer moves on before the test below can leave the loop body. Otherwise
                // one skipped pixel would shift the weights of all the unknown pixels after it.
                pW += NEIGHBOURS;
                // When positive and negative weights nearly cancel, the quotient would blow up, so
                // the pixel keeps its value. This also catches W = 0, including a pixel whose
                // weights are all zero, before the division.
                if (std::abs(W) <= A / 10)
                    continue;
                // W / 2 carries the sign of W, so the quotient is rounded to nearest for the usual
                // negative W. With S = -666 * 65535 and W = -7972 the result is 5475, where a
                // plain division would give 5474.
                alpha.Set(x, y, static_cast<uint16_t>(std::clamp<int64_t>((S + W / 2) / W, 0, 65535)));
            }
    }
}

// Double passes over the reference weights, truncated into the alpha at the end.
void RefDoublePasses(const std::vector<int16_t>& rgW, const CChannel8& mask, CChannel16& alpha, int nPasses)
{
    // The alpha stays in double between passes, so fractions of a level carry over from one pass
    // to the next. That is the difference from the integer sweeps, which round after each one.
    const int w = static_cast<int>(alpha.m_nWidth), h = static_cast<int>(alpha.m_nHeight);
    std::vector<double> rgCur(alpha.m_pBits, alpha.m_pBits + alpha.m_nTotalPixel);
    for (int s = 0; s < nPasses; ++s)
    {
        const std::vector<double> rgPrev = rgCur;
        const int16_t* pW = rgW.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (mask.Get(x, y) == 255)
                    continue;
                double S = 0, A = 0;
                int32_t N = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || nx >= w || ny < 0 || ny >= h)
                            continue;
                        const int32_t wt = pW[(dy + 2) * 5 + dx + 2];
                        // Terms are added in raster order of the neighbours. Floating-point
                        // addition depends on order, and a change in the last bits could carry a
                        // value across a whole level when it is truncated.
                        S += wt * rgPrev[static_cast<size_t>(ny) * w + nx];
                        N += wt;
                        A += std::abs(wt);
                    }
                pW += NEIGHBOURS;
                const size_t i = static_cast<size_t>(y) * w + x;
                rgCur[i] = std::abs(N) > A / 10 ? S / N : rgPrev[i];
            }
    }
    // The clamp has to come before the cast, because converting a double outside the range of
    // uint16_t is undefined. The cast then drops the fraction.
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
        alpha.m_pBits[i] = static_cast<uint16_t>(std::clamp(rgCur[i], 0.0, 65535.0));
}

// ---- the picture -------------------------------------------------------------------------------------------------

constexpr uint32_t WIDTH = 1203, HEIGHT = 801;  // 963 603 pixels

// The shared input of the tests below: a generated problem whose photo gets blocks of special
// content and whose mask gets extra unknown pixels. The alpha stays as MakeProblem delivered it.
struct PICTURE
{
    MattingTestUtil::PROBLEM p;
    PICTURE()
    {
        p = MattingTestUtil::MakeProblem(WIDTH, HEIGHT, 77, 24);
        CHalvicImage16& img = *p.comp.pImage;
        // The fixed seed makes the noise the same on every run, so a mismatch can be reproduced.
        std::mt19937 rng(12345);
        // Noise over a block, a flat block, and a block of equal ranges in every component.
        for (uint32_t y = 100; y < 300; ++y)
            for (uint32_t x = 50; x < 400; ++x)
            {
                CPixel16& px = *img.GetBuffer(x, y);
                px.r = static_cast<uint16_t>(rng());
                px.g = static_cast<uint16_t>(rng() >> 3);
                // Blue changes in its low byte alone and keeps the photo's coarse structure, while
                // red and green become noise over the full 16 bits.
                px.b = static_cast<uint16_t>(px.b ^ (rng() & 0xff));
            }
        for (uint32_t y = 400; y < 500; ++y)
            for (uint32_t x = 600; x < 700; ++x)
                *img.GetBuffer(x, y) = CPixel16(30000, 30000, 30000);
        for (uint32_t y = 500; y < 600; ++y)
            for (uint32_t x = 700; x < 900; ++x)
            {
                // v takes the values 0, 900, 1800 and 2700, and the components differ by constant
                // offsets. Inside the block their ranges are therefore equal, and a wrong choice
                // in a tie shows up as a mean that is off by 1000 or 2000.
                const uint16_t v = static_cast<uint16_t>(((x + y) & 3) * 900);
                *img.GetBuffer(x, y) = CPixel16(v, uint16_t(v + 1000), uint16_t(v + 2000));
            }
        // Unknown pixels also on the picture's edges and corners.
        for (uint32_t x = 0; x < WIDTH; ++x)
            p.pMask->Set(x, 0, x % 3 == 0 ? 0 : 255), p.pMask->Set(x, HEIGHT - 1, x % 5 == 0 ? 0 : 255);
        // The columns are set after the rows and so decide the corners: both left ones end up
        // unknown, both right ones fixed, as rows 0 and 800 are even.
        for (uint32_t y = 0; y < HEIGHT; ++y)
            p.pMask->Set(0, y, 0), p.pMask->Set(WIDTH - 1, y, y % 2 ? 0 : 255), p.pMask->Set(1, y, 0);
        // This rectangle covers the three blocks painted above. Pixels with (x ^ y) divisible by 3
        // keep the mask they had, which leaves irregular short runs of unknown pixels.
        for (uint32_t y = 100; y < 600; ++y)
            for (uint32_t x = 50; x < 900; ++x)
                if ((x ^ y) % 3)
                    p.pMask->Set(x, y, 0);
    }
};

// The picture is built on the first call and then shared by the tests. A test that runs a solver
// must give it a copy of the alpha, or later tests would start from changed values.
const PICTURE& Picture()
{
    static const PICTURE s_picture;
    return s_picture;
}

// Exposes the weight store.
class CProbe : public CLaplasianMattingOptimize
{
public:
    bool Build(_PARAM_ r)
    {
        // The record is put in place directly since DoAlgorithm, which would also sweep, is not
        // called. The store must be allocated before it is filled, and a failed allocation skips
        // the filling.
        m_param = r;
        return CallocLMatrix() != 0 && CreateMatrixByColor();
    }
    std::vector<int16_t> Weights() const
    {
        // The store is read as one flat array, which requires L_MAT to consist of its 25 weights
        // and nothing else. Build must have succeeded first.
        const int16_t* p = m_pMatrix[0].w;
        return std::vector<int16_t>(p, p + static_cast<size_t>(m_nUnknown) * NEIGHBOURS);
    }
};

// The cut at row 333 checks that the result does not depend on where a range starts: the windows
// of rows 332 and 333 reach across it.
TEST(MattingLaplacianEquality, WindowStatisticsMatchThePerPixelForm)
{
    const CHalvicImage16& img = *Picture().p.comp.pImage;
    CChannel16 refMean, refSpread, mean, spread;
    ASSERT_TRUE(refMean.Create(WIDTH, HEIGHT) && refSpread.Create(WIDTH, HEIGHT));
    ASSERT_TRUE(mean.Create(WIDTH, HEIGHT) && spread.Create(WIDTH, HEIGHT));
    RefWindowStats(img, refMean, refSpread);
    // In two row ranges, as two strips would.
    BuildWindowStats(img, mean, spread, 0, 333);
    BuildWindowStats(img, mean, spread, 333, HEIGHT);
    EXPECT_EQ(std::memcmp(refMean.m_pBits, mean.m_pBits, refMean.m_nbyteSize), 0);
    EXPECT_EQ(std::memcmp(refSpread.m_pBits, spread.m_pBits, refSpread.m_nbyteSize), 0);
}

// Statistics built just where the mask asks for them must equal those of the full reference at
// these pixels. What the builder leaves in the other entries is not checked.
TEST(MattingLaplacianEquality, WindowStatisticsOfTheWantedPixelsOnlyMatchTheWholeBuild)
{
    const CHalvicImage16& img = *Picture().p.comp.pImage;
    CChannel16 refMean, refSpread, mean, spread;
    ASSERT_TRUE(refMean.Create(WIDTH, HEIGHT) && refSpread.Create(WIDTH, HEIGHT));
    ASSERT_TRUE(mean.Create(WIDTH, HEIGHT) && spread.Create(WIDTH, HEIGHT));
    RefWindowStats(img, refMean, refSpread);
    // Wanted pixels: single pixels and runs touching either edge of the image, gaps of every width around the
    // builder's bridging (15, 16, 17 columns) and whole rows, on every row a different pattern.
    CChannel8 mask;
    ASSERT_TRUE(mask.Create(WIDTH, HEIGHT));
    std::mt19937 rng(5);
    for (uint32_t y = 0; y < HEIGHT; ++y)
    {
        uint8_t* pRow = mask.GetBuffer(0, static_cast<int>(y));
        std::fill(pRow, pRow + WIDTH, uint8_t(255));
        if (y % 7 == 3)
            continue; // a row without a wanted pixel
        for (uint32_t x = 0; x < WIDTH;)
        {
            const uint32_t nRun = y % 11 == 0 ? WIDTH : 1 + rng() % 6;
            // The remainder by 255 gives 0 to 254, so a wanted pixel can hold any value except
            // 255, not just 0.
            for (uint32_t i = 0; i < nRun && x < WIDTH; ++i)
                pRow[x++] = uint8_t(rng() % 255);
            x += 14 + rng() % 5;
        }
        if (y % 5 == 0)
            pRow[WIDTH - 1] = 0, pRow[0] = 0;
    }
    // The filler makes a wanted pixel that the builder missed stand out, instead of comparing
    // whatever the memory held.
    std::fill(mean.m_pBits, mean.m_pBits + mean.m_nTotalPixel, uint16_t(0xABCD));
    std::fill(spread.m_pBits, spread.m_pBits + spread.m_nTotalPixel, uint16_t(0xABCD));
    BuildWindowStatsWhere(img, mask, 255, mean, spread, 0, 333);
    BuildWindowStatsWhere(img, mask, 255, mean, spread, 333, HEIGHT);
    size_t nDiffer = 0, nWanted = 0;
    for (uint32_t i = 0; i < mask.m_nbyteSize; ++i)
        if (mask.m_pBits[i] != 255)
        {
            ++nWanted;
            nDiffer += mean.m_pBits[i] != refMean.m_pBits[i] || spread.m_pBits[i] != refSpread.m_pBits[i];
        }
    EXPECT_GT(nWanted, 0u);
    EXPECT_EQ(nDiffer, 0u);
}

// Both sides use the same window statistics, so a difference here can only come from the weight
// rows. The second builder gets row 400 as its first, without having been given the rows above it.
TEST(MattingLaplacianEquality, WeightRowsMatchComputeWeights)
{
    const CHalvicImage16& img = *Picture().p.comp.pImage;
    const CChannel8& mask = *Picture().p.pMask;
    CChannel16 mean, spread;
    ASSERT_TRUE(mean.Create(WIDTH, HEIGHT) && spread.Create(WIDTH, HEIGHT));
    BuildWindowStats(img, mean, spread, 0, HEIGHT);
    for (bool bSingle : {false, true})
    {
        SCOPED_TRACE(bSingle ? "single window" : "full");
        // Two builders over two row ranges, every pixel and only the unknown ones.
        for (bool bMasked : {false, true})
        {
            // Slots left unwritten in the first row would still hold -7. The buffer is reused from
            // row to row, so afterwards a missed slot would show the previous row's weights.
            std::vector<double> rgRow(WIDTH * NEIGHBOURS, -7.0);
            size_t nDiffer = 0;
            CLaplacianWeightRows top(img, mean, spread, bSingle), bottom(img, mean, spread, bSingle);
            for (int y = 0; y < static_cast<int>(HEIGHT); ++y)
            {
                const uint8_t* pMask = bMasked ? mask.GetBuffer(0, y) : nullptr;
                ASSERT_TRUE((y < 400 ? top : bottom).Row(y, pMask, 255, rgRow.data()));
                for (int x = 0; x < static_cast<int>(WIDTH); ++x)
                {
                    if (pMask != nullptr && pMask[x] == 255)
                        continue;
                    double rgRef[NEIGHBOURS];
                    ComputeWeights(img, mean, spread, x, y, bSingle, rgRef);
                    // Comparing bytes is stricter than ==, as it also tells 0.0 from -0.0.
                    nDiffer += std::memcmp(rgRef, &rgRow[static_cast<size_t>(x) * NEIGHBOURS], sizeof(rgRef)) != 0;
                }
            }
            EXPECT_EQ(nDiffer, 0u);
        }
    }
}

// The weights are compared first and the swept alpha second, so a failure shows which stage
// differs. Build does not sweep, so alpha still holds the start values when the worker run begins.
TEST(MattingLaplacianEquality, IntegerSweepsMatchThePerPixelForm)
{
    const PICTURE& pic = Picture();
    for (bool bSingle : {false, true})
    {
        SCOPED_TRACE(bSingle ? "single window" : "full");
        const std::vector<int16_t> rgRef = RefIntegerWeights(*pic.p.comp.pImage, *pic.p.pMask, bSingle);
        CProbe probe;
        CChannel16 alpha;
        ASSERT_TRUE(alpha.DuplicateFrom(pic.p.pAlpha.get()));
        ASSERT_TRUE(probe.Build(MattingTestUtil::Record(pic.p.comp.pImage.get(), &alpha, pic.p.pMask.get(), 5,
                                                        bSingle)));
        EXPECT_TRUE(probe.Weights() == rgRef);

        CChannel16 refAlpha;
        ASSERT_TRUE(refAlpha.DuplicateFrom(pic.p.pAlpha.get()));
        // With single windows a pixel is linked to its direct neighbours alone, hence the reach of
        // 1 instead of 2.
        RefSweeps(rgRef, *pic.p.pMask, refAlpha, 5, bSingle ? 1 : 2);
        auto rec = MattingTestUtil::Record(pic.p.comp.pImage.get(), &alpha, pic.p.pMask.get(), 5, bSingle);
        ASSERT_TRUE(MattingTestUtil::RunOnWorker<CLaplasianMattingOptimize>(3, pic.p.comp.pImage.get(), &rec));
        EXPECT_EQ(std::memcmp(refAlpha.m_pBits, alpha.m_pBits, alpha.m_nbyteSize), 0);
    }
}

// The reference runs on the same rounded integer weights as the sweeps, in full-window form. The
// results are compared after truncation to 16 bits, not as doubles.
TEST(MattingLaplacianEquality, DoublePassesMatchThePerPixelForm)
{
    const PICTURE& pic = Picture();
    const std::vector<int16_t> rgRef = RefIntegerWeights(*pic.p.comp.pImage, *pic.p.pMask, false);
    CChannel16 refAlpha, alpha;
    ASSERT_TRUE(refAlpha.DuplicateFrom(pic.p.pAlpha.get()) && alpha.DuplicateFrom(pic.p.pAlpha.get()));
    RefDoublePasses(rgRef, *pic.p.pMask, refAlpha, 3);
    auto rec = MattingTestUtil::Record(pic.p.comp.pImage.get(), &alpha, pic.p.pMask.get(), 3);
    ASSERT_TRUE(MattingTestUtil::RunOnWorker<CDoubleLaplacian>(3, pic.p.comp.pImage.get(), &rec));
    EXPECT_EQ(std::memcmp(refAlpha.m_pBits, alpha.m_pBits, alpha.m_nbyteSize), 0);
}
TEST(MattingLaplacianEquality, ConjugateGradientRowsAndProductMatchTheFullRows)
{
    const PICTURE& pic = Picture();
    const CHalvicImage16& img = *pic.p.comp.pImage;
    CChannel16 refMean, refSpread;
    ASSERT_TRUE(refMean.Create(WIDTH, HEIGHT) && refSpread.Create(WIDTH, HEIGHT));
    RefWindowStats(img, refMean, refSpread);
    for (bool bSingle : {false, true})
    {
        SCOPED_TRACE(bSingle ? "single window" : "full");
        CChannel16 alpha;
        ASSERT_TRUE(alpha.DuplicateFrom(pic.p.pAlpha.get()));
        auto rec = MattingTestUtil::Record(pic.p.comp.pImage.get(), &alpha, pic.p.pMask.get(), 10, bSingle);
        CLaplacianOptimizeV2 alg;
        std::memcpy(static_cast<void*>(&alg.m_param), &rec, sizeof(rec));
        // The set-up steps run in this order without the iteration, and the chain stops at the
        // first failure. At 963603 pixels the solver does not reduce the picture, so its element i
        // is pixel i of the full photo, which the comparison below relies on.
        ASSERT_TRUE(alg.PrepareSmallCopy() && alg.CreateLaplacionMatrix() && alg.InitCGVectors());
        // Every entry of every row against the 25-entry row of the per-pixel form (plus 1000 on a fixed centre),
        // and the product A x against the sum over those rows in raster order.
        const uint32_t n = WIDTH * HEIGHT;
        CVector x, y;
        ASSERT_TRUE(x.Create(n) && y.Create(n));
        // The product wraps modulo 2^32 and scatters the values between -1000.5 and 64534.5;
        // element 1, for example, is 31153 - 1000.5 = 30152.5. Neighbours differ widely, so a
        // swapped or missing term changes the sum.
        for (uint32_t i = 0; i < n; ++i)
            x.m_pValues[i] = (i * 2654435761u % 65536) - 1000.5;
        alg.CalculateVectorMulMatrix(&x, &y);
        size_t nWeightsDiffer = 0, nProductDiffer = 0;
        const int w = WIDTH, h = HEIGHT;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
            {
                const uint32_t i = static_cast<uint32_t>(py) * w + px;
                double rgRef[NEIGHBOURS];
                ComputeWeights(img, refMean, refSpread, px, py, bSingle, rgRef);
                // A fixed pixel carries an extra 1000 on the diagonal, which ties the solution to
                // its given alpha.
                if (pic.p.pMask->m_pBits[i] == 255)
                    rgRef[CENTRE] += 1000.0;
                double dSum = 0;
                for (int e = 0; e < NEIGHBOURS; ++e)
                {
                    const double dW = alg.Weight(i, e);
                    // The weight is checked before the skip below, so entries that point outside
                    // the picture or into the unused outer ring are compared as well.
                    nWeightsDiffer += std::memcmp(&dW, &rgRef[e], sizeof(double)) != 0;
                    // Entry e counts through the 5 x 5 block row by row: e = 7 gives the offset
                    // (0, -1), the pixel above, and e = 12 the pixel itself.
                    const int nx = px + e % 5 - 2, ny = py + e / 5 - 2;
                    const int nReach = bSingle ? 1 : 2;
                    if (std::abs(e % 5 - 2) > nReach || std::abs(e / 5 - 2) > nReach || nx < 0 || nx >= w ||
                        ny < 0 || ny >= h)
                        continue;
                    // The solver's product has to add its terms in this same order to agree to the
                    // last bit.
                    dSum += rgRef[e] * x.m_pValues[static_cast<size_t>(ny) * w + nx];
                }
                nProductDiffer += std::memcmp(&dSum, &y.m_pValues[i], sizeof(double)) != 0;
            }
        EXPECT_EQ(nWeightsDiffer, 0u);
        EXPECT_EQ(nProductDiffer, 0u);
    }
}
} // namespace
