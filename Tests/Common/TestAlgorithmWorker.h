// A started algorithm worker for tests, installed as g_AThread for its lifetime, posting to a fake call sprite:
// Run submits one job and waits for its end, as a dialog would; RunFunction runs a function as such a job. Given a
// window's sprite services instead, it posts there and leaves the call sprite to the code under test (dialogs).
// Header-only, for tests that link Algorithm.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Tests/Common/FakeSpriteServices.h"

class CTestAlgorithmWorker
{
public:
    // nHelpers: an exact helper count (0..8) or HELPERS_AUTOMATIC. pServices: where the messages go (null: the
    // fake services with their fake call sprite).
    explicit CTestAlgorithmWorker(int nHelpers, CSpriteServices* pServices = nullptr)
        : m_worker(pServices ? pServices : &m_services, nHelpers), m_pPrevious(g_AThread)
    {
        m_bStarted = m_worker.Start();
        g_AThread = &m_worker;
        if (!pServices)
            m_worker.SetCallSprite(CFakeSpriteServices::FakeSprite(0));
    }
    ~CTestAlgorithmWorker()
    {
        m_worker.Stop();
        g_AThread = m_pPrevious;
    }
    CTestAlgorithmWorker(const CTestAlgorithmWorker&) = delete;
    CTestAlgorithmWorker& operator=(const CTestAlgorithmWorker&) = delete;

    bool Started() const { return m_bStarted; }
    CAlgorithmThread& Worker() { return m_worker; }
    CFakeSpriteServices& Services() { return m_services; }

    // Runs one job on the worker and waits for it; true when its end message reported success.
    bool Run(CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam = nullptr, int nStepID = 0)
    {
        m_services.ClearPosted();
        if (m_worker.DoAlgorithm(&alg, pSrc, pDst, pParam, nStepID) != 0)
            return false;
        m_worker.WaitWhileBusy();
        for (const CFakeSpriteServices::POSTED& m : m_services.Posted())
            if (m.wParam == static_cast<uint64_t>(nStepID) + ALGORITHM_END_BASE)
                return m.lParam == 1;
        return false;
    }

    // Runs fn on the worker as one job's DoAlgorithm, as an engine runs there, and waits; fn's result.
    bool RunFunction(std::function<bool()> fn)
    {
        CFunctionJob job(std::move(fn));
        return Run(job, nullptr, nullptr);
    }

private:
    CFakeSpriteServices m_services;
    CAlgorithmThread m_worker;
    CAlgorithmThread* m_pPrevious;
    bool m_bStarted = false;
};
