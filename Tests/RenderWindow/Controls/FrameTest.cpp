// The window frame sprite: caption-button layout (normal and full screen), the hit zones and their cursors, moving
// and resizing the window with its minimum size, the double click on the title strip, the caption buttons'
// actions, and the area the frame leaves to the pages.
#include "Lib/RenderWindow/Controls/Frame.h"

#include <thread>

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;
using ControlsTestEnv::Mouse;

namespace
{
// The canvas is as large as the window the fake host reports, so canvas and screen points agree.
constexpr int W = 1200;
constexpr int H = 800;

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_core.m_bCreated);
        m_core.m_driver.Step();
    }
    // A window event at a canvas point (scale 1), with the screen mouse at the window's origin plus the point.
    void Send(wxEventType type, int x, int y)
    {
        m_core.SetMousePosition(wxPoint(x, y));
        m_host.m_ptMouse = m_host.m_rect.GetPosition() + wxPoint(x, y);
        wxMouseEvent evt = Mouse(type, x, y);
        m_core.OnMouseEvent(evt);
    }
    // A move of the screen mouse only (the window follows the drag, so the point inside it is not what counts).
    void DragTo(int sx, int sy)
    {
        m_host.m_ptMouse = wxPoint(sx, sy);
        wxMouseEvent evt = Mouse(wxEVT_MOTION, 0, 0);
        m_core.OnMouseEvent(evt);
    }
    // Presses at a canvas point after the cursor query that names the zone, as the window does.
    void PressAt(int x, int y)
    {
        m_core.SetMousePosition(wxPoint(x, y));
        m_frame.OnSetCursor(wxPoint(x, y));
        Send(wxEVT_LEFT_DOWN, x, y);
    }
    void Click(unsigned int nID)
    {
        m_frame.GetButton(nID).Click();
        m_core.DeliverPendingMessages();
    }

    CControlsCore m_core{W, H};
    CFrame& m_frame = m_core.GetFrame();
    ControlsTestEnv::CFakeFrameHost& m_host = m_core.m_host;
};
} // namespace

TEST_F(FrameTest, CaptionButtonsSitInTheTopRightCorner)
{
    ASSERT_EQ(4u, m_frame.m_rgpChilds.size());
    EXPECT_EQ(&m_frame.GetButton(CFrame::ID_CLOSE), m_frame.m_rgpChilds[0]);
    EXPECT_EQ(&m_frame.GetButton(CFrame::ID_FULL_SCREEN), m_frame.m_rgpChilds[3]);
    EXPECT_EQ(wxRect(W - 25, 0, 25, 25), m_frame.GetButton(CFrame::ID_CLOSE).m_rectInParent);
    EXPECT_EQ(wxRect(W - 50, 0, 25, 25), m_frame.GetButton(CFrame::ID_FULL_SCREEN).m_rectInParent);
    EXPECT_EQ(wxRect(W - 75, 0, 25, 25), m_frame.GetButton(CFrame::ID_MAXIMIZE).m_rectInParent);
    EXPECT_EQ(wxRect(W - 100, 0, 25, 25), m_frame.GetButton(CFrame::ID_MINIMIZE).m_rectInParent);
    EXPECT_EQ(wxRect(0, 0, W, H), m_frame.m_rectInParent);
}

