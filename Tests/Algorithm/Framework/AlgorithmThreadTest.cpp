// The algorithm worker and its helper pool: the job and end-message protocol, abort, helper counts, strips on any
// number of helpers giving the one-task result, and many tiny runs of stack-local algorithms (for the sanitizers).
#include "Src/Algorithm/Framework/AlgorithmThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <thread>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
// Rows above and below that the box filter reads.
constexpr int BOX_REACH_ROWS = 1;

// Each destination component is the mean (truncated) of the same component in source rows y - 1, y, y + 1.
void BoxRows(const CPixel16* pAbove, const CPixel16* pRow, const CPixel16* pBelow, CPixel16* pDst, uint32_t nWidth)
{
    for (uint32_t x = 0; x < nWidth; ++x)
    {
        pDst[x].r = static_cast<uint16_t>((pAbove[x].r + pRow[x].r + pBelow[x].r) / 3);
        pDst[x].g = static_cast<uint16_t>((pAbove[x].g + pRow[x].g + pBelow[x].g) / 3);
        pDst[x].b = static_cast<uint16_t>((pAbove[x].b + pRow[x].b + pBelow[x].b) / 3);
    }
}

// A 3-row vertical box filter written in the shape every strip algorithm has. nRows 0 sizes strips automatically.
class CBoxFilter3 : public CAlgorithm
{
public:
    explicit CBoxFilter3(int nRows = 0) : m_nRows(nRows) {}
    bool DoAlgorithm() override
    {
        if (!CheckSourceAndDest() || !SplitToTasks(BOX_REACH_ROWS, m_nRows))
            return false;
        m_nTasks = static_cast<int>(m_rgTasks.size());
        return RunTasks();
    }
    bool DoProcess(ALGORITHM_TASK* pTask) override
    {
        const CHalvicImage16* pSrc = pTask->pSrcBlock;
        const int nBlockHeight = static_cast<int>(pSrc->m_nHeight);
        for (int r = pTask->nDstFrom - pTask->nSrcFrom; r < pTask->nDstTo - pTask->nSrcFrom; ++r)
        {
            // A one-task run works on the whole image: its edge rows repeat, as the strips' context rows do.
            const int nAbove = r > 0 ? r - 1 : 0;
            const int nBelow = r + 1 < nBlockHeight ? r + 1 : nBlockHeight - 1;
            BoxRows(pSrc->GetBuffer(0, nAbove), pSrc->GetBuffer(0, r), pSrc->GetBuffer(0, nBelow),
                    pTask->pDstBlock->GetBuffer(0, r), pSrc->m_nWidth);
        }
        return true;
    }
    int m_nTasks = 0;

private:
    int m_nRows;
};

// The filter written plainly over the whole image, as the reference.
void BoxReference(const CHalvicImage16& src, CHalvicImage16& dst)
{
    ASSERT_TRUE(dst.DuplicateFrom(&src));
    const int nHeight = static_cast<int>(src.m_nHeight);
    for (int y = 0; y < nHeight; ++y)
        BoxRows(src.GetBuffer(0, y > 0 ? y - 1 : 0), src.GetBuffer(0, y),
                src.GetBuffer(0, y + 1 < nHeight ? y + 1 : nHeight - 1), dst.GetBuffer(0, y), src.m_nWidth);
}

// Runs a script as its DoAlgorithm.
class CScripted : public CAlgorithm
{
public:
    explicit CScripted(std::function<bool(CScripted&)> fn) : m_fn(std::move(fn)) {}
    bool DoAlgorithm() override { return m_fn(*this); }
    bool DoProcess(ALGORITHM_TASK* pTask) override { return m_fnProcess ? m_fnProcess(pTask) : true; }
    using CAlgorithm::RunTasks;
    std::function<bool(ALGORITHM_TASK*)> m_fnProcess;

private:
    std::function<bool(CScripted&)> m_fn;
};
} // namespace

// ---- Job protocol ----

