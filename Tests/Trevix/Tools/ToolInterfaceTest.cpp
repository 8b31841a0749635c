// The tool interface against the real edit view and palette: only a registered tool's panel joins the view and only
// a registered tool gets the view's messages (its panel's, the worker's reports, the commands the view does not
// handle); view points and document points convert both ways at any zoom, unclamped; Escape puts the tool away.
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
// The tool's panel as a tool builds it: a member of the tool with one item and a control inside it.
class CPanelTool : public CRecordingEditTool
{
public:
    bool MakePanel(CSprite* pParent)
    {
        if (!m_panel.Create(pParent, nullptr, 30000, wxRect(0, 0, 10, 10), 4) ||
            !m_panel.AddItem(7, wxRect(0, 0, 20, 20), 1, nullptr, nullptr, nullptr) ||
            !m_inPanel.Create(&m_panel, nullptr, 30001, wxRect(0, 0, 5, 5), 4))
            return false;
        m_pPanel = &m_panel;
        return true;
    }
    CPanelSprite m_panel;
    CPanelSprite m_inPanel;
};

class ToolInterfaceTest : public ToolTestBench
{
protected:
    // The bench with the registered tool in the move tool's row and an unregistered one of the same class.
    void SetUp() override
    {
        ASSERT_TRUE(OpenBench(1200, 1000, {{CToolManagement::ID_MOVE, &m_tool}}));
        ASSERT_TRUE(m_tool.MakePanel(&View()));
        ASSERT_TRUE(m_other.MakePanel(&View()));
        ASSERT_TRUE(g_Tools.IsTool(&m_tool));
        ASSERT_FALSE(g_Tools.IsTool(&m_other));
    }
    // Posts the messages of rule 12 to the view from the object's panel, and three the view keeps for itself.
    void PostToView(CPanelTool& tool)
    {
        CSEditView& view = View();
        view.PostMessage(MSG_PANEL_CLICKED, 5, 0, &tool.m_panel);
        view.PostMessage(MSG_BUTTON_CLICKED, 30001, 0, &tool.m_inPanel);
        view.PostMessage(MSG_ALGORITHM_PROGRESS, 50, 0, nullptr);
        view.PostMessage(MSG_MENU_COMMAND, 30001005, 0, nullptr);
        // The view's own commands: a zoom menu item, a selection command and copy.
        view.PostMessage(MSG_MENU_COMMAND, CSEditView::LAST_RATIO_COMMAND, 0, nullptr);
        view.PostMessage(MSG_MENU_COMMAND, CSEditView::CMD_DELETE_SELECTION, 0, nullptr);
        view.PostMessage(MSG_MENU_COMMAND, CSEditView::CMD_VIEW_COPY, 0, nullptr);
        m_h.Pump();
    }

    CPanelTool m_tool;
    CPanelTool m_other;
};
} // namespace

TEST_F(ToolInterfaceTest, AdoptionShowsARegisteredToolsPanelAndNeverAnotherObjects)
{
    CSEditView& view = View();
    Palette().SelectTool(&m_tool);
    EXPECT_EQ(&m_tool.m_panel, view.GetToolPanel());
    EXPECT_EQ(&m_tool.m_panel, view.GetChildById(30000));
    EXPECT_EQ(wxRect(300, 0, 400, 40), m_tool.m_panel.m_rectInParent);
    // A tool object of the same class that the registry does not hold: no panel, though it has one.
    Palette().SelectTool(&m_other);
    EXPECT_EQ(&m_other, view.GetObject());
    EXPECT_EQ(nullptr, view.GetToolPanel());
    EXPECT_EQ(nullptr, view.GetChildById(30000)) << "the previous tool's panel left, the object's did not join";
    EXPECT_EQ(&view, m_other.m_pEditView);
    Palette().SelectTool(nullptr);
}

TEST_F(ToolInterfaceTest, OnlyARegisteredToolGetsItsPanelsMessagesTheWorkersReportsAndForeignCommands)
{
    Palette().SelectTool(&m_tool);
    m_tool.Clear();
    PostToView(m_tool);
    EXPECT_EQ("msg 96(5) | msg 1(30001) | msg 10077(50) | msg 11(30001005)", m_tool.Calls());
    Palette().SelectTool(&m_other);
    m_other.Clear();
    PostToView(m_other);
    EXPECT_EQ("", m_other.Calls()) << "an unregistered object gets none of them";
    Palette().SelectTool(nullptr);
}

TEST_F(ToolInterfaceTest, TheRoutingGateHandsARegisteredToolItsEventsInViewPoints)
{
    CSEditView& view = View();
    ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
    Palette().SelectTool(&m_tool);
    m_tool.Clear();
    const wxPoint pt(150, 200);
    m_h.MouseMove(view, pt);
    m_h.LeftDown(view, pt);
    m_h.LeftUp(view, pt);
    m_h.RightDown(view, pt);
    m_h.RightUp(view, pt);
    EXPECT_EQ("move 0,0>150,160 | down L 150,160 | up L 150,160 | down R 150,160 | up R 150,160", m_tool.Calls());
    // Over its own panel, without the capture, the tool gets nothing; with it, everything.
    m_tool.Clear();
    m_h.LeftDown(view, wxPoint(305, 5));
    m_h.LeftUp(view, wxPoint(305, 5));
    EXPECT_EQ("", m_tool.Calls());
    m_tool.SetMouseCapture();
    m_h.LeftDown(view, wxPoint(305, 5));
    m_h.LeftUp(view, wxPoint(305, 5));
    EXPECT_EQ("down L 305,-35 | up L 305,-35", m_tool.Calls());
    m_tool.ReleaseMouseCapture();
    Palette().SelectTool(nullptr);
}

