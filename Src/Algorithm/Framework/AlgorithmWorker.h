// IAlgorithmWorker: what a caller sees of the one algorithm worker (g_AThread): submitting a job, naming the sprite
// its progress and end messages go to, asking it to abort, and waiting until it is idle. CAlgorithmThread is the
// program's worker; dialogs reach it through this interface, so their tests can step a job by hand.
// Threads: every call on the main thread (never on the worker itself, where waiting would never end).
#pragma once

class CAlgorithm;
class CHalvicImage16;
class CMessageSprite;

class IAlgorithmWorker
{
public:
    virtual ~IAlgorithmWorker() = default;

    // Waits until no job runs, hands the algorithm its images and record and queues it under the step id. 0 when
    // queued, another value when the worker does not take jobs. The caller keeps everything alive until the job's
    // end message (or until WaitWhileBusy returns).
    virtual int DoAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam,
                            int nStepID) = 0;
    // The receiver of MSG_ALGORITHM_PROGRESS (null: nobody). Once it returned, nothing more goes to the previous one.
    virtual void SetCallSprite(CMessageSprite* pSprite) = 0;
    virtual CMessageSprite* GetCallSprite() const = 0;
    // True from DoAlgorithm until the job's end message has been posted.
    virtual bool IsBusy() const = 0;
    // Returns when no job is queued or running.
    virtual void WaitWhileBusy() = 0;
    // Asks the running job to stop at its next abort check.
    virtual void Abort() = 0;
};
