// The worker's job loop, the strip-run hand-over to the helpers with its per-run handshake, and the messages.
#include "Src/Algorithm/Framework/AlgorithmThread.h"

#include <algorithm>
#include <system_error>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmHelpThread.h"
#include "Src/Algorithm/Framework/PoolStripRunner.h"

std::atomic<CAlgorithmThread*> g_AThread{nullptr};

bool IsWorkerBusy()
{
    CAlgorithmThread* pWorker = g_AThread;
    return pWorker != nullptr && pWorker->IsBusy();
}

namespace
{
// The worker a pool thread belongs to, and whether the thread is one of its helpers.
thread_local CAlgorithmThread* t_pPool = nullptr;
thread_local bool t_bHelper = false;
// Whether the work on this thread belongs to the worker's job (always on the worker; per algorithm on a helper).
thread_local bool t_bServingJob = true;
} // namespace

CAlgorithmThread::CAlgorithmThread(CSpriteServices* pServices, int nHelpers)
    : m_pServices(pServices), m_nHelpersAsked(nHelpers)
{
}

CAlgorithmThread::~CAlgorithmThread()
{
    Stop();
}

int CAlgorithmThread::HelperCountFor(unsigned nProcessors)
{
    return static_cast<int>(std::clamp<unsigned>(nProcessors, 1, MAX_HELPER_THREADS));
}

bool CAlgorithmThread::Start()
{
    if (m_thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> lock(m_csHelperRuns);
        m_bHelpersStopping = false;
    }
    // From now on the image core's strips run on the pool of the thread that starts them (or of g_AThread).
    SetStripRunner(&CPoolStripRunner::Instance());
    const int nHelpers = m_nHelpersAsked == HELPERS_AUTOMATIC
                             ? HelperCountFor(std::thread::hardware_concurrency())
                             : std::clamp(m_nHelpersAsked, 0, MAX_HELPER_THREADS);
    for (int i = 0; i < nHelpers; ++i)
    {
        auto pHelper = std::make_unique<CAlgorithmHelpThread>(this);
        if (pHelper->Start())
            m_rgHelpers.push_back(std::move(pHelper));
    }
    {
        std::lock_guard<std::mutex> lock(m_csJob);
        m_bStop = false;
        m_bRunning = true;
    }
    try
    {
        m_thread = std::thread(&CAlgorithmThread::Entry, this);
    }
    catch (const std::system_error&)
    {
        Stop();
        return false;
    }
    return true;
}

void CAlgorithmThread::Stop()
{
    CORE_ASSERT(t_pPool != this);
    {
        std::lock_guard<std::mutex> lock(m_csJob);
        m_bStop = true;
        m_bRunning = false;
    }
    m_cvJob.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::unique_lock<std::mutex> lock(m_csHelperRuns);
        m_bHelpersStopping = true;
        m_cvHelperRuns.wait(lock, [this] { return m_nHelperRuns == 0; });
    }
    for (auto& pHelper : m_rgHelpers)
        pHelper->Stop();
    m_rgHelpers.clear();
    if (g_AThread == this)
        g_AThread = nullptr;
}

void CAlgorithmThread::Entry()
{
    t_pPool = this;
    if (m_pServices != nullptr)
        m_pServices->RegisterThread(this);
    for (;;)
    {
        CAlgorithm* pAlgorithm = nullptr;
        int nStepID = 0;
        {
            std::unique_lock<std::mutex> lock(m_csJob);
            m_cvJob.wait(lock, [this] { return m_bStop || m_pAlgorithm != nullptr; });
            if (m_bStop)
            {
                // A job queued but not started is dropped; whoever waits for the worker is released.
                m_pAlgorithm = nullptr;
                m_bBusy = false;
                break;
            }
            pAlgorithm = m_pAlgorithm;
            nStepID = m_nStepID;
        }
        RunJob(pAlgorithm, nStepID);
    }
    m_cvJob.notify_all();
    if (m_pServices != nullptr)
        m_pServices->UnRegisterThread(this);
    t_pPool = nullptr;
}

void CAlgorithmThread::RunJob(CAlgorithm* pAlgorithm, int nStepID)
{
    m_bAbort = false;
    m_bAbortAsked = false;
    bool bOk = false;
    try
    {
        bOk = pAlgorithm->DoAlgorithm();
    }
    catch (...)
    {
        bOk = false; // an exception stops at the algorithm boundary and becomes a failed job
    }
    {
        std::lock_guard<std::mutex> lock(m_csCallSprite);
        CMessageSprite* pSprite = m_pCallSprite.load();
        if (pSprite != nullptr && m_pServices != nullptr)
            m_pServices->PostMessage(pSprite, MSG_ALGORITHM_PROGRESS,
                                     static_cast<uint64_t>(nStepID) + ALGORITHM_END_BASE, bOk ? 1 : 0, nullptr);
    }
    m_bAbort = false;
    {
        std::lock_guard<std::mutex> lock(m_csJob);
        m_pAlgorithm = nullptr;
        m_bBusy = false;
    }
    m_cvJob.notify_all();
}

int CAlgorithmThread::DoAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam,
                                  int nStepID)
{
    CORE_ASSERT(t_pPool != this); // on the worker itself it would wait for ever
    CORE_ASSERT(pAlgorithm != nullptr && nStepID >= 0);
    if (pAlgorithm == nullptr)
        return 1;
    std::unique_lock<std::mutex> lock(m_csJob);
    m_cvJob.wait(lock, [this] { return !m_bRunning || !m_bBusy; });
    if (!m_bRunning)
        return 1;
    pAlgorithm->m_pSrcImage = pSrc;
    pAlgorithm->m_pDstImage = pDst;
    pAlgorithm->m_pParam = pParam;
    m_pAlgorithm = pAlgorithm;
    m_nStepID = nStepID;
    m_bBusy = true;
    lock.unlock();
    m_cvJob.notify_all();
    return 0;
}

