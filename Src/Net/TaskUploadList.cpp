// The running task uploads: start, join, stop.
#include "Src/Net/TaskUploadList.h"

#include <algorithm>
#include <chrono>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Net/SubmitTaskThread.h"

namespace
{
// Owns the upload threads from Start until they are joined and deleted. A started thread stands in
// m_rgThreads; unless stopping has begun, OnThreadEnded adds it to m_rgEnded too, and the next
// Start or WaitAll takes it out of both and joins it. StopAll instead takes over whatever is still
// listed. The mutex m_cs guards the lists and the stop flag, and is not held during a join.
CTaskUploadList* g_pInstalledUploads = nullptr; // main thread
} // namespace

CTaskUploadList::CTaskUploadList(int nTimeoutMs, TaskLinkFactory fnLink, LogSink fnLog)
    : m_nTimeoutMs(nTimeoutMs), m_fnLink(std::move(fnLink)), m_fnLog(std::move(fnLog))
{
    if (!m_fnLink)
        m_fnLink = &MakeModuleTaskLink;
    if (!m_fnLog)
        m_fnLog = [](const std::wstring& szLine) { g_App.WriteLog(szLine); };
}

CTaskUploadList::~CTaskUploadList()
{
    // Running threads still call OnThreadEnded on this list, so they are joined before its members
    // go.
    StopAll();
    if (g_pInstalledUploads == this)
        g_pInstalledUploads = nullptr;
}

void CTaskUploadList::Install(CTaskUploadList* pList)
{
    g_pInstalledUploads = pList;
}

CTaskUploadList* CTaskUploadList::GetInstalled()
{
    return g_pInstalledUploads;
}

std::unique_ptr<ITaskLink> CTaskUploadList::MakeLink() const
{
    return m_fnLink();
}

bool CTaskUploadList::Start(CSubmitTaskThread* pThread)
{
    std::unique_lock<std::mutex> lock(m_cs);
    JoinEnded(lock);
    if (m_bStopping || pThread->Create() != wxTHREAD_NO_ERROR)
    {
        delete pThread;
        return false;
    }
    // Listed before Run, under a lock held until Start returns: a thread that ends at once waits
    // in OnThreadEnded, so m_rgEnded never names a thread missing from m_rgThreads.
    m_rgThreads.push_back(pThread);
    if (pThread->Run() != wxTHREAD_NO_ERROR)
    {
        m_rgThreads.pop_back();
        delete pThread;
        return false;
    }
    return true;
}

void CTaskUploadList::JoinEnded(std::unique_lock<std::mutex>& lock)
{
    // With A, B and C listed and B ended, A and C stay listed and m_rgEnded becomes empty, both
    // under one lock, so WaitAll can compare the sizes.
    std::vector<CSubmitTaskThread*> rgEnded;
    rgEnded.swap(m_rgEnded);
    for (CSubmitTaskThread* p : rgEnded)
        m_rgThreads.erase(std::remove(m_rgThreads.begin(), m_rgThreads.end(), p), m_rgThreads.end());
    // An ended thread has only its return left to run: the join is short, and is done without the lock.
    lock.unlock();
    for (CSubmitTaskThread* p : rgEnded)
    {
        p->Wait();
        delete p;
    }
    lock.lock();
}

void CTaskUploadList::StopAll()
{
    std::vector<CSubmitTaskThread*> rgThreads;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bStopping = true;
        rgThreads.swap(m_rgThreads);
        m_rgEnded.clear();
    }
    // Interrupting all before the first join lets the uploads wind down together. The lock is
    // already released, because an ending thread needs it in OnThreadEnded and Wait would
    // otherwise deadlock.
    for (CSubmitTaskThread* p : rgThreads)
        p->Interrupt();
    for (CSubmitTaskThread* p : rgThreads)
    {
        p->Wait();
        delete p;
    }
}

bool CTaskUploadList::IsStopping() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_bStopping;
}

bool CTaskUploadList::WaitAll(int nMs)
{
    std::unique_lock<std::mutex> lock(m_cs);
    // Equal sizes, 0 and 0 included, mean that no listed upload is still running.
    const bool bAll = m_cvEnded.wait_for(lock, std::chrono::milliseconds(nMs),
                                         [this] { return m_rgEnded.size() == m_rgThreads.size(); });
    JoinEnded(lock);
    return bAll;
}

size_t CTaskUploadList::GetThreadCount() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_rgThreads.size();
}

std::vector<TASK_UPLOAD_END> CTaskUploadList::GetEnded() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_rgEnds;
}

void CTaskUploadList::OnThreadEnded(CSubmitTaskThread* pThread, const TASK_UPLOAD_END& end, uint32_t nDlgID)
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_rgEnds.push_back(end);
    // Once stopping has begun StopAll holds the thread and joins it.
    if (!m_bStopping)
    {
        m_rgEnded.push_back(pThread);
        // Whether the dialog is still open is asked, as the upload's end always has, and only reported.
        const bool bDialogOpen = g_MemID.IsMemValid(nDlgID);
        // The sink runs with m_cs held, so it must not call a method of this list that locks.
        m_fnLog(L"Task upload ended: " + std::wstring(end.szOutcome.begin(), end.szOutcome.end()) + L", exit code " +
                std::to_wstring(end.nExitCode) + L", " + std::to_wstring(end.nBytesSent) + L" photo bytes sent, " +
                std::to_wstring(end.nBytesReceived) + L" bytes received, " + std::to_wstring(end.nReplies) +
                L" replies, dialog " + (bDialogOpen ? L"open" : L"closed"));
    }
    m_cvEnded.notify_all();
}
