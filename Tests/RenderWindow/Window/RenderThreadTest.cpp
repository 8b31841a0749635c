// The render thread: no pass before the window is ready, passes once it is, a wake that runs the next pass before
// the period ends, a stop that wakes it from either wait, and its place in the registry (registered before it runs, gone after it ends, stopped with the others last-first).
#include "Lib/RenderWindow/Window/RenderThread.h"

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using TestSprites::CSolidSprite;
using TestSprites::CTestCore;

namespace
{
// A core that signals every composed frame.
class CFrameCore : public CTestCore
{
public:
    void OnFrameComposed(const std::vector<wxRect>& /*rgDamage*/) override
    {
        {
            std::lock_guard<std::mutex> lock(m_cs);
            m_nFrames++;
        }
        m_cv.notify_all();
    }
    // Waits until n frames were composed (false after a generous time-out, which fails the test).
    bool WaitFrames(int n)
    {
        std::unique_lock<std::mutex> lock(m_cs);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_nFrames >= n; });
    }
    std::mutex m_cs;
    std::condition_variable m_cv;
    int m_nFrames = 0;
};

// A registered thread that writes its name into a shared log when it is stopped, with whether the render thread
// was still running then.
class CNamedThread : public CRegisteredThread
{
public:
    CNamedThread(std::string szName, std::vector<std::string>* pLog) : m_szName(std::move(szName)), m_pLog(pLog) {}
    void StopAndWait() override
    {
        m_pLog->push_back(m_szName + (m_pRender && m_pRender->IsRunning() ? " (render running)" : ""));
    }
    std::string m_szName;
    std::vector<std::string>* m_pLog;
    const CRenderThread* m_pRender = nullptr;
};
} // namespace

TEST(RenderThread, DrawsNothingUntilTheWindowIsReady)
{
    CFrameCore core;
    ASSERT_TRUE(core.SetClientSize(64, 64));
    CRenderThread thread(core);
    ASSERT_TRUE(thread.Run());
    thread.StopAndWait(); // wakes it from waiting for the window
    EXPECT_EQ(0u, thread.GetPassCount());
    EXPECT_EQ(0, core.m_nFrames);
}

TEST(RenderThread, ComposesFramesOnceReadyAndStopsAtOnce)
{
    CFrameCore core;
    ASSERT_TRUE(core.SetClientSize(128, 64));
    CSolidSprite s(CPixel8(1, 2, 3, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 128, 64), 0));
    core.AddTopSprite(&s);
    CRenderThread thread(core);
    ASSERT_TRUE(thread.Run());
    thread.SetReady();
    ASSERT_TRUE(core.WaitFrames(1));
    // A change on this thread reaches the screen through the next passes.
    {
        CRenderLock lock(&core);
        s.m_px = CPixel8(9, 9, 9, 255);
        s.SetRedrawFlag();
        s.UpdateRectangle(wxRect(), true);
    }
    ASSERT_TRUE(core.WaitFrames(2));
    thread.StopAndWait(); // wakes it from its sleep between passes
    const uint64_t nPasses = thread.GetPassCount();
    EXPECT_GE(nPasses, 2u);
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    EXPECT_EQ(CPixel8(9, 9, 9, 255), front.GetPixel(127, 63));
    thread.StopAndWait(); // a second stop does nothing
    EXPECT_EQ(nPasses, thread.GetPassCount());
}

TEST(RenderThread, AWakeRunsTheNextPassWithoutWaitingForThePeriod)
{
    // A period no test waits out: every pass after the first comes from a wake (or the test times out).
    constexpr uint32_t HOUR_MS = 3600 * 1000;
    CFrameCore core;
    ASSERT_TRUE(core.SetClientSize(64, 64));
    CSolidSprite s(CPixel8(1, 2, 3, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 64, 64), 0));
    core.AddTopSprite(&s);
    CRenderThread thread(core, /*nPeriodMs=*/HOUR_MS);
    thread.Wake(); // before the window is ready: no pass yet, only the first one once it is
    ASSERT_TRUE(thread.Run());
    thread.SetReady();
    ASSERT_TRUE(core.WaitFrames(1));
    for (int n = 2; n <= 4; n++)
    {
        {
            CRenderLock lock(&core);
            s.m_px = CPixel8(uint8_t(n), 9, 9, 255);
            s.SetRedrawFlag();
            s.UpdateRectangle(wxRect(), true);
        }
        thread.Wake();
        ASSERT_TRUE(core.WaitFrames(n)) << "wake " << n;
    }
    thread.StopAndWait();
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    EXPECT_EQ(CPixel8(4, 9, 9, 255), front.GetPixel(63, 63));
}

TEST(RenderThread, IsRegisteredWhileItRunsAndStoppedFirstAsTheLastRegistered)
{
    // Loader threads register when the window is created, the render thread later: closing stops the render thread
    // first, then the loaders from the last to the first. The render thread leaves the registry when it ends.
    CFrameCore core;
    std::vector<std::string> rgLog;
    CNamedThread loader1("loader1", &rgLog), loader2("loader2", &rgLog);
    core.RegisterThread(&loader1);
    core.RegisterThread(&loader2);
    CRenderThread render(core);
    loader1.m_pRender = loader2.m_pRender = &render;
    ASSERT_TRUE(render.Run());
    render.SetReady();
    EXPECT_TRUE(render.IsRunning());
    core.StopRegisteredThreads();
    EXPECT_EQ((std::vector<std::string>{"loader2", "loader1"}), rgLog) << "the render thread had ended before";

    CRenderThread again(core);
    ASSERT_TRUE(again.Run());
    again.StopAndWait();
    rgLog.clear();
    core.StopRegisteredThreads();
    EXPECT_TRUE(rgLog.empty()) << "a thread that ended unregistered itself";
}
