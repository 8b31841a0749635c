// Sprite services whose render lock is a real lock, for tests of jobs whose destination may be a layer the interface
// draws meanwhile. The observer watches one image: each time any thread enters or leaves the lock it notes the
// image's block, and Draw reads the image as a render pass would, holding the lock. A job that exchanges the image's
// block under the lock shows as one hold entered with the old block and left with the new one; an exchange outside
// the lock shows (when something drew in between) as a hold left with one block and the next entered with another,
// and under ThreadSanitizer as a race with Draw. Header-only: only test executables that link the Algorithm target
// include it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/TestAlgorithmWorker.h"

class CRenderLockObserver : public CFakeSpriteServices
{
public:
    explicit CRenderLockObserver(const CHalvicImage16& watched) : m_watched(watched) {}

    void Lock(bool bEnter) override
    {
        if (bEnter)
        {
            m_csRender.lock();
            Note(true);
        }
        else
        {
            Note(false);
            m_csRender.unlock();
        }
        CFakeSpriteServices::Lock(bEnter);
    }

    // Reads every pixel of the watched image under the lock, as the render thread draws a layer; their sum.
    uint64_t Draw()
    {
        Lock(true);
        uint64_t nSum = 0;
        if (m_watched.m_pBits)
            for (uint32_t i = 0; i < m_watched.m_nWidth * m_watched.m_nHeight; ++i)
                nSum += m_watched.m_pBits[i].r + m_watched.m_pBits[i].a;
        Lock(false);
        return nSum;
    }

    // True when the watched image went from block pBefore to another one within a single hold of the lock.
    bool ChangedWithinOneHold(const CPixel16* pBefore) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_csRender);
        for (size_t i = 0; i + 1 < m_rgEvents.size(); ++i)
            if (m_rgEvents[i].bEnter && !m_rgEvents[i + 1].bEnter && m_rgEvents[i].pBlock == pBefore &&
                m_rgEvents[i + 1].pBlock != pBefore)
                return true;
        return false;
    }
    // True when the watched image's block changed while nobody held the lock.
    bool ChangedOutsideTheLock() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_csRender);
        for (size_t i = 0; i + 1 < m_rgEvents.size(); ++i)
            if (!m_rgEvents[i].bEnter && m_rgEvents[i + 1].bEnter && m_rgEvents[i].pBlock != m_rgEvents[i + 1].pBlock)
                return true;
        return false;
    }

private:
    struct EVENT
    {
        bool bEnter;
        const CPixel16* pBlock;
    };
    // Called with the lock held.
    void Note(bool bEnter) { m_rgEvents.push_back({bEnter, m_watched.m_pBits}); }

    const CHalvicImage16& m_watched;
    mutable std::recursive_mutex m_csRender;
    std::vector<EVENT> m_rgEvents;
};

// Runs alg from pSrc into pDst (the image the observer watches) as one job on a worker with two helpers that posts to
// the observer, while a thread of the test draws the watched image until the job has ended. True when the job's end
// message reported success.
inline bool RunWhileDrawn(CRenderLockObserver& observer, CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst,
                          void* pParam)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/2, &observer);
    if (!worker.Started())
        return false;
    worker.Worker().SetCallSprite(CFakeSpriteServices::FakeSprite(0));
    std::atomic<bool> bStop{false};
    std::thread render([&] {
        while (!bStop)
            observer.Draw();
    });
    const bool bQueued = worker.Worker().DoAlgorithm(&alg, pSrc, pDst, pParam, 0) == 0;
    worker.Worker().WaitWhileBusy();
    bStop = true;
    render.join();
    for (const CFakeSpriteServices::POSTED& m : observer.Posted())
        if (m.wParam == ALGORITHM_END_BASE)
            return bQueued && m.lParam == 1;
    return false;
}
