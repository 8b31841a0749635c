// Mask morphology: the hand-checked cases, the plane-release rules, and equality with a literal disc scan and with
// repeated 3 x 3 steps on seeded random masks, on one thread and shared out to helpers.
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

#include "Lib/ImageCore/Channel.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{
std::unique_ptr<CChannel8> Zero(uint32_t nWidth, uint32_t nHeight)
{
    return TestChannels::Flat8(nWidth, nHeight, 0);
}

// Counts raw plane bytes, so a soft value of 1 weighs as much as 255. Tests where the plane may
// have been released check m_pBits before calling this.
int CountNonZero(const CChannel8& ch)
{
    int n = 0;
    for (uint32_t i = 0; i < ch.m_nbyteSize; i++)
        n += ch.m_pBits[i] != 0;
    return n;
}

// A mask of blobs with soft and hard values on a zero background, some touching the border.
std::unique_ptr<CChannel8> RandomMask(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, int nBlobs)
{
    // The generator is fixed by its seed, and plain remainders are used rather than standard
    // distributions, whose results differ between libraries. The order of the draws is part of the
    // mask: adding or moving one changes every later blob.
    auto ch = Zero(nWidth, nHeight);
    std::mt19937 rng(nSeed);
    for (int i = 0; i < nBlobs; i++)
    {
        const int cx = static_cast<int>(rng() % nWidth), cy = static_cast<int>(rng() % nHeight);
        // Sides run from 1 to 9 with (cx, cy) as the top left corner, so only the right and bottom
        // borders can cut a blob off. Later blobs overwrite earlier ones.
        const int w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 9);
        const bool bSoft = rng() % 2 == 0;
        for (int y = cy; y < std::min<int>(nHeight, cy + h); y++)
            for (int x = cx; x < std::min<int>(nWidth, cx + w); x++)
                ch->Set(x, y, static_cast<uint8_t>(bSoft ? 1 + rng() % 255 : 255));
    }
    return ch;
}

// The operations as written: every pixel of the disc scanned with the distance in double.
void ReferenceDisc(const CChannel8& src, CChannel8& dst, int r, bool bMax)
{
    // ASSERT_TRUE needs a void function and leaves only this helper, which is why the result comes
    // back through dst. After a failure here the calling test carries on.
    ASSERT_TRUE(dst.Create(src.m_nWidth, src.m_nHeight));
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    // The box comes from the class under test, so this scan is only as independent as
    // GetMaskBoundary, which has its own tests below.
    const CRectI rcBox = CChannelOP::GetMaskBoundary(&src);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const uint8_t v = src.Get(x, y);
            // Growing can set pixels up to r outside the box, so the box is widened by r for the
            // maximum. Shrinking cannot set anything outside it, so it stays as it is for the
            // minimum.
            const bool bInBox = x >= rcBox.x - (bMax ? r : 0) && x < rcBox.x + rcBox.width + (bMax ? r : 0) &&
                                y >= rcBox.y - (bMax ? r : 0) && y < rcBox.y + rcBox.height + (bMax ? r : 0);
            if (bMax ? (!bInBox || v == 255) : (!bInBox || v == 0))
            {
                // These pixels need no scan. For the maximum, v is either 255, which cannot rise,
                // or 0 beyond the reach of any set pixel; for the minimum the result is 0 either
                // way.
                dst.Set(x, y, bMax ? v : 0);
                continue;
            }
            int nBest = bMax ? 0 : 255;
            // The ranges are clamped, so neighbours beyond the channel are left out instead of
            // counting as 0. That keeps a mask touching the border from eroding there. The
            // distance test includes r itself: r = 2 takes rows of 1, 3, 5, 3 and 1 pixels, 13 in
            // all.
            for (int yy = std::max(0, y - r); yy <= std::min(H - 1, y + r); yy++)
                for (int xx = std::max(0, x - r); xx <= std::min(W - 1, x + r); xx++)
                    if (std::sqrt(static_cast<double>((x - xx) * (x - xx) + (y - yy) * (y - yy))) <= r)
                        nBest = bMax ? std::max<int>(nBest, src.Get(xx, yy)) : std::min<int>(nBest, src.Get(xx, yy));
            dst.Set(x, y, static_cast<uint8_t>(nBest));
        }
}

