// The history panel on a real editor page on the headless window: one row per step with the replayable mark and the
// current step selected, the scheme button's rule, one refresh per recorded step and per restore; jumps, undo and
// redo (buttons and commands 22001, 22002) with the recording tool current, which stays only for its own strokes;
// the scheme flow with scripted answers, a stand-in image-size question (and the real one once) and a stand-in batch
// dialog; and the rows' drawing on a list of its own.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Batch/AskImageSizeTypeDlg.h"
#include "Src/Dialogs/Batch/MakeBatchDlg.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Panels/HistoryList.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
// What one step records; each step paints the background's pixel (0, 0) red channel with its own value first.
struct STEP
{
    const char* pszName;
    uint8_t nType;        // HIS_TYPE_*
    bool bReplayable;
    uint16_t nParamType;  // the step id, or a stroke's tool id
    uint8_t nFill = 0;    // the record's bytes (replayable steps get 8)
};

constexpr uint16_t STEP_FREE_ROTATE = 8;
constexpr uint16_t STEP_SHARPEN = 25;
constexpr uint16_t STEP_BLUR = 27;
constexpr int PARAM_BYTES = 8;
// The red value step k paints is (k + 1) times this; ten steps stay below 65536.
constexpr int STEP_VALUE = 0x1000;

// The batch dialog the tests register: writes down what the flow gives it.
struct BATCH_RECORD
{
    int nMade = 0;
    bool bFolderSet = false;
    std::wstring szFolder;
    std::shared_ptr<CAutoSchemeSteps> pScheme;
    std::vector<std::wstring> rgNames;
    std::vector<std::wstring> rgPaths;
    std::vector<bool> rgInMemory;
    CPixel16 pxFirst;       // the row image's pixels (0, 0) and (1, 0)
    CPixel16 pxSecond;
    uint32_t nWidth = 0;
    int nRuns = 0;
    std::vector<std::string> rgRunnerFolders; // the scheme runner's folders for nested steps when it ran
};

class CRecordingBatchDialog : public ISchemeBatchDialog
{
public:
    explicit CRecordingBatchDialog(BATCH_RECORD& record) : m_record(record) { ++m_record.nMade; }
    void SetOutputFolder(const std::wstring& szFolder) override
    {
        m_record.bFolderSet = true;
        m_record.szFolder = szFolder;
    }
    void SetScheme(std::shared_ptr<CAutoSchemeSteps> pScheme) override { m_record.pScheme = std::move(pScheme); }
    bool AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage) override
    {
        m_record.rgNames.push_back(szName);
        m_record.rgPaths.push_back(szPath);
        m_record.rgInMemory.push_back(pImage && pImage->m_pBits);
        if (pImage && pImage->m_pBits)
        {
            m_record.pxFirst = pImage->GetPixel(0, 0);
            m_record.pxSecond = pImage->GetPixel(1, 0);
            m_record.nWidth = pImage->m_nWidth;
        }
        return true;
    }
    int Run() override
    {
        ++m_record.nRuns;
        m_record.rgRunnerFolders = GetNestedSchemeFolders();
        return CDialogSprite::ID_CANCEL;
    }

private:
    BATCH_RECORD& m_record;
};

class HistoryPanelTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenBench(16, 12, {{CToolManagement::ID_REPAIR, &m_tool}}));
        CDialogSprite::SetDialogWindow(&m_h);
        m_pfnOldBox = SetDialogMessageBox([](const std::wstring&, int, int, bool) { return -1; });
    }
    void TearDown() override
    {
        RegisterSchemeBatchDialog(nullptr);
        RegisterImageSizeQuestion(nullptr);
        SetDialogMessageBox(m_pfnOldBox);
        CDialogSprite::SetDialogWindow(nullptr);
        ToolTestBench::TearDown();
    }

    COVHistory& His() { return m_pPage->GetHistory(); }
    CSHistoryPage& Panel() { return m_pPage->GetHistoryPage(); }
    CSHistoryList& List() { return m_pPage->GetHistoryPage().GetList(); }

    // The step whose value the pixel (0, 0) of the background shows. The undo store keeps 16-bit layers in its lossy
    // raster form, so the values lie far apart and are read back to the nearest.
    int Shown() { return (Doc().GetCurImage()->GetPixel(0, 0).r + STEP_VALUE / 2) / STEP_VALUE - 1; }

    // Records the steps in order; step k paints (k + 1) * STEP_VALUE first.
    void Record(const std::vector<STEP>& rgSteps)
    {
        for (const STEP& step : rgSteps)
        {
            const uint16_t nValue = uint16_t((His().m_rgHeads.size() + 1) * STEP_VALUE);
            Doc().GetCurImage()->GetBuffer(0, 0)->r = nValue;
            const std::wstring szName = wxString(step.pszName).ToStdWstring();
            uint8_t rgParam[PARAM_BYTES];
            std::memset(rgParam, step.nFill, sizeof(rgParam));
            const CRectI rc(0, 0, 4, 4);
            bool bDone;
            if (step.nType == HIS_TYPE_RECT)
                bDone = His().Backup(HIS_TYPE_RECT, -1, szName.c_str(), false, step.nParamType, &rc, int(sizeof(rc)));
            else
                bDone = His().Backup(step.nType, -1, szName.c_str(), step.bReplayable,
                                     step.bReplayable ? step.nParamType : 0, step.bReplayable ? rgParam : nullptr,
                                     step.bReplayable ? PARAM_BYTES : 0);
            ASSERT_TRUE(bDone) << step.pszName;
        }
        m_h.Pump();
    }

    // Selects the row in the list as a click does and delivers the list's report.
    void SelectRow(int nRow)
    {
        List().SelectItem(nRow, /*bEnsureVisible=*/true, /*bAnimate=*/false);
        m_h.Pump();
    }
    // Makes the repair tool current through its palette button and forgets the calls so far.
    void TakeTool()
    {
        if (View().GetObject() != &m_tool)
            ClickPaletteButton(CToolManagement::ID_REPAIR);
        ASSERT_EQ(&m_tool, View().GetObject());
        m_host.m_rgCalls.clear();
    }
    size_t ToolResets() const { return m_host.CallsOf("reset-tool").size(); }
    bool SchemeButtonEnabled() { return Panel().GetPanel().GetItem(CSHistoryPage::BUTTON_SCHEME)->bEnabled; }

    CRecordingEditTool m_tool;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};

// "open" is the first step of every history here: a whole-document record that is not replayable.
const STEP OPEN = {"Open", HIS_TYPE_DOCUMENT, false, 0};
const STEP SHARPEN = {"Sharpen", HIS_TYPE_LAYER, true, STEP_SHARPEN, 25};
const STEP BLUR = {"Blur", HIS_TYPE_LAYER, true, STEP_BLUR, 27};
const STEP CROP = {"Crop", HIS_TYPE_DOCUMENT, false, 0};
const STEP FREE_ROTATE = {"Rotate", HIS_TYPE_LAYER, true, STEP_FREE_ROTATE, 8};
const STEP REPAIR_STROKE = {"Repair", HIS_TYPE_RECT, false, CToolManagement::ID_REPAIR};
const STEP PAINT_STROKE = {"Paint", HIS_TYPE_RECT, false, CToolManagement::ID_FREE_PAINT};
STEP ImageSize(uint8_t nFill)
{
    return {"Image size", HIS_TYPE_DOCUMENT, true, SCHEME_STEP_IMAGE_SIZE, nFill};
}
} // namespace

// ==================================================================== the list