TEST(AlgorithmThread, EndMessageCarriesStepIdAndResult)
{
    struct Case
    {
        bool bResult;
        int nStepID;
        uint64_t wParam;
        int64_t lParam;
    };
    const Case rgCases[] = {{false, 5, 1005, 0}, {true, 5, 1005, 1}, {true, 0, 1000, 1}, {true, 40, 1040, 1}};
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.nStepID);
        CScripted alg([&](CScripted&) { return c.bResult; });
        EXPECT_EQ(worker.Run(alg, nullptr, nullptr, nullptr, c.nStepID), c.bResult);
        const auto rgPosted = worker.Services().Posted();
        ASSERT_EQ(rgPosted.size(), 1u);
        EXPECT_EQ(rgPosted[0].nId, MSG_ALGORITHM_PROGRESS);
        EXPECT_EQ(rgPosted[0].pTarget, CFakeSpriteServices::FakeSprite(0));
        EXPECT_EQ(rgPosted[0].pFrom, nullptr);
        EXPECT_EQ(rgPosted[0].wParam, c.wParam);
        EXPECT_EQ(rgPosted[0].lParam, c.lParam);
    }
}

TEST(AlgorithmThread, JobGetsImagesAndRecordAndRunsOnTheWorker)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    CHalvicImage16 imgSrc, imgDst;
    int nRecord = 0;
    CScripted alg([&](CScripted& a) {
        return a.m_pSrcImage == &imgSrc && a.m_pDstImage == &imgDst && a.m_pParam == &nRecord &&
               CAlgorithmThread::Current() == &worker.Worker();
    });
    EXPECT_TRUE(worker.Run(alg, &imgSrc, &imgDst, &nRecord, 1));
    EXPECT_FALSE(worker.Worker().IsBusy());
}

TEST(AlgorithmThread, WithoutCallSpriteNothingIsPosted)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    worker.Worker().SetCallSprite(nullptr);
    worker.Services().ClearPosted();
    CScripted alg([](CScripted& a) {
        a.SetProgress(50);
        return true;
    });
    ASSERT_EQ(worker.Worker().DoAlgorithm(&alg, nullptr, nullptr, nullptr, 2), 0);
    worker.Worker().WaitWhileBusy();
    EXPECT_TRUE(worker.Services().Posted().empty());
}

TEST(AlgorithmThread, RegistersWhileRunningAndClearsGlobalOnStop)
{
    CFakeSpriteServices services;
    CAlgorithmThread* pWorker = new CAlgorithmThread(&services, 2);
    ASSERT_TRUE(pWorker->Start());
    g_AThread = pWorker;
    EXPECT_EQ(pWorker->HelperCount(), 2);
    EXPECT_TRUE(pWorker->HaveMultiCore());
    pWorker->StopAndWait(); // what the window's close handler does
    EXPECT_EQ(services.Registrations(), 1);
    EXPECT_TRUE(services.RegisteredThreads().empty());
    EXPECT_EQ(g_AThread.load(), nullptr);
    CScripted alg([](CScripted&) { return true; });
    EXPECT_NE(pWorker->DoAlgorithm(&alg, nullptr, nullptr, nullptr, 0), 0); // a stopped worker takes no job
    delete pWorker;
}

TEST(AlgorithmThread, HelperCountFollowsProcessorsUpToEight)
{
    const struct
    {
        unsigned nProcessors;
        int nHelpers;
    } rgCases[] = {{0, 1}, {1, 1}, {2, 2}, {8, 8}, {16, 8}};
    for (const auto& c : rgCases)
        EXPECT_EQ(CAlgorithmThread::HelperCountFor(c.nProcessors), c.nHelpers) << c.nProcessors;
}

// ---- Abort ----

