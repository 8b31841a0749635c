// Rows in strips on the image core's strip runner: how bands are sized, that the "every band" form does every row
// exactly once whatever the runner does (skips strips for a stopped job, throws part way), and that the stopping
// form drops what a stopped job skipped and says so.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Lib/ImageCore/StripRunner.h"
#include "Lib/ImageCore/StripsInlineHere.h"
#include "Tests/Common/FaultyStripRunner.h"
#include "Tests/Common/ThreadStripRunner.h"
#include "Tests/ImageCore/AllocationFault.h"

namespace
{
// How often each row was handed to a band, and whether the bands were the expected ones.
struct CRowTally
{
    explicit CRowTally(int nRows) : rgCount(size_t(nRows)) {}

    std::function<bool(int, int)> Counter(int nBandRows)
    {
        return [this, nBandRows](int nFrom, int nTo) {
            if (nFrom % nBandRows != 0 || nTo - nFrom > nBandRows || nTo <= nFrom)
                bBadBand = true;
            for (int y = nFrom; y < nTo; ++y)
                ++rgCount[size_t(y)];
            return true;
        };
    }
    bool EveryRowOnce() const
    {
        for (const auto& n : rgCount)
            if (n.load() != 1)
                return false;
        return !bBadBand;
    }
    int Done() const
    {
        int nDone = 0;
        for (const auto& n : rgCount)
            nDone += n.load();
        return nDone;
    }

    std::vector<std::atomic<int>> rgCount;
    std::atomic<bool> bBadBand{false};
};
} // namespace

TEST(StripRunner, RowBandRowsFollowTheWorkAndTheAlignment)
{
    constexpr uint64_t MIN = 900000, BAND = 300000;
    struct Case
    {
        int nRows;
        uint64_t nPixels;
        int nAlign;
        int nExpected;
    } rgCases[] = {
        {1000, 899999, 1, 1000},          // below the threshold: one band
        {1000, 1000000, 1, 300},          // 1000 pixels a row: 300 rows make 300 000 pixels
        {1000, 1000000, 64, 320},         // rounded up to the alignment
        {1000, 1000000, 0, 300},          // no alignment counts as 1
        {1, 5000000, 1, 1},               // a single row is never cut
        {4, 4000000, 1, 1},               // rows heavier than a band: one row a band
        {5, 5000000, 2, 2},               // ... a row pair when aligned to two
        {1000, 1000000, 4096, 1000},      // never more than the rows there are
        {3000, 3000ull * 2000000, 1, 1},  // counts past 32 bits
        {2, 1000000, 3, 2},               // alignment above the rows
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(RowBandRows(c.nRows, c.nPixels, c.nAlign, MIN, BAND), c.nExpected)
            << c.nRows << " rows, " << c.nPixels << " pixels, align " << c.nAlign;
}

// In-place edits rely on this: whatever the runner does, each row is done once, never twice, never left out.
TEST(StripRunner, EveryRowBandDoesEachRowExactlyOnceWhateverTheRunnerDoes)
{
    struct Case
    {
        int nRows, nBandRows;
    } rgCases[] = {{1, 1}, {7, 3}, {64, 64}, {65, 8}, {100, 1}, {9, 100}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nRows << " rows in bands of " << c.nBandRows);
        {
            CRowTally tally(c.nRows);
            EXPECT_TRUE(RunEveryRowBand(c.nRows, c.nBandRows, tally.Counter(c.nBandRows)));
            EXPECT_TRUE(tally.EveryRowOnce()) << "inline";
        }
        {
            CThreadStripRunner runner(4);
            CRowTally tally(c.nRows);
            EXPECT_TRUE(RunEveryRowBand(c.nRows, c.nBandRows, tally.Counter(c.nBandRows)));
            EXPECT_TRUE(tally.EveryRowOnce()) << "four threads";
        }
        {
            CThreadStripRunner runner(3, /*bAborted=*/true);
            CRowTally tally(c.nRows);
            EXPECT_TRUE(RunEveryRowBand(c.nRows, c.nBandRows, tally.Counter(c.nBandRows)));
            EXPECT_TRUE(tally.EveryRowOnce()) << "stopped job";
        }
        for (auto fault : {CFaultyStripRunner::Fault::SkipOddStrips, CFaultyStripRunner::Fault::ThrowAtOnce,
                           CFaultyStripRunner::Fault::ThrowAfterTwo})
        {
            CFaultyStripRunner runner(fault);
            CRowTally tally(c.nRows);
            EXPECT_TRUE(RunEveryRowBand(c.nRows, c.nBandRows, tally.Counter(c.nBandRows)));
            EXPECT_TRUE(tally.EveryRowOnce()) << "faulty runner " << int(fault);
        }
    }
}