TEST_F(HistoryPanelTest, OneRowPerStepWithTheMarkOnReplayableStepsAndTheCurrentOneSelected)
{
    Record({OPEN, SHARPEN, CROP, BLUR});
    ASSERT_EQ(4, List().GetItemCount());
    const bool rgMarked[] = {false, true, false, true};
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(His().m_rgHeads[size_t(i)].szName, std::wstring(List().GetItemNode(i)->m_strName.m_pStr));
        EXPECT_EQ(rgMarked[i] ? &Panel().GetStepIcon() : nullptr, List().GetItemNode(i)->m_pIcon);
    }
    EXPECT_EQ(3, List().GetCurSelIndex());
    const CHalvicImage8& mark = Panel().GetStepIcon();
    EXPECT_EQ(16u, mark.m_nWidth);
    EXPECT_EQ(16u, mark.m_nHeight);
}

TEST_F(HistoryPanelTest, TheSchemeButtonNeedsAReplayableStepTheFlowCanFinish)
{
    const struct
    {
        const char* pszWhat;
        std::vector<STEP> rgSteps;
        bool bQuestion;  // an image-size question is registered
        bool bEnabled;
    } rgCases[] = {
        {"open only", {OPEN}, false, false},
        {"a crop", {OPEN, CROP, REPAIR_STROKE}, false, false},
        {"a sharpen", {OPEN, SHARPEN}, false, true},
        // Without the question an image-size step could never be applied: the flow is not offered.
        {"an image size without the question", {OPEN, SHARPEN, ImageSize(1)}, false, false},
        {"an image size with the question", {OPEN, SHARPEN, ImageSize(1)}, true, true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        RegisterImageSizeQuestion(c.bQuestion ? ImageSizeQuestion([](uint8_t*, int) { return true; }) : nullptr);
        His().Free();
        Record(c.rgSteps);
        EXPECT_EQ(c.bEnabled, SchemeButtonEnabled());
        EXPECT_EQ(c.bEnabled, HasSchemeSteps(&His())) << "the menus and the native bar follow the same rule";
    }
}

TEST_F(HistoryPanelTest, TheStoreRefreshesTheListOncePerBackupAndOncePerRestore)
{
    const int nStart = Panel().GetRefreshCount();
    Record({OPEN, SHARPEN, BLUR});
    EXPECT_EQ(nStart + 3, Panel().GetRefreshCount());
    ASSERT_TRUE(His().Restore(0, true));
    EXPECT_EQ(nStart + 4, Panel().GetRefreshCount());
    m_h.Pump();
    EXPECT_EQ(nStart + 4, Panel().GetRefreshCount()) << "the list's own report of the selection restores nothing";
    EXPECT_EQ(0, List().GetCurSelIndex());
}

TEST_F(HistoryPanelTest, AStepRecordedOverAnUndoneStepReplacesItsRow)
{
    Record({OPEN, SHARPEN, CROP, BLUR});
    ASSERT_TRUE(His().Restore(2, true));
    m_h.Pump();
    // The blur is dropped; the paint stroke takes its row, without the mark and drawn with its own name.
    Record({PAINT_STROKE});
    ASSERT_EQ(4, List().GetItemCount());
    const char* rgNames[] = {"Open", "Sharpen", "Crop", "Paint"};
    const bool rgMarked[] = {false, true, false, false};
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(wxString(rgNames[i]).ToStdWstring(), std::wstring(List().GetItemNode(i)->m_strName.m_pStr));
        EXPECT_EQ(rgMarked[i] ? &Panel().GetStepIcon() : nullptr, List().GetItemNode(i)->m_pIcon);
    }
    EXPECT_EQ(3, List().GetCurSelIndex());
    // The row's name picture is the one a list filled afresh renders for "Paint", not the blur's.
    CHalvicImage8 shown;
    ASSERT_TRUE(shown.DuplicateFrom(&List().GetItemNode(3)->m_bmpName));
    List().ResetContents();
    Panel().UpdateList();
    ASSERT_EQ(4, List().GetItemCount());
    EXPECT_TRUE(TestImages::ImagesNear(List().GetItemNode(3)->m_bmpName, shown, /*nTolerance=*/0));
}

// ==================================================================== jumps, undo and redo