TEST(AlgorithmThread, AbortIsSeenOnlyWhileAJobRuns)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    worker.Worker().Abort();
    EXPECT_FALSE(worker.Worker().CheckAbort(false));
    bool bSeenAtStart = true, bSeenAfterAbort = false, bSeenAfterReset = true;
    CScripted alg([&](CScripted&) {
        bSeenAtStart = CAlgorithm::AssertAbort(); // the flag is cleared when the job starts
        g_AThread.load()->Abort();
        bSeenAfterAbort = CAlgorithm::AssertAbort();
        g_AThread.load()->CheckAbort(/*bReset=*/true);
        bSeenAfterReset = CAlgorithm::AssertAbort();
        return true;
    });
    EXPECT_TRUE(worker.Run(alg, nullptr, nullptr));
    EXPECT_FALSE(bSeenAtStart);
    EXPECT_TRUE(bSeenAfterAbort);
    EXPECT_FALSE(bSeenAfterReset);
}

TEST(AlgorithmThread, AbortMarksWaitingTasksDone)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    auto pSrc = TestImages::Flat16(2, 4, CPixel16(1, 2, 3));
    std::vector<uint8_t> rgStates;
    bool bSecondPeek = true;
    CScripted alg([&](CScripted& a) {
        if (!a.SplitToTasks(0, 1))
            return false;
        CHalvicImage16 imgSrcBlock, imgDstBlock;
        a.m_bSuccess = true;
        a.PeekTask(&imgSrcBlock, &imgDstBlock, BORDER_DEFAULT); // one task running
        g_AThread.load()->Abort();
        bSecondPeek = a.PeekTask(&imgSrcBlock, &imgDstBlock, BORDER_DEFAULT) != nullptr;
        for (const ALGORITHM_TASK& task : a.m_rgTasks)
            rgStates.push_back(task.nState);
        a.ClearTasks();
        return a.m_bSuccess.load();
    });
    EXPECT_TRUE(worker.Run(alg, pSrc.get(), nullptr));
    EXPECT_FALSE(bSecondPeek);
    EXPECT_EQ(rgStates, (std::vector<uint8_t>{TASK_RUNNING, TASK_DONE, TASK_DONE, TASK_DONE}));
}

TEST(AlgorithmThread, AbortEndsTheStripPhaseOnly)
{
    // With one helper the strips run in order; the first strip asks to abort, so no later strip runs, the run
    // still succeeds and the abort does not reach the steps after the strip phase.
    for (int nHelpers : {0, 1})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        auto pSrc = TestImages::Flat16(2, 6, CPixel16(1, 2, 3));
        CHalvicImage16 imgDst;
        std::atomic<int> nProcessed{0};
        bool bAbortAfter = true;
        CScripted alg([&](CScripted& a) {
            const bool bOk = a.SplitToTasks(0, 1) && a.RunTasks();
            bAbortAfter = CAlgorithm::AssertAbort();
            return bOk;
        });
        alg.m_fnProcess = [&](ALGORITHM_TASK*) {
            if (nProcessed++ == 0)
                g_AThread.load()->Abort();
            return true;
        };
        EXPECT_TRUE(worker.Run(alg, pSrc.get(), &imgDst));
        EXPECT_EQ(nProcessed.load(), 1);
        EXPECT_FALSE(bAbortAfter);
    }
}

TEST(AlgorithmThread, RunStartedOutsideTheJobIgnoresTheJobsAbort)
{
    // While an aborted job holds the worker, the test thread runs a strip algorithm on the same helpers: its strips
    // all run, since the abort belongs to the job alone.
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    std::mutex cs;
    std::condition_variable cv;
    bool bAborted = false, bRelease = false;
    CScripted job([&](CScripted&) {
        g_AThread.load()->Abort();
        std::unique_lock<std::mutex> lock(cs);
        bAborted = true;
        cv.notify_all();
        cv.wait(lock, [&] { return bRelease; });
        return true;
    });
    ASSERT_EQ(worker.Worker().DoAlgorithm(&job, nullptr, nullptr, nullptr, 1), 0);
    {
        std::unique_lock<std::mutex> lock(cs);
        cv.wait(lock, [&] { return bAborted; });
    }
    auto pSrc = TestImages::Noise16(13, 40, /*nSeed=*/9);
    CHalvicImage16 imgReference, imgDst;
    BoxReference(*pSrc, imgReference);
    CBoxFilter3 alg(/*nRows=*/3);
    alg.m_pSrcImage = pSrc.get();
    alg.m_pDstImage = &imgDst;
    EXPECT_TRUE(alg.DoAlgorithm());
    EXPECT_TRUE(TestImages::ImagesNear(imgReference, imgDst, 0));
    {
        std::lock_guard<std::mutex> lock(cs);
        bRelease = true;
    }
    cv.notify_all();
    worker.Worker().WaitWhileBusy();
}

