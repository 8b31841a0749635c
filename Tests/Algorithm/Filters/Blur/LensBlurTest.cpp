// Lens blur: the highlight curve, the kernel stack, diameters that blur nothing, the tap-by-tap reference (one
// diameter and a depth mask over every cost regime), the 2 x 2 blocks of wide kernels, flat pictures, strips and
// refused input.
#include "Src/Algorithm/Filters/Blur/LensBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CLensBlur::_PARAM_;
// Side of the aperture and of each level in the kernel stack. A kernel of diameter m lies centred
// in its level, starting at (SIDE - m) / 2 in both directions.
constexpr int SIDE = CLensBlur::APERTURE_SIDE;

// The record holds bare pointers, so the aperture and the depth mask must outlive the run. The
// angle is not set here; a test that turns the aperture sets it on the returned record.
PARAM Record(const CChannel8* pAperture, double dRadius, const CChannel8* pDepth = nullptr, int nHighlight = 0)
{
    PARAM p;
    p.m_pAperture = pAperture;
    p.m_pDepth = pDepth;
    p.m_dRadius = dRadius;
    p.m_nHighlight = nHighlight;
    return p;
}

std::unique_ptr<CChannel8> DiscAperture()
{
    return TestChannels::Disc8(SIDE, SIDE, 62, 2);
}

// Runs the blur on this thread; the destination starts empty.
std::unique_ptr<CHalvicImage16> Blur(CHalvicImage16& src, const PARAM& rec, CLensBlur* pAlg = nullptr)
{
    // A caller that passes its own algorithm object can read m_nMaskSize and m_Mask after the run,
    // which DirectBlur needs. Otherwise a local one is used and dropped.
    auto dst = std::make_unique<CHalvicImage16>();
    CLensBlur local;
    CLensBlur& alg = pAlg != nullptr ? *pAlg : local;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(RunDirect(alg, &src, dst.get(), &rec));
    return dst;
}

// The blur written out tap by tap, from the kernel stack the run built: per pixel the diameter, the 2 x 2 blocks
// above 32 (rows counted from the top of the picture: one strip), every other tap above 64, and the mean over the
// taps inside the picture when their weights add up to more than 128.
std::unique_ptr<CHalvicImage16> DirectBlur(const CHalvicImage16& src, const CLensBlur& alg, const CChannel8* pDepth,
                                           int nHighlight)
{
    // Signed sizes, because the window's first row and column, such as y - m / 2, go below zero
    // near the borders.
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    CLensBlur::MakeHighlightCurve(nHighlight, curve.data());
    CHalvicImage16 boosted;
    boosted.DuplicateFrom(&src);
    for (uint32_t i = 0; i < boosted.m_nTotalPixel; i++)
    {
        // Only the three colours are boosted; alpha enters the mean as it is in the source.
        CPixel16& p = boosted.m_pBits[i];
        p.r = curve[p.r];
        p.g = curve[p.g];
        p.b = curve[p.b];
    }
    auto out = std::make_unique<CHalvicImage16>();
    // Starting from the unboosted source means that a pixel skipped by a bare continue below keeps
    // its original value, not the boosted one.
    out->DuplicateFrom(&src);
    const int M = alg.m_nMaskSize;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            int m = pDepth != nullptr ? pDepth->Get(x, y) : M;
            if (m < 2)
                continue;
            // An odd depth goes up to the next even diameter and a large one stops at the largest
            // kernel: with M = 12, depth 3 gives 4 and depth 200 gives 12.
            m = std::min(m + (m & 1), M);
            // A second check is needed because M is 0 for radii below 1, which brings even a large
            // depth down to 0.
            if (m < 2)
                continue;
            // The copy relies on the scan order: the left neighbour is already final. Odd columns
            // are tested before odd rows, so a pixel odd in both takes its left neighbour. With a
            // depth mask this pixel's own diameter decides whether it copies, whatever diameter
            // the neighbour had.
            if (m > 32 && (x & 1))
            {
                *out->GetBuffer(x, y) = out->GetPixel(x - 1, y);
                continue;
            }
            if (m > 32 && (y & 1))
            {
                *out->GetBuffer(x, y) = out->GetPixel(x, y - 1);
                continue;
            }
            const int nStep = m > 64 ? 2 : 1;
            // Level 0 holds the largest kernel and each further level is 2 smaller: with M = 10, a
            // diameter of 6 is at level 2. Without a depth mask there is just level 0.
            const int L = pDepth != nullptr ? (M - m) / 2 : 0;
            const int c = (SIDE - m) / 2;
            // The sums need 64 bits: up to 4096 taps of 255 * 65535 come to about 6.8e10.
            uint64_t s[4] = {}, wsum = 0;
            for (int ky = 0; ky < m; ky += nStep)
            {
                // The diameter is even, so the window reaches one row further up than down: with m
                // = 4 it covers y - 2 to y + 1. The columns do the same to the left.
                const int yy = y - m / 2 + ky;
                if (yy < 0 || yy >= H)
                    continue;
                // Rows outside the picture are skipped without shifting the kernel rows used, but
                // columns start at the cut edge. With every other tap this changes which kernel
                // columns count: for m = 66 and x = 10 the first tap is picture column 0, kernel
                // column 23, and the odd kernel columns follow.
                for (int xx = std::max(0, x - m / 2); xx < std::min(W, x - m / 2 + m); xx += nStep)
                {
                    // The column and row inside the kernel are moved by c to its centred place,
                    // and the row also goes down by L whole levels.
                    const int w = alg.m_Mask.Get(c + xx - (x - m / 2), L * SIDE + c + ky);
                    const CPixel16 p = boosted.GetPixel(xx, yy);
                    s[0] += uint64_t(w) * p.b;
                    s[1] += uint64_t(w) * p.g;
                    s[2] += uint64_t(w) * p.r;
                    s[3] += uint64_t(w) * p.a;
                    wsum += w;
                }
            }
            // A total of exactly 128 still leaves the source pixel. The same test keeps the
            // divisions below from a zero weight.
            if (wsum <= 128)
                continue;
            CPixel16& o = *out->GetBuffer(x, y);
            o.b = static_cast<uint16_t>(s[0] / wsum);
            o.g = static_cast<uint16_t>(s[1] / wsum);
            o.r = static_cast<uint16_t>(s[2] / wsum);
            o.a = static_cast<uint16_t>(s[3] / wsum);
        }
    return out;
}