TEST(StripRunner, EveryRowBandGoesToTheRunnerOnlyWithSeveralBands)
{
    CFaultyStripRunner runner(CFaultyStripRunner::Fault::SkipOddStrips);
    CRowTally one(40);
    RunEveryRowBand(40, 40, one.Counter(40));
    EXPECT_EQ(runner.Runs(), 0);
    CRowTally several(40);
    RunEveryRowBand(40, 10, several.Counter(10));
    EXPECT_EQ(runner.Runs(), 1);
    EXPECT_TRUE(several.EveryRowOnce());
}

// A band that fails or throws is not run again; the others are all done, then the failure reaches the caller.
TEST(StripRunner, EveryRowBandReportsAFailedBandAfterDoingTheOthers)
{
    constexpr int ROWS = 40, BAND = 5, BAD_FROM = 15;
    for (bool bThrow : {false, true})
        for (int nThreads : {0, 4})
        {
            SCOPED_TRACE(testing::Message() << (bThrow ? "throws" : "returns false") << ", " << nThreads
                                            << " threads");
            std::unique_ptr<CThreadStripRunner> pRunner;
            if (nThreads > 0)
                pRunner = std::make_unique<CThreadStripRunner>(nThreads);
            CRowTally tally(ROWS);
            auto fnCount = tally.Counter(BAND);
            auto fnRows = [&](int nFrom, int nTo) {
                fnCount(nFrom, nTo);
                if (nFrom == BAD_FROM)
                {
                    if (bThrow)
                        throw std::runtime_error("band failed");
                    return false;
                }
                return true;
            };
            if (bThrow)
                EXPECT_THROW(RunEveryRowBand(ROWS, BAND, fnRows), std::runtime_error);
            else
                EXPECT_FALSE(RunEveryRowBand(ROWS, BAND, fnRows));
            EXPECT_TRUE(tally.EveryRowOnce());
        }
}

// The helper's own bookkeeping cannot be allocated: it does not reach the caller as a failure (callers such as the
// in-place mirrors have nothing to fall back on), every band runs on the calling thread in order, once, and a band's
// own failure or exception still reaches the caller as it would from the runner.
TEST(StripRunner, EveryRowBandRunsEveryBandHereWhenItCannotSetItselfUp)
{
    constexpr int ROWS = 40, BAND = 5, BAD_FROM = 15;
    enum class Band
    {
        Fine,
        ReturnsFalse,
        ThrowsBadAlloc, // the band's own allocation failure, not the helper's
    };
    for (Band band : {Band::Fine, Band::ReturnsFalse, Band::ThrowsBadAlloc})
    {
        SCOPED_TRACE(testing::Message() << "band kind " << int(band));
        // A runner that would leave strips out: had the bands gone to it, rows would be missing.
        CFaultyStripRunner runner(CFaultyStripRunner::Fault::SkipOddStrips);
        CRowTally tally(ROWS);
        auto fnCount = tally.Counter(BAND);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int> rgOrder;
        rgOrder.reserve(ROWS);
        bool bElsewhere = false;
        auto fnRows = [&](int nFrom, int nTo) {
            bElsewhere = bElsewhere || std::this_thread::get_id() != caller;
            rgOrder.push_back(nFrom);
            fnCount(nFrom, nTo);
            if (nFrom == BAD_FROM && band == Band::ReturnsFalse)
                return false;
            if (nFrom == BAD_FROM && band == Band::ThrowsBadAlloc)
                throw std::bad_alloc();
            return true;
        };
        const std::function<bool(int, int)> fnBands(fnRows);
        bool bResult = false;
        bool bThrew = false;
        FailNextAllocationHere();
        try
        {
            bResult = RunEveryRowBand(ROWS, BAND, fnBands);
        }
        catch (const std::bad_alloc&)
        {
            bThrew = true;
        }
        EXPECT_FALSE(AllocationFaultPending()) << "the helper made no allocation of its own";
        EXPECT_EQ(runner.Runs(), 0);
        EXPECT_FALSE(bElsewhere);
        EXPECT_TRUE(tally.EveryRowOnce());
        EXPECT_EQ(rgOrder, (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35}));
        EXPECT_EQ(bThrew, band == Band::ThrowsBadAlloc);
        if (!bThrew)
        {
            EXPECT_EQ(bResult, band == Band::Fine);
        }
    }
}

