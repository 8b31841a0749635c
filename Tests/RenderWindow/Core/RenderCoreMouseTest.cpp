// Mouse routing: the capture list before everything, the enabled top popup before the hit test, forwarding down
// the tree, focus on a left press, the trackpad accumulator, the wheel, the once-a-second capture check, and
// sprites that are destroyed while they hold the focus or a capture.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <memory>

using TestSprites::CFakeDialog;
using TestSprites::CLogSprite;
using TestSprites::CSolidSprite;
using TestSprites::CTestCore;
using TestSprites::Mouse;

namespace
{
// A 400 x 300 canvas with two top-level views side by side and a focusable button inside the right one:
//   left  (0, 0, 200, 300)      z 10
//   right (200, 0, 200, 300)    z 10, holding button (50, 50, 40, 20) and a plain sprite over (120, 0, 80, 300)
struct CScene
{
    std::vector<std::string> log;
    CTestCore core;
    CLogSprite left{"left", &log};
    CLogSprite right{"right", &log};
    CLogSprite button{"button", &log, /*bAcceptFocus=*/true};
    CSolidSprite cover;

    CScene()
    {
        core.SetClientSize(400, 300);
        left.Create(nullptr, &core, 0, wxRect(0, 0, 200, 300), 10);
        right.Create(nullptr, &core, 0, wxRect(200, 0, 200, 300), 10);
        button.Create(&right, nullptr, 1, wxRect(50, 50, 40, 20), 0);
        cover.Create(&right, nullptr, 2, wxRect(120, 0, 80, 300), 0);
        right.AppendChild(&button);
        right.AppendChild(&cover);
        core.AddTopSprite(&left);
        core.AddTopSprite(&right);
        core.SortChildByZOrder();
    }
    ~CScene()
    {
        right.RemoveChild(&button);
        right.RemoveChild(&cover);
    }
    void Send(wxEventType type, int x, int y)
    {
        wxMouseEvent evt = Mouse(type, x, y);
        core.OnMouseEvent(evt);
    }
};
} // namespace

