// The edit view's tool hosting on a headless window: who gets each mouse event (the tool in show-area coordinates,
// the view's panning and hand cursor, or the child under the pointer) by tool, capture, child and space bar; the
// keys the tool gets, Escape and Delete; the tool's panel in the command panel's row; the tool's messages; panning
// with its anchor, its end and a lost capture; the palette's hooks.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// A page of 1200 x 800: the view is 800 x 800, its show area (0, 40, 780, 740). The picture is larger than the show
// area at 100 %, so it can be dragged.
constexpr int PAGE_W = 1200;
constexpr int PAGE_H = 800;
constexpr uint32_t PICTURE_W = 1200;
constexpr uint32_t PICTURE_H = 1000;
const wxPoint SHOW_TOP_LEFT(0, 40);
// A child of the view over the picture, and points over the picture beside it and on it (view coordinates).
const wxRect CHILD_RECT(300, 300, 100, 100);
const wxPoint OVER_PICTURE(150, 200);
const wxPoint OVER_CHILD(350, 350);

// A child sprite of the view that writes down what reaches it.
class CRecordingChild : public CMessageSprite
{
public:
    void OnMouseMove(wxPoint, wxMouseEvent&) override { m_szCalls += "move;"; }
    void OnLButtonDown(wxPoint, wxMouseEvent&) override { m_szCalls += "ldown;"; }
    void OnLButtonUp(wxPoint, wxMouseEvent&) override { m_szCalls += "lup;"; }
    void OnRButtonDown(wxPoint, wxMouseEvent&) override { m_szCalls += "rdown;"; }
    void OnRButtonUp(wxPoint, wxMouseEvent&) override { m_szCalls += "rup;"; }
    void OnLButtonDbClk(wxPoint, wxMouseEvent&) override { m_szCalls += "dbl;"; }
    bool OnSetCursor(wxPoint) override
    {
        m_szCalls += "cursor;";
        return true;
    }
    std::string m_szCalls;
};

class EditInputRouting : public EditPageFixture
{
protected:
    // The page at 100 % from the picture's top-left, with the recording child over the picture.
    CSEditView& MakeView()
    {
        CSEditPage* pPage = MakePage(PAGE_W, PAGE_H, PICTURE_W, PICTURE_H);
        EXPECT_TRUE(pPage);
        CSEditView& view = pPage->GetView();
        view.PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_REAL_SIZE, 0, &view.GetCommandPanel());
        m_h.Pump();
        EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
        m_pChild = std::make_unique<CRecordingChild>();
        EXPECT_TRUE(m_pChild->Create(&view, nullptr, 900, CHILD_RECT, 9));
        view.AppendChild(m_pChild.get());
        m_h.Focus(&view, false);
        return view;
    }
    // The page goes before the tool and the child: its view still points at both.
    void TearDown() override
    {
        if (m_pPage && m_pChild)
            m_pPage->GetView().RemoveChild(m_pChild.get());
        EditPageFixture::TearDown();
        m_pPage.reset();
    }
    CSToolPage& Palette() { return m_pPage->GetToolPage(); }
    bool IsPanCursor() const { return m_h.GetCustomCursor() != nullptr || m_h.GetStandardCursor() == wxCURSOR_HAND; }
    // The commands posted to the view (message 11), as "11(command)".
    std::string CommandsToView()
    {
        std::string sz;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_pPage->GetView()))
            if (m.nMessage == MSG_MENU_COMMAND)
                sz += "11(" + std::to_string(m.wParam) + ")";
        return sz;
    }

    CRecordingEditTool m_tool;
    std::unique_ptr<CRecordingChild> m_pChild;
};

// ==================================================================== who gets the mouse

enum class Event
{
    Move,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    DoubleClick,
    Cursor,
};
constexpr Event EVENTS[] = {Event::Move,    Event::LeftDown,    Event::LeftUp, Event::RightDown,
                            Event::RightUp, Event::DoubleClick, Event::Cursor};
const char* const EVENT_NAMES[] = {"move", "left down", "left up", "right down", "right up", "double click", "cursor"};

struct GATE_CASE
{
    bool bTool;
    bool bCapture; // the tool holds the mouse
    bool bChild;   // the pointer is over a child of the view
    bool bSpace;
    // Per event, in the order of EVENTS: T the tool, V the view (a pan begins, the hand cursor), C the child, - none.
    const char* pszReceivers;
};