TEST_F(FrameTest, FullScreenShowsOnlyTheRestoreButtonAndClickingItBringsTheFourBack)
{
    CHalvicImage8 restoreIcon, fullIcon;
    ASSERT_TRUE(restoreIcon.LoadFile(g_App.m_BasicRes.GetSkinPath(L"recover_dian.png").c_str()));
    ASSERT_TRUE(fullIcon.LoadFile(g_App.m_BasicRes.GetSkinPath(L"full_screen_dian.png").c_str()));
    Click(CFrame::ID_FULL_SCREEN);
    EXPECT_EQ((std::vector<std::string>{"fullscreen"}), m_host.m_rgRequests);
    EXPECT_TRUE(m_frame.IsFullScreenLayout());
    // The window's resize reaches the frame's layout: the one button goes to the corner.
    m_core.SetClientSize(800, 600);
    EXPECT_EQ(wxRect(800 - 25, 0, 25, 25), m_frame.GetButton(CFrame::ID_FULL_SCREEN).m_rectInParent);
    for (unsigned int nID : {CFrame::ID_CLOSE, CFrame::ID_MAXIMIZE, CFrame::ID_MINIMIZE})
    {
        EXPECT_FALSE(m_frame.GetButton(nID).IsVisible(false)) << nID;
        EXPECT_FALSE(m_frame.GetButton(nID).IsEnable()) << nID;
    }
    // The full-screen button now carries the restore icon: its canvas shows it where the other icon was.
    CSButton probe;
    ASSERT_TRUE(probe.Create(&m_frame, nullptr, 99, wxRect(0, 0, 25, 25), 0, nullptr, nullptr, false));
    probe.SetIcon(&restoreIcon);
    probe.PrepareBaseLayer();
    probe.BlendWithIcon();
    CSButton& full = m_frame.GetButton(CFrame::ID_FULL_SCREEN);
    full.PrepareBaseLayer();
    full.BlendWithIcon();
    for (int n = 0; n < 25 * 25; n++)
        ASSERT_EQ(probe.m_bmpCavas.m_pBits[n], full.m_bmpCavas.m_pBits[n]) << n;

    Click(CFrame::ID_FULL_SCREEN);
    EXPECT_EQ("leave-fullscreen", m_host.m_rgRequests.back());
    m_core.SetClientSize(W, H);
    EXPECT_EQ(wxRect(W - 50, 0, 25, 25), m_frame.GetButton(CFrame::ID_FULL_SCREEN).m_rectInParent);
    for (unsigned int nID : {CFrame::ID_CLOSE, CFrame::ID_MAXIMIZE, CFrame::ID_MINIMIZE})
    {
        EXPECT_TRUE(m_frame.GetButton(nID).IsVisible(false)) << nID;
        EXPECT_TRUE(m_frame.GetButton(nID).IsEnable()) << nID;
    }
}

TEST_F(FrameTest, CaptionButtonsMinimiseMaximiseCloseAndHelp)
{
    Click(CFrame::ID_MINIMIZE);
    Click(CFrame::ID_MAXIMIZE);
    Click(CFrame::ID_MAXIMIZE);
    Click(CFrame::ID_CLOSE);
    EXPECT_EQ((std::vector<std::string>{"minimize", "maximize", "restore", "close"}), m_host.m_rgRequests);
    m_frame.PostMessage(MSG_BUTTON_CLICKED, CFrame::ID_HELP, 0, nullptr);
    m_frame.PostMessage(MSG_BUTTON_CLICKED, 57, 0, nullptr);
    m_core.DeliverPendingMessages();
    EXPECT_EQ(1, m_core.GetHelpRequests());
    EXPECT_EQ(4u, m_host.m_rgRequests.size());
}

