// The ordered pipeline: jobs handed over in job order whichever finishes first, never more jobs alive than the
// window allows, a refused hand-over or an abort ending the run with the jobs in work finished and nothing handed
// over after it.
#include "Src/Algorithm/Framework/OrderedPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
// What a run did, recorded from its threads.
class CPipelineRecord
{
public:
    void Started(int nJob)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgStarted.push_back(nJob);
        m_nMostAlive = std::max(m_nMostAlive, int(m_rgStarted.size() - m_rgHandedOver.size()));
    }
    void Prepared(int nJob)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgPrepared.push_back(nJob);
        m_cv.notify_all();
    }
    void HandedOver(int nJob)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        // A hand-over of a job not prepared yet is a fault.
        if (std::find(m_rgPrepared.begin(), m_rgPrepared.end(), nJob) == m_rgPrepared.end())
            m_bFault = true;
        m_rgHandedOver.push_back(nJob);
    }
    // Bracket a hand-over: two at once are a fault.
    void EnterHandOver()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bFault = m_bFault || m_bHanding;
        m_bHanding = true;
    }
    void LeaveHandOver()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bHanding = false;
    }
    // Waits until every job in rgJobs is prepared.
    void WaitPrepared(const std::vector<int>& rgJobs)
    {
        std::unique_lock<std::mutex> lock(m_cs);
        m_cv.wait(lock, [&] {
            return std::all_of(rgJobs.begin(), rgJobs.end(), [&](int n) {
                return std::find(m_rgPrepared.begin(), m_rgPrepared.end(), n) != m_rgPrepared.end();
            });
        });
    }

    std::vector<int> m_rgStarted;
    std::vector<int> m_rgPrepared;   // in the order the preparations ended
    std::vector<int> m_rgHandedOver; // in the order of the hand-overs
    int m_nMostAlive = 0;            // most jobs started and not handed over at once
    bool m_bFault = false;

private:
    std::mutex m_cs;
    std::condition_variable m_cv;
    bool m_bHanding = false;
};

// A run whose hand-over refuses job nRefuse (-1: none) and whose job nAbortAt asks the worker to abort (-1: never);
// fnBefore runs at the start of each job.
bool RunRecorded(CPipelineRecord& record, int nJobs, int nAhead, int nRefuse = -1, int nAbortAt = -1,
         const std::function<void(int)>& fnBefore = nullptr)
{
    return RunOrderedPipeline(
        nJobs, nAhead,
        [&](int nJob) {
            record.Started(nJob);
            if (fnBefore)
                fnBefore(nJob);
            if (nJob == nAbortAt && g_AThread != nullptr)
                g_AThread.load()->Abort();
            record.Prepared(nJob);
        },
        [&](int nJob) {
            record.EnterHandOver();
            record.HandedOver(nJob);
            record.LeaveHandOver();
            return nJob != nRefuse;
        });
}

std::vector<int> FirstJobs(int n)
{
    std::vector<int> rg(size_t(std::max(0, n)));
    std::iota(rg.begin(), rg.end(), 0);
    return rg;
}
} // namespace

// Job 0 is held until jobs 1 to 3 are prepared: it still goes first, and every job follows in order.
TEST(OrderedPipeline, LaterJobFinishingFirstIsHandedOverInOrder)
{
    const CThreadStripRunner runner(/*nThreads=*/4);
    CPipelineRecord record;
    const int nJobs = 9;
    ASSERT_TRUE(RunRecorded(record, nJobs, PipelineAhead(4), -1, -1, [&](int nJob) {
        if (nJob == 0)
            record.WaitPrepared({1, 2, 3});
    }));
    ASSERT_EQ(size_t(nJobs), record.m_rgPrepared.size());
    EXPECT_NE(0, record.m_rgPrepared.front()) << "job 0 finished first: the order was not put to the test";
    EXPECT_EQ(FirstJobs(nJobs), record.m_rgHandedOver);
    EXPECT_FALSE(record.m_bFault);
}

