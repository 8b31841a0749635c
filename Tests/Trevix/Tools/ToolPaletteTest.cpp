// The tool palette on a real editor page: its buttons by start mode with the shells disabled, the no-tool button,
// SelectTool's hooks, checks and refusals, the colour-range button's one-shot run, the buttons the document decides
// within the update period, and nothing at all without a current editor page.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
using Ids = std::vector<unsigned int>;
// First index is the row, second the column, and the order is the panel's, not numeric. Rows are
// taken from the top: a start mode with two rows shows the first two lists and none of the ids of
// the third.
const Ids ROW_IDS[3] = {{1, 13, 2, 15, 4}, {16, 17, 7, 8, 9}, {5, 6, 10, 11, 12}};

class ToolPaletteTest : public ToolTestBench
{
protected:
    // The ids of the tool buttons (kind 2), in the panel's order.
    Ids ToolButtons()
    {
        // GetItemAt goes by position, so the result keeps the panel's order, and comparing it with
        // a list checks order as well as content.
        Ids rg;
        for (int i = 0; i < PalettePanel().GetItemCount(); ++i)
            if (PalettePanel().GetItemAt(i)->nKind == CSToolPage::KIND_TOOL)
                rg.push_back(PalettePanel().GetItemAt(i)->nID);
        return rg;
    }
    // The id must have a button on the panel: the item is dereferenced unchecked, and a start mode
    // with two rows has no buttons for the third.
    bool IsEnabled(unsigned int nID) { return PalettePanel().GetItem(nID)->bEnabled; }
    bool IsChecked(unsigned int nID) { return PalettePanel().GetItem(nID)->bChecked; }
    // The ids of the checked buttons.
    Ids Checked()
    {
        // Looks at buttons of every kind, so a checked no-tool button would show up here too and
        // not only a second checked tool.
        Ids rg;
        for (int i = 0; i < PalettePanel().GetItemCount(); ++i)
            if (PalettePanel().GetItemAt(i)->bChecked)
                rg.push_back(PalettePanel().GetItemAt(i)->nID);
        return rg;
    }
    // Posts the panel's click on the id as the panel does, and delivers it.
    void PostClick(unsigned int nID)
    {
        // The message goes straight to the palette, so the button's state is not consulted. That
        // lets a test send ids that have no button or whose button is disabled.
        Palette().PostMessage(MSG_PANEL_CLICKED, nID, 0, &PalettePanel());
        m_h.Pump();
    }

    // As members, both recorders outlive the TearDown that closes the bench; a recorder local to a
    // test body does not, and needs an explicit TearDown there.
    CRecordingEditTool m_tool;  // in the polygon tool's row, built
    CRecordingEditTool m_range; // in the colour-range tool's row when a test says so
};
} // namespace

TEST_F(ToolPaletteTest, StartModesGiveTheirRowsWithTheShellsDisabled)
{
    struct
    {
        int nStartMode;
        // How many lists of ROW_IDS are expected, from the top: 3 gives fifteen tool buttons, 2
        // gives ten.
        int nRows;
    } const rgCases[] = {{0, 3}, {1, 2}, {10, 2}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE("start mode " + std::to_string(c.nStartMode));
        ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}, c.nStartMode));
        Ids expected;
        for (int r = 0; r < c.nRows; ++r)
            expected.insert(expected.end(), ROW_IDS[r].begin(), ROW_IDS[r].end());
        EXPECT_EQ(expected, ToolButtons());
        for (int r = 0; r < c.nRows; ++r)
            for (size_t col = 0; col < ROW_IDS[r].size(); ++col)
            {
                const unsigned int nID = ROW_IDS[r][col];
                SCOPED_TRACE(nID);
                const auto pItem = PalettePanel().GetItem(nID);
                // Cells are 30 by 30 without gaps: id 8 is in row 1, column 3, so its rectangle
                // starts at (90, 30).
                EXPECT_EQ(wxRect(30 * static_cast<int>(col), 30 * r, 30, 30), pItem->rect);
                EXPECT_EQ(std::wstring(g_Tools.GetTool(nID)->m_szName), pItem->szTip);
                EXPECT_TRUE(pItem->imgIcon.m_pBits) << "the tool's icon";
                // The expectation comes from the registry, not from a fixed list, so it holds when
                // a shell becomes a built tool.
                EXPECT_EQ(g_Tools.IsBuilt(nID), IsEnabled(nID)) << "shells are disabled, built tools not";
            }
        const auto pNoTool = PalettePanel().GetItem(CSToolPage::NO_TOOL_ID);
        ASSERT_TRUE(pNoTool);
        // The five tool columns end at x = 150, so this button stands 10 pixels to their right, in
        // the second row, which all three start modes have.
        EXPECT_EQ(wxRect(160, 30, 30, 30), pNoTool->rect);
        EXPECT_EQ(CSToolPage::KIND_BUTTON, pNoTool->nKind);
        EXPECT_FALSE(pNoTool->bEnabled) << "no tool is current at start";
        EXPECT_EQ(std::wstring(Str("notool")), pNoTool->szTip);
        // The panel keeps the height of three rows even when the start mode fills only two.
        EXPECT_EQ(wxRect(0, 0, 200, 90), PalettePanel().m_rectInParent);
        // Each case opens a bench of its own, so this one is closed first. The framework calls
        // TearDown once more after the last case, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(ToolPaletteTest, SelectToolRunsTheHooksAndKeepsOneButtonChecked)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    CSEditView& view = View();
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    // Nothing was current before, so no "leave" comes first.
    EXPECT_EQ("enter", m_tool.Calls());
    EXPECT_EQ(&m_tool, view.GetObject());
    EXPECT_EQ(Ids{CToolManagement::ID_POLYGON_SEL}, Checked());
    EXPECT_TRUE(IsEnabled(CSToolPage::NO_TOOL_ID));
    // Clicking the current tool leaves it and enters it again.
    m_tool.Clear();
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    // The order matters: the tool is left before it is entered, even though it is the same object.
    EXPECT_EQ("leave | enter", m_tool.Calls());
    EXPECT_EQ(Ids{CToolManagement::ID_POLYGON_SEL}, Checked());
    // The no-tool button puts it away.
    m_tool.Clear();
    ClickPaletteButton(CSToolPage::NO_TOOL_ID);
    EXPECT_EQ("leave", m_tool.Calls());
    EXPECT_EQ(nullptr, view.GetObject());
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(IsEnabled(CSToolPage::NO_TOOL_ID));
}