void CAlgorithmThread::SetCallSprite(CMessageSprite* pSprite)
{
    std::lock_guard<std::mutex> lock(m_csCallSprite);
    m_pCallSprite = pSprite;
}

void CAlgorithmThread::WaitWhileBusy()
{
    CORE_ASSERT(t_pPool != this); // on the worker itself it would wait for ever
    std::unique_lock<std::mutex> lock(m_csJob);
    m_cvJob.wait(lock, [this] { return !m_bBusy; });
}

void CAlgorithmThread::Abort()
{
    m_bAbortAsked = true;
    m_bAbort = true;
}

bool CAlgorithmThread::CheckAbort(bool bReset)
{
    if (!m_bBusy)
        return false;
    return bReset ? m_bAbort.exchange(false) : m_bAbort.load();
}

void CAlgorithmThread::PostProgress(int nPercent)
{
    std::lock_guard<std::mutex> lock(m_csCallSprite);
    CMessageSprite* pSprite = m_pCallSprite.load();
    if (pSprite != nullptr && m_pServices != nullptr)
        m_pServices->PostMessage(pSprite, MSG_ALGORITHM_PROGRESS, static_cast<uint64_t>(std::max(nPercent, 0)), 0,
                                 nullptr);
}

bool CAlgorithmThread::ProcessTasksInline(CAlgorithm* pAlgorithm)
{
    if (pAlgorithm == nullptr)
        return false;
    pAlgorithm->m_bSuccess = true;
    if (pAlgorithm->m_rgTasks.empty())
    {
        // No tasks means SplitToTasks failed or never ran: nothing was computed.
        pAlgorithm->m_bSuccess = false;
        return false;
    }
    if (pAlgorithm->m_rgTasks.size() == 1)
    {
        // One task works on the whole images directly: no blocks, no put-back, no strip progress.
        ALGORITHM_TASK* pTask = &pAlgorithm->m_rgTasks[0];
        bool bWaiting = false;
        {
            std::lock_guard<std::mutex> lock(pAlgorithm->m_csTasks);
            bWaiting = pTask->nState == TASK_WAITING;
            if (bWaiting)
                pTask->nState = TASK_RUNNING;
        }
        if (bWaiting)
        {
            const bool bOk = pAlgorithm->SafeProcess(pTask);
            std::lock_guard<std::mutex> lock(pAlgorithm->m_csTasks);
            pTask->nState = bOk ? TASK_DONE : TASK_FAILED;
            if (!bOk)
                pAlgorithm->m_bSuccess = false;
        }
    }
    else
    {
        CHalvicImage16 imgSrcBlock;
        CHalvicImage16 imgDstBlock;
        pAlgorithm->ProcessWaitingTasks(&imgSrcBlock, &imgDstBlock);
    }
    pAlgorithm->ClearTasks();
    return pAlgorithm->m_bSuccess;
}

bool CAlgorithmThread::ProcessAllTasks(CAlgorithm* pAlgorithm)
{
    if (pAlgorithm == nullptr)
        return false;
    bool bOk = false;
    bool bOnHelpers = false;
    if (pAlgorithm->m_rgTasks.size() > 1 && !t_bHelper)
    {
        std::lock_guard<std::mutex> lock(m_csHelperRuns);
        bOnHelpers = !m_bHelpersStopping && !m_rgHelpers.empty();
        m_nHelperRuns += bOnHelpers ? 1 : 0;
    }
    if (bOnHelpers)
    {
        pAlgorithm->m_bSuccess = true;
        pAlgorithm->m_bJobRun = t_pPool == this;
        // Count every helper in before the first one can let go, then wait until the last has let go: only then
        // may the caller destroy the algorithm (it is often a local object).
        pAlgorithm->BeginHelperRun(static_cast<int>(m_rgHelpers.size()));
        for (auto& pHelper : m_rgHelpers)
            pHelper->SetTask(pAlgorithm);
        pAlgorithm->WaitForHelperRun();
        pAlgorithm->ClearTasks();
        bOk = pAlgorithm->m_bSuccess;
        {
            std::lock_guard<std::mutex> lock(m_csHelperRuns);
            --m_nHelperRuns;
        }
        m_cvHelperRuns.notify_all();
    }
    else
        bOk = ProcessTasksInline(pAlgorithm);
    if (t_pPool == this && !t_bHelper)
        m_bAbort = false;
    return bOk;
}

CAlgorithmThread* CAlgorithmThread::Current()
{
    return t_pPool;
}

void CAlgorithmThread::BindHelperThread(CAlgorithmThread* pOwner)
{
    t_pPool = pOwner;
    t_bHelper = true;
}

void CAlgorithmThread::SetServingJob(bool bJob)
{
    t_bServingJob = bJob;
}

bool CAlgorithmThread::IsJobAbortedHere()
{
    return t_pPool != nullptr && t_bServingJob && t_pPool->CheckAbort(false);
}

bool CAlgorithmThread::WasJobAbortAskedHere()
{
    return IsJobAbortedHere() ||
           (t_pPool != nullptr && t_bServingJob && t_pPool->m_bBusy && t_pPool->m_bAbortAsked);
}
