// The editor page's closing decision with scripted answers: which pages close without a question, which ask what,
// what "yes" and "no" do (with the real save dialog), a save that does not go through keeping the page open, and the saved step lost once a new
// step overwrites it (an undo below the saved step followed by a new edit still asks).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
// What a case does to the page's history before the close: record a step, undo, redo, save.
enum class Step
{
    Edit,
    Undo,
    Redo,
    Save,
};

class EditPageClose : public EditPageFixture
{
protected:
    // The save dialog remembers folders in the settings: a settings store of this run, made once, since the
    // store keeps its temp folder (where the pages' undo files go) for the whole run.
    static void SetUpTestSuite()
    {
        static CShellFolders* s_pFolders = new CShellFolders;
        ASSERT_TRUE(g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false));
    }
    void SetUp() override
    {
        CDialogSprite::SetDialogWindow(&m_h);
        m_fnOldChooser = SetDialogFileChooser([this](const FILE_CHOOSER_REQUEST&, std::wstring& szPath) {
            const std::string sz = m_lstPaths.empty() ? std::string() : m_lstPaths.front();
            m_lstPaths.clear();
            szPath.assign(sz.begin(), sz.end());
            return !szPath.empty();
        });
    }
    void TearDown() override
    {
        SetDialogFileChooser(m_fnOldChooser);
        CDialogSprite::SetDialogWindow(nullptr);
        EditPageFixture::TearDown();
    }

    void Run(CSEditPage& page, const std::vector<Step>& rgSteps)
    {
        COVHistory& history = page.GetHistory();
        for (Step step : rgSteps)
        {
            switch (step)
            {
            case Step::Edit:
                ASSERT_TRUE(history.Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
                break;
            case Step::Undo:
                ASSERT_TRUE(history.Restore(history.m_nCurStep - 1, true));
                break;
            case Step::Redo:
                ASSERT_TRUE(history.Restore(history.m_nCurStep + 1, true));
                break;
            case Step::Save:
                page.MarkSaved();
                break;
            }
        }
    }

    // A page with its first step recorded, as the main window opens it.
    CSEditPage& OpenedPage(bool bPlugin)
    {
        CSEditPage* pPage = MakePage(1200, 800, 64, 48, bPlugin);
        EXPECT_TRUE(pPage);
        EXPECT_TRUE(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        return *pPage;
    }

    CTempDir m_dir;
    std::vector<std::string> m_lstPaths; // the path the file chooser gives next (empty: cancelled)
    DialogFileChooserFn m_fnOldChooser;
};

TEST_F(EditPageClose, DecisionTable)
{
    const std::string szAskSave = "ask:" + wxString(Str("onclosesave")).ToStdString();
    const std::string szAskPlugin = "ask:" + wxString(Str("pluginapplyask")).ToStdString();
    struct
    {
        const char* pszName;
        bool bPlugin;
        std::vector<Step> rgSteps;
        std::vector<int> rgAnswers;
        bool bSaveWorks;                     // the save dialog writes a file (else it is cancelled)
        bool bCloses;
        std::vector<std::string> rgQuestions; // questions asked, in order
        int nSaves;                          // times the save dialog ran
        int nHandBacks;                      // results handed to the plug-in
    } const rgCases[] = {
        {"unchanged page", false, {}, {}, true, true, {}, 0, 0},
        {"unchanged plug-in page", true, {}, {}, true, true, {}, 0, 0},
        {"edited then undone to the opened step", false, {Step::Edit, Step::Undo}, {}, true, true, {}, 0, 0},
        {"saved after edits", false, {Step::Edit, Step::Edit, Step::Save}, {}, true, true, {}, 0, 0},
        {"changed page, no: changes dropped", false, {Step::Edit}, {IEditPageHost::ANSWER_NO}, true, true,
         {szAskSave}, 0, 0},
        {"changed page, yes and saved", false, {Step::Edit}, {IEditPageHost::ANSWER_YES}, true, true, {szAskSave}, 1,
         0},
        {"changed page, yes but the save cancelled", false, {Step::Edit}, {IEditPageHost::ANSWER_YES}, false, false,
         {szAskSave}, 1, 0},
        {"changed page, the box could not be shown", false, {Step::Edit}, {IEditPageHost::ANSWER_NONE}, true, false,
         {szAskSave}, 0, 0},
        // Cancel is also what the box's close button and Escape answer.
        {"changed page, cancel: stays open", false, {Step::Edit}, {IEditPageHost::ANSWER_CANCEL}, true, false,
         {szAskSave}, 0, 0},
        {"changed plug-in page, cancel: stays open", true, {Step::Edit}, {IEditPageHost::ANSWER_CANCEL}, true, false,
         {szAskPlugin}, 0, 0},
        {"changed plug-in page, the box could not be shown", true, {Step::Edit}, {IEditPageHost::ANSWER_NONE}, true,
         false, {szAskPlugin}, 0, 0},
        {"changed plug-in page, no: nothing handed back", true, {Step::Edit}, {IEditPageHost::ANSWER_NO}, true, true,
         {szAskPlugin}, 0, 0},
        {"changed plug-in page, yes: handed back", true, {Step::Edit}, {IEditPageHost::ANSWER_YES}, true, true,
         {szAskPlugin}, 0, 1},
        {"undone below the saved step", false, {Step::Edit, Step::Edit, Step::Save, Step::Undo},
         {IEditPageHost::ANSWER_NO}, true, true, {szAskSave}, 0, 0},
        {"undone below the saved step and redone to it", false,
         {Step::Edit, Step::Edit, Step::Save, Step::Undo, Step::Redo}, {}, true, true, {}, 0, 0},
        // Saved at step 2, undone to 1, a new step 2 replaces the saved one: the index matches but the content not.
        {"undo below the saved step plus a new edit", false, {Step::Edit, Step::Edit, Step::Save, Step::Undo,
                                                              Step::Edit},
         {IEditPageHost::ANSWER_NO}, true, true, {szAskSave}, 0, 0},
        {"undo below the saved step plus two new edits", false,
         {Step::Edit, Step::Edit, Step::Edit, Step::Save, Step::Undo, Step::Undo, Step::Edit, Step::Edit},
         {IEditPageHost::ANSWER_NO}, true, true, {szAskSave}, 0, 0},
        {"edits after a save", false, {Step::Edit, Step::Save, Step::Edit}, {IEditPageHost::ANSWER_NO}, true, true,
         {szAskSave}, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_host = CRecordingEditHost();
        m_host.m_lstAnswers.assign(c.rgAnswers.begin(), c.rgAnswers.end());
        CSEditPage& page = OpenedPage(c.bPlugin);
        Run(page, c.rgSteps);
        // The real save dialog opens; it either writes the current layer as PNG or is cancelled.
        int nSaves = 0;
        if (c.nSaves > 0)
        {
            CModalScript script;
            script.Do("save", [&](CSpriteHarness&, CPopupSprite& popup) {
                ++nSaves;
                m_lstPaths = {c.bSaveWorks ? m_dir.File("saved.png") : std::string()};
                static_cast<CSaveDlg&>(popup).OnSavePNG();
            });
            if (!c.bSaveWorks)
                script.Click(CDialogSprite::ID_CANCEL);
            m_h.ExpectModal(std::move(script));
        }
        EXPECT_EQ(c.bCloses, page.OnClose());
        EXPECT_EQ(c.rgQuestions, m_host.CallsOf("ask:"));
        EXPECT_TRUE(m_host.m_lstAnswers.empty()) << "every scripted answer was asked for";
        EXPECT_EQ(c.nSaves, nSaves);
        EXPECT_EQ(size_t(c.nHandBacks), m_host.CallsOf("hand-back").size());
        EXPECT_EQ(std::vector<std::string>{"reset-tool"}, m_host.CallsOf("reset-tool")) << "the tool goes first";
        EXPECT_EQ(c.bCloses, m_h.GetHotkeys().GetRecords().empty()) << "a page that stays keeps its shortcuts";
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

TEST_F(EditPageClose, HandBackIsLayerZerosImage)
{
    CSEditPage& page = OpenedPage(/*bPlugin=*/true);
    page.OnPluginApply();
    EXPECT_EQ(std::vector<std::string>{"hand-back:64x48"}, m_host.CallsOf("hand-back"));
}

TEST_F(EditPageClose, AHiddenPageIsShownBeforeItAsksToSave)
{
    CSEditPage& page = OpenedPage(/*bPlugin=*/false);
    Run(page, {Step::Edit});
    page.ShowSprite(false);
    m_host.m_lstAnswers = {IEditPageHost::ANSWER_NO};
    EXPECT_TRUE(page.OnClose());
    EXPECT_EQ((std::vector<std::string>{"reset-tool", "show", "ask:" + wxString(Str("onclosesave")).ToStdString()}),
              m_host.m_rgCalls);
}

TEST_F(EditPageClose, SavedStepIsLostOnlyByAStepRecordedAtOrBelowIt)
{
    CSEditPage& page = OpenedPage(/*bPlugin=*/false);
    CSavedStep& saved = page.GetSavedStep();
    EXPECT_EQ(0, saved.GetSavedStep()) << "the opened state counts as saved";
    Run(page, {Step::Edit, Step::Edit, Step::Save});
    EXPECT_EQ(2, saved.GetSavedStep());
    Run(page, {Step::Edit});
    EXPECT_EQ(2, saved.GetSavedStep()) << "a step above it keeps it";
    Run(page, {Step::Undo});
    EXPECT_TRUE(saved.IsUnchanged());
    Run(page, {Step::Undo, Step::Edit});
    EXPECT_EQ(CSavedStep::LOST, saved.GetSavedStep());
    Run(page, {Step::Save});
    EXPECT_TRUE(saved.IsUnchanged()) << "a new save sets it again";
}
} // namespace

TEST_F(EditPageClose, SaveCommandAndSaveButtonMarkThePageSavedOnlyWhenTheDialogWrote)
{
    CSEditPage& page = OpenedPage(/*bPlugin=*/false);
    const std::function<void()> rgRoutes[] = {
        [&] {
            page.PostMessage(MSG_MENU_COMMAND, CMD_SAVE, 0, &page);
            m_h.Pump();
        },
        [&] {
            CPanelSprite& panel = page.GetView().GetCommandPanel();
            const std::shared_ptr<_PANEL_ITEM_> pItem = panel.GetItem(CSEditView::ITEM_SAVE);
            ASSERT_TRUE(pItem);
            m_h.Click(panel, wxPoint(pItem->rect.x + pItem->rect.width / 2, pItem->rect.y + pItem->rect.height / 2));
            m_h.Pump();
        },
    };
    int nRoute = 0;
    for (const auto& fnRoute : rgRoutes)
    {
        SCOPED_TRACE(nRoute++);
        for (bool bWrites : {false, true})
        {
            SCOPED_TRACE(bWrites);
            Run(page, {Step::Edit});
            m_host.m_rgCalls.clear();
            CModalScript script;
            script.Do("save", [&](CSpriteHarness&, CPopupSprite& popup) {
                m_lstPaths = {bWrites ? m_dir.File("saved.png") : std::string()};
                static_cast<CSaveDlg&>(popup).OnSavePNG();
            });
            if (!bWrites)
                script.Click(CDialogSprite::ID_CANCEL);
            m_h.ExpectModal(std::move(script));
            fnRoute();
            EXPECT_EQ(bWrites, page.IsUnchanged());
            EXPECT_EQ(bWrites ? page.GetHistory().m_nCurStep : page.GetSavedStep().GetSavedStep(),
                      page.GetSavedStep().GetSavedStep());
            EXPECT_EQ(std::vector<std::string>{"reset-tool"}, m_host.CallsOf("reset-tool")) << "the tool goes first";
            EXPECT_EQ(bWrites ? 1u : 0u, m_host.CallsOf("refresh").size());
        }
    }
    // Saved: the page now closes without asking.
    m_host.m_rgCalls.clear();
    EXPECT_TRUE(page.OnClose());
    EXPECT_TRUE(m_host.CallsOf("ask:").empty());
}