TEST_F(ToolPaletteTest, ARefusingToolEndsWithNoToolLeftOnce)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    m_tool.m_bEnter = false;
    Palette().SelectTool(&m_tool);
    // A tool whose entry fails is still left, exactly once, so a leave hook must cope with an
    // entry that did not succeed.
    EXPECT_EQ("enter | leave", m_tool.Calls());
    EXPECT_EQ(nullptr, View().GetObject());
    // The view and the palette each answer for the current tool, and both must have dropped the
    // refused one.
    EXPECT_EQ(nullptr, Palette().GetCurTool());
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(IsEnabled(CSToolPage::NO_TOOL_ID));
}

TEST_F(ToolPaletteTest, AToolThatMustStayKeepsEverythingAsItIs)
{
    CRecordingEditTool other;
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}, {CToolManagement::ID_RECT_SEL, &other}}));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    m_tool.m_bDisable = true;
    // Drops the "enter" of the first click, so that an empty log below means no hook ran at all.
    m_tool.Clear();
    ClickPaletteButton(CToolManagement::ID_RECT_SEL);
    Palette().SelectTool(nullptr);
    EXPECT_EQ("", m_tool.Calls()) << "not left";
    EXPECT_EQ("", other.Calls()) << "not entered";
    EXPECT_EQ(&m_tool, View().GetObject());
    EXPECT_EQ(Ids{CToolManagement::ID_POLYGON_SEL}, Checked()) << "not even the check moves";
    EXPECT_TRUE(IsEnabled(CSToolPage::NO_TOOL_ID));
    // Lifted so that the tool can be put away again before the bench closes.
    m_tool.m_bDisable = false;
    // The registry lets go of the test's own tool before it goes.
    TearDown();
}

TEST_F(ToolPaletteTest, TheColourRangeButtonRunsItsToolAndLeavesNoToolCurrent)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool},
                                   {CToolManagement::ID_COLOR_RANGE, &m_range}}));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    m_tool.Clear();
    ClickPaletteButton(CToolManagement::ID_COLOR_RANGE);
    EXPECT_EQ("enter", m_range.Calls()) << "entered directly, never made current, so never left";
    EXPECT_EQ("leave", m_tool.Calls()) << "the tool current before is put away after the run";
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(IsEnabled(CSToolPage::NO_TOOL_ID));
}

TEST_F(ToolPaletteTest, IdsOfNoToolAndShellsDoNothing)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    m_tool.Clear();
    // The repair row stands for any row whose tool is a shell.
    ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::ID_REPAIR, nullptr, /*bBuilt=*/false));
    // 3, 14 and 18 belong to no tool. The colour-range row keeps its own tool here, not m_range; a
    // built tool that cannot run counts as a shell.
    for (unsigned int nID : {3u, 14u, 18u, CToolManagement::ID_REPAIR, CToolManagement::ID_COLOR_RANGE})
    {
        SCOPED_TRACE(nID);
        PostClick(nID);
        EXPECT_EQ(&m_tool, View().GetObject());
        // Checking the object alone would not do: selecting the current tool again also ends with
        // it current, but logs "leave | enter".
        EXPECT_EQ("", m_tool.Calls());
    }
    // SelectTool refuses a shell too, and the current tool stays.
    Palette().SelectTool(g_Tools.GetTool(CToolManagement::ID_REPAIR));
    EXPECT_EQ(&m_tool, View().GetObject());
    EXPECT_EQ("", m_tool.Calls());
    EXPECT_EQ(Ids{CToolManagement::ID_POLYGON_SEL}, Checked());
}