// n literal 3 x 3 steps, neighbours outside the channel left out.
void ReferenceSquareSteps(const CChannel8& src, CChannel8& dst, int n, bool bMax)
{
    // Starting from a copy makes n = 0 return the source unchanged.
    ASSERT_TRUE(dst.DuplicateFrom(&src));
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    CChannel8 work;
    for (int step = 0; step < n; step++)
    {
        // Each step reads a snapshot of the one before. Reading dst while writing it would let a
        // value travel many pixels within a single step.
        ASSERT_TRUE(work.DuplicateFrom(&dst));
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                int nBest = work.Get(x, y);
                for (int yy = std::max(0, y - 1); yy <= std::min(H - 1, y + 1); yy++)
                    for (int xx = std::max(0, x - 1); xx <= std::min(W - 1, x + 1); xx++)
                        nBest = bMax ? std::max<int>(nBest, work.Get(xx, yy)) : std::min<int>(nBest, work.Get(xx, yy));
                dst.Set(x, y, static_cast<uint8_t>(nBest));
            }
    }
}
} // namespace

TEST(ChannelOP, ExpandOfOnePixelCoversTheThirteenPixelDisc)
{
    auto src = Zero(9, 9);
    src->Set(4, 4, 200);
    CChannel8 dst;
    CChannelOP op;
    ASSERT_TRUE(op.Expand(src.get(), &dst, /*r=*/2));
    EXPECT_EQ(CountNonZero(dst), 13);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
        {
            // Squared distance keeps the check in integers: d2 <= 4 is the disc of radius 2. The
            // soft value 200 must arrive unchanged, as this is a maximum and not a blend.
            const int d2 = (x - 4) * (x - 4) + (y - 4) * (y - 4);
            EXPECT_EQ(dst.Get(x, y), d2 <= 4 ? 200 : 0) << x << "," << y;
        }
    ASSERT_TRUE(op.Expand(src.get(), &dst, /*r=*/0));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *src, 0));
}

TEST(ChannelOP, ShrinkKeepsOnlyWhatTheDiscFitsAndFollowsTheReleaseRules)
{
    auto block = Zero(15, 15);
    for (int y = 5; y < 10; y++)
        for (int x = 5; x < 10; x++)
            block->Set(x, y, 255);
    CChannelOP op;
    CChannel8 dst;
    // The block covers 5 to 9 both ways. A disc of radius 2 centred on 7 spans exactly 5 to 9,
    // while one centred on 6 would reach the zero at 4, so a single pixel survives.
    ASSERT_TRUE(op.Shrink(block.get(), &dst, /*r=*/2, /*bFreeIfEmpty=*/true));
    EXPECT_EQ(CountNonZero(dst), 1);
    EXPECT_EQ(dst.Get(7, 7), 255);

    // Box 5 wide, narrower than 2 r = 6: all 0 and the plane kept, whatever the flag says.
    ASSERT_TRUE(op.Shrink(block.get(), &dst, /*r=*/3, /*bFreeIfEmpty=*/true));
    ASSERT_NE(dst.m_pBits, nullptr);
    EXPECT_EQ(CountNonZero(dst), 0);

    // A thin diagonal has a wide box but nothing survives: the plane is released.
    auto diagonal = Zero(20, 20);
    // Every diagonal pixel has a zero directly beside it, at distance 1, so the minimum is 0
    // everywhere. The box is 20 by 20, well above 2 r = 2, so the narrow-box rule does not apply
    // and bFreeIfEmpty decides.
    for (int i = 0; i < 20; i++)
        diagonal->Set(i, i, 255);
    ASSERT_TRUE(op.Shrink(diagonal.get(), &dst, /*r=*/1, /*bFreeIfEmpty=*/true));
    EXPECT_EQ(dst.m_pBits, nullptr);
    ASSERT_TRUE(op.Shrink(diagonal.get(), &dst, /*r=*/1, /*bFreeIfEmpty=*/false));
    ASSERT_NE(dst.m_pBits, nullptr);
    EXPECT_EQ(CountNonZero(dst), 0);

    // The channel's border does not erode.
    auto full = TestChannels::Flat8(12, 10, 255);
    // The box is 12 by 10 and 2 r is 8, so the narrow-box rule stays out of the way and only the
    // border handling is tested.
    ASSERT_TRUE(op.Shrink(full.get(), &dst, /*r=*/4, /*bFreeIfEmpty=*/true));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *full, 0));
}

