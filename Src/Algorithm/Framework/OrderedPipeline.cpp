// The ordered pipeline: lanes on the strip runner take jobs in order and hand the prepared ones over in order.
#include "Src/Algorithm/Framework/OrderedPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

namespace
{
// Beyond one job a thread, two more may wait for their hand-over.
constexpr int AHEAD_SPARE = 2;

// The abort of the job the calling thread works for. The worker clears its request at the end of every strip run it
// starts itself (a job run inline on it does), so the request once asked is read as well.
bool IsAbortAsked()
{
    return IsStripWorkAborted() || CAlgorithmThread::WasJobAbortAskedHere();
}

class CPipeline
{
public:
    CPipeline(int nJobs, int nAhead, const std::function<void(int)>& fnPrepare,
              const std::function<bool(int)>& fnHandOver)
        : m_nJobs(nJobs), m_nAhead(std::max(1, nAhead)), m_rgPrepared(size_t(nJobs), 0), m_fnPrepare(fnPrepare),
          m_fnHandOver(fnHandOver)
    {
    }

    // One lane: takes the next job while the window allows, prepares it, and hands over what is ready.
    void RunLane()
    {
        for (;;)
        {
            int nJob = 0;
            {
                std::unique_lock<std::mutex> lock(m_cs);
                m_cv.wait(lock, [this] { return m_bStopped || m_nNext >= m_nJobs || m_nNext - m_nHanded < m_nAhead; });
                if (m_bStopped || m_nNext >= m_nJobs)
                    return;
                if (IsAbortAsked())
                {
                    Stop();
                    return;
                }
                nJob = m_nNext++;
            }
            // A job that throws counts as prepared: the hand-over finds whatever it left, so the lanes waiting for
            // the window are not left waiting for it.
            try
            {
                m_fnPrepare(nJob);
            }
            catch (...)
            {
            }
            HandOverReady(nJob);
        }
    }

    bool AllHandedOver()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_nHanded == m_nJobs;
    }

private:
    // Marks nJob prepared and, unless another lane is handing over already, hands over every job that is ready in
    // order. The lock is not held during a hand-over, so the other lanes go on meanwhile; the lane that hands over
    // sees every job marked while it did, since it looks again under the lock.
    void HandOverReady(int nJob)
    {
        std::unique_lock<std::mutex> lock(m_cs);
        m_rgPrepared[size_t(nJob)] = 1;
        if (m_bHanding)
            return;
        m_bHanding = true;
        while (!m_bStopped && m_nHanded < m_nJobs && m_rgPrepared[size_t(m_nHanded)] != 0)
        {
            const int nHead = m_nHanded;
            lock.unlock();
            bool bGoOn = false;
            try
            {
                bGoOn = !IsAbortAsked() && m_fnHandOver(nHead);
            }
            catch (...)
            {
            }
            lock.lock();
            if (!bGoOn)
            {
                Stop();
                break;
            }
            ++m_nHanded;
            m_cv.notify_all();
        }
        m_bHanding = false;
    }

    // Under the lock.
    void Stop()
    {
        m_bStopped = true;
        m_cv.notify_all();
    }

    const int m_nJobs;
    const int m_nAhead;
    std::mutex m_cs;              // guards everything below
    std::condition_variable m_cv; // a job handed over, or the run stopped
    int m_nNext = 0;              // the next job to start
    int m_nHanded = 0;            // jobs handed over
    bool m_bStopped = false;
    bool m_bHanding = false;      // a lane is handing jobs over
    std::vector<uint8_t> m_rgPrepared;
    const std::function<void(int)>& m_fnPrepare;
    const std::function<bool(int)>& m_fnHandOver;
};
} // namespace

int PipelineAhead(int nThreads)
{
    return std::max(1, nThreads) + AHEAD_SPARE;
}

bool RunOrderedPipeline(int nJobs, int nAhead, const std::function<void(int)>& fnPrepare,
                        const std::function<bool(int)>& fnHandOver)
{
    if (nJobs <= 0)
        return true;
    CPipeline pipeline(nJobs, nAhead, fnPrepare, fnHandOver);
    const int nLanes = std::max(1, std::min(StripThreads(), nJobs));
    try
    {
        RunStrips(nLanes, [&pipeline](int) {
            pipeline.RunLane();
            return true;
        });
    }
    catch (...)
    {
    }
    // Strips the runner skipped or never reached leave jobs unstarted: the calling thread takes them (it stops at
    // once when the job is being aborted or the run has stopped).
    pipeline.RunLane();
    return pipeline.AllHandedOver();
}
