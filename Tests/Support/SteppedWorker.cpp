// The hand-stepped worker: a job slot, the messages of the real worker, and its way of ending a job on a wait.
#include "Tests/Support/SteppedWorker.h"

#include <algorithm>

#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/Algorithm.h"

int CSteppedWorker::DoAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam,
                                int nStepID)
{
    WaitWhileBusy();
    if (m_bRefuse || !pAlgorithm)
        return 1;
    pAlgorithm->m_pSrcImage = pSrc;
    pAlgorithm->m_pDstImage = pDst;
    pAlgorithm->m_pParam = pParam;
    m_rgJobs.push_back({pAlgorithm, pSrc, pDst, pParam, nStepID});
    m_bBusy = true;
    m_bAbortAsked = false;
    return 0;
}

void CSteppedWorker::WaitWhileBusy()
{
    ++m_nWaits;
    if (!m_bBusy)
        return;
    if (m_bAbortAsked)
        Finish(false);
    else
        RunToEnd();
}

void CSteppedWorker::Abort()
{
    ++m_nAborts;
    if (m_bBusy)
    {
        ++m_nJobAborts;
        m_bAbortAsked = true;
    }
}

void CSteppedWorker::PostProgress(int nPercent)
{
    Post(static_cast<uint64_t>(std::max(nPercent, 0)), 0);
}

void CSteppedWorker::Finish(bool bOk)
{
    if (!m_bBusy)
        return;
    // As on the real worker: the end message is posted before the worker counts as idle.
    Post(static_cast<uint64_t>(m_rgJobs.back().nStepID) + ALGORITHM_END_BASE, bOk ? 1 : 0);
    m_bBusy = false;
    m_bAbortAsked = false;
}

bool CSteppedWorker::RunToEnd()
{
    if (!m_bBusy)
        return false;
    const bool bOk = m_rgJobs.back().pAlgorithm->DoAlgorithm();
    Finish(bOk);
    return true;
}

void CSteppedWorker::Post(uint64_t wParam, int64_t lParam)
{
    if (m_pCallSprite && m_pServices)
        m_pServices->PostMessage(m_pCallSprite, MSG_ALGORITHM_PROGRESS, wParam, lParam, nullptr);
}