TEST_F(HistoryPanelTest, JumpsKeepTheToolOnlyForItsOwnStrokes)
{
    // 0 open, 1 free rotation (step id 8, as the repair tool's id), 2 a repair stroke, 3 crop, 4 blur, 5 a stroke of
    // another tool; every jump starts from the last step.
    const struct
    {
        const char* pszWhat;
        int nTarget;
        bool bToolStays;
    } rgCases[] = {
        {"its own stroke", 2, true},
        {"a free rotation with the tool's number", 1, false},
        {"a crop", 3, false},
        {"the opening", 0, false},
        {"a replayable filter", 4, false},
    };
    Record({OPEN, FREE_ROTATE, REPAIR_STROKE, CROP, BLUR, PAINT_STROKE});
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(His().Restore(5, true));
        m_h.Pump();
        TakeTool();
        SelectRow(c.nTarget);
        EXPECT_EQ(c.nTarget, His().m_nCurStep);
        EXPECT_EQ(c.nTarget, Shown());
        EXPECT_EQ(c.bToolStays ? 0u : 1u, ToolResets());
    }
    {
        SCOPED_TRACE("another tool's stroke, forward");
        TakeTool();
        SelectRow(5);
        EXPECT_EQ(5, Shown());
        EXPECT_EQ(1u, ToolResets());
    }
}

TEST_F(HistoryPanelTest, TheCurrentRowDoesNothingAndALaterRowRedoesUpToIt)
{
    Record({OPEN, SHARPEN, BLUR, CROP});
    ASSERT_TRUE(His().Restore(0, true));
    m_h.Pump();
    TakeTool();
    const int nRefreshes = Panel().GetRefreshCount();
    List().SetShowSelection(false); // so re-selecting the current row reports it again
    SelectRow(0);
    EXPECT_EQ(nRefreshes, Panel().GetRefreshCount()) << "nothing restored";
    EXPECT_EQ(0u, ToolResets());
    List().SetShowSelection(true);
    SelectRow(2);
    EXPECT_EQ(2, His().m_nCurStep);
    EXPECT_EQ(2, Shown());
    EXPECT_EQ(2, List().GetCurSelIndex());
}

TEST_F(HistoryPanelTest, UndoAndRedoButtonsAndCommandsStepAndAlwaysPutTheToolDown)
{
    Record({OPEN, SHARPEN, BLUR});
    const struct
    {
        const char* pszWhat;
        bool bCommand;      // 22001/22002 instead of the button
        uint32_t nButton;
        int nFrom;
        int nTo;
    } rgCases[] = {
        {"undo button", false, CSHistoryPage::BUTTON_UNDO, 2, 1},
        {"redo button", false, CSHistoryPage::BUTTON_REDO, 1, 2},
        {"undo command", true, CSHistoryPage::BUTTON_UNDO, 2, 1},
        {"redo command", true, CSHistoryPage::BUTTON_REDO, 0, 1},
        // The store refuses to go past either end: the document stays, the tool still goes.
        {"undo at the first step", false, CSHistoryPage::BUTTON_UNDO, 0, 0},
        {"redo at the last step", true, CSHistoryPage::BUTTON_REDO, 2, 2},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(His().Restore(c.nFrom, true));
        m_h.Pump();
        TakeTool();
        if (c.bCommand)
        {
            ASSERT_TRUE(CEditCommandRoutes::Run(*m_pPage, CMD_UNDO + c.nButton - CSHistoryPage::BUTTON_UNDO));
        }
        else
        {
            const std::shared_ptr<_PANEL_ITEM_> pItem = Panel().GetPanel().GetItem(c.nButton);
            ASSERT_TRUE(pItem);
            m_h.Click(Panel().GetPanel(), wxPoint(pItem->rect.x + 15, pItem->rect.y + 15));
        }
        m_h.Pump();
        EXPECT_EQ(c.nTo, His().m_nCurStep);
        EXPECT_EQ(c.nTo, Shown());
        EXPECT_EQ(1u, ToolResets());
    }
}

