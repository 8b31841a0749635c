// The algorithm base: progress mapping, strip splitting, block preparation and put-back. Strip work runs on the
// helper threads of the worker (AlgorithmThread.cpp); the task lock guards task states and block pointers only.
#include "Src/Algorithm/Framework/Algorithm.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

namespace
{
// The source row that block row nRow (source row nRow, possibly outside 0..nHeight-1) reads, or -1 for zeros.
int BorderRow(int nRow, int nHeight, int nBorder)
{
    if (nRow >= 0 && nRow < nHeight)
        return nRow;
    if (nBorder == BORDER_ZERO)
        return -1;
    if (nBorder == BORDER_REPEAT || nHeight == 1)
        return nRow < 0 ? 0 : nHeight - 1;
    // Mirror without repeating the edge row: the reflection has period 2 (H - 1), which keeps every context row
    // inside the image however far it lies outside (row -1 reads row 1, row H reads row H - 2).
    const int nPeriod = 2 * (nHeight - 1);
    int m = nRow < 0 ? -nRow : nRow;
    m %= nPeriod;
    return m > nHeight - 1 ? nPeriod - m : m;
}

// The pool that runs this thread's strips: the worker or helper this thread belongs to, else the global worker.
CAlgorithmThread* PoolForThisThread()
{
    CAlgorithmThread* pPool = CAlgorithmThread::Current();
    return pPool != nullptr ? pPool : g_AThread.load();
}
} // namespace

CAlgorithm::CAlgorithm() = default;

CAlgorithm::~CAlgorithm() = default;

bool CAlgorithm::DoAlgorithm()
{
    return m_pSrcImage != nullptr;
}

bool CAlgorithm::DoProcess(ALGORITHM_TASK* /*pTask*/)
{
    return true;
}

bool CAlgorithm::PrepareTaskBlock(ALGORITHM_TASK* /*pTask*/, CHalvicImage16* /*pSrcBlock*/,
                                  CHalvicImage16* /*pDstBlock*/)
{
    return false;
}

void CAlgorithm::OnFinishTask(ALGORITHM_TASK* pTask)
{
    if (!HaveMultipleTasks())
        return;
    int nDone = 0;
    {
        std::lock_guard<std::mutex> lock(m_csTasks);
        pTask->pSrcBlock = nullptr;
        pTask->pDstBlock = nullptr;
        for (const ALGORITHM_TASK& task : m_rgTasks)
            nDone += task.nState == TASK_DONE ? 1 : 0;
    }
    SetProgress(nDone * 100 / static_cast<int>(m_rgTasks.size()));
}

void CAlgorithm::PutBackBlock(CHalvicImage16* pBlock, int nFrom, int nTo, int nOffsetY)
{
    CHalvicImage16* pDst = m_pDstImage;
    if (pDst == nullptr || pDst->m_pBits == nullptr || pBlock == nullptr || pBlock->m_pBits == nullptr)
        return;
    if (nTo < 0 || pDst->m_nHeight < static_cast<uint32_t>(nTo) || pBlock->m_nWidth != pDst->m_nWidth)
        return;
    // A block that does not hold the rows asked for is skipped rather than read past its end.
    if (nFrom < 0 || nOffsetY < 0 || nTo - nFrom > static_cast<int>(pBlock->m_nHeight) - nOffsetY)
        return;
    if (nTo <= nFrom)
        return;
    std::memcpy(pDst->GetBuffer(0, nFrom), pBlock->GetBuffer(0, nOffsetY),
                static_cast<size_t>(nTo - nFrom) * pDst->m_nWidth * sizeof(CPixel16));
}

void CAlgorithm::SetProgressInfo(CAlgorithm* pParent, int nStart, int nEnd)
{
    m_pProgParent = pParent;
    m_nProgStart = nStart;
    m_nProgEnd = std::max(nStart, nEnd); // a reversed range would map progress backwards
    if (pParent != nullptr)
        m_nProgLevel = pParent->m_nProgLevel + 1;
}

void CAlgorithm::SetProgress(int n)
{
    int v = n;
    if (m_nProgStart > 0 || m_nProgEnd < 100)
        v = m_nProgStart + n * (m_nProgEnd - m_nProgStart) / 100;
    // Exchange rather than compare-and-store: helpers report at the same time, and a value already posted by one
    // of them is not posted again.
    if (m_nProgCur.exchange(v) == v)
        return;
    if (m_pProgParent != nullptr)
    {
        if (m_nProgEnd > m_nProgStart)
            m_pProgParent->SetProgress(v);
        return;
    }
    if (CAlgorithmThread* pPool = CAlgorithmThread::Current())
        pPool->PostProgress(v);
}