// True when every odd column equals the column to its left and every odd row the row above.
::testing::AssertionResult InTwoByTwoBlocks(const CHalvicImage16& img)
{
    for (uint32_t y = 0; y < img.m_nHeight; y++)
        for (uint32_t x = 0; x < img.m_nWidth; x++)
        {
            const CPixel16 p = img.GetPixel(x, y);
            // The coordinates are unsigned, so the test for an odd column goes first and x - 1 is
            // never taken at column 0; the row test below does the same.
            if (x & 1 && p != img.GetPixel(x - 1, y))
                return ::testing::AssertionFailure() << "column " << x << " of row " << y << " is not a copy";
            if (y & 1 && p != img.GetPixel(x, y - 1))
                return ::testing::AssertionFailure() << "row " << y << " at column " << x << " is not a copy";
        }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(LensBlur, HighlightCurveStretchesTheBrightHalf)
{
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    CLensBlur::MakeHighlightCurve(0, curve.data());
    for (int v : {0, 1, 32767, 32768, 50000, 65534, 65535})
        EXPECT_EQ(curve[v], v) << "no boost, level " << v;

    // Boost 50: the threshold is 65535 - 10000; the levels from 32768 up to it are stretched onto the bright half.
    CLensBlur::MakeHighlightCurve(50, curve.data());
    // The stretched span is 55535 - 32768 = 22767 levels wide. Level 44151 comes out as 32768 +
    // 16382 = 49150, and 55534 as 65533 because the division rounds down; the threshold itself is
    // already white.
    const struct
    {
        int v, expect;
    } rgCases[] = {{32767, 32767}, {32768, 32768}, {44151, 32768 + 11383 * 32767 / 22767},
                   {55534, 32768 + 22766 * 32767 / 22767}, {55535, 65535}, {65535, 65535}};
    for (const auto& c : rgCases)
        EXPECT_EQ(curve[c.v], c.expect) << "boost 50, level " << c.v;

    // From 164 on every level of the bright half becomes white; the dark half never moves.
    for (int nBoost : {164, 1000, 2000000000})
    {
        // The threshold falls by 200 per step of boost: 163 leaves it at 32935, but 164 gives
        // 32735, below the bright half, so no levels are left to stretch. For the last boost, 200
        // * 2000000000 does not fit in 32 bits, yet the curve must be the same.
        CLensBlur::MakeHighlightCurve(nBoost, curve.data());
        EXPECT_EQ(curve[32767], 32767) << nBoost;
        EXPECT_EQ(curve[32768], 65535) << nBoost;
    }
}

TEST(LensBlur, KernelStackHoldsTheApertureAtEveryDiameter)
{
    auto open = TestChannels::Flat8(SIDE, SIDE, 255);
    // Its size and values do not matter here: PrepareMask is called without a picture, and the
    // mask being there is what asks for the smaller levels.
    auto depth = TestChannels::Flat8(8, 8, 0);
    CLensBlur alg;
    alg.m_Param = Record(open.get(), 5.7, depth.get());
    ASSERT_TRUE(alg.PrepareMask());
    // The diameter is twice the whole part of the radius: 5.7 gives 10, not 11.
    EXPECT_EQ(alg.m_nMaskSize, 10);
    // Five levels, for the diameters 10, 8, 6, 4 and 2.
    ASSERT_EQ(alg.m_Mask.m_nHeight, 5u * SIDE);
    for (int L = 0; L < 5; L++)
    {
        const int d = 10 - 2 * L, c = (SIDE - d) / 2;
        // Wrong cells are counted, so that a bad level gives one failure instead of one for each
        // cell.
        int nWrong = 0;
        for (int j = 0; j < SIDE; j++)
            for (int k = 0; k < SIDE; k++)
            {
                const bool bInside = j >= c && j < c + d && k >= c && k < c + d;
                nWrong += alg.m_Mask.Get(k, L * SIDE + j) != (bInside ? 255 : 0);
            }
        EXPECT_EQ(nWrong, 0) << "level " << L;
    }

    // Without a depth mask only the largest diameter is built.
    alg.m_Param = Record(open.get(), 70.0);
    ASSERT_TRUE(alg.PrepareMask());
    // Twice 70 would be 140; the diameter stops at 128. The same object is used again, so this
    // stack must replace the one of five levels.
    EXPECT_EQ(alg.m_nMaskSize, 128);
    EXPECT_EQ(alg.m_Mask.m_nHeight, uint32_t(SIDE));
}

TEST(LensBlur, DiametersBelowTwoLeaveThePicture)
{
    auto src = TestImages::Noise16(40, 30, 3, true);
    auto aperture = DiscAperture();
    auto depth0 = TestChannels::Flat8(40, 30, 0), depth1 = TestChannels::Flat8(40, 30, 1);
    // The two depth cases carry a boost of 100: a pixel that is not blurred must keep its source
    // value, not the boosted one.
    const struct
    {
        const char* szName;
        PARAM rec;
    } rgCases[] = {{"radius 0.99", Record(aperture.get(), 0.99)},
                   {"radius 0", Record(aperture.get(), 0.0)},
                   {"negative radius", Record(aperture.get(), -5.0)},
                   {"radius 0.99 with depth", Record(aperture.get(), 0.99, depth0.get())},
                   {"depth 0", Record(aperture.get(), 10.0, depth0.get(), 100)},
                   {"depth 1", Record(aperture.get(), 10.0, depth1.get(), 100)}};
    for (const auto& c : rgCases)
        EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, c.rec), *src, 0)) << c.szName;
}

