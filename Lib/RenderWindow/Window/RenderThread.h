// CRenderThread: the background thread that redraws the window about 20 times a second. It waits until the window
// says it is ready, then runs one render pass of the core every RENDER_PERIOD_MS (a pass that takes longer is
// followed at once by the next); a wake request (input the user waits to see answered) runs the next pass at once.
// It registers with the core before it runs, so the window's close stops it like any other registered thread, and a
// stop request wakes it at once instead of after its sleep.
// The thread touches no window-library function: the pass composes into the core's canvases and the core's
// OnFrameComposed hook asks the main thread to repaint.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Lib/SpriteServices/RegisteredThread.h"

class CRenderCore;

class CRenderThread : public CRegisteredThread
{
public:
    // Milliseconds from the start of one pass to the start of the next.
    static constexpr uint32_t RENDER_PERIOD_MS = 50;

    // nPeriodMs: milliseconds from the start of one pass to the start of the next (tests give a long one).
    explicit CRenderThread(CRenderCore& core, uint32_t nPeriodMs = RENDER_PERIOD_MS);
    ~CRenderThread() override;
    CRenderThread(const CRenderThread&) = delete;
    CRenderThread& operator=(const CRenderThread&) = delete;

    // Registers with the core and starts the thread; false (and not registered) when the thread cannot be started.
    bool Run();
    // Lets the passes begin (the window's initialisation is done). Any thread.
    void SetReady();
    // Runs the next pass now instead of at the end of the period, once the passes have begun: a wheel notch or a
    // key is answered in the next frame, not after the tick. A request during a pass gets one more pass right
    // after it. Any thread.
    void Wake();
    // Asks the thread to stop and joins it; does nothing for a thread never started or already joined.
    void StopAndWait() override;
    // Passes run so far (for tests and the idle measurement).
    uint64_t GetPassCount() const;
    // From Run until the thread's body has ended.
    bool IsRunning() const;

private:
    void Entry();

    CRenderCore& m_core;
    const uint32_t m_nPeriodMs;
    std::thread m_thread;
    mutable std::mutex m_cs;
    std::condition_variable m_cv;
    bool m_bReady = false;
    bool m_bStop = false;
    bool m_bWake = false; // a pass is wanted before the period ends
    bool m_bRunning = false;
    uint64_t m_nPasses = 0;
};
