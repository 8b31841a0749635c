// The batch runner's host for tests and the batch benchmark: it queues the runner's jobs on a started test worker
// (or only records them, for tests that end the jobs by hand), keeps the ends the runner posts to itself, and pumps
// the worker's messages into the runner until the batch ends. Also the recording message box and the recording
// folder-watch switch. Header-only, without GoogleTest; its users link Dialogs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Batch/BatchRunner.h"
#include "Src/Batch/FolderWatchSwitch.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/TestAlgorithmWorker.h"

namespace BatchTestHost
{
using TestBoxes::BoxAnswer;
using TestBoxes::CRecordedBoxes;
using TestBoxes::RecordBox;
using TestBoxes::SHOWN_BOX;
using TestBoxes::ShownBoxes;

// The main window's watcher as the batch sees it: records the calls, installed for its life.
class CRecordingWatch : public IFolderWatchSwitch
{
public:
    explicit CRecordingWatch(std::wstring szWatched) : m_szWatched(std::move(szWatched))
    {
        m_pOld = SetFolderWatchSwitch(this);
    }
    ~CRecordingWatch() override { SetFolderWatchSwitch(m_pOld); }
    std::wstring RemoveWatchDir() override
    {
        m_rgCalls.push_back(L"remove");
        std::wstring sz = m_szWatched;
        m_szWatched.clear();
        return sz;
    }
    void ChangeWatchDir(const std::wstring& szFolder) override
    {
        m_rgCalls.push_back(L"change " + szFolder);
        m_szWatched = szFolder;
    }
    void RefreshCurDir() override { m_rgCalls.push_back(L"refresh"); }

    std::wstring m_szWatched;
    std::vector<std::wstring> m_rgCalls;

private:
    IFolderWatchSwitch* m_pOld;
};

class CTestBatchHost : public IBatchRunnerHost
{
public:
    // With a worker the jobs run on it; without, StartJob only records (the test ends the jobs itself).
    explicit CTestBatchHost(CTestAlgorithmWorker* pWorker = nullptr) : m_pWorker(pWorker) {}

    bool StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID) override
    {
        m_rgStarted.push_back(nStepID);
        if (!m_pWorker)
            return m_bAcceptJobs;
        m_pWorker->Worker().SetCallSprite(CFakeSpriteServices::FakeSprite(0));
        return m_pWorker->Worker().DoAlgorithm(job.GetAlgorithm(), pSrc, pDst, job.GetRecord(), nStepID) == 0;
    }
    void PostStepEnd(int nStepID) override
    {
        m_rgPosted.push_back(nStepID);
        m_queue.push_back(nStepID);
    }
    void OnFileChanged(size_t nIndex) override { m_rgChanged.push_back(nIndex); }
    void OnBatchEnd(bool bCompleted) override { m_rgEnds.push_back(bCompleted); }
    void OnBatchStopped() override { ++m_nStops; }

    // Delivers the runner's own posts and the worker's messages until the batch is no longer busy; false when it
    // stalls (no message left while it still runs).
    bool Pump(CBatchRunner& runner)
    {
        while (runner.IsBusy())
        {
            if (!m_queue.empty())
            {
                const int nStep = m_queue.front();
                m_queue.pop_front();
                m_rgDelivered.push_back(nStep);
                runner.OnStepEnd(nStep, 1);
                continue;
            }
            if (!m_pWorker)
                return false;
            m_pWorker->Worker().WaitWhileBusy();
            const std::vector<CFakeSpriteServices::POSTED> rgPosted = m_pWorker->Services().Posted();
            m_pWorker->Services().ClearPosted();
            bool bAny = false;
            for (const CFakeSpriteServices::POSTED& m : rgPosted)
            {
                if (m.nId != MSG_ALGORITHM_PROGRESS)
                    continue;
                bAny = true;
                if (m.wParam >= ALGORITHM_END_BASE)
                {
                    const int nStep = static_cast<int>(m.wParam - ALGORITHM_END_BASE);
                    m_rgDelivered.push_back(nStep);
                    runner.OnStepEnd(nStep, static_cast<int>(m.lParam));
                }
                else
                {
                    runner.OnProgress(static_cast<int>(m.wParam));
                }
            }
            if (!bAny)
                return false;
        }
        return true;
    }

    CTestAlgorithmWorker* m_pWorker;
    bool m_bAcceptJobs = true;
    std::deque<int> m_queue;
    std::vector<int> m_rgStarted;   // step ids of the jobs started
    std::vector<int> m_rgPosted;    // step ids the runner posted to itself
    std::vector<int> m_rgDelivered; // step ids delivered to OnStepEnd, in order
    std::vector<size_t> m_rgChanged;
    std::vector<bool> m_rgEnds;
    int m_nStops = 0;
};
} // namespace BatchTestHost