TEST(LensBlur, OddDepthsBlurLikeTheNextEvenOneAndLargeOnesLikeTheLargestKernel)
{
    auto src = TestImages::Noise16(40, 30, 4, true);
    auto aperture = DiscAperture();
    auto depth3 = TestChannels::Flat8(40, 30, 3), depth4 = TestChannels::Flat8(40, 30, 4);
    EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, Record(aperture.get(), 6.0, depth3.get())),
                                       *Blur(*src, Record(aperture.get(), 6.0, depth4.get())), 0));
    // Radius 6 makes a largest kernel of 12, so depth 12, depth 200 and no depth mask at all must
    // agree.
    auto depth12 = TestChannels::Flat8(40, 30, 12), depth200 = TestChannels::Flat8(40, 30, 200);
    auto blurred12 = Blur(*src, Record(aperture.get(), 6.0, depth12.get()));
    EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, Record(aperture.get(), 6.0, depth200.get())), *blurred12, 0));
    EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, Record(aperture.get(), 6.0)), *blurred12, 0));
    // The equalities above would also hold if nothing were blurred; this rules that out.
    EXPECT_FALSE(TestImages::ImagesNear(*blurred12, *src, 0));
}

TEST(LensBlur, WeightsOfAtMost128LeaveThePixel)
{
    // Radius 2: a 4 x 4 kernel; a flat aperture of 8 weighs 128 in all, one of 9 weighs 144.
    auto src = TestImages::Noise16(20, 16, 5);
    auto weight8 = TestChannels::Flat8(SIDE, SIDE, 8), weight9 = TestChannels::Flat8(SIDE, SIDE, 9);
    EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, Record(weight8.get(), 2.0)), *src, 0));
    auto blurred = Blur(*src, Record(weight9.get(), 2.0));
    // Inside, the full kernel counts; in a corner only 9 of its 16 taps lie in the picture (81 <= 128).
    EXPECT_NE(blurred->GetPixel(10, 8), src->GetPixel(10, 8));
    // At (0, 0) the window runs from -2 to 1 in both directions, so the taps in the picture are
    // columns and rows 0 and 1. Their weight is far below the limit.
    EXPECT_EQ(blurred->GetPixel(0, 0), src->GetPixel(0, 0));
}