TEST_F(ToolInterfaceTest, ViewAndDocumentPointsRoundTripAtAnyZoomUnclamped)
{
    Palette().SelectTool(&m_tool);
    for (double dRatio : {0.1, 0.666667, 1.0, 8.0})
    {
        SCOPED_TRACE(dRatio);
        ASSERT_TRUE(SetView(dRatio, wxPoint(0, 0)));
        ASSERT_EQ(wxPoint(0, 40), View().GetRectShow().GetTopLeft());
        // The picture's top-left in view points; every conversion is relative to it.
        const wxPoint ptOrigin = m_tool.LogicToScreen(wxPoint(0, 0));
        EXPECT_EQ(wxPoint(0, 0), m_tool.ScreenToLogic(ptOrigin));
        if (dRatio <= 1.0)
        {
            // Zoomed out: every view point names one document point, and comes back from it.
            for (const wxPoint& d : {wxPoint(0, 0), wxPoint(1, 1), wxPoint(7, 3), wxPoint(-1, -1), wxPoint(-9, -4),
                                     wxPoint(50, 31)})
            {
                const wxPoint s = ptOrigin + d;
                EXPECT_EQ(s, m_tool.LogicToScreen(m_tool.ScreenToLogic(s))) << d.x << "," << d.y;
            }
        }
        else
        {
            // Zoomed in: every document point has a view point, and comes back from it.
            for (const wxPoint& d : {wxPoint(0, 0), wxPoint(1, 1), wxPoint(7, 3), wxPoint(-1, -1), wxPoint(-9, -4)})
                EXPECT_EQ(d, m_tool.ScreenToLogic(m_tool.LogicToScreen(d))) << d.x << "," << d.y;
        }
        // Left of and above the picture: negative document points, from the first view point nearer to document
        // point -1 than to 0 on (half a document pixel out).
        const int nOut = static_cast<int>(dRatio / 2) + 1;
        const wxPoint ptOutside = m_tool.ScreenToLogic(ptOrigin - wxPoint(nOut, nOut));
        EXPECT_LT(ptOutside.x, 0);
        EXPECT_LT(ptOutside.y, 0);
        const wxPoint ptFar = m_tool.ScreenToLogic(ptOrigin - wxPoint(40, 40));
        EXPECT_LT(ptFar.x, ptOutside.x) << "never clamped";
    }
    // Hand-checked at 100 % from the picture's top-left: view point (10, 5) is document point (10, 5).
    ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
    EXPECT_EQ(wxPoint(0, 0), m_tool.LogicToScreen(wxPoint(0, 0)));
    EXPECT_EQ(wxPoint(10, 5), m_tool.ScreenToLogic(wxPoint(10, 5)));
    EXPECT_EQ(wxPoint(-1, -3), m_tool.ScreenToLogic(wxPoint(-1, -3)));
    // At 8 times a view point inside a document pixel names that pixel, nearest to its centre.
    ASSERT_TRUE(SetView(8.0, wxPoint(0, 0)));
    const wxPoint ptOrigin = m_tool.LogicToScreen(wxPoint(0, 0));
    EXPECT_EQ(wxPoint(2, 2), m_tool.ScreenToLogic(ptOrigin + wxPoint(16, 19)));
    EXPECT_EQ(wxPoint(-2, -2), m_tool.ScreenToLogic(ptOrigin - wxPoint(16, 13)));
    Palette().SelectTool(nullptr);
}

TEST_F(ToolInterfaceTest, EscapeThroughTheViewPutsTheToolAwayThroughThePalette)
{
    ClickPaletteButton(CToolManagement::ID_MOVE);
    ASSERT_EQ(&m_tool, View().GetObject());
    ASSERT_TRUE(PalettePanel().GetItem(CSToolPage::NO_TOOL_ID)->bEnabled);
    m_tool.Clear();
    m_h.Focus(&View(), false);
    m_h.Key(WXK_ESCAPE);
    m_h.Pump();
    EXPECT_EQ("leave", m_tool.Calls()) << "left once, never handed the key";
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_EQ(nullptr, Palette().GetCurTool());
    EXPECT_FALSE(PalettePanel().GetItem(CSToolPage::NO_TOOL_ID)->bEnabled);
    EXPECT_FALSE(PalettePanel().GetItem(CToolManagement::ID_MOVE)->bChecked);
}

TEST_F(ToolInterfaceTest, AToolThatIsNoLongerCurrentGetsNoMessages)
{
    Palette().SelectTool(&m_tool);
    Palette().SelectTool(nullptr);
    m_tool.Clear();
    PostToView(m_tool);
    EXPECT_EQ("", m_tool.Calls());
}
