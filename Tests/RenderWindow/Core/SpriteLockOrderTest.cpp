// The lock order of the sprite tree, with two threads that meet in the middle of a render pass: the pass holds the
// locks of a sprite's ancestors and waits for the sprite's own, while another thread holds that lock and marks the
// sprite's area. Marking takes only the ancestors' tile-map locks, so both finish; had it taken their own locks, the
// two threads would wait for each other for ever, which the test sees as a time-out instead of hanging.
#include "Lib/RenderWindow/Core/Sprite.h"

#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using TestSprites::CSolidSprite;
using TestSprites::CTestCore;

namespace
{
// Far longer than both threads need, even under a sanitizer on a loaded machine.
constexpr auto DEADLOCK_TIMEOUT = std::chrono::seconds(20);

// A sprite whose drawing, once armed, tells the test that the pass now holds the locks of every sprite above it.
class CSignalSprite : public CSprite
{
public:
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        if (m_bArmed.exchange(false))
            m_reached.set_value();
        return false;
    }
    std::promise<void> m_reached;
    std::atomic<bool> m_bArmed{false};
};

// The window and a tree top -> mid -> {signal, marked}: the pass draws the signal sprite before it comes to the
// marked one.
struct LockOrderScene
{
    CTestCore core;
    CSolidSprite top;
    CSolidSprite mid;
    CSignalSprite signal;
    CSolidSprite marked;

    bool Build()
    {
        if (!core.SetClientSize(256, 256) || !top.Create(nullptr, &core, 1, wxRect(0, 0, 256, 256), 0) ||
            !mid.Create(&top, nullptr, 2, wxRect(64, 0, 192, 256), 0) ||
            !signal.Create(&mid, nullptr, 3, wxRect(0, 0, 8, 8), 0) ||
            !marked.Create(&mid, nullptr, 4, wxRect(0, 128, 64, 64), 0))
            return false;
        core.AddTopSprite(&top);
        top.AppendChild(&mid);
        mid.AppendChild(&signal);
        mid.AppendChild(&marked);
        return true;
    }
    ~LockOrderScene()
    {
        mid.RemoveChild(&marked);
        mid.RemoveChild(&signal);
        top.RemoveChild(&mid);
    }
};

// The two threads' hand-overs and findings, kept with the scene on the heap: a deadlocked run leaves them to its
// stuck threads.
struct LockOrderRun : LockOrderScene
{
    std::promise<void> held;
    std::promise<void> markerDone;
    std::promise<void> passDone;
    std::atomic<bool> bWindowMarked{false};
    std::atomic<bool> bMidMarked{false};
};

TEST(SpriteLockOrder, ASpriteHoldingItsLockMarksItsAreaWhileThePassHoldsItsAncestorsLocks)
{
    auto pRun = std::make_unique<LockOrderRun>();
    LockOrderRun* r = pRun.get();
    ASSERT_TRUE(r->Build());
    // The first pass paints every canvas; the one under test finds the tree painted.
    r->core.RenderOneTime(1);
    r->signal.m_bArmed = true;

    std::thread marker([r] {
        std::lock_guard<std::recursive_mutex> own(r->marked.m_csLock);
        r->held.set_value();
        // The pass now holds the render lock and the locks of top and mid, and goes on to wait for this sprite's.
        r->signal.m_reached.get_future().wait();
        r->core.GetTiles().Clear(1, 2);
        r->marked.UpdateRectangle(wxRect(), true);
        r->bWindowMarked = r->core.GetTiles().IsMarked(1, 2);
        r->bMidMarked = r->mid.m_chUpdate.Get(0, 2) != 0;
        r->markerDone.set_value();
    });
    std::thread pass([r] {
        r->held.get_future().wait();
        r->core.RenderOneTime(2);
        r->passDone.set_value();
    });

    const auto deadline = std::chrono::steady_clock::now() + DEADLOCK_TIMEOUT;
    const bool bMarkerEnded = r->markerDone.get_future().wait_until(deadline) == std::future_status::ready;
    const bool bPassEnded = r->passDone.get_future().wait_until(deadline) == std::future_status::ready;
    if (!bMarkerEnded || !bPassEnded)
    {
        // Deadlocked: the stuck threads keep the run; the test ends without waiting for them.
        marker.detach();
        pass.detach();
        static_cast<void>(pRun.release());
        FAIL() << "the marking thread and the render pass wait for each other's locks";
    }
    marker.join();
    pass.join();
    EXPECT_TRUE(r->bWindowMarked) << "the sprite at (64, 128) of the window marks its tile (1, 2)";
    EXPECT_TRUE(r->bMidMarked) << "and its parent's tile (0, 2)";
}
} // namespace
