// The helper thread body: wait for an algorithm, run its waiting strips in two blocks of its own, let go of it.
#include "Src/Algorithm/Framework/AlgorithmHelpThread.h"

#include <system_error>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

CAlgorithmHelpThread::CAlgorithmHelpThread(CAlgorithmThread* pOwner) : m_pOwner(pOwner) {}

CAlgorithmHelpThread::~CAlgorithmHelpThread()
{
    Stop();
}

bool CAlgorithmHelpThread::Start()
{
    try
    {
        m_thread = std::thread(&CAlgorithmHelpThread::Entry, this);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void CAlgorithmHelpThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_bStop = true;
    }
    m_cvQueue.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CAlgorithmHelpThread::SetTask(CAlgorithm* pAlgorithm)
{
    CORE_ASSERT(pAlgorithm != nullptr);
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_queue.push_back(pAlgorithm);
    }
    m_cvQueue.notify_one();
}

void CAlgorithmHelpThread::WaitWhileBusy()
{
    std::lock_guard<std::mutex> lock(m_csBusy);
}

void CAlgorithmHelpThread::Entry()
{
    CAlgorithmThread::BindHelperThread(m_pOwner);
    for (;;)
    {
        CAlgorithm* pAlgorithm = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_csQueue);
            // A stop request still lets the queued algorithms run: their strip runs wait for this helper.
            m_cvQueue.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            pAlgorithm = m_queue.front();
            m_queue.pop_front();
        }
        {
            std::lock_guard<std::mutex> busy(m_csBusy);
            CAlgorithmThread::SetServingJob(pAlgorithm->m_bJobRun);
            CHalvicImage16 imgSrcBlock;
            CHalvicImage16 imgDstBlock;
            pAlgorithm->ProcessWaitingTasks(&imgSrcBlock, &imgDstBlock);
        }
        pAlgorithm->ReleaseHelperRun(); // the last touch of the algorithm
    }
}