const GATE_CASE GATE_CASES[] = {
    // No tool: the view pans and shows the hand over the picture; the child gets what happens over it.
    {false, false, false, false, "VV----V"},
    {false, false, false, true, "VV----V"},
    {false, false, true, false, "CCCCC-C"},
    {false, false, true, true, "CCCCC-C"},
    // A tool over the picture gets everything, unless the space bar makes the left button and moves the view's.
    {true, false, false, false, "TTTTTTT"},
    {true, false, false, true, "VV-TTTV"},
    // Over a child only a tool that holds the mouse gets the events; the space bar still takes the left button and
    // the moves from it, but the child keeps them (no pan begins over a child).
    {true, false, true, false, "CCCCC-C"},
    {true, false, true, true, "CCCCC-C"},
    {true, true, false, false, "TTTTTTT"},
    {true, true, false, true, "VV-TTTV"},
    {true, true, true, false, "TTTTTTT"},
    {true, true, true, true, "CCCTTTC"},
};

TEST_F(EditInputRouting, EachMouseEventReachesTheToolTheViewOrTheChild)
{
    for (const GATE_CASE& c : GATE_CASES)
    {
        const std::string szCase = std::string(c.bTool ? "tool" : "no tool") + (c.bCapture ? " capturing" : "") +
                                   (c.bChild ? " over the child" : " over the picture") + (c.bSpace ? " space held" : "");
        CSEditView& view = MakeView();
        CRecordingEditTool tool;
        // A registered tool, as every tool the palette offers is.
        CRegisteredTools tools({{CToolManagement::ID_MOVE, &tool}}, /*bCreate=*/true, &m_h);
        if (c.bTool)
            Palette().SelectTool(&tool);
        if (c.bCapture)
            tool.SetMouseCapture();
        if (c.bSpace)
            m_h.KeyDown(WXK_SPACE);
        const wxPoint p = c.bChild ? OVER_CHILD : OVER_PICTURE;
        for (size_t e = 0; e < std::size(EVENTS); ++e)
        {
            SCOPED_TRACE(std::string(EVENT_NAMES[e]) + ", " + szCase);
            tool.Clear();
            m_pChild->m_szCalls.clear();
            m_h.SetStandardCursor(wxCURSOR_WATCH);
            bool bCursorAnswer = false;
            wxMouseEvent evt(wxEVT_LEFT_DCLICK);
            switch (EVENTS[e])
            {
            case Event::Move: m_h.MouseMove(view, p); break;
            case Event::LeftDown: m_h.LeftDown(view, p); break;
            case Event::LeftUp: m_h.LeftUp(view, p); break;
            case Event::RightDown: m_h.RightDown(view, p); break;
            case Event::RightUp: m_h.RightUp(view, p); break;
            case Event::DoubleClick: view.OnLButtonDbClk(p, evt); break;
            case Event::Cursor: bCursorAnswer = view.OnSetCursor(p); break;
            }
            std::string szGot;
            if (!tool.Calls().empty() || (EVENTS[e] == Event::Cursor && c.bTool && bCursorAnswer &&
                                         m_h.GetStandardCursor() == wxCURSOR_WATCH && m_pChild->m_szCalls.empty()))
                szGot += "T";
            if (view.IsPanning() || IsPanCursor())
                szGot += "V";
            if (!m_pChild->m_szCalls.empty())
                szGot += "C";
            const char cExpected = c.pszReceivers[e];
            EXPECT_EQ(cExpected == '-' ? "" : std::string(1, cExpected), szGot) << tool.Calls();
            // The tool gets the point in show-area coordinates.
            if (cExpected == 'T' && EVENTS[e] != Event::Cursor)
            {
                EXPECT_NE(std::string::npos, tool.Calls().find(CRecordingEditTool::Point(p - SHOW_TOP_LEFT)))
                    << tool.Calls();
            }
            // A pan that began ends here, so the next event starts from the same state.
            if (view.IsPanning())
            {
                view.m_bButtonDown = false;
                if (!tool.IsMouseCapture())
                    view.ReleaseMouseCapture();
            }
        }
        if (c.bSpace)
            m_h.KeyUp(WXK_SPACE);
        if (tool.IsMouseCapture())
            tool.ReleaseMouseCapture();
        Palette().SelectTool(nullptr);
        m_pPage->GetView().RemoveChild(m_pChild.get());
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

TEST_F(EditInputRouting, MovesCarryTheHeldLeftButtonAndTheLastPointInShowAreaCoordinates)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    m_tool.Clear();
    m_h.MouseMove(view, OVER_PICTURE);
    m_h.LeftDown(view, OVER_PICTURE);
    EXPECT_TRUE(view.IsLeftHeld());
    wxMouseEvent drag(wxEVT_MOTION);
    drag.m_leftDown = true;
    view.OnMouseMove(OVER_PICTURE + wxPoint(5, 3), drag);
    // A move that reports the button up clears the held flag before the tool sees it.
    m_h.MouseMove(view, OVER_PICTURE + wxPoint(6, 3));
    m_h.LeftUp(view, OVER_PICTURE + wxPoint(6, 3));
    EXPECT_EQ("move 0,0>150,160 | down L 150,160 | move held 150,160>155,163 | move 155,163>156,163 | up L 156,163",
              m_tool.Calls());
    EXPECT_FALSE(view.IsLeftHeld());
    EXPECT_EQ(&view, m_h.GetFocus()) << "a move the tool gets gives the view the keys";
    // A move over a child is not the tool's; the next move it gets starts from that point, in its own coordinates.
    m_tool.Clear();
    m_h.MouseMove(view, OVER_CHILD);
    m_h.MouseMove(view, OVER_PICTURE);
    EXPECT_EQ("move 350,310>150,160", m_tool.Calls());
}

TEST_F(EditInputRouting, AMoveTheToolDeclinesFallsThroughToTheChild)
{
    CSEditView& view = MakeView();
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(&view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    m_tool.m_pPanel = &panel;
    m_tool.m_bTake = false;
    Palette().SelectTool(&m_tool);
    m_tool.SetMouseCapture();
    m_tool.Clear();
    m_h.MouseMove(view, OVER_CHILD);
    EXPECT_EQ("move 0,0>350,310", m_tool.Calls());
    EXPECT_EQ("move;", m_pChild->m_szCalls) << "a move the tool does not take goes on to the child";
    m_tool.ReleaseMouseCapture();
    Palette().SelectTool(nullptr);
}

// ==================================================================== keys

TEST_F(EditInputRouting, KeysReachTheToolAsCodesOrAsCharacters)
{
    CSEditView& view = MakeView();
    struct
    {
        const char* pszName;
        int nKey;
        const char* pszCalls;
    } const rgCases[] = {
        {"shift", WXK_SHIFT, "state 306 | state 306"},
        {"control", WXK_CONTROL, "state 308 | state 308"},
        {"a letter arrives as the character it types", 'A', "char 97 typed"},
        {"backspace, a control code, arrives as its code only", WXK_BACK, "char 8 key"},
        {"enter", WXK_RETURN, "char 13 key"},
        {"left arrow", WXK_LEFT, "char 314 key"},
        {"end", WXK_END, "char 312 key"},
        {"down arrow", WXK_DOWN, "char 317 key"},
        {"insert", WXK_INSERT, "char 322 key"},
        {"delete", WXK_DELETE, "char 127 key | char 127 typed"},
        {"page down is not one of the tool's keys", WXK_PAGEDOWN, ""},
        {"the space bar types a space", WXK_SPACE, "char 32 typed"},
    };
    Palette().SelectTool(&m_tool);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_tool.Clear();
        m_h.Key(c.nKey);
        EXPECT_EQ(c.pszCalls, m_tool.Calls());
    }
    Palette().SelectTool(nullptr);
    (void)view;
}

TEST_F(EditInputRouting, EscapePutsTheToolAwayAndDoesNothingWithoutOne)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    ASSERT_EQ(&m_tool, view.GetObject());
    m_tool.Clear();
    m_h.ClearMessages();
    m_h.Key(WXK_ESCAPE);
    EXPECT_EQ("leave", m_tool.Calls()) << "the palette puts it away; the tool is not handed the key";
    EXPECT_EQ(nullptr, view.GetObject());
    EXPECT_FALSE(view.IsToolActive());
    EXPECT_EQ(nullptr, Palette().GetCurTool());
    EXPECT_FALSE(view.GetOverlay().IsVisible(false));
    // Again, without a tool: nothing happens, nothing is posted.
    m_h.Key(WXK_ESCAPE);
    EXPECT_EQ("leave", m_tool.Calls());
    EXPECT_EQ("", CommandsToView());
}

