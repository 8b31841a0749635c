// CSteppedWorker: an algorithm worker that a test steps by hand, with the worker's interface, so dialogs run their
// jobs on it exactly as on g_AThread (install it with CAlgorithmDialog::SetWorker). A queued job stays "running"
// until the test ends it: PostProgress sends a percent, Finish ends it with a result, RunToEnd runs the algorithm on
// the test's thread and ends it with the algorithm's result. The messages go through the window's posting, to the
// call sprite of the moment, like the real worker's. Waiting for the worker ends a running job as the real worker
// would have ended it: an aborted job fails without running, another runs to its end. It records every job, abort
// and wait. Test thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Src/Algorithm/Framework/AlgorithmWorker.h"

class CSpriteServices;

class CSteppedWorker : public IAlgorithmWorker
{
public:
    // One job as DoAlgorithm got it.
    struct JOB
    {
        CAlgorithm* pAlgorithm = nullptr;
        CHalvicImage16* pSrc = nullptr;
        CHalvicImage16* pDst = nullptr;
        void* pParam = nullptr;
        int nStepID = 0;
    };

    explicit CSteppedWorker(CSpriteServices* pServices) : m_pServices(pServices) {}

    // IAlgorithmWorker. DoAlgorithm first ends a running job as WaitWhileBusy does; it refuses (1) after
    // SetRefuseJobs(true).
    int DoAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam,
                    int nStepID) override;
    void SetCallSprite(CMessageSprite* pSprite) override { m_pCallSprite = pSprite; }
    CMessageSprite* GetCallSprite() const override { return m_pCallSprite; }
    bool IsBusy() const override { return m_bBusy; }
    void WaitWhileBusy() override;
    void Abort() override;

    // Stepping the running job: a percent, or its end with a result (the end message, then idle).
    void PostProgress(int nPercent);
    void Finish(bool bOk);
    // Runs the running job's algorithm here and ends the job with its result; false when none runs.
    bool RunToEnd();
    void SetRefuseJobs(bool bRefuse) { m_bRefuse = bRefuse; }

    const std::vector<JOB>& Jobs() const { return m_rgJobs; }
    // Aborts asked while a job ran, and in all.
    int AbortsOfJobs() const { return m_nJobAborts; }
    int Aborts() const { return m_nAborts; }
    int Waits() const { return m_nWaits; }
    // Whether the running job was asked to abort.
    bool IsAbortAsked() const { return m_bAbortAsked; }

private:
    void Post(uint64_t wParam, int64_t lParam);

    CSpriteServices* m_pServices;
    CMessageSprite* m_pCallSprite = nullptr;
    std::vector<JOB> m_rgJobs;
    bool m_bBusy = false;
    bool m_bAbortAsked = false;
    bool m_bRefuse = false;
    int m_nJobAborts = 0;
    int m_nAborts = 0;
    int m_nWaits = 0;
};