TEST(ChannelOP, EdgeGivesTheRimOrABandAndReleasesAnEmptyResult)
{
    auto disc = TestChannels::Disc8(31, 31, /*dRadius=*/10, /*dEdge=*/0);
    CChannelOP op;
    CChannel8 dst, eroded;
    ASSERT_TRUE(op.Edge(disc.get(), &dst, /*r=*/1));
    // With r = 1 the band lies wholly inside: the source minus its erosion by 1. The eroded mask
    // is used again for r = 2 below.
    ReferenceDisc(*disc, eroded, 1, false);
    for (uint32_t i = 0; i < dst.m_nbyteSize; i++)
        ASSERT_EQ(dst.m_pBits[i], disc->m_pBits[i] - eroded.m_pBits[i]) << i;
    // Also fails if dst had no bytes, in which case the loop above would have compared nothing.
    EXPECT_GT(CountNonZero(dst), 40);

    // r = 2: from one pixel outside to one pixel inside.
    CChannel8 grown;
    ASSERT_TRUE(op.Edge(disc.get(), &dst, /*r=*/2));
    ReferenceDisc(*disc, grown, 1, true);
    for (uint32_t i = 0; i < dst.m_nbyteSize; i++)
        ASSERT_EQ(dst.m_pBits[i], grown.m_pBits[i] - eroded.m_pBits[i]) << i;

    // An empty band still counts as success; only the missing plane tells the caller that there is
    // no edge.
    ASSERT_TRUE(op.Edge(disc.get(), &dst, /*r=*/0));
    EXPECT_EQ(dst.m_pBits, nullptr);
}

TEST(ChannelOP, EmptySourceGivesAllZero)
{
    auto src = Zero(17, 11);
    CChannelOP op;
    CChannel8 dst;
    ASSERT_TRUE(op.Expand(src.get(), &dst, 3));
    EXPECT_EQ(CountNonZero(dst), 0);
    // The flag asks for release, yet the plane must stay: the empty box has negative sides, which
    // are below 2 r = 6, as in the narrow-box case. Edge, in contrast, releases its empty result.
    ASSERT_TRUE(op.Shrink(src.get(), &dst, 3, true));
    ASSERT_NE(dst.m_pBits, nullptr);
    EXPECT_EQ(CountNonZero(dst), 0);
    ASSERT_TRUE(op.Edge(src.get(), &dst, 3));
    EXPECT_EQ(dst.m_pBits, nullptr);
    // With nothing set, the box starts at the channel's size and ends at 0, giving sides of -17
    // and -11. Callers can recognise an empty mask by the negative width.
    EXPECT_EQ(CChannelOP::GetMaskBoundary(src.get()), CRectI(17, 11, -17, -11));
}

TEST(ChannelOP, QuickStepsGrowSquares)
{
    auto src = Zero(11, 11);
    src->Set(5, 5, 90);
    CChannelOP op;
    CChannel8 dst;
    // Two 3 x 3 steps reach 2 pixels each way, diagonals included, so columns and rows 3 to 7 give
    // 25 pixels. The corner (3, 3) is about 2.8 away and would be missing from a disc of radius 2.
    ASSERT_TRUE(op.QuickExpand(src.get(), &dst, /*n=*/2));
    EXPECT_EQ(CountNonZero(dst), 25);
    EXPECT_EQ(dst.Get(3, 3), 90);
    EXPECT_EQ(dst.Get(7, 7), 90);
    EXPECT_EQ(dst.Get(2, 5), 0);
    ASSERT_TRUE(op.QuickShrink(src.get(), &dst, /*n=*/0));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *src, 0));
}

TEST(ChannelOP, BoundaryIsTheHalfOpenBoxOfSetPixels)
{
    auto src = Zero(20, 10);
    src->Set(3, 7, 1);
    src->Set(15, 2, 255);
    // Columns 3 to 15 and rows 2 to 7 are inclusive, hence 13 wide and 6 high. A value of 1 counts
    // as set just like 255.
    EXPECT_EQ(CChannelOP::GetMaskBoundary(src.get()), CRectI(3, 2, 13, 6));
}

