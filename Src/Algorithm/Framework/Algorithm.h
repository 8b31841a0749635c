// The base of every image algorithm: source and destination images and the caller's parameter pointer (filled by
// the worker or by an outer algorithm), nested progress ranges, abort polling, and the horizontal strip tasks through
// which the helper pool processes a large image in parallel. The algorithm, its images and its record belong to the
// caller, who keeps them alive until the job has ended; the base frees none of them.
//
// How an algorithm is written on it (in its DoAlgorithm, on the worker thread):
//   if (!CheckSourceAndDest() || !CopyParamRecord(m_param, m_pParam)) return false;
//   ...prepare read-only tables from m_param...
//   if (!SplitToTasks(KERNEL_REACH_ROWS, 0)) return false;
//   return RunTasks();            // g_AThread->ProcessAllTasks(this), or inline where no worker exists
// and DoProcess(pTask) turns block rows [nDstFrom - nSrcFrom, nDstTo - nSrcFrom) of pTask->pSrcBlock into the same
// rows of pTask->pDstBlock. Strip-less algorithms call ReportAndCheckAbort once per sweep or row band.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Src/Algorithm/Framework/AlgorithmTask.h"
#include "Src/Algorithm/Framework/ParamRecord.h"

class CHalvicImage16;

// Border modes for the context rows of a strip that lie outside the image.
constexpr int BORDER_ZERO = 0;    // zeros
constexpr int BORDER_REPEAT = 1;  // the first or last row
constexpr int BORDER_MIRROR = 2;  // mirrored without repeating the edge row (row -1 reads row 1)
constexpr int BORDER_DEFAULT = -1; // PeekTask: the algorithm's m_nBorderMode

// Automatic strip sizing: split only images of at least this many pixels ...
constexpr uint64_t STRIP_MIN_PIXELS = 900000;
// ... whose context rows (above and below) take at most this many pixels a strip ...
constexpr uint64_t STRIP_MAX_CONTEXT_PIXELS = 150000;
// ... into strips of about this many pixels of their own.
constexpr uint64_t STRIP_OWN_PIXELS = 300000;

class CAlgorithm
{
public:
    CAlgorithm();
    virtual ~CAlgorithm();
    CAlgorithm(const CAlgorithm&) = delete;
    CAlgorithm& operator=(const CAlgorithm&) = delete;

    // Runs the whole algorithm. The base requires a source image and does nothing else.
    virtual bool DoAlgorithm();
    // Processes one strip: reads pTask->pSrcBlock, writes pTask->pDstBlock. False is a real failure (an aborted strip
    // returns true). Runs on up to eight helper threads at once: it writes no member and takes no lock.
    virtual bool DoProcess(ALGORITHM_TASK* pTask);
    // After a strip succeeded on a helper: reports strip progress when the run has several strips.
    virtual void OnFinishTask(ALGORITHM_TASK* pTask);
    // Copies block rows nOffsetY.. into destination rows [nFrom, nTo); skips a block that does not fit.
    virtual void PutBackBlock(CHalvicImage16* pBlock, int nFrom, int nTo, int nOffsetY);
    // Hook to fill a task's blocks itself; true when it has. The base returns false (the framework fills them).
    virtual bool PrepareTaskBlock(ALGORITHM_TASK* pTask, CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock);

    // Progress. This algorithm reports into [nStart, nEnd] of pParent's range (null: of the user's 0..100).
    void SetProgressInfo(CAlgorithm* pParent, int nStart, int nEnd);
    // Maps n (0..100 of this algorithm) into its range and forwards it to the parent, or posts it when top-level;
    // a value equal to the last one is dropped. Callable from several helpers at once.
    void SetProgress(int n);
    // Narrows the range to [nFrom, nTo] percent of the current one; RecoverPreviousProg restores it (one level).
    void TempModifyProgressRange(int nFrom, int nTo);
    void RecoverPreviousProg();

    // Builds the strip tasks: nOverlap context rows above and below each strip, nRows source rows a strip or 0 for
    // automatic sizing. An empty destination image becomes a copy of the source first. False (no tasks) when there
    // is no source image or that copy fails.
    bool SplitToTasks(int nOverlap, int nRows);
    // Hands the next waiting task to a helper with its blocks filled (nBorder as BORDER_*), or null when none is left
    // or the job is being aborted (then every waiting task is marked done).
    ALGORITHM_TASK* PeekTask(CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock, int nBorder);
    // Runs waiting tasks on the calling thread in the two given blocks until none is left: DoProcess, put-back and
    // OnFinishTask for each. What a helper does with an algorithm handed to it.
    void ProcessWaitingTasks(CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock);
    // True when no task is waiting or running (failed tasks count as finished).
    bool AllTaskDone();
    void ClearTasks();
    bool HaveMultipleTasks() const { return m_rgTasks.size() > 1; }
    // Enters (true) or leaves (false) the task lock.
    void Lock(bool bLock);

    // True when the job running on this thread's worker has been asked to abort. Always false on threads that are
    // not the worker or one of its helpers, so code shared with the main thread never sees another job's abort.
    static bool AssertAbort();

    std::vector<ALGORITHM_TASK> m_rgTasks;
    CAlgorithm* m_pProgParent = nullptr;
    int m_nProgStart = 0;
    std::atomic<int> m_nProgCur{0};
    int m_nProgEnd = 100;
    int m_nSavedProgStart = 0;
    int m_nSavedProgEnd = 100;
    int m_nBorderMode = BORDER_REPEAT;
    int m_nProgLevel = 0;
    std::atomic<bool> m_bSuccess{false};  // overall success of the last strip run
    std::mutex m_csTasks;                 // guards m_rgTasks' states and block pointers
    CHalvicImage16* m_pSrcImage = nullptr; // not owned
    CHalvicImage16* m_pDstImage = nullptr; // may be null; not owned
    void* m_pParam = nullptr;              // the caller's parameters; never read by the base

protected:
    // Shared input checks of DoAlgorithm: a source with pixels; and a destination that is empty or of its size.
    bool CheckSource() const;
    bool CheckSourceAndDest() const;
    // Runs the tasks built by SplitToTasks on g_AThread's pool (inline on this thread where no worker exists, or on
    // a helper thread); returns m_bSuccess.
    bool RunTasks();
    // For algorithms without strips, once per sweep or row band: SetProgress(nPercent), then true when the job is
    // being aborted and the algorithm should stop.
    bool ReportAndCheckAbort(int nPercent);

private:
    friend class CAlgorithmThread;
    friend class CAlgorithmHelpThread;
    // The per-run handshake: the helpers handed this algorithm in the current strip run that have not yet let go of
    // it (guarded by m_csTasks). The run ends only when it is 0, so no helper touches a finished algorithm.
    void BeginHelperRun(int nHelpers);
    void ReleaseHelperRun();
    void WaitForHelperRun();
    // DoProcess with an escaping exception (a growing vector, say) counted as a failed strip.
    bool SafeProcess(ALGORITHM_TASK* pTask);
    int m_nRunHolders = 0;
    std::condition_variable m_cvRunDone;
    // True when the current strip run belongs to the worker's job (started on the worker or one of its helpers):
    // only such a run heeds the job's abort. A run started on another thread finishes whatever the job does.
    bool m_bJobRun = false;
};
