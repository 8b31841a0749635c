// The algorithm worker: one background thread that runs one job at a time (an algorithm with its images, record and
// step id) and reports its progress and its end as MSG_ALGORITHM_PROGRESS to the call sprite, plus the helper pool
// (one thread a processor, at most eight) that runs the strips of one algorithm in parallel. Jobs are submitted, the
// call sprite set and aborts asked on the main thread; the algorithms run on the worker; the strips on the helpers.
// g_AThread is the program's one worker, set by the application shell after Start and cleared by Stop. Dialogs reach
// it through IAlgorithmWorker (AlgorithmWorker.h), the part a caller uses.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Lib/SpriteServices/RegisteredThread.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

class CAlgorithm;
class CAlgorithmHelpThread;
class CHalvicImage16;
class CMessageSprite;
class CSpriteServices;

// Most helper threads the pool starts, whatever the processor count.
constexpr int MAX_HELPER_THREADS = 8;
// Constructor argument: one helper a processor, 1..MAX_HELPER_THREADS.
constexpr int HELPERS_AUTOMATIC = -1;

class CAlgorithmThread : public CRegisteredThread, public IAlgorithmWorker
{
public:
    // pServices receives the messages and the thread registration (null: nothing is posted or registered);
    // nHelpers is HELPERS_AUTOMATIC or an exact count 0..MAX_HELPER_THREADS (0 runs every strip on the worker).
    explicit CAlgorithmThread(CSpriteServices* pServices, int nHelpers = HELPERS_AUTOMATIC);
    ~CAlgorithmThread() override;
    CAlgorithmThread(const CAlgorithmThread&) = delete;
    CAlgorithmThread& operator=(const CAlgorithmThread&) = delete;

    // Starts the helpers (one that cannot start is dropped) and the worker, and installs the pool as the runner of
    // the image core's strips (Lib/ImageCore/StripRunner.h); false when the worker cannot start.
    bool Start();
    // Lets a running job end, drops one not yet started, ends the worker and the helpers and waits for them; clears
    // g_AThread when it points here. Not on the worker thread. Safe to call twice.
    void Stop();
    void StopAndWait() override { Stop(); }

    // Waits until the worker is idle, fills the algorithm's images and parameter pointer and queues the job.
    // Returns 0 when queued, 1 when the worker is not running. The caller keeps the algorithm, both images and the
    // record alive until the end message (or until WaitWhileBusy returns). Not on the worker thread.
    int DoAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam,
                    int nStepID) override;
    // The receiver of MSG_ALGORITHM_PROGRESS (null: nobody). Once SetCallSprite(null) has returned, nothing more is
    // posted to the previous one.
    void SetCallSprite(CMessageSprite* pSprite) override;
    CMessageSprite* GetCallSprite() const override { return m_pCallSprite.load(); }
    // True from DoAlgorithm until the job's end message has been posted.
    bool IsBusy() const override { return m_bBusy.load(); }
    // Returns when no job is queued or running. Not on the worker thread, where it would wait for ever.
    void WaitWhileBusy() override;
    // Asks the running job to stop; its helpers take no further strip and its loops see AssertAbort.
    void Abort() override;
    // While a job runs: the abort request (cleared when bReset). While none runs: false, flag untouched.
    bool CheckAbort(bool bReset);
    // True when at least one helper thread runs.
    bool HaveMultiCore() const { return !m_rgHelpers.empty(); }
    int HelperCount() const { return static_cast<int>(m_rgHelpers.size()); }

    // Runs all strip tasks of pAlgorithm (built by SplitToTasks) and returns its m_bSuccess once no helper holds the
    // algorithm any more. One task runs on the calling thread; several go to the helpers, or run on the calling
    // thread when there is no helper or the caller is itself a helper. False when there are no tasks. On the worker
    // it also clears the abort request, so an abort ends the strip phase but not the steps after it.
    bool ProcessAllTasks(CAlgorithm* pAlgorithm);
    // The same on the calling thread alone (the pool-less path, also used where no worker exists).
    static bool ProcessTasksInline(CAlgorithm* pAlgorithm);

    // Posts a progress percent to the call sprite.
    void PostProgress(int nPercent);
    // The window services this worker posts to (null: none), whose render lock a job takes to change an image the
    // render thread may draw.
    CSpriteServices* GetServices() const { return m_pServices; }

    // The worker this thread belongs to (as the worker itself or one of its helpers); null on any other thread.
    static CAlgorithmThread* Current();
    // Marks the calling thread as a helper of pOwner (called by the helper body).
    static void BindHelperThread(CAlgorithmThread* pOwner);
    // A helper calls this before it works on an algorithm: whether that algorithm's run belongs to the job.
    static void SetServingJob(bool bJob);
    // True when the calling thread works for its worker's job and that job has been asked to abort: false on every
    // thread outside the pool, and on helpers serving a strip run that some other thread started.
    static bool IsJobAbortedHere();
    // The same, but true for the rest of the job once an abort was asked: the end of a strip run clears the request
    // for the steps after it, yet a job made of several algorithms in turn (a scheme) must still stop after the one
    // that was running.
    static bool WasJobAbortAskedHere();
    // The automatic helper count for a processor count (0: unknown): 1..MAX_HELPER_THREADS.
    static int HelperCountFor(unsigned nProcessors);

private:
    void Entry();
    void RunJob(CAlgorithm* pAlgorithm, int nStepID);

    CSpriteServices* m_pServices;
    int m_nHelpersAsked;
    std::vector<std::unique_ptr<CAlgorithmHelpThread>> m_rgHelpers;
    // Strip runs handed to the helpers and not yet over, and whether Stop is taking the helpers down. A thread
    // outside the pool (a thumbnail loader) may run strips while another stops the worker: Stop waits for the runs
    // in hand, and the runs asked after it run on their own thread, so none waits for a helper that is gone.
    std::mutex m_csHelperRuns;
    std::condition_variable m_cvHelperRuns;
    int m_nHelperRuns = 0;
    bool m_bHelpersStopping = false;

    std::mutex m_csJob;                    // guards the job slot, m_bStop and m_bRunning
    std::condition_variable m_cvJob;       // job queued, job ended, or stop asked
    CAlgorithm* m_pAlgorithm = nullptr;    // the job slot; not owned
    int m_nStepID = 0;
    bool m_bStop = false;
    bool m_bRunning = false;               // the worker thread accepts jobs
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bAbortAsked{false}; // an abort was asked since the job started; cleared only by the next job

    std::mutex m_csCallSprite;             // held while the call sprite changes and while a message is posted
    std::atomic<CMessageSprite*> m_pCallSprite{nullptr};

    std::thread m_thread;
};

// The program's one algorithm worker; null before it starts and after it stops. Threads outside the worker's pool
// (the thumbnail loaders) read it while the window may be stopping the worker: read it once into a pointer.
extern std::atomic<CAlgorithmThread*> g_AThread;

// Whether the program's worker exists and runs a job.
bool IsWorkerBusy();
