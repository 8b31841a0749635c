// The mask view's input routing: the gate that hands mouse and keys to the current tool (space bar, capture,
// controls under the pointer, double clicks, key codes, a busy matting run), panning with the anchored pixel, wheel
// lock against the trackpad, cursors, installing tools with their option bars, messages for the tool, a lost
// capture, the original shown while a tool moves, and scrolling for tools near the edges.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Tests/Mask/View/MaskViewFixture.h"

namespace
{
// A point over the image and one over the top bar's zoom-out item, in view coordinates.
const wxPoint IMAGE(100, 100);
const wxPoint BAR(60, 20);

class MaskViewInput : public MaskViewFixture
{
public:
    // A 400 x 300 photo at ratio 2: more than the view shows, so it can be dragged.
    void SetUp() override
    {
        SetUpView();
        ShowAt(2.0);
        InstallTool();
        m_h.Focus(&m_view, false);
        Settle();
    }
    CSpriteHarness& H() { return m_h; }
    CMaskView& View() { return m_view; }
    CRecordingTool& Tool() { return m_tool; }
    CFakeMaskPage& Page() { return m_page; }
};

struct GATE_CASE
{
    const char* pszName;
    void (*fnSetUp)(MaskViewInput& t);
    void (*fnAct)(MaskViewInput& t);
    const char* pszCalls; // what the tool is handed, in order
};

void Nothing(MaskViewInput&)
{
}

void EveryEvent(MaskViewInput& t)
{
    t.H().MouseMove(t.View(), IMAGE);
    t.H().LeftDown(t.View(), IMAGE);
    t.H().LeftUp(t.View(), IMAGE);
    t.H().RightDown(t.View(), IMAGE);
    t.H().RightUp(t.View(), IMAGE);
    t.H().DoubleClick(t.View(), IMAGE);
    t.H().KeyDown(WXK_SHIFT);
    t.H().KeyUp(WXK_SHIFT);
    t.H().Key('A');
}

const GATE_CASE GATE_CASES[] = {
    {"PressAndReleaseOverTheImage", Nothing,
     [](MaskViewInput& t) {
         t.H().LeftDown(t.View(), IMAGE);
         t.H().LeftUp(t.View(), IMAGE);
         t.H().RightDown(t.View(), IMAGE);
         t.H().RightUp(t.View(), IMAGE);
     },
     "down L 100,60 | up L 100,60 | down R 100,60 | up R 100,60"},
    {"MovesCarryTheHeldButtonAndTheLastPoint", Nothing,
     [](MaskViewInput& t) {
         t.H().MouseMove(t.View(), IMAGE);
         t.H().LeftDown(t.View(), IMAGE);
         t.H().MouseMove(t.View(), IMAGE + wxPoint(5, 3), wxMOD_NONE);
     },
     "move 0,0>100,60 | down L 100,60 | move 100,60>105,63"},
    {"DoubleClickOverTheImage", Nothing, [](MaskViewInput& t) { t.H().DoubleClick(t.View(), IMAGE); },
     "move 0,0>100,60 | down L 100,60 | up L 100,60 | dbl L 100,60 | up L 100,60"},
    {"SpaceHeldGivesTheToolNoMouse", [](MaskViewInput& t) { t.H().KeyDown(WXK_SPACE); },
     [](MaskViewInput& t) {
         t.H().MouseMove(t.View(), IMAGE);
         t.H().LeftDown(t.View(), IMAGE);
         t.H().LeftUp(t.View(), IMAGE);
         t.H().DoubleClick(t.View(), IMAGE);
     },
     ""},
    {"OverTheTopBarTheToolGetsNothing", Nothing,
     [](MaskViewInput& t) {
         t.H().MouseMove(t.View(), BAR);
         t.H().LeftDown(t.View(), BAR);
         t.H().LeftUp(t.View(), BAR);
         t.H().RightDown(t.View(), BAR);
         t.H().RightUp(t.View(), BAR);
     },
     ""},
    {"DoubleClickOverTheTopBarIsDropped", Nothing, [](MaskViewInput& t) { t.H().DoubleClick(t.View(), BAR); }, ""},
    {"ACapturingToolGetsEventsOverTheTopBar", [](MaskViewInput& t) { t.Tool().SetMouseCapture(); },
     [](MaskViewInput& t) {
         t.H().LeftDown(t.View(), BAR);
         t.H().LeftUp(t.View(), BAR);
     },
     "down L 60,-20 | up L 60,-20"},
    {"ACapturingToolGetsNoDoubleClickOverTheTopBar", [](MaskViewInput& t) { t.Tool().SetMouseCapture(); },
     [](MaskViewInput& t) { t.H().DoubleClick(t.View(), BAR); },
     "move 0,0>60,-20 | down L 60,-20 | up L 60,-20 | up L 60,-20"},
    {"ShiftAndControlChangeTheKeyState", Nothing,
     [](MaskViewInput& t) {
         t.H().KeyDown(WXK_SHIFT);
         t.H().KeyUp(WXK_SHIFT);
         t.H().KeyDown(WXK_CONTROL);
         t.H().KeyUp(WXK_CONTROL);
     },
     "state 306 | state 306 | state 308 | state 308"},
    {"APrintableKeyArrivesTwice", Nothing, [](MaskViewInput& t) { t.H().Key('A'); }, "char 65 | char 97"},
    {"OtherKeysArriveOnceAsCodes", Nothing, [](MaskViewInput& t) { t.H().Key(WXK_LEFT); }, "char 314"},
    {"ABusyRunGetsTheToolNothing", [](MaskViewInput& t) { t.Page().m_bBusy = true; }, EveryEvent, ""},
    {"ABusyRunGetsACapturingToolNothing",
     [](MaskViewInput& t) {
         t.Tool().SetMouseCapture();
         t.Page().m_bBusy = true;
     },
     EveryEvent, ""},
    {"AfterTheRunTheToolGetsInputAgain", [](MaskViewInput& t) { t.Page().m_bBusy = true; },
     [](MaskViewInput& t) {
         t.H().LeftDown(t.View(), IMAGE);
         t.Page().m_bBusy = false;
         t.H().LeftUp(t.View(), IMAGE);
     },
     "up L 100,60"},
};

class MaskViewGate : public MaskViewInput, public ::testing::WithParamInterface<GATE_CASE>
{
};

TEST_P(MaskViewGate, HandsTheToolWhatPassesTheGate)
{
    const GATE_CASE& c = GetParam();
    c.fnSetUp(*this);
    m_tool.Clear();
    c.fnAct(*this);
    EXPECT_EQ(c.pszCalls, m_tool.Calls());
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskViewGate, ::testing::ValuesIn(GATE_CASES),
                         [](const ::testing::TestParamInfo<GATE_CASE>& info) { return info.param.pszName; });
} // namespace