// Zones by the 8-pixel border grid; the title strip (y < 32) replaces the inside; each zone's cursor.
TEST_F(FrameTest, HitZonesAndTheirCursors)
{
    struct CASE
    {
        wxPoint pt;
        int nZone;
        wxStockCursor nCursor; // wxCURSOR_NONE: the cursor is left alone
        bool bAnswer;
    };
    const CASE rgCases[] = {
        {{0, 0}, CFrame::ZONE_TOP_LEFT, wxCURSOR_SIZENWSE, true},
        {{7, 300}, CFrame::ZONE_LEFT, wxCURSOR_SIZEWE, true},
        {{8, 300}, CFrame::ZONE_INSIDE, wxCURSOR_NONE, false},
        {{300, 7}, CFrame::ZONE_TOP, wxCURSOR_SIZENS, true},
        {{300, 8}, CFrame::ZONE_TITLE, wxCURSOR_ARROW, false},
        {{300, 31}, CFrame::ZONE_TITLE, wxCURSOR_ARROW, false},
        {{300, 32}, CFrame::ZONE_INSIDE, wxCURSOR_NONE, false},
        {{W - 8, 300}, CFrame::ZONE_INSIDE, wxCURSOR_NONE, false},
        {{W - 7, 300}, CFrame::ZONE_RIGHT, wxCURSOR_SIZEWE, true},
        {{W - 7, 100}, CFrame::ZONE_RIGHT, wxCURSOR_SIZEWE, true},
        {{W - 1, 0}, CFrame::ZONE_TOP_RIGHT, wxCURSOR_SIZENESW, true},
        {{0, H - 1}, CFrame::ZONE_BOTTOM_LEFT, wxCURSOR_SIZENESW, true},
        {{300, H - 7}, CFrame::ZONE_BOTTOM, wxCURSOR_SIZENS, true},
        {{W - 1, H - 1}, CFrame::ZONE_BOTTOM_RIGHT, wxCURSOR_SIZENWSE, true},
    };
    // The close button covers the top-right corner; hidden, the corner's own zone shows.
    m_frame.GetButton(CFrame::ID_CLOSE).ShowSprite(false);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
        m_core.SetStandardCursor(wxCURSOR_NONE);
        EXPECT_EQ(c.bAnswer, m_frame.OnSetCursor(c.pt));
        EXPECT_EQ(c.nZone, m_frame.GetHitZone());
        EXPECT_EQ(c.nCursor, m_core.GetStandardCursor());
    }
}

TEST_F(FrameTest, MaximisedWindowKeepsTheCursorAtTheBordersButStillMovesByTheTitle)
{
    m_host.m_bMaximized = true;
    m_core.SetStandardCursor(wxCURSOR_NONE);
    EXPECT_FALSE(m_frame.OnSetCursor(wxPoint(0, 300)));
    EXPECT_EQ(wxCURSOR_NONE, m_core.GetStandardCursor());
    EXPECT_EQ(CFrame::ZONE_INSIDE, m_frame.GetHitZone()) << "a border zone is not stored while maximised";
    EXPECT_FALSE(m_frame.OnSetCursor(wxPoint(300, 10)));
    EXPECT_EQ(CFrame::ZONE_TITLE, m_frame.GetHitZone());
    PressAt(300, 10);
    EXPECT_TRUE(m_frame.IsDragging());
}

TEST_F(FrameTest, CaptionButtonTakesTheCursorQueryAndThePress)
{
    m_core.SetStandardCursor(wxCURSOR_NONE);
    EXPECT_TRUE(m_frame.OnSetCursor(wxPoint(W - 10, 5)));
    EXPECT_EQ(wxCURSOR_HAND, m_core.GetStandardCursor());
    Send(wxEVT_LEFT_DOWN, W - 10, 5);
    EXPECT_FALSE(m_frame.IsDragging());
    EXPECT_TRUE(m_frame.GetButton(CFrame::ID_CLOSE).IsPressed());
}

