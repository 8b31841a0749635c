// The colour-range tool on the real editor page and palette, with a small test dialog registered in place of the
// colour-range dialog: a click on its button runs the dialog once and leaves no tool current and no button checked
// after OK and after Cancel; a dialog that cannot be created shows nothing; without a registered dialog the button
// is disabled and selecting the tool does nothing.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Tools/Selection/ColorRangeTool.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
constexpr unsigned int BUTTON_OK = 5100;
constexpr unsigned int BUTTON_CANCEL = 5101;
// A small layout the tests have, and one that does not exist.
const wchar_t* const TEST_LAYOUT = L"IDD_DLG_OKCANCEL";
const wchar_t* const MISSING_LAYOUT = L"IDD_DLG_NO_SUCH_LAYOUT";

// Writes its life into a log: made, run, released.
class CTestRangeDialog : public CDialogSprite
{
public:
    explicit CTestRangeDialog(std::vector<std::string>* pLog) : m_pLog(pLog) { m_pLog->push_back("made"); }
    ~CTestRangeDialog() override { m_pLog->push_back("released"); }
    bool OnInitDialog() override
    {
        m_pLog->push_back("run");
        return CDialogSprite::OnInitDialog();
    }

private:
    std::vector<std::string>* m_pLog;
};

class ColorRangeToolTest : public ToolTestBench
{
protected:
    void SetUp() override { CDialogSprite::SetDialogWindow(&m_h); }
    void TearDown() override
    {
        ToolTestBench::TearDown();
        CColorRangeTool::RegisterDialog(nullptr);
        CDialogSprite::SetDialogWindow(nullptr);
    }
    void Register(const wchar_t* pszLayout)
    {
        CColorRangeTool::RegisterDialog([this] { return std::make_unique<CTestRangeDialog>(&m_rgLog); }, pszLayout);
    }
    CTool& RangeTool() { return *g_Tools.GetTool(CToolManagement::ID_COLOR_RANGE); }
    bool IsEnabled(unsigned int nID) { return PalettePanel().GetItem(nID)->bEnabled; }
    bool AnyChecked()
    {
        for (int i = 0; i < PalettePanel().GetItemCount(); ++i)
            if (PalettePanel().GetItemAt(i)->bChecked)
                return true;
        return false;
    }

    CRecordingEditTool m_tool; // in the polygon tool's row: current before the colour range runs
    std::vector<std::string> m_rgLog;
};
} // namespace

TEST_F(ColorRangeToolTest, AClickRunsTheDialogOnceAndLeavesNoToolCurrent)
{
    Register(TEST_LAYOUT);
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    EXPECT_TRUE(IsEnabled(CToolManagement::ID_COLOR_RANGE));
    for (unsigned int nButton : {BUTTON_OK, BUTTON_CANCEL})
    {
        SCOPED_TRACE(nButton);
        m_rgLog.clear();
        ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
        ASSERT_EQ(&m_tool, View().GetObject());
        AnswerNextMessageBox(int(nButton));
        ClickPaletteButton(CToolManagement::ID_COLOR_RANGE);
        EXPECT_EQ((std::vector<std::string>{"made", "run", "released"}), m_rgLog);
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the dialog's loop took its answer";
        EXPECT_EQ(nullptr, View().GetObject());
        EXPECT_EQ(nullptr, Palette().GetCurTool());
        EXPECT_FALSE(AnyChecked());
    }
    // SelectTool of the tool runs it too, and falls back to no tool.
    m_rgLog.clear();
    AnswerNextMessageBox(int(BUTTON_OK));
    Palette().SelectTool(&RangeTool());
    EXPECT_EQ((std::vector<std::string>{"made", "run", "released"}), m_rgLog);
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_FALSE(AnyChecked());
}

TEST_F(ColorRangeToolTest, ADialogThatCannotBeCreatedShowsNothing)
{
    Register(MISSING_LAYOUT);
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    ClickPaletteButton(CToolManagement::ID_COLOR_RANGE);
    EXPECT_EQ((std::vector<std::string>{"made", "released"}), m_rgLog) << "never run";
    EXPECT_TRUE(m_h.GetModalStack().empty());
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_FALSE(AnyChecked());
    // A factory that makes nothing alike.
    CColorRangeTool::RegisterDialog([] { return std::unique_ptr<CDialogSprite>(); }, TEST_LAYOUT);
    EXPECT_FALSE(RangeTool().OnEnterTool());
}

TEST_F(ColorRangeToolTest, WithoutARegisteredDialogTheButtonIsDisabledAndSelectingItDoesNothing)
{
    ASSERT_TRUE(OpenBench(64, 48, {{CToolManagement::ID_POLYGON_SEL, &m_tool}}));
    EXPECT_FALSE(IsEnabled(CToolManagement::ID_COLOR_RANGE));
    EXPECT_FALSE(g_Tools.IsBuilt(CToolManagement::ID_COLOR_RANGE));
    ClickPaletteButton(CToolManagement::ID_POLYGON_SEL);
    m_tool.Clear();
    Palette().SelectTool(&RangeTool());
    EXPECT_EQ(&m_tool, View().GetObject()) << "the current tool stays";
    EXPECT_EQ("", m_tool.Calls());
    EXPECT_TRUE(m_rgLog.empty());
    // Registered later, the tool counts as built.
    Register(TEST_LAYOUT);
    EXPECT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_COLOR_RANGE));
}