// A band that runs out of memory is the band's failure: it reaches the caller once every other band has run, and no
// band, that one included, runs a second time as if the helper could not set itself up.
TEST(StripRunner, EveryRowBandPassesABandsOwnAllocationFailureOn)
{
    constexpr int ROWS = 48, BAND = 6, BAD_FROM = 18;
    for (int nThreads : {0, 4})
    {
        SCOPED_TRACE(testing::Message() << nThreads << " threads");
        std::unique_ptr<CThreadStripRunner> pRunner;
        if (nThreads > 0)
            pRunner = std::make_unique<CThreadStripRunner>(nThreads);
        CRowTally tally(ROWS);
        auto fnCount = tally.Counter(BAND);
        EXPECT_THROW(RunEveryRowBand(ROWS, BAND,
                                     [&](int nFrom, int nTo) {
                                         fnCount(nFrom, nTo);
                                         if (nFrom == BAD_FROM)
                                             throw std::bad_alloc();
                                         return true;
                                     }),
                     std::bad_alloc);
        EXPECT_TRUE(tally.EveryRowOnce());
    }
}

TEST(StripRunner, RowBandsOfAStoppedJobAreDroppedAndReported)
{
    constexpr int ROWS = 50, BAND = 10;
    {
        CRowTally tally(ROWS);
        EXPECT_TRUE(RunRowBands(ROWS, BAND, tally.Counter(BAND)));
        EXPECT_TRUE(tally.EveryRowOnce()) << "inline";
    }
    {
        CThreadStripRunner runner(4);
        CRowTally tally(ROWS);
        EXPECT_TRUE(RunRowBands(ROWS, BAND, tally.Counter(BAND)));
        EXPECT_TRUE(tally.EveryRowOnce()) << "four threads";
    }
    {
        CFaultyStripRunner runner(CFaultyStripRunner::Fault::SkipOddStrips);
        CRowTally tally(ROWS);
        EXPECT_FALSE(RunRowBands(ROWS, BAND, tally.Counter(BAND)));
        EXPECT_EQ(tally.Done(), 30) << "bands 0, 2 and 4 only";
        EXPECT_FALSE(tally.bBadBand);
    }
    {
        CThreadStripRunner runner(2);
        CRowTally tally(ROWS);
        auto fnCount = tally.Counter(BAND);
        EXPECT_FALSE(RunRowBands(ROWS, BAND, [&](int nFrom, int nTo) { return fnCount(nFrom, nTo) && nFrom != 20; }));
    }
    int nCalls = 0;
    EXPECT_TRUE(RunRowBands(0, BAND, [&](int, int) { return ++nCalls > 0; }));
    EXPECT_EQ(nCalls, 0);
    EXPECT_TRUE(RunEveryRowBand(0, BAND, [&](int, int) { return ++nCalls > 0; }));
    EXPECT_EQ(nCalls, 0);
}

// Background work keeps its strips on its own thread: none reach the runner, another thread's strips still do.
TEST(StripRunner, StripsStayOnTheThreadThatAskedForThatAndOnlyThere)
{
    CFaultyStripRunner runner(CFaultyStripRunner::Fault::SkipOddStrips);
    {
        const CStripsInlineHere inlineHere;
        EXPECT_EQ(StripThreads(), 1);
        CRowTally here(40);
        EXPECT_TRUE(RunRowBands(40, 10, here.Counter(10)));
        EXPECT_TRUE(here.EveryRowOnce()) << "every band ran here, none was skipped by the runner";
        EXPECT_EQ(runner.Runs(), 0);
        std::thread([&] {
            CRowTally there(40);
            RunEveryRowBand(40, 10, there.Counter(10));
        }).join();
        EXPECT_EQ(runner.Runs(), 1);
    }
    CRowTally after(40);
    RunEveryRowBand(40, 10, after.Counter(10));
    EXPECT_EQ(runner.Runs(), 2);
}