TEST_F(MaskViewInput, ControlsUnderThePointerGetThePressNotTheTool)
{
    // What the top bar told the view: message (item id), pressed and released on the zoom-out item.
    const auto fromBar = [this] {
        std::string sz;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_view))
            if (m.pFrom == &m_view.GetTopBar())
                sz += (sz.empty() ? "" : " ") + std::to_string(m.nMessage) + "(" + std::to_string(m.wParam) + ")";
        return sz;
    };
    m_h.LeftDown(m_view, BAR);
    m_h.LeftUp(m_view, BAR);
    EXPECT_EQ("97(2) 96(2) 97(2)", fromBar());
    m_h.ClearMessages();
    // A double click over a control reaches neither the tool nor the control.
    m_h.DoubleClick(m_view, BAR);
    for (const SPRITE_MES& m : m_h.Messages().To(&m_view))
        EXPECT_NE(MSG_PANEL_DOUBLE_CLICKED, m.nMessage);
}

TEST_F(MaskViewInput, APressNoToolTakesDragsTheImage)
{
    m_tool.m_bTake = false;
    m_h.LeftDown(m_view, IMAGE);
    EXPECT_TRUE(m_view.IsPanning());
    ASSERT_EQ(1u, m_h.GetMouseCaptures().size());
    EXPECT_EQ(&m_view, m_h.GetMouseCaptures()[0]);
    m_h.LeftUp(m_view, IMAGE);
    EXPECT_FALSE(m_view.IsPanning());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
}

TEST_F(MaskViewInput, SpaceTurnsAPressIntoAPanEvenWithATool)
{
    m_h.KeyDown(WXK_SPACE);
    m_h.LeftDown(m_view, IMAGE);
    EXPECT_TRUE(m_view.IsPanning());
    m_h.LeftUp(m_view, IMAGE);
    m_h.KeyUp(WXK_SPACE);
    EXPECT_FALSE(m_view.IsPanning());
}