// Window at (100, 100), 1200 x 800, minimum 1010 x 690; one drag step from a press, in screen pixels.
TEST_F(FrameTest, DragStepsMoveAndResizeTheWindowWithinItsMinimumSize)
{
    struct CASE
    {
        const char* pszName;
        wxPoint ptPress; // canvas point of the press (also its screen offset from the window)
        wxPoint ptTo;    // screen point of the move
        wxRect rectWindow;
        wxRect rectExpected;
    };
    const CASE rgCases[] = {
        {"bottom-right grows", {W - 2, H - 2}, {1348, 928}, {100, 100, 1200, 800}, {100, 100, 1250, 830}},
        {"left edge shrinks", {2, 300}, {132, 400}, {100, 100, 1200, 800}, {130, 100, 1170, 800}},
        {"left edge stops at the minimum", {2, 300}, {132, 400}, {100, 100, 1020, 800}, {100, 100, 1020, 800}},
        {"top edge", {300, 2}, {400, 90}, {100, 100, 1200, 800}, {100, 88, 1200, 812}},
        {"top-right jumps to the mouse", {W - 2, 2}, {1500, 102}, {100, 100, 1200, 800}, {100, 100, 1401, 800}},
        {"bottom-left: left blocked, bottom moves", {2, H - 2}, {122, 928}, {100, 100, 1020, 800},
         {100, 100, 1020, 830}},
        {"bottom stops at the minimum", {300, H - 2}, {400, 700}, {100, 100, 1200, 700}, {100, 100, 1200, 700}},
        {"title strip moves", {300, 10}, {450, 160}, {100, 100, 1200, 800}, {150, 150, 1200, 800}},
        {"inside changes nothing", {300, 200}, {450, 160}, {100, 100, 1200, 800}, {100, 100, 1200, 800}},
    };
    // The close button covers the top-right corner; hidden, the corner itself can be dragged.
    m_frame.GetButton(CFrame::ID_CLOSE).ShowSprite(false);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_host.m_rect = c.rectWindow;
        m_host.m_rgSetRects.clear();
        PressAt(c.ptPress.x, c.ptPress.y);
        ASSERT_TRUE(m_frame.IsDragging());
        ASSERT_EQ((std::vector<CMessageSprite*>{&m_frame}), m_core.GetMouseCaptures());
        DragTo(c.ptTo.x, c.ptTo.y);
        ASSERT_EQ(1u, m_host.m_rgSetRects.size());
        EXPECT_EQ(c.rectExpected, m_host.m_rgSetRects[0]);
        Send(wxEVT_LEFT_UP, 300, 300);
        EXPECT_FALSE(m_frame.IsDragging());
        EXPECT_TRUE(m_core.GetMouseCaptures().empty());
    }
}

// The cursor query reads the pointer where it is when the query is handled: after a quick press and drag it lies
// outside the window and names no zone of the press, so the press takes the zone of its own point.
TEST_F(FrameTest, APressDragsTheZoneOfItsOwnPointWhateverTheLastCursorQueryNamed)
{
    struct CASE
    {
        const char* pszName;
        bool bMaximized;
        wxPoint ptQuery; // the last cursor query's point
        wxPoint ptPress;
        wxRect rectExpected; // after a drag step of (+50, +30) from the press
    };
    const CASE rgCases[] = {
        {"corner after the right edge", false, {W - 2, 300}, {W - 2, H - 2}, {100, 100, 1250, 830}},
        {"right edge after the corner", false, {W - 2, H - 2}, {W - 2, 300}, {100, 100, 1250, 800}},
        {"border of a maximised window after its title", true, {300, 10}, {W - 2, H - 2}, {100, 100, 1200, 800}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_host.m_bMaximized = c.bMaximized;
        m_host.m_rect = wxRect(100, 100, 1200, 800);
        m_host.m_rgSetRects.clear();
        m_frame.OnSetCursor(c.ptQuery);
        Send(wxEVT_LEFT_DOWN, c.ptPress.x, c.ptPress.y);
        ASSERT_TRUE(m_frame.IsDragging());
        DragTo(100 + c.ptPress.x + 50, 100 + c.ptPress.y + 30);
        ASSERT_EQ(1u, m_host.m_rgSetRects.size());
        EXPECT_EQ(c.rectExpected, m_host.m_rgSetRects[0]);
        Send(wxEVT_LEFT_UP, 300, 300);
    }
}

// On a busy machine the pointer may have ended its whole drag before the press is handled: the drag is measured from
// the press's own point, so the first step handled moves the edge by all of it.
TEST_F(FrameTest, ADragHandledLateMovesByTheWholeWayFromThePress)
{
    struct CASE
    {
        const char* pszName;
        wxPoint ptPress;
        wxRect rectExpected; // after the pointer went (+60, +40) from the press before anything was handled
    };
    const CASE rgCases[] = {
        {"corner", {W - 2, H - 2}, {100, 100, 1260, 840}},
        {"right edge", {W - 2, 300}, {100, 100, 1260, 800}},
        {"title strip", {300, 10}, {160, 140, 1200, 800}},
    };
    m_frame.GetButton(CFrame::ID_CLOSE).ShowSprite(false);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_host.m_rect = wxRect(100, 100, 1200, 800);
        m_host.m_rgSetRects.clear();
        const wxPoint ptEnd = m_host.m_rect.GetPosition() + c.ptPress + wxPoint(60, 40);
        m_core.SetMousePosition(c.ptPress);
        m_host.m_ptMouse = ptEnd; // the pointer is already at the drag's end
        wxMouseEvent press = Mouse(wxEVT_LEFT_DOWN, c.ptPress.x, c.ptPress.y);
        m_core.OnMouseEvent(press);
        ASSERT_TRUE(m_frame.IsDragging());
        DragTo(ptEnd.x, ptEnd.y);
        ASSERT_EQ(1u, m_host.m_rgSetRects.size());
        EXPECT_EQ(c.rectExpected, m_host.m_rgSetRects[0]);
        Send(wxEVT_LEFT_UP, 300, 300);
    }
}