TEST_F(EditInputRouting, ADeleteNoToolTakesDeletesTheSelection)
{
    CSEditView& view = MakeView();
    struct
    {
        const char* pszName;
        bool bTool;
        bool bTake;
        const char* pszCommands;
    } const rgCases[] = {
        {"no tool", false, false, "11(16009)"},
        {"a tool that declines it", true, false, "11(16009)"},
        {"a tool that takes it", true, true, ""},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_tool.m_bTake = c.bTake;
        Palette().SelectTool(c.bTool ? &m_tool : nullptr);
        m_h.ClearMessages();
        m_h.Key(WXK_DELETE);
        EXPECT_EQ(c.pszCommands, CommandsToView());
    }
    // Backspace is not Delete.
    Palette().SelectTool(nullptr);
    m_h.ClearMessages();
    m_h.Key(WXK_BACK);
    EXPECT_EQ("", CommandsToView());
    (void)view;
}

TEST_F(EditInputRouting, TheSpaceBarShowsTheHandAtOnceAndTakesItAwayAgain)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    m_h.SetStandardCursor(wxCURSOR_WATCH);
    m_h.KeyDown(WXK_SPACE);
    EXPECT_TRUE(IsPanCursor()) << "the hand over the picture as the space bar goes down";
    m_h.SetStandardCursor(wxCURSOR_WATCH);
    m_h.KeyUp(WXK_SPACE);
    EXPECT_EQ(wxCURSOR_WATCH, m_h.GetStandardCursor()) << "with the space bar up the tool chooses the cursor";
    EXPECT_EQ(nullptr, m_h.GetCustomCursor());
    (void)view;
}