TEST_F(MaskViewInput, NoPanWhenTheWholeImageShows)
{
    m_view.FindBestFit();
    m_tool.m_bTake = false;
    m_h.LeftDown(m_view, IMAGE);
    EXPECT_FALSE(m_view.IsPanning());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    m_view.SelectTool(nullptr);
    m_h.SetStandardCursor(wxCURSOR_WATCH);
    m_h.MouseMove(m_view, IMAGE);
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor()) << "no hand where nothing can be dragged";
}

TEST_F(MaskViewInput, APanKeepsTheAnchoredPixelUnderThePointer)
{
    m_tool.m_bTake = false;
    struct
    {
        double dRatio;
        wxPoint move;
    } const rgCases[] = {
        {2.0, wxPoint(-37, -23)}, {2.0, wxPoint(41, 19)}, {2.0, wxPoint(1, 1)}, {3.0, wxPoint(-50, -31)},
        {3.0, wxPoint(7, 5)}, {5.0, wxPoint(-4, 9)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE("ratio " + std::to_string(c.dRatio));
        // Away from the edges, so no drag is stopped by one.
        ShowAt(c.dRatio, wxPoint(50, 40));
        const wxPoint press(300, 250);
        const wxPoint anchor = m_view.ClientToSrc(press, true);
        m_h.LeftDown(m_view, press);
        ASSERT_TRUE(m_view.IsPanning());
        const wxPoint to = press + c.move;
        m_h.MouseMove(m_view, to, wxMOD_NONE);
        // The source pixel under the pointer is the anchor, to the nearest source pixel.
        const wxPoint now = m_view.ClientToSrc(to, false);
        EXPECT_EQ(anchor, now);
        m_h.LeftUp(m_view, to);
    }
}

TEST_F(MaskViewInput, TheWheelLockStopsTheWheelButNotTheTrackpad)
{
    const double dRatio = m_view.GetRatio();
    m_view.SetWheelZoomLock(true);
    m_h.SetMousePosition(m_h.iCT(IMAGE));
    m_h.Wheel(m_view, IMAGE, 120);
    EXPECT_DOUBLE_EQ(dRatio, m_view.GetRatio()) << "the wheel is locked";
    m_h.OnTrackZoom(m_h.iCT(IMAGE), 0.5);
    EXPECT_GT(m_view.GetRatio(), dRatio) << "the trackpad still zooms";
    const double dAfterPinch = m_view.GetRatio();
    m_view.SetWheelZoomLock(false);
    m_h.Wheel(m_view, IMAGE, 120);
    EXPECT_GT(m_view.GetRatio(), dAfterPinch);
    // Over the top bar neither zooms.
    const double dBefore = m_view.GetRatio();
    m_h.Wheel(m_view, BAR, -120);
    EXPECT_DOUBLE_EQ(dBefore, m_view.GetRatio());
}

TEST_F(MaskViewInput, CursorsOverTheImage)
{
    // With a tool that gets the mouse the tool chooses.
    m_h.SetStandardCursor(wxCURSOR_WATCH);
    m_h.MouseMove(m_view, IMAGE);
    EXPECT_EQ(wxCURSOR_WATCH, m_h.GetStandardCursor()) << "the view leaves the cursor to the tool";
    m_tool.SetCursor(TOOL_CURSOR_CROSS);
    EXPECT_EQ(wxCURSOR_CROSS, m_h.GetStandardCursor());
    // While a run is busy: the busy cursor.
    m_page.m_bBusy = true;
    m_h.MouseMove(m_view, IMAGE + wxPoint(1, 0));
    EXPECT_EQ(wxCURSOR_WAIT, m_h.GetStandardCursor());
    m_page.m_bBusy = false;
    // Without a tool, over a draggable image: the pan hand (the stock hand where no picture cursor was built).
    m_view.SelectTool(nullptr);
    m_h.MouseMove(m_view, IMAGE);
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
}

TEST_F(MaskViewInput, SelectToolInstallsTheOptionBar)
{
    CPanelSprite bar;
    ASSERT_TRUE(bar.Create(&m_view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    CRecordingTool other;
    other.m_pOptionBar = &bar;
    m_view.SelectTool(&other);
    EXPECT_EQ("leave", m_tool.Calls()) << "the previous tool leaves";
    EXPECT_EQ(&bar, m_view.GetOptionBar());
    EXPECT_EQ(&m_view, bar.GetParent());
    EXPECT_EQ(&bar, m_view.GetChildById(30000));
    // Between the zoom buttons and the zoom percentage (in this 600-pixel view the percentage cuts the bar short).
    EXPECT_EQ(CMaskView::OptionBarRect(VIEW_WIDTH), bar.m_rectInParent);
    EXPECT_EQ(&other, m_view.GetOverlay().m_pDraw);
    EXPECT_TRUE(m_view.GetOverlay().IsVisible(false));
    // The same tool again: it leaves and is installed afresh, its bar once.
    m_view.SelectTool(&other);
    EXPECT_EQ("leave", other.Calls());
    EXPECT_EQ(&bar, m_view.GetOptionBar());
    size_t nBars = 0;
    for (unsigned int nID = 30000; m_view.GetChildById(nID) == &bar; ++nID)
        ++nBars;
    EXPECT_EQ(1u, nBars);
    // Another tool without a bar: the bar goes, the overlay paints with the new tool.
    m_view.SelectTool(&m_tool);
    EXPECT_EQ(nullptr, m_view.GetOptionBar());
    EXPECT_EQ(nullptr, m_view.GetChildById(30000));
    EXPECT_EQ(&m_tool, m_view.GetOverlay().m_pDraw);
    // No tool: the overlay paints nothing and hides.
    m_view.SelectTool(nullptr);
    EXPECT_EQ(nullptr, m_view.GetOverlay().m_pDraw);
    EXPECT_FALSE(m_view.GetOverlay().IsVisible(false));
    EXPECT_FALSE(m_view.IsToolButtonDown());
}

TEST_F(MaskViewInput, TheOptionBarEndsWhereTheZoomPercentageBegins)
{
    CPanelSprite bar;
    ASSERT_TRUE(bar.Create(&m_view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    CRecordingTool other;
    other.m_pOptionBar = &bar;
    // View width -> the bar's width: the full 600 while the percentage lies beyond it, else cut at the percentage.
    const struct
    {
        int nViewWidth;
        int nBarWidth;
    } rgCases[] = {{1100, 600}, {879, 600}, {878, 599}, {VIEW_WIDTH, 321}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nViewWidth);
        m_view.MoveSprite(0, 0, c.nViewWidth, VIEW_HEIGHT);
        m_view.SelectTool(&other);
        EXPECT_EQ(wxRect(200, 0, c.nBarWidth, 40), bar.m_rectInParent);
        const auto pLabel = m_view.GetTopBar().GetItem(CMaskView::ITEM_ZOOM_LABEL);
        ASSERT_TRUE(pLabel);
        EXPECT_LE(bar.m_rectInParent.x + bar.m_rectInParent.width, pLabel->rect.x)
            << "the bar covers the zoom percentage";
        m_view.SelectTool(nullptr);
    }
    // A view resized while the bar stands re-cuts it.
    m_view.SelectTool(&other);
    m_view.MoveSprite(0, 0, 700, VIEW_HEIGHT);
    EXPECT_EQ(wxRect(200, 0, 421, 40), bar.m_rectInParent);
    m_view.MoveSprite(0, 0, 1000, VIEW_HEIGHT);
    EXPECT_EQ(wxRect(200, 0, 600, 40), bar.m_rectInParent);
    m_view.SelectTool(nullptr);
    m_view.MoveSprite(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
}

TEST_F(MaskViewInput, LeavingASelectionToolMidSelectionEndsItAndReleasesTheMouse)
{
    m_tool.BeginSelection();
    EXPECT_TRUE(m_tool.m_bSelecting);
    EXPECT_TRUE(m_tool.IsMouseCapture());
    ASSERT_EQ(1u, m_h.GetMouseCaptures().size());
    m_view.SelectTool(nullptr);
    EXPECT_FALSE(m_tool.m_bSelecting);
    EXPECT_FALSE(m_tool.IsMouseCapture());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
}

TEST_F(MaskViewInput, TheToolGetsItsOptionBarsMessagesAndItsRunsReports)
{
    CPanelSprite bar;
    ASSERT_TRUE(bar.Create(&m_view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    CPanelSprite inBar;
    ASSERT_TRUE(inBar.Create(&bar, nullptr, 30001, wxRect(0, 0, 5, 5), 4));
    m_tool.m_pOptionBar = &bar;
    InstallTool();
    m_view.PostMessage(MSG_PANEL_CLICKED, 30005, 0, &bar);
    m_view.PostMessage(MSG_BUTTON_CLICKED, 30001, 0, &inBar);
    m_view.PostMessage(MSG_ALGORITHM_PROGRESS, 50, 0, nullptr);
    // Not the tool's: the worker's message with a sender, another sprite's messages.
    m_view.PostMessage(MSG_ALGORITHM_PROGRESS, 50, 0, &m_view.GetTopBar());
    m_view.PostMessage(MSG_PANEL_CLICKED, 99, 0, &m_view.GetTopBar());
    m_h.Pump();
    EXPECT_EQ("msg 96 | msg 1 | msg 10077", m_tool.Calls());
    m_view.SelectTool(nullptr);
}

TEST_F(MaskViewInput, ALostCaptureResetsTheTool)
{
    m_tool.SetMouseCapture();
    m_h.LeftDown(m_view, IMAGE);
    EXPECT_TRUE(m_view.IsToolButtonDown());
    m_tool.Clear();
    m_view.OnLossMouseCapture();
    EXPECT_EQ("loss", m_tool.Calls());
    EXPECT_FALSE(m_view.IsToolButtonDown());
    EXPECT_FALSE(m_tool.IsMouseCapture());
}

TEST_F(MaskViewInput, MovesOfAShowingToolShowTheOriginalUntilTheMouseRests)
{
    m_tool.m_bShowOrgOnMove = true;
    m_h.MouseMove(m_view, IMAGE);
    EXPECT_EQ(m_nClock, m_tool.m_nLastMoveTime.load());
    EXPECT_EQ(256, m_view.GetOrgOpacity());
    // The fade of the render hook: full for 0.75 s of the view's clock, then 96 less each 0.1 s, then nothing.
    struct
    {
        int64_t nAfterMicros;
        int nOpacity;
    } const rgSteps[] = {{500000, 256}, {850000, 160}, {950000, 64}, {1100000, 0}, {60000000, 0}};
    const int64_t nMoved = m_nClock;
    for (const auto& s : rgSteps)
    {
        m_nClock = nMoved + s.nAfterMicros;
        m_h.RenderFrame();
        EXPECT_EQ(s.nOpacity, m_view.GetOrgOpacity()) << s.nAfterMicros;
    }
    // A move outside the image changes nothing.
    m_h.MouseMove(m_view, wxPoint(590, 470));
    EXPECT_EQ(0, m_view.GetOrgOpacity());
}

TEST_F(MaskViewInput, TryMoveViewByOutsidePointStepsASixth)
{
    // Ratio 2, shown from (50, 40): 290 x 210 of 400 x 300, so every direction can move.
    struct
    {
        const char* pszName;
        wxPoint pt;
        wxPoint topLeft; // after the call
        int nPauses;
    } const rgCases[] = {
        // A sixth of the 580-pixel-wide image rectangle is 96 view pixels, 48 source pixels at ratio 2.
        {"left", wxPoint(SHOW_X + 14, 200), wxPoint(2, 40), 1},
        {"right", wxPoint(SHOW_X + SHOW_WIDTH - 14, 200), wxPoint(98, 40), 1},
        // A sixth of 420 is 70 view pixels, 35 source pixels.
        {"up", wxPoint(300, SHOW_Y + 14), wxPoint(50, 5), 1},
        {"down", wxPoint(300, SHOW_Y + SHOW_HEIGHT - 14), wxPoint(50, 75), 1},
        {"corner", wxPoint(SHOW_X + 3, SHOW_Y + 3), wxPoint(2, 5), 2},
        {"inside", wxPoint(300, 200), wxPoint(50, 40), 0},
        {"on the edge band's border", wxPoint(SHOW_X + 15, SHOW_Y + 15), wxPoint(50, 40), 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        ShowAt(2.0, wxPoint(50, 40));
        m_rgPauses.clear();
        m_view.TryMoveViewByOutsidePoint(c.pt);
        EXPECT_EQ(c.topLeft, m_view.m_rectSrcShow.GetTopLeft());
        EXPECT_EQ(std::vector<int>(c.nPauses, 100), m_rgPauses);
    }
    // At an edge of the photo nothing moves that way; with the whole photo shown nothing moves at all.
    ShowAt(2.0, wxPoint(0, 0));
    m_rgPauses.clear();
    m_view.TryMoveViewByOutsidePoint(wxPoint(SHOW_X + 3, SHOW_Y + 3));
    EXPECT_EQ(wxPoint(0, 0), m_view.m_rectSrcShow.GetTopLeft());
    EXPECT_TRUE(m_rgPauses.empty());
    m_view.FindBestFit();
    m_view.TryMoveViewByOutsidePoint(wxPoint(SHOW_X + SHOW_WIDTH - 3, SHOW_Y + 3));
    EXPECT_TRUE(m_rgPauses.empty());
}