// The native resize runs the window's size handler, which takes the render lock; the render thread holds that lock
// while it waits for the frame's own lock, so the frame must not hold its own lock across the request.
TEST_F(FrameTest, ADragStepAsksForTheNewSizeWithoutHoldingTheFrameLock)
{
    int nRequests = 0;
    bool bLockFree = true;
    m_host.m_fnOnSetRect = [&] {
        ++nRequests;
        // Another thread, as the render thread is, tries the frame's lock while the request runs.
        std::thread other([&] {
            if (m_frame.m_csLock.try_lock())
                m_frame.m_csLock.unlock();
            else
                bLockFree = false;
        });
        other.join();
    };
    PressAt(W - 2, H - 2);
    ASSERT_TRUE(m_frame.IsDragging());
    DragTo(/*sx=*/1340, /*sy=*/930);
    Send(wxEVT_LEFT_UP, 300, 300);
    m_host.m_fnOnSetRect = nullptr;
    EXPECT_EQ(1, nRequests);
    EXPECT_TRUE(bLockFree);
}

TEST_F(FrameTest, EnteringTheWindowEndsADrag)
{
    PressAt(300, 10);
    ASSERT_TRUE(m_frame.IsDragging());
    wxMouseEvent evt = Mouse(wxEVT_ENTER_WINDOW, 300, 10);
    m_frame.OnEnterWindow(wxPoint(300, 10), evt);
    EXPECT_FALSE(m_frame.IsDragging());
    EXPECT_TRUE(m_core.GetMouseCaptures().empty());
}

// On a busy machine the window follows a border drag late: the pointer is then far outside it when the periodic
// capture check runs. The frame keeps its capture, so the queued moves and the release still reach it (once the check
// dropped it and the drag stopped after its first step); a capture taken away ends the drag.
TEST_F(FrameTest, ADragKeepsItsCaptureWhileThePointerRunsAheadOfTheWindow)
{
    m_host.m_rect = wxRect(100, 100, W, H);
    PressAt(W - 2, H / 2);
    ASSERT_TRUE(m_frame.IsDragging());
    m_core.SetMousePosition(wxPoint(W + 200, H / 2)); // far beyond the capture margin
    m_core.VerifyMouseCapturesList();
    ASSERT_EQ(1u, m_core.GetMouseCaptures().size());
    DragTo(100 + W - 2 + 200, 100 + H / 2);
    ASSERT_FALSE(m_host.m_rgSetRects.empty());
    EXPECT_EQ(W + 200, m_host.m_rgSetRects.back().width);
    Send(wxEVT_LEFT_UP, W - 2, H / 2);
    EXPECT_FALSE(m_frame.IsDragging());
    EXPECT_TRUE(m_core.GetMouseCaptures().empty());

    // Not dragging, the frame is an ordinary capture: the check drops it when the mouse is far away.
    m_frame.SetMouseCapture();
    m_core.SetMousePosition(wxPoint(W + 200, H / 2));
    m_core.VerifyMouseCapturesList();
    EXPECT_TRUE(m_core.GetMouseCaptures().empty());

    PressAt(W - 2, H / 2);
    ASSERT_TRUE(m_frame.IsDragging());
    m_core.ReleaseMouseCaptureSprite(&m_frame);
    EXPECT_FALSE(m_frame.IsDragging());
}