// ==================================================================== the scheme flow

class HistorySchemeFlowTest : public HistoryPanelTest
{
protected:
    void SetUp() override
    {
        HistoryPanelTest::SetUp();
        RegisterSchemeBatchDialog([this] { return std::make_unique<CRecordingBatchDialog>(m_batch); });
    }
    // Runs the flow through command 22003; the make-scheme dialog, when it opens, writes down its steps and ends
    // with the button.
    void RunFlow(unsigned int nEnd = CDialogSprite::ID_OK)
    {
        m_h.ExpectModal(CModalScript()
                            .Do("steps",
                                [this](CSpriteHarness&, CPopupSprite& p) {
                                    m_bDialogShown = true;
                                    for (const HIS_HEAD& head : static_cast<CMakeBatchDlg&>(p).GetEntries())
                                        m_rgDialogSteps.push_back(head.nParamType);
                                })
                            .Click(nEnd));
        Panel().OnButton(CSHistoryPage::BUTTON_SCHEME);
        m_h.Pump();
    }
    std::vector<std::string> Questions() const { return m_host.CallsOf("ask:"); }
    static std::string Ask(const char* pszKey) { return "ask:" + wxString(Str(pszKey)).ToStdString(); }

    BATCH_RECORD m_batch;
    bool m_bDialogShown = false;
    std::vector<uint16_t> m_rgDialogSteps;
};