void CAlgorithm::TempModifyProgressRange(int nFrom, int nTo)
{
    m_nSavedProgStart = m_nProgStart;
    m_nSavedProgEnd = m_nProgEnd;
    const int nSpan = m_nProgEnd - m_nProgStart;
    m_nProgStart = m_nSavedProgStart + nFrom * nSpan / 100;
    m_nProgEnd = m_nSavedProgStart + nTo * nSpan / 100;
}

void CAlgorithm::RecoverPreviousProg()
{
    m_nProgStart = m_nSavedProgStart;
    m_nProgEnd = m_nSavedProgEnd;
}

bool CAlgorithm::SplitToTasks(int nOverlap, int nRows)
{
    ClearTasks();
    if (m_pSrcImage == nullptr || m_pSrcImage->m_pBits == nullptr || nOverlap < 0)
        return false;
    const uint64_t nWidth = m_pSrcImage->m_nWidth;
    const int nHeight = static_cast<int>(m_pSrcImage->m_nHeight);
    const uint64_t nPixels = nWidth * static_cast<uint64_t>(nHeight);
    const uint64_t nContext = 2 * static_cast<uint64_t>(nOverlap) * nWidth;

    bool bSplit = false;
    uint64_t nStripRows = 0;
    if (nRows == 0)
    {
        CAlgorithmThread* pPool = PoolForThisThread();
        bSplit = nPixels >= STRIP_MIN_PIXELS && nContext <= STRIP_MAX_CONTEXT_PIXELS && pPool != nullptr &&
                 pPool->HaveMultiCore();
        nStripRows = (nContext + STRIP_OWN_PIXELS) / nWidth;
    }
    else
    {
        bSplit = nRows > 0 && nRows < nHeight;
        nStripRows = nRows > 0 ? static_cast<uint64_t>(nRows) : 0;
    }
    // Each strip must produce at least one row of its own: an explicit height not above twice the overlap runs as
    // one task, and automatic sizing of an extremely wide image takes one row a strip.
    int64_t nStep = static_cast<int64_t>(nStripRows) - 2 * static_cast<int64_t>(nOverlap);
    if (nStep < 1)
    {
        if (nRows != 0)
            bSplit = false;
        nStep = 1;
    }

    if (m_pDstImage != nullptr && m_pDstImage->m_pBits == nullptr && !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;

    std::lock_guard<std::mutex> lock(m_csTasks);
    if (!bSplit)
    {
        m_rgTasks.emplace_back(this, 0, nHeight, 0, nHeight, m_pSrcImage, m_pDstImage);
        return true;
    }
    for (int64_t nDstFrom = 0; nDstFrom < nHeight; nDstFrom += nStep)
    {
        const int nFrom = static_cast<int>(nDstFrom);
        const int nTo = static_cast<int>(std::min<int64_t>(nDstFrom + nStep, nHeight));
        m_rgTasks.emplace_back(this, nFrom - nOverlap, nTo + nOverlap, nFrom, nTo, nullptr, nullptr);
    }
    return true;
}

ALGORITHM_TASK* CAlgorithm::PeekTask(CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock, int nBorder)
{
    if (m_rgTasks.empty())
        return nullptr;
    if (nBorder == BORDER_DEFAULT)
        nBorder = m_nBorderMode;

    ALGORITHM_TASK* pTask = nullptr;
    {
        const bool bAbort = AssertAbort();
        std::lock_guard<std::mutex> lock(m_csTasks);
        if (bAbort)
        {
            // Tasks already running finish normally; the rest count as done without running.
            for (ALGORITHM_TASK& task : m_rgTasks)
                if (task.nState == TASK_WAITING)
                    task.nState = TASK_DONE;
            return nullptr;
        }
        for (ALGORITHM_TASK& task : m_rgTasks)
            if (task.nState == TASK_WAITING)
            {
                task.nState = TASK_RUNNING;
                pTask = &task;
                break;
            }
    }
    if (pTask == nullptr)
        return nullptr;

    bool bReady = false;
    if (PrepareTaskBlock(pTask, pSrcBlock, pDstBlock))
        bReady = pSrcBlock != nullptr && pSrcBlock->m_pBits != nullptr;
    else if (pSrcBlock != nullptr && pDstBlock != nullptr && m_pSrcImage != nullptr && m_pSrcImage->m_pBits != nullptr)
    {
        const uint32_t nWidth = m_pSrcImage->m_nWidth;
        const int nHeight = static_cast<int>(m_pSrcImage->m_nHeight);
        const int nBlockRows = pTask->nSrcTo - pTask->nSrcFrom;
        if (nBlockRows > 0 && pSrcBlock->Create(nWidth, static_cast<uint32_t>(nBlockRows)) &&
            pDstBlock->Create(nWidth, static_cast<uint32_t>(nBlockRows)))
        {
            const size_t nRowBytes = static_cast<size_t>(nWidth) * sizeof(CPixel16);
            for (int r = 0; r < nBlockRows; ++r)
            {
                const int nRow = BorderRow(pTask->nSrcFrom + r, nHeight, nBorder);
                CPixel16* pSrcRow = pSrcBlock->GetBuffer(0, r);
                if (nRow < 0)
                    std::fill_n(pSrcRow, nWidth, CPixel16());
                else
                    std::memcpy(pSrcRow, m_pSrcImage->GetBuffer(0, nRow), nRowBytes);
                // The destination block starts with the source's alpha (row by row, while the row is in cache);
                // its colour is the algorithm's to write.
                CPixel16* pDstRow = pDstBlock->GetBuffer(0, r);
                for (uint32_t x = 0; x < nWidth; ++x)
                    pDstRow[x].a = pSrcRow[x].a;
            }
            bReady = true;
        }
    }

    std::lock_guard<std::mutex> lock(m_csTasks);
    if (!bReady)
    {
        // No block (out of memory, or a hook that prepared nothing): the strip fails instead of staying "running"
        // for ever, and the run reports the failure.
        pTask->nState = TASK_FAILED;
        m_bSuccess = false;
        return nullptr;
    }
    pTask->pSrcBlock = pSrcBlock;
    pTask->pDstBlock = pDstBlock;
    return pTask;
}

void CAlgorithm::ProcessWaitingTasks(CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock)
{
    while (ALGORITHM_TASK* pTask = PeekTask(pSrcBlock, pDstBlock, m_nBorderMode))
    {
        const bool bOk = SafeProcess(pTask);
        if (bOk)
        {
            {
                std::lock_guard<std::mutex> lock(m_csTasks);
                pTask->nState = TASK_DONE;
            }
            PutBackBlock(pDstBlock, pTask->nDstFrom, pTask->nDstTo, pTask->nDstFrom - pTask->nSrcFrom);
            OnFinishTask(pTask);
        }
        std::lock_guard<std::mutex> lock(m_csTasks);
        if (!bOk)
        {
            pTask->nState = TASK_FAILED;
            m_bSuccess = false;
        }
        pTask->pSrcBlock = nullptr;
        pTask->pDstBlock = nullptr;
    }
}

bool CAlgorithm::AllTaskDone()
{
    std::lock_guard<std::mutex> lock(m_csTasks);
    for (const ALGORITHM_TASK& task : m_rgTasks)
        if (task.nState == TASK_WAITING || task.nState == TASK_RUNNING)
            return false;
    return true;
}

void CAlgorithm::ClearTasks()
{
    std::lock_guard<std::mutex> lock(m_csTasks);
    m_rgTasks.clear();
}

void CAlgorithm::Lock(bool bLock)
{
    if (bLock)
        m_csTasks.lock();
    else
        m_csTasks.unlock();
}

bool CAlgorithm::AssertAbort()
{
    return CAlgorithmThread::IsJobAbortedHere();
}

bool CAlgorithm::CheckSource() const
{
    return m_pSrcImage != nullptr && m_pSrcImage->m_pBits != nullptr;
}

bool CAlgorithm::CheckSourceAndDest() const
{
    if (!CheckSource() || m_pDstImage == nullptr)
        return false;
    return m_pDstImage->m_pBits == nullptr ||
           (m_pDstImage->m_nWidth == m_pSrcImage->m_nWidth && m_pDstImage->m_nHeight == m_pSrcImage->m_nHeight);
}

bool CAlgorithm::RunTasks()
{
    CAlgorithmThread* pPool = PoolForThisThread();
    if (pPool != nullptr)
        return pPool->ProcessAllTasks(this);
    return CAlgorithmThread::ProcessTasksInline(this);
}

bool CAlgorithm::ReportAndCheckAbort(int nPercent)
{
    SetProgress(nPercent);
    return AssertAbort();
}

bool CAlgorithm::SafeProcess(ALGORITHM_TASK* pTask)
{
    try
    {
        return DoProcess(pTask);
    }
    catch (...)
    {
        return false;
    }
}

void CAlgorithm::BeginHelperRun(int nHelpers)
{
    std::lock_guard<std::mutex> lock(m_csTasks);
    m_nRunHolders = nHelpers;
}

void CAlgorithm::ReleaseHelperRun()
{
    // Notify while holding the lock: the waiting thread may destroy this algorithm as soon as it sees 0, and it
    // cannot see 0 before this thread has let go of the lock, after which this thread touches nothing of it.
    std::lock_guard<std::mutex> lock(m_csTasks);
    if (--m_nRunHolders == 0)
        m_cvRunDone.notify_all();
}

void CAlgorithm::WaitForHelperRun()
{
    std::unique_lock<std::mutex> lock(m_csTasks);
    m_cvRunDone.wait(lock, [this] { return m_nRunHolders == 0; });
}