TEST_F(FrameTest, DoubleClickOnTheTitleMaximisesAndRestoresButNotInFullScreen)
{
    m_frame.OnSetCursor(wxPoint(300, 10));
    wxMouseEvent evt = Mouse(wxEVT_LEFT_DCLICK, 300, 10);
    m_frame.OnLButtonDbClk(wxPoint(300, 10), evt);
    m_frame.OnLButtonDbClk(wxPoint(300, 10), evt);
    EXPECT_EQ((std::vector<std::string>{"maximize", "restore"}), m_host.m_rgRequests);
    m_host.m_bFullScreen = true;
    m_frame.OnLButtonDbClk(wxPoint(300, 10), evt);
    EXPECT_EQ(2u, m_host.m_rgRequests.size());
    // Below the title strip a double click does nothing.
    m_host.m_bFullScreen = false;
    m_frame.OnSetCursor(wxPoint(300, 200));
    m_frame.OnLButtonDbClk(wxPoint(300, 200), evt);
    EXPECT_EQ(2u, m_host.m_rgRequests.size());
}

TEST_F(FrameTest, DoubleClickOnACaptionButtonActsAsAReleaseOnIt)
{
    Send(wxEVT_LEFT_DOWN, W - 10, 5);
    wxMouseEvent evt = Mouse(wxEVT_LEFT_DCLICK, W - 10, 5);
    m_frame.OnLButtonDbClk(wxPoint(W - 10, 5), evt);
    m_core.DeliverPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"close"}), m_host.m_rgRequests);
}

TEST_F(FrameTest, FramePixelsAreNeededOnlyOutsideTheInnerArea)
{
    EXPECT_FALSE(m_frame.InValidRectangle(wxRect(8, 64, W - 17, H - 72)));
    EXPECT_TRUE(m_frame.InValidRectangle(wxRect(64, H - 64, 64, 64))) << "the bottom rows below the pages";
    EXPECT_FALSE(m_frame.InValidRectangle(wxRect(64, 64, 64, 64)));
    EXPECT_TRUE(m_frame.InValidRectangle(wxRect(0, 64, 64, 64)));
    EXPECT_TRUE(m_frame.InValidRectangle(wxRect(64, 0, 64, 64)));
    EXPECT_TRUE(m_frame.InValidRectangle(wxRect(W - 64, 128, 64, 64)));
}

TEST_F(FrameTest, PaintsTheFramePictureWithTheTitleOnTop)
{
    CHalvicImage8 expected;
    ASSERT_TRUE(expected.Create(W, H));
    ASSERT_TRUE(g_App.m_BasicRes.ExpandImage(&expected, &g_App.m_BasicRes.m_imgFrame, 0, 0));
    CHalvicImage8 title;
    ASSERT_TRUE(title.LoadFile(g_App.m_BasicRes.GetSkinPath(L"title.png").c_str()));
    CBasicImageResource::BlendImage(&expected, &title, -1, -1, false, wxRect(), 256);
    // The frame's own canvas, before the caption buttons are merged over it.
    for (int y : {0, 5, 20, 100, H - 1})
        for (int x : {0, 50, 300, W - 150, W - 1})
            EXPECT_EQ(expected.GetPixel(x, y), m_frame.m_bmpCavas.GetPixel(x, y)) << x << "," << y;
}