TEST(ChannelOP, RefusesMissingOrSharedChannels)
{
    auto src = Zero(5, 5);
    CChannel8 chEmpty;
    CChannelOP op;
    // The bad inputs are a channel without a plane, the same channel as source and destination,
    // and null on either side. Each must be refused by the return value.
    EXPECT_FALSE(op.Expand(&chEmpty, src.get(), 1));
    EXPECT_FALSE(op.Shrink(src.get(), src.get(), 1, false));
    EXPECT_FALSE(op.QuickExpand(src.get(), nullptr, 1));
    EXPECT_FALSE(op.Edge(nullptr, src.get(), 1));
    EXPECT_FALSE(op.Feather(&chEmpty, src.get(), 2.0));
}

TEST(ChannelOP, DiscOperationsEqualTheLiteralDiscScanOnRandomMasks)
{
    CChannelOP op;
    for (uint32_t nSeed = 1; nSeed <= 6; nSeed++)
        for (int r : {1, 2, 3, 5, 8, 13})
        {
            SCOPED_TRACE(testing::Message() << "seed " << nSeed << " r " << r);
            auto src = RandomMask(37 + nSeed * 3, 29 + nSeed, nSeed, static_cast<int>(nSeed * 4));
            // Both outputs are reused while the size changes with the seed, so an operation must
            // resize its destination and overwrite old contents.
            CChannel8 ours, ref;
            ASSERT_TRUE(op.Expand(src.get(), &ours, r));
            ReferenceDisc(*src, ref, r, true);
            ASSERT_TRUE(TestChannels::ChannelsNear(ours, ref, 0));
            ASSERT_TRUE(op.Shrink(src.get(), &ours, r, false));
            // Shrink returns all 0 for a box under 2 r, where the literal scan may keep pixels at
            // the border. With r = 3 and a tall box 5 wide at the left edge, column 0 needs only
            // columns 0 to 3 and would survive the scan. The expected result therefore depends on
            // the box.
            const CRectI rcBox = CChannelOP::GetMaskBoundary(src.get());
            if (rcBox.width < 2 * r || rcBox.height < 2 * r)
                ASSERT_TRUE(TestChannels::ChannelsNear(ours, *Zero(src->m_nWidth, src->m_nHeight), 0));
            else
            {
                ReferenceDisc(*src, ref, r, false);
                ASSERT_TRUE(TestChannels::ChannelsNear(ours, ref, 0));
            }
        }
}

TEST(ChannelOP, QuickStepsEqualRepeatedThreeByThreeStepsOnRandomMasks)
{
    CChannelOP op;
    for (uint32_t nSeed = 1; nSeed <= 4; nSeed++)
        for (int n : {1, 2, 4, 7})
        {
            SCOPED_TRACE(testing::Message() << "seed " << nSeed << " n " << n);
            auto src = RandomMask(33, 27 + nSeed, nSeed + 100, 12);
            CChannel8 ours, ref;
            ASSERT_TRUE(op.QuickExpand(src.get(), &ours, n));
            ReferenceSquareSteps(*src, ref, n, true);
            ASSERT_TRUE(TestChannels::ChannelsNear(ours, ref, 0));
            // No narrow-box exception here: QuickShrink must match the literal steps whatever the
            // size of the box.
            ASSERT_TRUE(op.QuickShrink(src.get(), &ours, n));
            ReferenceSquareSteps(*src, ref, n, false);
            ASSERT_TRUE(TestChannels::ChannelsNear(ours, ref, 0));
        }
}

TEST(ChannelOP, HelperStripsGiveTheOneThreadResult)
{
    // Over 900 000 pixels, so the run is shared out to the helpers.
    auto src = RandomMask(1200, 800, 5, 3000);
    CChannelOP op;
    CChannel8 chOne[4];
    // These reference results are taken before the test starts its worker; the same four calls are
    // repeated once it is running.
    ASSERT_TRUE(op.Expand(src.get(), &chOne[0], 9));
    ASSERT_TRUE(op.Shrink(src.get(), &chOne[1], 2, false));
    ASSERT_TRUE(op.QuickExpand(src.get(), &chOne[2], 3));
    ASSERT_TRUE(op.QuickShrink(src.get(), &chOne[3], 1));
    CTestAlgorithmWorker worker(/*nHelpers=*/4);
    ASSERT_TRUE(worker.Started());
    CChannel8 chMany[4];
    ASSERT_TRUE(op.Expand(src.get(), &chMany[0], 9));
    ASSERT_TRUE(op.Shrink(src.get(), &chMany[1], 2, false));
    ASSERT_TRUE(op.QuickExpand(src.get(), &chMany[2], 3));
    ASSERT_TRUE(op.QuickShrink(src.get(), &chMany[3], 1));
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(TestChannels::ChannelsNear(chMany[i], chOne[i], 0)) << i;
    // Guards against a hollow pass, since two blank shrunken masks would also be equal.
    EXPECT_GT(CountNonZero(chOne[1]), 0);
}

