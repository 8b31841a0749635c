// Page memory against the render thread: three editor pages switched round and round while a render thread draws
// the window, so the pictures a swap frees (the view's composite, the canvases) are freed while drawing may be under
// way. Run under ThreadSanitizer by the thread-labelled test runs, where a read of a freed picture shows.
#include <atomic>
#include <chrono>
#include <thread>

#include "Tests/Trevix/Edit/Memory/PageMemoryFixture.h"

namespace
{
class PageMemoryStress : public PageMemoryFixture
{
};

TEST_F(PageMemoryStress, PagesSwitchedWhileTheRenderThreadDraws)
{
    constexpr int SWITCHES = 200;
    CSEditPage* rgPages[] = {&AddPage(1), &AddPage(2), &AddPage(3)};
    std::atomic<bool> bStop{false};
    std::atomic<int> nFrames{0};
    std::thread render([&] {
        uint32_t now = 200000;
        while (!bStop)
        {
            m_h.RenderOneTime(now += CFrameDriver::DEFAULT_FRAME_MS);
            ++nFrames;
            // A pass holds the render lock; back to back passes would leave the switching thread (which needs the
            // lock to free and restore pictures) almost no chance to take it, above all under a sanitizer.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < SWITCHES; ++i)
    {
        CSEditPage& page = *rgPages[(i + 1) % 3];
        ASSERT_TRUE(m_frame.SetCurPage(&page, false)) << i;
        // What the frames posted (the views' change reports among them) is delivered as the main loop would.
        m_h.DeliverPendingMessages();
        ASSERT_TRUE(page.IsResident()) << i;
        // Drawing runs alongside the switches, not only before or after them.
        const int nSeen = nFrames;
        while (nFrames == nSeen && i % 20 == 0)
            std::this_thread::yield();
    }
    bStop = true;
    render.join();

    int nResident = 0;
    for (CSEditPage* pPage : rgPages)
        nResident += pPage->IsResident() ? 1 : 0;
    EXPECT_EQ(1, nResident) << "only the page shown keeps its document";
    EXPECT_EQ(rgPages[SWITCHES % 3], m_frame.GetCurPage());
}
} // namespace