// ==================================================================== the tool's panel and messages

TEST_F(EditInputRouting, TheToolsPanelSitsInTheCommandRowWhileTheToolIsCurrent)
{
    // Only a registered tool's panel joins the view.
    CRegisteredTools tools({{CToolManagement::ID_MOVE, &m_tool}}, /*bCreate=*/true, &m_h);
    CSEditView& view = MakeView();
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(&view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    ASSERT_TRUE(panel.AddItem(7, wxRect(0, 0, 20, 20), 1, nullptr, nullptr, nullptr));
    m_tool.m_pPanel = &panel;
    Palette().SelectTool(&m_tool);
    EXPECT_EQ(&panel, view.GetToolPanel());
    EXPECT_EQ(&view, panel.GetParent());
    EXPECT_EQ(&panel, view.GetChildById(30000));
    EXPECT_EQ(wxRect(300, 0, 400, 40), panel.m_rectInParent);
    EXPECT_EQ(&view, m_tool.m_pEditView);
    EXPECT_EQ(&m_tool, view.GetOverlay().m_pDraw);
    EXPECT_TRUE(view.GetOverlay().IsVisible(false));
    // Over the panel the tool gets nothing: it is a child of the view like the others.
    m_tool.Clear();
    m_h.LeftDown(view, wxPoint(310, 10));
    m_h.LeftUp(view, wxPoint(310, 10));
    EXPECT_EQ("", m_tool.Calls());
    // The same tool again: one panel, still in its place.
    Palette().SelectTool(&m_tool);
    int nPanels = 0;
    for (const CSprite* p : view.m_rgpChilds)
        nPanels += p == &panel;
    EXPECT_EQ(1, nPanels);
    // No tool: the panel leaves the view but is not freed: its items stay, for the next time.
    Palette().SelectTool(nullptr);
    EXPECT_EQ(nullptr, view.GetToolPanel());
    EXPECT_EQ(nullptr, view.GetChildById(30000));
    EXPECT_TRUE(panel.GetItem(7));
    EXPECT_EQ(nullptr, view.GetOverlay().m_pDraw);
    EXPECT_FALSE(view.GetOverlay().IsVisible(false));
    // A panel that is shown when the page closes is taken out first, not freed with the view's children.
    Palette().SelectTool(&m_tool);
    m_pPage->GetView().RemoveChild(m_pChild.get());
    m_pPage->Free(true);
    m_pPage.reset();
    EXPECT_TRUE(panel.GetItem(7));
    EXPECT_EQ(nullptr, m_tool.m_pEditView) << "the tool does not point at a view that is gone";
}

TEST_F(EditInputRouting, APlainPreviewObjectHasNoPanelAndNoMessages)
{
    CSEditView& view = MakeView();
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(&view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    m_tool.m_pPanel = &panel;
    m_tool.m_nToolType = CPreviewObject::TYPE_PREVIEW;
    view.SetObject(&m_tool);
    EXPECT_EQ(nullptr, view.GetToolPanel());
    EXPECT_EQ(nullptr, view.GetChildById(30000));
    view.PostMessage(MSG_ALGORITHM_PROGRESS, 5, 0, nullptr);
    view.PostMessage(MSG_PANEL_CLICKED, 1, 0, &panel);
    m_h.Pump();
    EXPECT_EQ("", m_tool.Calls());
    view.SetObject(nullptr);
}

TEST_F(EditInputRouting, TheToolGetsItsPanelsMessagesAndTheWorkersReports)
{
    // Only a registered tool gets the view's messages.
    CRegisteredTools tools({{CToolManagement::ID_MOVE, &m_tool}}, /*bCreate=*/true, &m_h);
    CSEditView& view = MakeView();
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(&view, nullptr, 30000, wxRect(0, 0, 10, 10), 4));
    CPanelSprite inPanel;
    ASSERT_TRUE(inPanel.Create(&panel, nullptr, 30001, wxRect(0, 0, 5, 5), 4));
    m_tool.m_pPanel = &panel;
    Palette().SelectTool(&m_tool);
    m_tool.Clear();
    view.PostMessage(MSG_PANEL_CLICKED, 5, 0, &panel);
    view.PostMessage(MSG_BUTTON_CLICKED, 30001, 0, &inPanel);
    view.PostMessage(MSG_ALGORITHM_PROGRESS, 50, 0, nullptr);
    // Not the tool's: the worker's message with a sender, another sprite's messages.
    view.PostMessage(MSG_ALGORITHM_PROGRESS, 60, 0, &view.GetCommandPanel());
    view.PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_ZOOM_IN, 0, &view.GetCommandPanel());
    m_h.Pump();
    EXPECT_EQ("msg 96(5) | msg 1(30001) | msg 10077(50)", m_tool.Calls());
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio()) << "the command panel's messages are still the view's";
    // The panel's click does not also run the view's own handling: item 3 of the tool's panel is not best fit.
    view.PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_BEST_FIT, 0, &panel);
    m_h.Pump();
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    Palette().SelectTool(nullptr);
    m_tool.Clear();
    view.PostMessage(MSG_ALGORITHM_PROGRESS, 70, 0, nullptr);
    m_h.Pump();
    EXPECT_EQ("", m_tool.Calls()) << "a tool that is no longer current gets nothing";
}