TEST(AlgorithmThread, StopWhileAnotherThreadRunsStripsLetsEveryRunFinish)
{
    // A thread outside the pool (as the thumbnail loaders are) runs strip algorithms on the helpers while the main
    // thread stops the worker: the runs in hand finish on the helpers, the later ones on that thread itself, and
    // none waits for a helper that is gone.
    CTestAlgorithmWorker worker(/*nHelpers=*/4);
    ASSERT_TRUE(worker.Started());
    auto pSrc = TestImages::Noise16(7, 24, /*nSeed=*/11);
    CHalvicImage16 imgReference;
    BoxReference(*pSrc, imgReference);
    constexpr int RUNS_BEFORE_STOP = 20;
    constexpr int RUNS_AFTER_STOP = 50;
    std::atomic<int> nRuns{0};
    std::atomic<bool> bStopped{false};
    std::atomic<int> nWrong{0};
    std::thread loader([&] {
        for (int nAfter = 0; nAfter < RUNS_AFTER_STOP; nAfter += bStopped ? 1 : 0)
        {
            CHalvicImage16 imgDst;
            CBoxFilter3 alg(/*nRows=*/3);
            alg.m_pSrcImage = pSrc.get();
            alg.m_pDstImage = &imgDst;
            if (!alg.DoAlgorithm() || !TestImages::ImagesNear(imgReference, imgDst, 0))
                ++nWrong;
            ++nRuns;
        }
    });
    while (nRuns < RUNS_BEFORE_STOP)
        std::this_thread::yield();
    worker.Worker().Stop();
    bStopped = true;
    loader.join();
    EXPECT_EQ(0, nWrong);
    EXPECT_GE(nRuns, RUNS_BEFORE_STOP + RUNS_AFTER_STOP);
}

TEST(AlgorithmThread, FailedStripFailsTheRunButOthersStillRun)
{
    for (int nHelpers : {0, 1, 3})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        auto pSrc = TestImages::Flat16(2, 6, CPixel16(1, 2, 3));
        CHalvicImage16 imgDst;
        std::atomic<int> nProcessed{0};
        CScripted alg([](CScripted& a) { return a.SplitToTasks(0, 1) && a.RunTasks(); });
        alg.m_fnProcess = [&](ALGORITHM_TASK* pTask) {
            ++nProcessed;
            for (int r = pTask->nDstFrom - pTask->nSrcFrom; r < pTask->nDstTo - pTask->nSrcFrom; ++r)
                pTask->pDstBlock->GetBuffer(0, r)->r = 500;
            return pTask->nDstFrom != 3;
        };
        EXPECT_FALSE(worker.Run(alg, pSrc.get(), &imgDst));
        EXPECT_EQ(nProcessed.load(), 6);
        for (int y = 0; y < 6; ++y) // the failed strip keeps the source copy
            EXPECT_EQ(imgDst.GetPixel(0, y).r, y == 3 ? 1 : 500) << "row " << y;
    }
}

TEST(AlgorithmThread, RunWithoutTasksFails)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    CScripted alg([](CScripted& a) { return a.RunTasks(); }); // SplitToTasks never ran
    EXPECT_FALSE(worker.Run(alg, nullptr, nullptr));
}

// ---- Strips equal one task ----