TEST(RenderCoreMouse, PressTravelsDownToTheChildInItsCoordinates)
{
    CScene s;
    s.Send(wxEVT_LEFT_DOWN, 260, 60);
    EXPECT_EQ((std::vector<std::string>{"right:ldown@60,60", "button:ldown@10,10"}), s.log);
    EXPECT_EQ(&s.button, s.core.GetFocus()) << "the focusable sprite under a left press takes the focus";
    s.log.clear();
    s.Send(wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ((std::vector<std::string>{"left:ldown@10,10"}), s.log);
    EXPECT_EQ(&s.button, s.core.GetFocus()) << "a press on a sprite that takes no focus leaves it";
    // A plain sprite over part of the view is transparent to input.
    s.log.clear();
    s.Send(wxEVT_RIGHT_DOWN, 330, 10);
    EXPECT_EQ((std::vector<std::string>{"right:rdown@130,10"}), s.log);
}

TEST(RenderCoreMouse, LaterChildWinsAndHiddenOrRemovedChildrenAreSkipped)
{
    CScene s;
    CLogSprite over("over", &s.log);
    ASSERT_TRUE(over.Create(&s.right, nullptr, 3, wxRect(40, 40, 60, 40), 0));
    s.right.AppendChild(&over);
    struct CASE
    {
        const char* szName;
        std::function<void()> fnSetUp;
        const char* szExpected;
    };
    const CASE cases[] = {
        {"the later child is on top", [] {}, "over:ldown@20,20"},
        {"hidden", [&] { over.ShowSprite(false); }, "button:ldown@10,10"},
        {"removed", [&] { over.ShowSprite(true); over.m_bRemoved = true; }, "button:ldown@10,10"},
        {"parent chain hidden", [&] { over.m_bRemoved = false; s.right.ShowSprite(false); }, "left-none"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        c.fnSetUp();
        s.log.clear();
        s.Send(wxEVT_LEFT_DOWN, 260, 60);
        if (std::string(c.szExpected) == "left-none")
        {
            EXPECT_TRUE(s.log.empty());
        }
        else
        {
            ASSERT_FALSE(s.log.empty());
            EXPECT_EQ(c.szExpected, s.log.back());
        }
    }
    s.right.RemoveChild(&over);
}

TEST(RenderCoreMouse, CaptureListTakesPointerEventsFirst)
{
    CScene s;
    s.left.SetMouseCapture();
    EXPECT_TRUE(s.core.HasSystemCapture());
    s.Send(wxEVT_RIGHT_DOWN, 270, 60);
    EXPECT_EQ((std::vector<std::string>{"left:rdown@270,60"}), s.log) << "only the capture, in its coordinates";
    s.log.clear();
    s.Send(wxEVT_LEFT_DOWN, 260, 60);
    EXPECT_EQ((std::vector<std::string>{"left:ldown@260,60"}), s.log);
    EXPECT_EQ(&s.button, s.core.GetFocus()) << "the focus still follows the press";
    s.left.SetMouseCapture(); // twice: held once
    EXPECT_EQ(1u, s.core.GetMouseCaptures().size());
    s.log.clear();
    s.left.ReleaseMouseCapture();
    EXPECT_EQ((std::vector<std::string>{"left:lostcapture"}), s.log);
    EXPECT_FALSE(s.core.HasSystemCapture());
    s.log.clear();
    s.right.ReleaseMouseCapture(); // not in the list: nothing, no notice
    EXPECT_TRUE(s.log.empty());
}

TEST(RenderCoreMouse, EnabledTopPopupTakesEveryPressAndADisabledOneLetsThemThrough)
{
    CScene s;
    CFakeDialog dialog("dialog", &s.log);
    ASSERT_TRUE(dialog.Create(nullptr, &s.core, 0, wxRect(100, 100, 50, 50), 160));
    s.core.Popup(&dialog);
    s.log.clear();
    s.Send(wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ((std::vector<std::string>{"dialog:ldown@-90,-90"}), s.log) << "far outside, still the popup's";
    dialog.Enable(false);
    s.log.clear();
    s.Send(wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ((std::vector<std::string>{"left:ldown@10,10"}), s.log);
    s.core.RemovePopup(&dialog);
}

TEST(RenderCoreMouse, InactiveWindowPassesPointerEventsOn)
{
    CScene s;
    s.core.OnActivate(false);
    wxMouseEvent evt = Mouse(wxEVT_LEFT_UP, 10, 10);
    evt.Skip(false);
    s.core.OnMouseEvent(evt);
    EXPECT_TRUE(s.log.empty());
    EXPECT_TRUE(evt.GetSkipped());
}

TEST(RenderCoreMouse, WindowPointsBecomeCanvasPointsAtScaleTwo)
{
    CScene s;
    s.core.SetDisplayScale(2.0);
    s.core.SetClientSize(800, 600);
    s.Send(wxEVT_LEFT_DOWN, 200, 100);
    EXPECT_EQ((std::vector<std::string>{"left:ldown@100,50"}), s.log);
}

TEST(RenderCoreMouse, TrackpadZoomAccumulatesPastTheThreshold)
{
    struct STEP
    {
        int x;          // window point; 380 is over the right view, 500 beyond every sprite
        double dFactor;
        int nDelivered; // zooms the right view has received after this step
        double dLast;   // the last delivered value
    };
    struct CASE
    {
        const char* szName;
        std::vector<STEP> steps;
    };
    const CASE cases[] = {
        {"three small gestures", {{380, 0.05, 0, 0}, {380, 0.05, 0, 0}, {380, 0.06, 1, 0.16}}},
        {"exactly the threshold stays", {{380, 0.15, 0, 0}, {380, 0.001, 1, 0.151}}},
        {"a miss is carried over", {{500, -0.2, 0, 0}, {380, -0.01, 1, -0.21}}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CScene s;
        s.core.SetClientSize(600, 300);
        for (const STEP& step : c.steps)
        {
            s.core.OnTrackZoom(wxPoint(step.x, 100), step.dFactor);
            ASSERT_EQ(static_cast<size_t>(step.nDelivered), s.right.m_rgZoom.size());
            if (step.nDelivered)
            {
                EXPECT_NEAR(step.dLast, s.right.m_rgZoom.back(), 1e-12);
            }
        }
        EXPECT_EQ(0.0, s.core.GetZoomAccumulator());
    }
}

TEST(RenderCoreMouse, ZoomGestureAndCtrlWheelFeedTheSameAccumulator)
{
    CScene s;
    s.core.SetMousePosition(wxPoint(380, 100));
    // The gesture reports the total since it started: 1.05, 1.10, 1.20 are changes of 0.05, 0.0476 and 0.0909.
    s.core.OnZoomGesture(wxPoint(380, 100), 1.05, /*bGestureStart=*/true);
    s.core.OnZoomGesture(wxPoint(380, 100), 1.10, false);
    EXPECT_TRUE(s.right.m_rgZoom.empty());
    s.core.OnZoomGesture(wxPoint(380, 100), 1.20, false);
    ASSERT_EQ(1u, s.right.m_rgZoom.size());
    EXPECT_NEAR(0.05 + (1.10 / 1.05 - 1) + (1.20 / 1.10 - 1), s.right.m_rgZoom[0], 1e-12);

    // Ctrl+wheel: one notch magnifies one step, and no wheel event reaches the view.
    wxMouseEvent wheel = Mouse(wxEVT_MOUSEWHEEL, 0, 0);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_controlDown = true;
    s.core.OnMouseWheel(wheel);
    ASSERT_EQ(2u, s.right.m_rgZoom.size());
    EXPECT_NEAR(-CRenderCore::CTRL_WHEEL_ZOOM_PER_NOTCH, s.right.m_rgZoom[1], 1e-12);
    EXPECT_TRUE(s.log.back().rfind("right:zoom", 0) == 0);
}

TEST(RenderCoreMouse, WheelGoesToTheSpriteUnderTheMouseByAxis)
{
    CScene s;
    s.core.SetMousePosition(wxPoint(260, 60));
    wxMouseEvent wheel = Mouse(wxEVT_MOUSEWHEEL, 0, 0); // the event's own position is not used
    wheel.m_wheelRotation = 240;
    s.core.OnMouseWheel(wheel);
    wheel.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    s.core.OnMouseWheel(wheel);
    EXPECT_EQ((std::vector<std::string>{"right:wheel240@60,60", "button:wheel240@10,10", "right:hwheel240@60,60",
                                        "button:hwheel240@60,60"}),
              s.log);
}

TEST(RenderCoreMouse, PeriodicCheckDropsStaleCapturesAndFarTips)
{
    struct CASE
    {
        const char* szName;
        wxPoint ptMouse;
        bool bHide;
        bool bKept;
    };
    // left is (0, 0, 200, 300): the kept zone reaches 32 pixels beyond it.
    const CASE cases[] = {
        {"inside", wxPoint(100, 100), false, true},
        {"20 px outside", wxPoint(220, 100), false, true},
        {"40 px outside", wxPoint(240, 100), false, false},
        {"hidden", wxPoint(100, 100), true, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CScene s;
        s.left.SetMouseCapture();
        if (c.bHide)
            s.left.ShowSprite(false);
        s.core.SetMousePosition(c.ptMouse);
        s.core.VerifyMouseCapturesList();
        EXPECT_EQ(c.bKept, s.core.GetMouseCaptures().size() == 1);
        EXPECT_EQ(!c.bKept, !s.log.empty() && s.log.back() == "left:lostcapture");
    }

    // A tip 60 wide (centre 30 to the right of its left edge) stays while its centre is less than 160 px to the
    // right of the mouse or at most 160 px to its left.
    struct TIP
    {
        int nTipX;
        bool bShown;
    };
    for (const TIP& t : {TIP{100 + 160 - 30 - 1, true}, TIP{100 + 160 - 30, false}, TIP{100 - 160 - 30, true},
                         TIP{100 - 161 - 30, false}})
    {
        SCOPED_TRACE(t.nTipX);
        CScene s;
        s.core.SetMousePosition(wxPoint(100, 100));
        s.core.m_bTipShown = true;
        s.core.m_rectTip = wxRect(t.nTipX, 100, 60, 20);
        s.core.VerifyMouseCapturesList();
        EXPECT_EQ(t.bShown, s.core.m_bTipShown);
    }
}

TEST(RenderCoreMouse, CursorComesFromTheCapturesOrTheSpriteUnderTheMouse)
{
    CScene s;
    s.core.SetMousePosition(wxPoint(10, 10));
    s.left.m_bAnswerCursor = true;
    EXPECT_TRUE(s.core.OnSetCursor());
    EXPECT_EQ((std::vector<std::string>{"left:cursor@10,10"}), s.log);
    // Over the plain cover of the right view no message sprite answers: the right view sets the arrow itself.
    CMessageSprite& right = s.right;
    EXPECT_TRUE(right.CMessageSprite::OnSetCursor(wxPoint(150, 10)));
    EXPECT_EQ(wxCURSOR_ARROW, s.core.GetStandardCursor());
    // Captures are asked in order until one answers.
    s.log.clear();
    s.left.m_bAnswerCursor = false;
    s.left.SetMouseCapture();
    s.right.SetMouseCapture();
    s.core.OnSetCursor();
    EXPECT_EQ((std::vector<std::string>{"left:cursor@10,10", "right:cursor@-190,10"}), s.log);
    s.core.OnActivate(false);
    EXPECT_FALSE(s.core.OnSetCursor());
}

TEST(RenderCoreMouse, DestroyedSpriteLeavesFocusCaptureAndHotkeys)
{
    CScene s;
    auto pGone = std::make_unique<CLogSprite>("gone", &s.log, /*bAcceptFocus=*/true);
    ASSERT_TRUE(pGone->Create(nullptr, &s.core, 0, wxRect(300, 200, 50, 50), 20));
    s.core.AddTopSprite(pGone.get());
    s.core.SortChildByZOrder();
    s.Send(wxEVT_LEFT_DOWN, 310, 210);
    ASSERT_EQ(pGone.get(), s.core.GetFocus());
    pGone->SetMouseCapture();
    s.core.RegisterHotkey(pGone.get(), 'A', false, false, true);
    pGone.reset();
    EXPECT_EQ(nullptr, s.core.GetFocus());
    EXPECT_TRUE(s.core.GetMouseCaptures().empty());
    EXPECT_FALSE(s.core.HasSystemCapture());
    EXPECT_TRUE(s.core.GetHotkeys().GetRecords().empty());
    EXPECT_EQ(nullptr, s.core.GetFocusMark().pTarget);
    s.log.clear();
    s.Send(wxEVT_LEFT_DOWN, 310, 210); // nothing reaches the destroyed sprite: the view beneath gets the press
    s.core.VerifyMouseCapturesList();
    EXPECT_EQ((std::vector<std::string>{"right:ldown@110,210"}), s.log);
}