TEST(ChannelOP, AbortedJobReportsFailureNotAHalfWrittenMask)
{
    // The pool clears the job's abort when a strip run ends, so the operation must learn from its own strips that
    // rows were left out. Several strips (the pool skips those not started) and one strip (it stops at its first
    // poll), with and without helpers; a run that is not aborted still succeeds in the same job.
    const struct
    {
        uint32_t w, h;
        int nHelpers;
    } rgCases[] = {{1200, 800, 0}, {1200, 800, 4}, {320, 240, 0}, {320, 240, 4}};
    const struct
    {
        const char* pName;
        // A plain function pointer suffices because the lambdas capture nothing; the operation
        // object and channels are passed in.
        bool (*fn)(CChannelOP&, const CChannel8*, CChannel8*);
    } rgOps[] = {
        {"Expand", [](CChannelOP& op, const CChannel8* s, CChannel8* d) { return op.Expand(s, d, 9); }},
        {"Shrink", [](CChannelOP& op, const CChannel8* s, CChannel8* d) { return op.Shrink(s, d, 2, false); }},
        {"Edge", [](CChannelOP& op, const CChannel8* s, CChannel8* d) { return op.Edge(s, d, 6); }},
        {"QuickExpand", [](CChannelOP& op, const CChannel8* s, CChannel8* d) { return op.QuickExpand(s, d, 3); }},
        {"QuickShrink", [](CChannelOP& op, const CChannel8* s, CChannel8* d) { return op.QuickShrink(s, d, 1); }},
    };
    for (const auto& c : rgCases)
    {
        CTestAlgorithmWorker worker(c.nHelpers);
        ASSERT_TRUE(worker.Started());
        // Large blobs, so every operation has set pixels left to write after an abort.
        auto src = RandomMask(c.w, c.h, 11, static_cast<int>(c.w * c.h / 300));
        for (const auto& o : rgOps)
        {
            SCOPED_TRACE(testing::Message() << o.pName << " " << c.w << "x" << c.h << ", helpers " << c.nHelpers);
            CChannelOP op;
            CChannel8 chAborted;
            // The abort is raised inside the job, before the operation starts, so it applies to
            // the job's own thread. Only the return value is checked, as the contents of chAborted
            // are not to be relied on.
            EXPECT_FALSE(worker.RunFunction([&] {
                CAlgorithmThread::Current()->Abort();
                return o.fn(op, src.get(), &chAborted);
            }));
            // The same operation object and worker are used again, so an abort that lingered in
            // either would show up here. The direct call outside the job supplies the expected
            // mask.
            CChannel8 chJob, chDirect;
            EXPECT_TRUE(worker.RunFunction([&] { return o.fn(op, src.get(), &chJob); }));
            ASSERT_TRUE(o.fn(op, src.get(), &chDirect));
            EXPECT_TRUE(TestChannels::ChannelsNear(chJob, chDirect, 0));
        }
    }
}

TEST(ChannelOP, FeatherBlursAndSmallRadiusCopies)
{
    auto disc = TestChannels::Disc8(40, 40, 10, 0);
    CChannelOP op;
    CChannel8 dst;
    ASSERT_TRUE(op.Feather(disc.get(), &dst, 0.05));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *disc, 0));
    ASSERT_TRUE(op.Feather(disc.get(), &dst, 2.0));
    // A blur moves value around without adding or losing any while it stays clear of the border,
    // and the disc ends about 10 pixels from it. The mean is roughly 50, so a blank result could
    // not pass.
    EXPECT_NEAR(TestChannels::Mean(dst), TestChannels::Mean(*disc), 1.0);
    EXPECT_GT(dst.Get(30, 20), 0);    // one pixel outside the edge gets some
    EXPECT_LT(dst.Get(29, 20), 255);  // one pixel inside loses some
}