TEST(LensBlur, OneDiameterEqualsTheDirectConvolutionWithTheSameKernel)
{
    // Diameters of 20 and 32, the picture's borders included, with and without a boost.
    auto src = TestImages::Noise16(61, 47, 6, true);
    auto aperture = DiscAperture();
    // Radius 16.9 gives a diameter of 32, the largest that still computes every pixel by itself.
    for (double dRadius : {10.0, 16.9})
        for (int nHighlight : {0, 60})
        {
            SCOPED_TRACE(testing::Message() << "radius " << dRadius << ", boost " << nHighlight);
            CLensBlur alg;
            auto blurred = Blur(*src, Record(aperture.get(), dRadius, nullptr, nHighlight), &alg);
            // The reference takes its kernel from this same run, so the comparison checks the
            // convolution; the stack's contents have their own test above.
            EXPECT_TRUE(TestImages::ImagesNear(*blurred, *DirectBlur(*src, alg, nullptr, nHighlight), 0));
        }
}

TEST(LensBlur, DepthMaskRunsEqualTheTapByTapBlurInEveryCostRegime)
{
    // A noisy aperture turned by an angle (short runs of equal weight), a noisy depth of 0..140 (every level, the
    // blocks above 32 and the sparse taps above 64) and a boost; noisy alpha is averaged but never boosted.
    auto src = TestImages::Noise16(83, 71, 7, true);
    auto aperture = TestChannels::Noise8(SIDE, SIDE, 8);
    auto depth = TestChannels::Noise8(83, 71, 9);
    // Scaling by 140 / 255 keeps many depths in the small and middle ranges, while those above 128
    // are held to the largest kernel.
    for (uint32_t i = 0; i < depth->m_nbyteSize; i++)
        depth->m_pBits[i] = static_cast<uint8_t>(depth->m_pBits[i] * 140 / 255);
    // Radius 64.5 gives the full diameter of 128, so the stack has 64 levels, one for each even
    // diameter from 128 down to 2.
    PARAM rec = Record(aperture.get(), 64.5, depth.get(), 40);
    rec.m_dAngle = 0.7;
    CLensBlur alg;
    auto blurred = Blur(*src, rec, &alg);
    EXPECT_TRUE(TestImages::ImagesNear(*blurred, *DirectBlur(*src, alg, depth.get(), 40), 0));
}

TEST(LensBlur, WideKernelsWithoutDepthGiveTwoByTwoBlocksOnEvenRowsAndColumns)
{
    auto src = TestImages::Noise16(57, 43, 10, true);
    auto aperture = DiscAperture();
    // The diameters are 32, 34, 80 and 128: the last without blocks, the first with them, and two
    // that also use every other tap.
    for (double dRadius : {16.5, 17.0, 40.0, 64.0})
    {
        SCOPED_TRACE(testing::Message() << "radius " << dRadius);
        CLensBlur alg;
        auto blurred = Blur(*src, Record(aperture.get(), dRadius), &alg);
        if (dRadius < 17)
            EXPECT_FALSE(InTwoByTwoBlocks(*blurred));
        else
            EXPECT_TRUE(InTwoByTwoBlocks(*blurred));
        EXPECT_TRUE(TestImages::ImagesNear(*blurred, *DirectBlur(*src, alg, nullptr, 0), 0));
    }
}

TEST(LensBlur, FlatPicturesStayFlat)
{
    // Four different channel values, so a mix-up of channels would show. A weighted mean of equal
    // samples divides out exactly, whatever the weights and however the window is cut.
    const CPixel16 grey(20000, 30000, 40000, 50000);
    auto src = TestImages::Flat16(50, 40, grey);
    auto aperture = DiscAperture();
    auto ramp = TestChannels::RampX8(50, 40);
    // The casts give both list entries one type, which the loop needs to deduce the list.
    for (const CChannel8* pDepth : {static_cast<const CChannel8*>(nullptr), static_cast<const CChannel8*>(ramp.get())})
        for (double dRadius : {3.0, 20.0, 64.0})
            EXPECT_TRUE(TestImages::ImagesNear(*Blur(*src, Record(aperture.get(), dRadius, pDepth)), *src, 0))
                << "radius " << dRadius << (pDepth ? " with depth" : "");
}