// ==================================================================== panning

TEST_F(EditInputRouting, APanKeepsTheAnchorUnderThePointerRoundingAcrossAndTruncatingDown)
{
    CSEditView& view = MakeView();
    view.RemoveChild(m_pChild.get());
    ASSERT_TRUE(view.SetRatio(2.0));
    view.CaculateRect(wxPoint(500, 500));
    ASSERT_EQ(wxRect(0, 40, 780, 740), view.m_rectPicture);
    // Pressed 300 view pixels right of and below the picture's top-left: 150 image pixels at ratio 2.
    m_h.LeftDown(view, wxPoint(300, 340));
    ASSERT_TRUE(view.IsPanning());
    EXPECT_EQ(wxPoint(650, 650), view.GetPanAnchor());
    struct
    {
        wxPoint to;
        wxPoint topLeft; // the shown part's top-left after the move
    } const rgMoves[] = {
        // 301 / 2 = 150.5: across rounded to 151, down truncated to 150.
        {wxPoint(301, 341), wxPoint(499, 500)},
        // 299 / 2 = 149.5: 150 across, 149 down.
        {wxPoint(299, 339), wxPoint(500, 501)},
        {wxPoint(100, 140), wxPoint(600, 600)},
        {wxPoint(500, 540), wxPoint(400, 400)},
    };
    for (const auto& m : rgMoves)
    {
        SCOPED_TRACE(std::to_string(m.to.x) + "," + std::to_string(m.to.y));
        m_h.MouseMove(view, m.to);
        EXPECT_EQ(m.topLeft, view.m_rectSrcShow.GetTopLeft());
    }
    m_h.LeftUp(view, wxPoint(500, 540));
    EXPECT_FALSE(view.IsPanning());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    // A later move without the button moves nothing.
    m_h.MouseMove(view, wxPoint(300, 300));
    EXPECT_EQ(wxPoint(400, 400), view.m_rectSrcShow.GetTopLeft());
}