TEST_F(HistorySchemeFlowTest, WhatIsCollectedAndWhatIsAsked)
{
    const struct
    {
        const char* pszWhat;
        std::vector<STEP> rgSteps;
        std::deque<int> lstAnswers;
        std::vector<std::string> rgAsked;
        std::vector<uint16_t> rgCollected; // empty: the make-scheme dialog does not open
    } rgCases[] = {
        {"only the opening", {OPEN}, {}, {Ask("NoAutomation")}, {}},
        // Steps before the first replayable one are not missed by the scheme.
        {"open, crop, sharpen", {OPEN, CROP, SHARPEN}, {}, {}, {STEP_SHARPEN}},
        {"open, sharpen, crop, blur, Yes", {OPEN, SHARPEN, CROP, BLUR}, {IEditPageHost::ANSWER_YES},
         {Ask("NoAutomationwarning")}, {STEP_SHARPEN, STEP_BLUR}},
        {"open, sharpen, crop, blur, No", {OPEN, SHARPEN, CROP, BLUR}, {IEditPageHost::ANSWER_NO},
         {Ask("NoAutomationwarning")}, {}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        His().Free();
        Record(c.rgSteps);
        m_host.m_rgCalls.clear();
        m_host.m_lstAnswers = c.lstAnswers;
        m_bDialogShown = false;
        m_rgDialogSteps.clear();
        if (c.rgCollected.empty())
        {
            Panel().OnButton(CSHistoryPage::BUTTON_SCHEME); // no modal loop may start: it would have no script
            m_h.Pump();
        }
        else
        {
            RunFlow(CDialogSprite::ID_CANCEL);
        }
        EXPECT_EQ(c.rgAsked, Questions());
        EXPECT_EQ(!c.rgCollected.empty(), m_bDialogShown);
        EXPECT_EQ(c.rgCollected, m_rgDialogSteps);
        EXPECT_EQ(0, m_batch.nMade) << "cancelled: no batch dialog";
        EXPECT_EQ(0u, m_h.GetWaitingScripts());
    }
}

TEST_F(HistorySchemeFlowTest, TheQuestionDialogPutsItsAnswerIntoTheSchemeAndARecordTooShortForItAbandonsIt)
{
    RegisterImageSizeQuestion(&AskImageSizeTypeInDialog);
    {
        SCOPED_TRACE("a record too short for the answer");
        Record({OPEN, ImageSize(1)});
        Panel().OnButton(CSHistoryPage::BUTTON_SCHEME); // no modal loop may start: it would have no script
        m_h.Pump();
        EXPECT_FALSE(m_bDialogShown);
        EXPECT_EQ(0u, m_h.GetWaitingScripts());
    }
    {
        SCOPED_TRACE("the long side chosen");
        His().Free();
        Record({OPEN});
        CImageSize::_PARAM_ record;
        record.m_nNewWidth = 1024;
        record.m_nNewHeight = 768;
        ASSERT_TRUE(His().Backup(HIS_TYPE_DOCUMENT, -1, L"Image size", true, SCHEME_STEP_IMAGE_SIZE, &record,
                                 sizeof(record)));
        m_h.ExpectModal(CModalScript().Click(CAskImageSizeTypeDlg::IDC_BY_LONG_SIDE).Click(CDialogSprite::ID_OK));
        RunFlow(CDialogSprite::ID_OK);
        EXPECT_EQ(std::vector<uint16_t>({SCHEME_STEP_IMAGE_SIZE}), m_rgDialogSteps);
        ASSERT_TRUE(m_batch.pScheme);
        ASSERT_EQ(1u, m_batch.pScheme->m_rgSteps.size());
        int32_t nType = 0;
        const uint8_t* pSchemeRecord = m_batch.pScheme->m_rgSteps[0]->GetParam();
        std::memcpy(&nType, pSchemeRecord + CAskImageSizeTypeDlg::TYPE_OFFSET, sizeof(nType));
        EXPECT_EQ(CAskImageSizeTypeDlg::TYPE_LONG_SIDE, nType);
        std::memcpy(&nType, His().m_rgHeads.back().GetParam() + CAskImageSizeTypeDlg::TYPE_OFFSET, sizeof(nType));
        EXPECT_EQ(CAskImageSizeTypeDlg::TYPE_NONE, nType) << "the history keeps its own record";
    }
}

TEST_F(HistorySchemeFlowTest, EachImageSizeStepIsAskedAboutInHistoryOrder)
{
    std::vector<uint8_t> rgAsked;
    std::deque<bool> lstAnswers;
    RegisterImageSizeQuestion([&](uint8_t* pParam, int nLength) {
        EXPECT_EQ(PARAM_BYTES, nLength);
        rgAsked.push_back(pParam[0]);
        pParam[0] = 0x40; // the answer goes into the dialog's copy of the record
        const bool bOK = lstAnswers.front();
        lstAnswers.pop_front();
        return bOK;
    });
    Record({OPEN, ImageSize(1), SHARPEN, ImageSize(2)});
    {
        SCOPED_TRACE("the first cancelled");
        lstAnswers = {false, true};
        Panel().OnButton(CSHistoryPage::BUTTON_SCHEME);
        m_h.Pump();
        EXPECT_EQ(std::vector<uint8_t>({1}), rgAsked);
        EXPECT_FALSE(m_bDialogShown);
    }
    {
        SCOPED_TRACE("both answered");
        rgAsked.clear();
        lstAnswers = {true, true};
        RunFlow(CDialogSprite::ID_OK);
        EXPECT_EQ(std::vector<uint8_t>({1, 2}), rgAsked);
        EXPECT_EQ(std::vector<uint16_t>({SCHEME_STEP_IMAGE_SIZE, STEP_SHARPEN, SCHEME_STEP_IMAGE_SIZE}),
                  m_rgDialogSteps);
        ASSERT_TRUE(m_batch.pScheme);
        ASSERT_EQ(3u, m_batch.pScheme->m_rgSteps.size());
        EXPECT_EQ(0x40, m_batch.pScheme->m_rgSteps[0]->rgParam[0]) << "the scheme carries the answer";
        EXPECT_EQ(1, His().m_rgHeads[1].rgParam[0]) << "the history keeps its own record";
    }
}

TEST_F(HistorySchemeFlowTest, TheBatchGetsTheCurrentPhotoFlattenedOverWhite)
{
    // The background's pixel (1, 0) is made transparent: flattened over white it is white.
    Doc().GetCurImage()->GetBuffer(1, 0)->a = 0;
    Record({OPEN, SHARPEN});
    std::wcscpy(Doc().m_szPath, L"/photos/trip/beach.jpg");
    RunFlow(CDialogSprite::ID_OK);
    ASSERT_EQ(1, m_batch.nMade);
    EXPECT_TRUE(m_batch.bFolderSet);
    EXPECT_EQ(L"/photos/trip", m_batch.szFolder);
    ASSERT_EQ(1u, m_batch.rgNames.size());
    EXPECT_EQ(std::wstring(Str("CurrentPhoto")), m_batch.rgNames[0]);
    EXPECT_EQ(L"/photos/trip/beach.jpg", m_batch.rgPaths[0]);
    EXPECT_TRUE(m_batch.rgInMemory[0]);
    EXPECT_EQ(16u, m_batch.nWidth);
    EXPECT_NEAR(2 * STEP_VALUE, m_batch.pxFirst.r, STEP_VALUE / 2) << "the current step's picture";
    EXPECT_EQ(CPixel16(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), m_batch.pxSecond);
    ASSERT_TRUE(m_batch.pScheme);
    ASSERT_EQ(1u, m_batch.pScheme->m_rgSteps.size());
    EXPECT_EQ(STEP_SHARPEN, m_batch.pScheme->m_rgSteps[0]->nStepID);
    EXPECT_STREQ(Str("tempscheme"), m_batch.pScheme->m_szName);
    EXPECT_EQ(1, m_batch.nRuns);
}

TEST_F(HistorySchemeFlowTest, TheBatchRunsWithBothSchemeFoldersOpenToNestedSteps)
{
    // A step of the history may run a scheme the user saved: the runner must look in the user's folder too.
    const std::vector<std::string> rgSaved = GetNestedSchemeFolders();
    SetNestedSchemeFolders({});
    Record({OPEN, SHARPEN});
    RunFlow(CDialogSprite::ID_OK);
    SetNestedSchemeFolders(rgSaved);
    ASSERT_EQ(1, m_batch.nRuns);
    std::vector<std::string> rgFolders;
    for (const std::wstring& szFolder : GetSchemeFolders())
    {
        std::string sz;
        ASSERT_TRUE(WideToMultiByte(szFolder.c_str(), sz));
        rgFolders.push_back(sz);
    }
    ASSERT_FALSE(rgFolders.empty());
    EXPECT_EQ(rgFolders, m_batch.rgRunnerFolders);
}

TEST_F(HistorySchemeFlowTest, APhotoWithoutASourceGivesNoFolderAndAnEmptyPath)
{
    Record({OPEN, SHARPEN});
    Doc().m_szPath[0] = 0;
    RunFlow(CDialogSprite::ID_OK);
    ASSERT_EQ(1, m_batch.nMade);
    EXPECT_FALSE(m_batch.bFolderSet);
    ASSERT_EQ(1u, m_batch.rgPaths.size());
    EXPECT_EQ(L"", m_batch.rgPaths[0]);
    EXPECT_EQ(1, m_batch.nRuns);
}

// ==================================================================== drawing the rows

class HistoryListDrawTest : public ::testing::Test
{
protected:
    static constexpr int ROW = 20;

    // A list w x h on the window with five rows, rows 1 and 3 marked, the band off so only the rows draw.
    void Make(int w, int h, int nSelected)
    {
        ASSERT_TRUE(m_mark.Create(16, 16));
        std::fill_n(m_mark.m_pBits, m_mark.m_nTotalPixel, CPixel8(10, 200, 250, 255));
        ASSERT_TRUE(m_list.Create(nullptr, &m_h, 7, wxRect(0, 0, w, h), 2));
        m_h.AddTopSprite(&m_list);
        m_list.SetShowSelection(false);
        for (int i = 0; i < 5; i++)
            m_list.AddItem(L"Step", i == 1 || i == 3 ? &m_mark : nullptr);
        if (nSelected >= 0)
            m_list.SelectItem(nSelected, false, false);
        ASSERT_TRUE(m_list.OnRender(0));
    }
    ~HistoryListDrawTest() override { m_list.Free(true); }

    CPixel8 At(int x, int y) const { return m_list.m_bmpCavas.GetPixel(x, y); }
    // A full-coverage text pixel painted in the skin grey k over the transparent canvas.
    static uint8_t TextGrey(int k) { return uint8_t((g_App.m_Skin.m_rgSkinColor[k].GetGray2() * 255) >> 8); }

    CSpriteHarness m_h;
    CSHistoryList m_list;
    CHalvicImage8 m_mark;
};

TEST_F(HistoryListDrawTest, DoneRowsInTheFirstGreyUndoneRowsGreyedWithAHalfMark)
{
    Make(200, 5 * ROW, /*nSelected=*/2);
    // The fixed-width text: each character a 7 x 13 block, centred in its row.
    const int nTextY = (ROW - 13) / 2;
    const struct
    {
        int nRow;
        uint8_t nGrey;
        int nMarkAlpha; // the mark's alpha at its centre; -1 without a mark
    } rgRows[] = {
        {0, TextGrey(0), -1}, {1, TextGrey(0), 255}, {2, TextGrey(0), -1}, {3, TextGrey(2), 127}, {4, TextGrey(2), -1},
    };
    for (const auto& r : rgRows)
    {
        SCOPED_TRACE(r.nRow);
        const int y = r.nRow * ROW;
        EXPECT_EQ(0, At(19, y + nTextY + 2).a) << "nothing between the mark and the name";
        EXPECT_EQ(CPixel8(r.nGrey, r.nGrey, r.nGrey, 255), At(20, y + ROW / 2)) << "the name starts at x + 20";
        if (r.nMarkAlpha < 0)
            EXPECT_EQ(0, At(8, y + 10).a);
        else
            EXPECT_NEAR(r.nMarkAlpha, At(8, y + 10).a, 1);
    }
}

TEST_F(HistoryListDrawTest, WithoutASelectionEveryRowIsDone)
{
    Make(200, 5 * ROW, /*nSelected=*/-1);
    for (int nRow = 0; nRow < 5; nRow++)
        EXPECT_EQ(TextGrey(0), At(20, nRow * ROW + 4).r) << nRow;
    EXPECT_EQ(255, At(8, 3 * ROW + 10).a);
}

TEST_F(HistoryListDrawTest, TheHoveredRowIsUnderlinedOnItsLastTextLine)
{
    Make(200, 5 * ROW, /*nSelected=*/0);
    m_h.MouseMove(m_list, wxPoint(40, 3 * ROW + 5));
    ASSERT_EQ(3, m_list.GetHoverItem());
    m_list.SetRedrawFlag();
    ASSERT_TRUE(m_list.OnRender(0));
    const int nLast = 3 * ROW + (ROW - 13) / 2 + 12;
    const uint8_t g = TextGrey(2);
    const uint8_t nMixed = uint8_t((g + g_App.m_Skin.m_rgSkinColor[2].GetGray2()) >> 1);
    EXPECT_EQ(CPixel8(nMixed, nMixed, nMixed, 255), At(22, nLast));
    EXPECT_EQ(CPixel8(g, g, g, 255), At(22, nLast - 1)) << "only the last line";
}

TEST_F(HistoryListDrawTest, RowsBelowTheCanvasStopThePass)
{
    Make(200, 2 * ROW + 5, /*nSelected=*/4);
    EXPECT_FALSE(m_list.DrawItem(2)) << "a row cut by the bottom edge still draws";
    EXPECT_TRUE(m_list.DrawItem(3)) << "a row below the canvas ends the pass";
    EXPECT_TRUE(m_list.DrawItem(4));
}
