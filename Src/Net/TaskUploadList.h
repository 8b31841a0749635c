// CTaskUploadList: the task uploads the program has running. The main window owns one for its life and installs it;
// every valid submit of the task dialog starts its upload thread through it. Threads that ended are joined when the
// next one starts; StopAll (at shutdown, and in the destructor) sets the stop flag, interrupts every upload's
// connection and joins every thread, so no upload outlives the program. After stopping has begun the threads touch
// nothing outside their own objects and this list: their end line is no longer written and the live-object
// registry no longer asked.
// Threads: Start, StopAll and the queries on the main thread; OnThreadEnded on the upload threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Src/Net/TaskLink.h"

class CSubmitTaskThread;

// How one upload ended, for the log line and for the tests.
struct TASK_UPLOAD_END
{
    int nExitCode = 0;             // 0: the exchange ran; 1: no connection, or no memory for the photo's copy
    std::string szOutcome;         // "sent", "refused", "no connection", "untrusted certificate", ...
    uint64_t nBytesSent = 0;       // payload bytes of the photo sent
    uint64_t nBytesReceived = 0;   // bytes received from the service
    int nReplies = 0;              // replies taken
};

class CTaskUploadList
{
public:
    static constexpr int DEFAULT_TIMEOUT_MS = 15000;
    // Where an end line goes (the program's log by default).
    using LogSink = std::function<void(const std::wstring& szLine)>;

    // nTimeoutMs bounds the connect and each read of every upload; fnLink makes their links (empty: TLS links from
    // the program's module); fnLog takes the end lines (empty: the program's log).
    explicit CTaskUploadList(int nTimeoutMs = DEFAULT_TIMEOUT_MS, TaskLinkFactory fnLink = {}, LogSink fnLog = {});
    ~CTaskUploadList();
    CTaskUploadList(const CTaskUploadList&) = delete;
    CTaskUploadList& operator=(const CTaskUploadList&) = delete;

    // The list the task dialog starts its uploads through (null: none, and a submit starts nothing).
    static void Install(CTaskUploadList* pList);
    static CTaskUploadList* GetInstalled();

    // Takes the thread (made for this list), creates and runs it; false (the thread deleted) when stopping has
    // begun or it cannot be created or started. Ended threads are joined first.
    bool Start(CSubmitTaskThread* pThread);
    // Sets the stop flag, interrupts every upload and joins every thread. Later starts are refused.
    void StopAll();
    bool IsStopping() const;
    // Waits until every started upload has ended, at most nMs; false when some still run. Ended threads are joined.
    bool WaitAll(int nMs);
    // Uploads started and not yet joined.
    size_t GetThreadCount() const;
    // How each upload ended, in the order they ended.
    std::vector<TASK_UPLOAD_END> GetEnded() const;

    int GetTimeoutMs() const { return m_nTimeoutMs; }
    std::unique_ptr<ITaskLink> MakeLink() const;
    // Upload thread, as its last act: records the end; unless stopping has begun, writes the end line and asks the
    // live-object registry whether the dialog (by its id) is still open, without acting on the answer.
    void OnThreadEnded(CSubmitTaskThread* pThread, const TASK_UPLOAD_END& end, uint32_t nDlgID);

private:
    void JoinEnded(std::unique_lock<std::mutex>& lock);

    const int m_nTimeoutMs;
    TaskLinkFactory m_fnLink;
    LogSink m_fnLog;
    mutable std::mutex m_cs;
    std::condition_variable m_cvEnded;
    bool m_bStopping = false;
    std::vector<CSubmitTaskThread*> m_rgThreads; // started, not joined
    std::vector<CSubmitTaskThread*> m_rgEnded;   // their Entry has returned or is returning: Wait does not block
    std::vector<TASK_UPLOAD_END> m_rgEnds;
};