// However many threads and whatever the window, every job is handed over once and in order, and no more jobs are
// alive at once than the window allows.
TEST(OrderedPipeline, WindowBoundsTheJobsAlive)
{
    struct Case
    {
        const char* pszName;
        int nThreads; // 0: no strip runner, every strip on the calling thread
        int nAhead;
    };
    const Case rgCases[] = {
        {"one thread", 0, 3}, {"two threads, window 1", 2, 1}, {"four threads, window 3", 4, 3},
        {"four threads, the pool's window", 4, PipelineAhead(4)}, {"window 0 taken as 1", 3, 0}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<CThreadStripRunner> pRunner;
        if (c.nThreads > 0)
            pRunner = std::make_unique<CThreadStripRunner>(c.nThreads);
        CPipelineRecord record;
        const int nJobs = 40;
        EXPECT_TRUE(RunRecorded(record, nJobs, c.nAhead));
        EXPECT_EQ(FirstJobs(nJobs), record.m_rgHandedOver);
        EXPECT_LE(record.m_nMostAlive, std::max(1, c.nAhead));
        EXPECT_GE(record.m_nMostAlive, 1);
        EXPECT_FALSE(record.m_bFault);
    }
    CPipelineRecord none;
    EXPECT_TRUE(RunRecorded(none, /*nJobs=*/0, /*nAhead=*/3));
    EXPECT_TRUE(none.m_rgStarted.empty());
}

// A hand-over that refuses job 5 ends the run there: nothing after it is handed over, no job starts past the window
// it had, and every job that started was finished.
TEST(OrderedPipeline, RefusedHandOverStopsTheRunThere)
{
    const CThreadStripRunner runner(/*nThreads=*/4);
    CPipelineRecord record;
    const int nAhead = 3, nRefuse = 5;
    EXPECT_FALSE(RunRecorded(record, /*nJobs=*/20, nAhead, nRefuse));
    EXPECT_EQ(FirstJobs(nRefuse + 1), record.m_rgHandedOver);
    EXPECT_EQ(record.m_rgStarted.size(), record.m_rgPrepared.size());
    EXPECT_LT(*std::max_element(record.m_rgStarted.begin(), record.m_rgStarted.end()), nRefuse + nAhead);
    EXPECT_FALSE(record.m_bFault);
}

// On the worker, job 4 asks for an abort while it is in work: the jobs in work finish, none starts past the
// window, and neither job 4 nor any later one is handed over. A runner that answers that the job was stopped starts
// nothing at all.
TEST(OrderedPipeline, AbortFinishesTheJobsInWorkAndHandsNothingMore)
{
    const int nAbortAt = 4, nJobs = 12;
    {
        const CThreadStripRunner stopped(/*nThreads=*/2, /*bAborted=*/true);
        CPipelineRecord nothing;
        EXPECT_FALSE(RunRecorded(nothing, nJobs, /*nAhead=*/4));
        EXPECT_TRUE(nothing.m_rgStarted.empty());
        EXPECT_TRUE(nothing.m_rgHandedOver.empty());
    }
    CTestAlgorithmWorker worker(/*nHelpers=*/3);
    ASSERT_TRUE(worker.Started());
    CPipelineRecord record;
    int nAhead = 0;
    bool bHandedAll = true;
    ASSERT_TRUE(worker.RunFunction([&] {
        nAhead = PipelineAhead(StripThreads());
        bHandedAll = RunRecorded(record, nJobs, nAhead, -1, nAbortAt);
        return true;
    }));
    EXPECT_FALSE(bHandedAll);
    EXPECT_EQ(record.m_rgStarted.size(), record.m_rgPrepared.size());
    EXPECT_LT(record.m_rgStarted.size(), size_t(nJobs));
    EXPECT_LT(*std::max_element(record.m_rgStarted.begin(), record.m_rgStarted.end()), nAbortAt + nAhead);
    EXPECT_LE(record.m_rgHandedOver.size(), size_t(nAbortAt));
    EXPECT_EQ(FirstJobs(int(record.m_rgHandedOver.size())), record.m_rgHandedOver);
    EXPECT_FALSE(record.m_bFault);
}