TEST(AlgorithmThread, StripsGiveTheOneTaskResultForAnyHelperCount)
{
    // 1001 x 901 = 901 901 pixels: enough for automatic splitting, odd in both directions.
    auto pSrc = TestImages::Noise16(1001, 901, /*nSeed=*/17, /*bNoisyAlpha=*/true);
    CHalvicImage16 imgReference;
    BoxReference(*pSrc, imgReference);
    {
        CHalvicImage16 imgOneTask;
        CBoxFilter3 alg(/*nRows=*/901);
        CTestAlgorithmWorker worker(/*nHelpers=*/4);
        ASSERT_TRUE(worker.Run(alg, pSrc.get(), &imgOneTask));
        EXPECT_EQ(alg.m_nTasks, 1);
        ASSERT_TRUE(TestImages::ImagesNear(imgReference, imgOneTask, 0));
    }
    for (int nHelpers = 0; nHelpers <= MAX_HELPER_THREADS; ++nHelpers)
        for (int nRows : {0, 37})
        {
            SCOPED_TRACE(testing::Message() << nHelpers << " helpers, rows " << nRows);
            CTestAlgorithmWorker worker(nHelpers);
            CHalvicImage16 imgStrips;
            CBoxFilter3 alg(nRows);
            ASSERT_TRUE(worker.Run(alg, pSrc.get(), &imgStrips));
            EXPECT_GT(alg.m_nTasks, nHelpers == 0 && nRows == 0 ? 0 : 1);
            EXPECT_TRUE(TestImages::ImagesNear(imgReference, imgStrips, 0));
        }
}

TEST(AlgorithmThread, StripsRunWithoutAWorker)
{
    // An algorithm run directly where no worker exists (g_AThread null) runs its strips on the calling thread.
    CAlgorithmThread* pPrevious = g_AThread;
    g_AThread = nullptr;
    auto pSrc = TestImages::Noise16(31, 17, /*nSeed=*/3);
    CHalvicImage16 imgReference, imgDst;
    BoxReference(*pSrc, imgReference);
    CBoxFilter3 alg(/*nRows=*/4);
    alg.m_pSrcImage = pSrc.get();
    alg.m_pDstImage = &imgDst;
    EXPECT_TRUE(alg.DoAlgorithm());
    EXPECT_GT(alg.m_nTasks, 1);
    EXPECT_TRUE(TestImages::ImagesNear(imgReference, imgDst, 0));
    g_AThread = pPrevious;
}

// ---- Many tiny runs ----

TEST(AlgorithmThread, ManyTinyRunsOfStackLocalAlgorithms)
{
    // Each run's algorithm lives on the stack and is gone the moment its run returns: a helper that touched it
    // afterwards would be caught by the address and thread sanitizers.
    CTestAlgorithmWorker worker(MAX_HELPER_THREADS);
    auto pSrc = TestImages::Noise16(5, 9, /*nSeed=*/5);
    CHalvicImage16 imgReference;
    BoxReference(*pSrc, imgReference);
    constexpr int RUNS_THROUGH_WORKER = 2000;
    constexpr int RUNS_FROM_THIS_THREAD = 8000;
    for (int i = 0; i < RUNS_THROUGH_WORKER; ++i)
    {
        CHalvicImage16 imgDst;
        CBoxFilter3 alg(/*nRows=*/3); // nine strips of one row
        ASSERT_TRUE(worker.Run(alg, pSrc.get(), &imgDst, nullptr, i % 41));
        ASSERT_TRUE(TestImages::ImagesNear(imgReference, imgDst, 0));
    }
    for (int i = 0; i < RUNS_FROM_THIS_THREAD; ++i)
    {
        CHalvicImage16 imgDst;
        CBoxFilter3 alg(/*nRows=*/3);
        alg.m_pSrcImage = pSrc.get();
        alg.m_pDstImage = &imgDst;
        ASSERT_TRUE(alg.DoAlgorithm());
        ASSERT_TRUE(TestImages::ImagesNear(imgReference, imgDst, 0));
    }
}
