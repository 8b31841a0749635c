// The render thread: wait for the window, then one pass every period (or sooner when woken) until asked to stop.
#include "Lib/RenderWindow/Window/RenderThread.h"

#include <chrono>
#include <system_error>

#include "Lib/RenderWindow/Core/RenderCore.h"

CRenderThread::CRenderThread(CRenderCore& core, uint32_t nPeriodMs) : m_core(core), m_nPeriodMs(nPeriodMs)
{
}

CRenderThread::~CRenderThread()
{
    StopAndWait();
}

bool CRenderThread::Run()
{
    if (m_thread.joinable())
        return false;
    // Registered before it runs: a close that comes before the thread's first instruction still stops it.
    m_core.RegisterThread(this);
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bRunning = true;
    }
    try
    {
        m_thread = std::thread([this] { Entry(); });
    }
    catch (const std::system_error&)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bRunning = false;
        m_core.UnRegisterThread(this);
        return false;
    }
    return true;
}

void CRenderThread::SetReady()
{
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bReady = true;
    }
    m_cv.notify_all();
}

void CRenderThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bWake = true;
    }
    m_cv.notify_all();
}

void CRenderThread::StopAndWait()
{
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CRenderThread::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_bRunning;
}

uint64_t CRenderThread::GetPassCount() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nPasses;
}

void CRenderThread::Entry()
{
    {
        std::unique_lock<std::mutex> lock(m_cs);
        m_cv.wait(lock, [this] { return m_bReady || m_bStop; });
    }
    m_core.SetRenderLoopRunning(true);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_cs);
            if (m_bStop)
                break;
            // This pass answers every wake request made so far.
            m_bWake = false;
        }
        const uint32_t t = m_core.Now();
        m_core.RenderOneTime(t);
        // Unsigned difference: a wrap of the 32-bit clock gives a huge value, which means no sleep.
        const uint32_t nElapsed = m_core.Now() - t;
        std::unique_lock<std::mutex> lock(m_cs);
        m_nPasses++;
        if (nElapsed < m_nPeriodMs)
            m_cv.wait_for(lock, std::chrono::milliseconds(m_nPeriodMs - nElapsed),
                          [this] { return m_bStop || m_bWake; });
    }
    m_core.SetRenderLoopRunning(false);
    m_core.UnRegisterThread(this);
    std::lock_guard<std::mutex> lock(m_cs);
    m_bRunning = false;
}