TEST_F(ToolPaletteTest, WithoutACurrentEditorPageNothingHappens)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    // Only the host's pointer is cleared. The page itself lives on in m_pPage, so the view can
    // still be inspected and the pointer put back at the end.
    m_host.m_pCurEditPage = nullptr;
    Palette().SelectTool(&m_tool);
    PostClick(CToolManagement::ID_POLYGON_SEL);
    Palette().UpdateTools();
    EXPECT_EQ("", m_tool.Calls());
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_TRUE(Checked().empty());
    m_host.m_pCurEditPage = m_pPage.get();
}

TEST_F(ToolPaletteTest, TheDocumentDecidesFreeCropMoveAndTransformWithinTheUpdatePeriod)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    // The three tools built for this test (their own shells, marked built).
    for (unsigned int nID : {CToolManagement::ID_FREE_CROP, CToolManagement::ID_MOVE, CToolManagement::ID_TRANS})
        ASSERT_TRUE(g_Tools.ReplaceTool(nID, nullptr, /*bBuilt=*/true));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    // Any UPDATE_PERIOD passes in a row include one that asks for the update, whatever the count
    // started at; Pump then delivers what is still queued.
    auto runPeriod = [&] {
        for (int i = 0; i < CSToolPage::UPDATE_PERIOD; ++i)
            m_h.m_driver.Step();
        m_h.Pump();
    };
    runPeriod();
    EXPECT_TRUE(IsEnabled(CToolManagement::ID_FREE_CROP)) << "one layer";
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_MOVE)) << "the background does not float";
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_TRANS));
    // A second layer, current and floating.
    std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(8, 8);
    // The returned 2 is not the index: the new layer is layer 1, as the SetCurLayer and
    // DeleteLayer calls below use it.
    ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"layer", -1));
    runPeriod();
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_FREE_CROP));
    EXPECT_TRUE(IsEnabled(CToolManagement::ID_MOVE));
    EXPECT_TRUE(IsEnabled(CToolManagement::ID_TRANS));
    EXPECT_EQ(&m_tool, View().GetObject()) << "the current tool stays current";
    // The background current again: it does not float.
    Doc().SetCurLayer(0);
    runPeriod();
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_MOVE));
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_TRANS));
    // Shells stay disabled whatever the document.
    g_Tools.RestoreTools();
    // RestoreTools resets every row, the polygon row included, so the recorder that is still
    // current has to be registered again.
    g_Tools.ReplaceTool(CToolManagement::ID_POLYGON_SEL, &m_tool, true);
    g_Tools.ReplaceTool(CToolManagement::ID_FREE_CROP, nullptr, /*bBuilt=*/false);
    // Deleting the second layer brings back the one-layer document that enabled free crop above,
    // so only the shell flag can keep it disabled now.
    Doc().SetCurLayer(1);
    Doc().DeleteLayer(1);
    runPeriod();
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_FREE_CROP));
    EXPECT_EQ(&m_tool, View().GetObject());
}

TEST_F(ToolPaletteTest, EveryThirtiethRenderPassAsksForAnUpdate)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    m_h.ClearMessages();
    const int nBefore = Palette().GetFrameCount();
    // Counts rendered passes, not steps, from wherever the counter stands. The limit of ten
    // periods ends the loop if the palette is never rendered, which the assertion after it then
    // reports.
    for (int i = 0; i < 10 * CSToolPage::UPDATE_PERIOD && Palette().GetFrameCount() < nBefore + 2 * CSToolPage::UPDATE_PERIOD;
         ++i)
        m_h.m_driver.Step();
    ASSERT_GE(Palette().GetFrameCount(), nBefore + 2 * CSToolPage::UPDATE_PERIOD) << "the palette is not rendered";
    const size_t nUpdates = m_h.Messages().To(&Palette(), CSToolPage::MSG_UPDATE_TOOLS).size();
    // Two periods of passes cross two multiples of the period, as 7 to 67 crosses 30 and 60; the
    // bounds leave one message of slack either way.
    EXPECT_GE(nUpdates, 1u);
    EXPECT_LE(nUpdates, 3u);
    // The message carries the period itself in wParam, not the running frame count.
    for (const SPRITE_MES& m : m_h.Messages().To(&Palette(), CSToolPage::MSG_UPDATE_TOOLS))
        EXPECT_EQ(static_cast<uint64_t>(CSToolPage::UPDATE_PERIOD), m.wParam);
}