TEST(LensBlur, StripsGiveTheOneTaskResultAndKeepTheBlocksOnEvenRows)
{
    // 1002 x 900: strips of an even height that is not a divisor of the picture's height.
    auto src = TestImages::Noise16(1002, 900, 11, true);
    auto aperture = DiscAperture();
    // Radius 20 gives a diameter of 40, so odd rows copy the row above. A strip that began on an
    // odd row would lack that row and break the blocks.
    PARAM rec = Record(aperture.get(), 20.0, nullptr, 30);
    CHalvicImage16 first;
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CLensBlur>(); }, *src, &rec,
                                                           &first));
    EXPECT_TRUE(InTwoByTwoBlocks(first));

    auto depth = TestChannels::RampX8(1002, 900);
    // With a depth mask each strip must also read the mask at its own rows; the diameters here
    // stay at 12 or less, so no blocks are involved.
    rec = Record(aperture.get(), 6.0, depth.get());
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CLensBlur>(); }, *src, &rec));
}

TEST(LensBlur, RunningIntoItsOwnSourceGivesTheSameResult)
{
    // In strips on the helpers: a strip must not read rows another strip has already blurred.
    auto src = TestImages::Noise16(1002, 900, 14, true);
    auto aperture = DiscAperture();
    const PARAM rec = Record(aperture.get(), 3.0, nullptr, 50);
    CTestAlgorithmWorker worker(/*nHelpers=*/8);
    ASSERT_TRUE(worker.Started());
    CLensBlur outOfPlace, inPlace;
    CHalvicImage16 expected;
    // The separate destination is filled first, because the second run overwrites the source.
    ASSERT_TRUE(worker.Run(outOfPlace, src.get(), &expected, const_cast<PARAM*>(&rec)));
    ASSERT_TRUE(worker.Run(inPlace, src.get(), src.get(), const_cast<PARAM*>(&rec)));
    EXPECT_TRUE(TestImages::ImagesNear(*src, expected, 0));
}

TEST(LensBlur, BadInputFailsAndLeavesTheDestination)
{
    auto src = TestImages::Noise16(30, 20, 12);
    auto aperture = DiscAperture();
    // Each aperture differs from the required square in size alone; the narrow one lacks a single
    // column.
    auto small = TestChannels::Flat8(64, 64, 255), narrow = TestChannels::Flat8(127, 128, 255);
    auto depthSmall = TestChannels::Flat8(29, 20, 10), depthShort = TestChannels::Flat8(30, 19, 10);
    // Never given a size, so the pointer in the record is valid but there are no samples behind
    // it.
    CChannel8 noPlane;
    const struct
    {
        const char* szName;
        PARAM rec;
    } rgCases[] = {{"depth mask a column short", Record(aperture.get(), 8.0, depthSmall.get())},
                   {"depth mask a row short", Record(aperture.get(), 8.0, depthShort.get())},
                   {"depth mask without plane", Record(aperture.get(), 8.0, &noPlane)},
                   {"64 x 64 aperture", Record(small.get(), 8.0)},
                   {"127 x 128 aperture", Record(narrow.get(), 8.0)},
                   {"null aperture", Record(nullptr, 8.0)},
                   {"aperture without plane", Record(&noPlane, 8.0)}};
    FilterTestKit::ExpectRecordsRefused<CLensBlur>(*src, rgCases);
    CLensBlur alg;
    CHalvicImage16 dst;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
}

TEST(LensBlur, HostileValuesFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(24, 18, 13);
    auto aperture = DiscAperture();
    const PARAM valid = Record(aperture.get(), 6.0, nullptr, 20);
    // The two pointers come first in the record, which puts the radius at offset 16 where pointers
    // take 8 bytes. They are left out of the list, because a damaged pointer could not be told
    // from a good one.
    auto cases = HostileRecords::Make(&valid, sizeof(valid),
                                      {{"radius", 16, HostileRecords::F64},
                                       {"angle", 24, HostileRecords::F64},
                                       {"highlight", 32, HostileRecords::I32}},
                                      /*bSizeField=*/false);
    ExpectHostileCasesSafe(cases, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
        // The run gets a bare pointer and no length, so a shortened record would be read past its
        // end; such cases are answered here as refused.
        if (c.bTruncated)
            return false;
        CLensBlur alg;
        // The bytes still hold the address of the aperture made above, which must live until the
        // last case has run.
        return RunDirect(alg, src.get(), &dst, c.rgBytes.data());
    });
}