TEST_F(EditInputRouting, NoPanWhenTheWholePictureShows)
{
    CSEditView& view = MakeView();
    ASSERT_TRUE(view.FindBestFit());
    m_h.LeftDown(view, OVER_PICTURE);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    m_h.LeftUp(view, OVER_PICTURE);
    m_h.MouseMove(view, OVER_PICTURE);
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor()) << "no hand where nothing can be dragged";
}

TEST_F(EditInputRouting, LosingTheCaptureDoesNotEndAPan)
{
    CSEditView& view = MakeView();
    m_h.LeftDown(view, OVER_PICTURE);
    ASSERT_TRUE(view.IsPanning());
    view.OnLossMouseCapture();
    EXPECT_TRUE(view.IsPanning());
    m_h.MouseMove(view, OVER_PICTURE + wxPoint(-10, -20), wxMOD_NONE);
    EXPECT_EQ(wxPoint(10, 20), view.m_rectSrcShow.GetTopLeft()) << "moves still pan";
    m_h.LeftUp(view, OVER_PICTURE);
    EXPECT_FALSE(view.IsPanning()) << "the next left release ends it";
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
}

TEST_F(EditInputRouting, ASpacePanWithAToolEndsAtTheReleaseAndLeavesTheToolAlone)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    m_tool.Clear();
    m_h.KeyDown(WXK_SPACE);
    m_h.LeftDown(view, OVER_PICTURE);
    ASSERT_TRUE(view.IsPanning());
    // The space bar goes up before the button: the release still ends the pan, and the tool, which never saw the
    // press, does not get it.
    m_h.KeyUp(WXK_SPACE);
    m_h.LeftUp(view, OVER_PICTURE);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    EXPECT_EQ("", m_tool.Calls()) << "no press, release or lost capture";
}

TEST_F(EditInputRouting, AToolThatHoldsTheMouseKeepsItThroughASpacePan)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    m_tool.SetMouseCapture();
    m_h.KeyDown(WXK_SPACE);
    m_h.LeftDown(view, OVER_PICTURE);
    ASSERT_TRUE(view.IsPanning());
    m_h.LeftUp(view, OVER_PICTURE);
    EXPECT_FALSE(view.IsPanning());
    m_h.KeyUp(WXK_SPACE);
    EXPECT_TRUE(m_tool.IsMouseCapture());
    ASSERT_EQ(1u, m_h.GetMouseCaptures().size());
    EXPECT_EQ(&view, m_h.GetMouseCaptures()[0]);
    m_tool.Clear();
    m_tool.ReleaseMouseCapture();
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    EXPECT_EQ("", m_tool.Calls()) << "letting go itself is no loss";
}

TEST_F(EditInputRouting, ATakenCaptureTellsTheToolOnce)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    m_tool.SetMouseCapture();
    m_tool.Clear();
    view.OnLossMouseCapture();
    EXPECT_EQ("loss", m_tool.Calls());
    EXPECT_FALSE(m_tool.IsMouseCapture());
    view.OnLossMouseCapture();
    EXPECT_EQ("loss", m_tool.Calls()) << "a tool that no longer holds the mouse has nothing to lose";
    view.ReleaseMouseCapture();
    EXPECT_EQ("loss", m_tool.Calls());
}

// ==================================================================== the palette

TEST_F(EditInputRouting, ThePaletteRunsTheHooksAndKeepsADisabledObject)
{
    CSEditView& view = MakeView();
    Palette().SelectTool(&m_tool);
    EXPECT_EQ("enter", m_tool.Calls());
    // The same tool again: it leaves and enters.
    Palette().SelectTool(&m_tool);
    EXPECT_EQ("enter | leave | enter", m_tool.Calls());
    // An object that must stay current keeps its place.
    m_tool.m_bDisable = true;
    Palette().SelectTool(nullptr);
    EXPECT_EQ(&m_tool, view.GetObject());
    m_tool.m_bDisable = false;
    // A tool that refuses to enter leaves the view with none.
    CRecordingEditTool refusing;
    refusing.m_bEnter = false;
    Palette().SelectTool(&refusing);
    EXPECT_EQ("enter | leave", refusing.Calls());
    EXPECT_EQ(nullptr, view.GetObject());
    EXPECT_EQ(nullptr, Palette().GetCurTool());
}
} // namespace
