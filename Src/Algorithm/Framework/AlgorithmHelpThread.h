// One thread of the helper pool: it takes the algorithms handed to it, oldest first, and runs their waiting strip
// tasks until none is left, then lets go of the algorithm (the per-run handshake of CAlgorithm), after which it never
// touches that algorithm again. Owned and started by the algorithm worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CAlgorithm;
class CAlgorithmThread;

class CAlgorithmHelpThread
{
public:
    explicit CAlgorithmHelpThread(CAlgorithmThread* pOwner);
    ~CAlgorithmHelpThread();
    CAlgorithmHelpThread(const CAlgorithmHelpThread&) = delete;
    CAlgorithmHelpThread& operator=(const CAlgorithmHelpThread&) = delete;

    // Starts the thread; false when it cannot be started.
    bool Start();
    // Finishes the algorithms already handed over, then ends the thread and waits for it.
    void Stop();
    // Hands pAlgorithm (not null) to this helper; the caller must have counted it in with BeginHelperRun.
    void SetTask(CAlgorithm* pAlgorithm);
    // Returns when the helper is not working on an algorithm.
    void WaitWhileBusy();

private:
    void Entry();

    CAlgorithmThread* m_pOwner;
    std::mutex m_csQueue;              // guards m_queue and m_bStop
    std::condition_variable m_cvQueue; // signalled when an algorithm is queued or a stop is asked
    std::deque<CAlgorithm*> m_queue;   // not owned
    bool m_bStop = false;
    std::mutex m_csBusy;               // held while working on an algorithm
    std::thread m_thread;
};
