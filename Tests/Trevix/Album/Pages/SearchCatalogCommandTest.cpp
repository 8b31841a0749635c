// The search page's catalogue commands on the headless window, through the toolbar as a user gives them: a new
// catalogue under the catalogue root and under a catalogue (expanded, not selected, the file saved and read back),
// an edit that runs the search again, a removal that asks, takes the subtree, saves and leaves no selection, No and
// Cancel that change nothing, and a catalogue file that cannot be written ("ErrorSave", the change kept for the run).
#include <filesystem>
#include <functional>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/AddCatalogDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Album/Search/UserCatalogFile.h"
#include "Tests/Trevix/Album/Pages/SearchPageFixture.h"

namespace fs = std::filesystem;
using namespace SearchTest;

namespace
{
// Runs the catalogue commands by toolbar click on a started search page and checks each result
// twice, in the page's own nodes and in the catalogue file read back by FileNames.
// StartOnCatalogRoot has to come first, because a command works on the selected node. A dialog's
// script must be queued with ExpectModal before the click that opens the dialog, and several
// scripts must be queued in the order in which their dialogs appear. The photo list then shows
// whether a stored date range really takes effect.
class SearchCatalogCommandTest : public CSearchPageFixture
{
protected:
    // The catalogue dialog's run: a date range and a name, then OK (or Cancel).
    static CModalScript CatalogDialog(const wchar_t* pszName, const wchar_t* pszFrom, const wchar_t* pszTo,
                                      bool bOK = true)
    {
        CModalScript script;
        // This step runs after CatalogDialog has returned, so the lambda captures by value. It
        // copies the pointers and not the text, which is why the callers pass string literals.
        script.Do("fill", [=](CSpriteHarness&, CPopupSprite& popup) {
            auto* pDlg = dynamic_cast<CAddCatalogDlg*>(&popup);
            ASSERT_TRUE(pDlg);
            pDlg->GetRow(CAddCatalogDlg::ROW_DATE_RANGE)->m_nEnumValue = 1;
            // wcscpy checks no length, so a date must fit the row's buffer. The tests pass ten
            // characters, such as 2020-01-01.
            wcscpy(pDlg->GetRow(CAddCatalogDlg::ROW_DATE_FROM)->m_szValue, pszFrom);
            wcscpy(pDlg->GetRow(CAddCatalogDlg::ROW_DATE_TO)->m_szValue, pszTo);
            pDlg->UpdateEditable();
            dynamic_cast<CEditSprite*>(pDlg->GetDlgItem(CAddCatalogDlg::IDC_NAME))->SetText(pszName, false);
        });
        // Moves the local script, with both steps in it, into the return value instead of copying
        // it.
        return std::move(script.Click(bOK ? CDialogSprite::ID_OK : CDialogSprite::ID_CANCEL));
    }
    // The catalogues as the file holds them: the names in pre-order.
    std::vector<std::wstring> FileNames()
    {
        // A root of its own is loaded from the file, so the result shows what was saved and not
        // what the page holds in memory.
        CSearchNode root;
        root.m_bUserNode = 1;
        UserCatalogFile::LoadUserTree(root, Search().GetUserTreeFile());
        std::vector<std::wstring> rg;
        // A std::function, because the lambda calls itself. The name goes in before the recursion,
        // which gives pre-order. Depth is lost: Summer beside Y2020 would give the same list as
        // Summer inside it, so the tests check the parent with Child.
        std::function<void(const CTreeNode*)> walk = [&](const CTreeNode* p) {
            for (const CTreeNode* pChild : p->m_rgChilds)
            {
                rg.push_back(Name(pChild));
                walk(pChild);
            }
        };
        walk(&root);
        // The loaded nodes are released before the local root goes. The names in rg are copies and
        // stay valid.
        root.FreeChilds();
        return rg;
    }
    // Starts on photos of 2020 and 2021 with the catalogue root selected.
    void StartOnCatalogRoot()
    {
        // The three dates can be told apart by the ranges used below: up to 2020-06-01 matches
        // only a2020, June to September 2020 only b2020, and the first half of 2021 only c2021.
        ASSERT_TRUE(StartSearch({Dated(L"/p/a2020.jpg", 2020, 5, 1), Dated(L"/p/b2020.jpg", 2020, 7, 9),
                                 Dated(L"/p/c2021.jpg", 2021, 3, 1)}));
        // With no file there, remove just returns false. Afterwards the file can hold only what
        // the test's own commands save.
        fs::remove(fs::path(Search().GetUserTreeFile()));
        Choose(Search().GetCatalogRoot());
    }
};

TEST_F(SearchCatalogCommandTest, NewCataloguesGoUnderTheSelectedNodeExpandedUnselectedAndSaved)
{
    StartOnCatalogRoot();
    m_h.ExpectModal(CatalogDialog(L"Y2020", L"2020-01-01", L"2020-12-31"));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    CSearchNode* pYear = Child(Search().GetCatalogRoot(), L"Y2020");
    ASSERT_TRUE(pYear);
    EXPECT_TRUE(pYear->m_bUserNode && pYear->m_bHasCondition);
    EXPECT_TRUE(Search().GetCatalogRoot()->m_bExpanded);
    EXPECT_EQ(Search().GetCatalogRoot(), Search().GetTree().GetCurSelNode()) << "the new catalogue is not selected";
    // Row gives -1 for a node without a row, so this shows that the visible rows were renewed too,
    // not just the node tree.
    EXPECT_GE(Row(pYear), 0);
    EXPECT_EQ(std::vector<std::wstring>{L"Y2020"}, FileNames());

    // A catalogue inside the catalogue; choosing it lists the photos of its range.
    Choose(pYear);
    m_h.ExpectModal(CatalogDialog(L"Summer", L"2020-06-01", L"2020-09-01"));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    // pYear was taken before this command and is used again, so adding a child must leave the
    // existing nodes in place.
    CSearchNode* pSummer = Child(pYear, L"Summer");
    ASSERT_TRUE(pSummer);
    EXPECT_TRUE(pYear->m_bExpanded);
    EXPECT_EQ((std::vector<std::wstring>{L"Y2020", L"Summer"}), FileNames());
    // Summer has a row to click only because the command expanded Y2020. Its range holds 9 July
    // 2020 but neither 1 May 2020 nor 1 March 2021.
    Choose(pSummer);
    EXPECT_EQ(std::vector<std::wstring>{L"b2020"}, Names());

    // Cancel adds nothing.
    m_h.ExpectModal(CatalogDialog(L"Never", L"2020-06-01", L"2020-09-01", /*bOK=*/false));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    // Summer is the selected node here, so a catalogue added in spite of Cancel would appear under
    // it.
    EXPECT_EQ(nullptr, Child(pSummer, L"Never"));
    EXPECT_EQ((std::vector<std::wstring>{L"Y2020", L"Summer"}), FileNames());
}

TEST_F(SearchCatalogCommandTest, EditingACatalogueRunsItsSearchAgainAndSaves)
{
    StartOnCatalogRoot();
    m_h.ExpectModal(CatalogDialog(L"Spring", L"2020-01-01", L"2020-06-01"));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    CSearchNode* pNode = Child(Search().GetCatalogRoot(), L"Spring");
    ASSERT_TRUE(pNode);
    Choose(pNode);
    EXPECT_EQ(std::vector<std::wstring>{L"a2020"}, Names());
    // The first step reads the fields before the second overwrites them, which proves that the
    // dialog was filled from the stored catalogue.
    m_h.ExpectModal(CModalScript()
                        .Do("shown as stored",
                            [](CSpriteHarness&, CPopupSprite& popup) {
                                // A cast to a reference throws std::bad_cast if some other popup
                                // is up, so the step cannot go on with the wrong dialog.
                                auto& dlg = dynamic_cast<CAddCatalogDlg&>(popup);
                                EXPECT_STREQ(L"2020-01-01", dlg.GetRow(CAddCatalogDlg::ROW_DATE_FROM)->m_szValue);
                                EXPECT_EQ(L"Spring", dlg.GetName());
                            })
                        .Do("next year",
                            [](CSpriteHarness&, CPopupSprite& popup) {
                                auto& dlg = dynamic_cast<CAddCatalogDlg&>(popup);
                                wcscpy(dlg.GetRow(CAddCatalogDlg::ROW_DATE_FROM)->m_szValue, L"2021-01-01");
                                wcscpy(dlg.GetRow(CAddCatalogDlg::ROW_DATE_TO)->m_szValue, L"2021-06-01");
                                dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CAddCatalogDlg::IDC_NAME))
                                    ->SetText(L"Spring21", false);
                            })
                        .Click(CDialogSprite::ID_OK));
    ClickTool(CSSearchPage::TOOL_SET_CATALOG);
    // The old pointer shows the new name: the node is edited in place, not replaced.
    EXPECT_EQ(L"Spring21", Name(pNode));
    EXPECT_EQ(std::vector<std::wstring>{L"c2021"}, Names()) << "the list follows the new range";
    EXPECT_EQ(std::vector<std::wstring>{L"Spring21"}, FileNames());
}

TEST_F(SearchCatalogCommandTest, RemovingAsksTakesTheSubtreeSavesAndLeavesNoSelection)
{
    StartOnCatalogRoot();
    m_h.ExpectModal(CatalogDialog(L"Outer", L"2020-01-01", L"2022-01-01"));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    CSearchNode* pOuter = Child(Search().GetCatalogRoot(), L"Outer");
    ASSERT_TRUE(pOuter);
    Choose(pOuter);
    m_h.ExpectModal(CatalogDialog(L"Inner", L"2020-01-01", L"2021-01-01"));
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    ASSERT_TRUE(Child(pOuter, L"Inner"));
    Choose(Child(pOuter, L"Inner"));
    // Inner was selected just before. Outer must be selected again, as the removal takes the
    // selected node and what is below it.
    Choose(pOuter);

    // No keeps everything.
    m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_NO));
    ClickTool(CSSearchPage::TOOL_REMOVE_CATALOG);
    EXPECT_EQ(pOuter, Child(Search().GetCatalogRoot(), L"Outer"));
    EXPECT_EQ((std::vector<std::wstring>{L"Outer", L"Inner"}), FileNames());

    // The script fills this by reference while the click below is being handled, so it has to
    // outlive that click.
    std::vector<std::wstring> rgTexts;
    m_h.ExpectModal(CModalScript()
                        .Do("read",
                            [&rgTexts](CSpriteHarness&, CPopupSprite& popup) {
                                rgTexts.push_back(dynamic_cast<CSMessageDlg&>(popup).GetText());
                            })
                        .Click(CDialogSprite::ID_YES));
    ClickTool(CSSearchPage::TOOL_REMOVE_CATALOG);
    EXPECT_EQ(std::vector<std::wstring>{Str("DeletecatalogWarning")}, rgTexts);
    // The checks now start from the root, since pOuter no longer belongs to the tree.
    EXPECT_TRUE(Search().GetCatalogRoot()->m_rgChilds.empty());
    EXPECT_EQ(nullptr, Search().GetTree().GetCurSelNode());
    // The tree's selection and the page's current node are separate, and both must be cleared so
    // that neither refers to a removed node.
    EXPECT_EQ(nullptr, Search().GetCurNode());
    EXPECT_TRUE(FileNames().empty());
    // Without a selected node even the new-catalogue tool is off, though it is enabled on the
    // catalogue root.
    for (uint32_t nTool : {CSSearchPage::TOOL_NEW_CATALOG, CSSearchPage::TOOL_SET_CATALOG,
                           CSSearchPage::TOOL_REMOVE_CATALOG})
        EXPECT_FALSE(Search().GetToolPanel().GetItem(nTool)->bEnabled) << nTool;
}

TEST_F(SearchCatalogCommandTest, AnUnwritableCatalogueFileIsReportedAndTheCatalogueKept)
{
    // Must run before the folder is made, because its fs::remove would delete an empty folder at
    // that path.
    StartOnCatalogRoot();
    // A folder where the file should be: no file can be put there.
    fs::create_directories(fs::path(Search().GetUserTreeFile()));
    std::vector<std::wstring> rgTexts;
    m_h.ExpectModal(CatalogDialog(L"Kept", L"2020-01-01", L"2020-12-31"));
    AnswerNextBox(rgTexts);
    ClickTool(CSSearchPage::TOOL_NEW_CATALOG);
    EXPECT_EQ(std::vector<std::wstring>{Str("ErrorSave")}, rgTexts);
    EXPECT_TRUE(Child(Search().GetCatalogRoot(), L"Kept")) << "the catalogue stays for this run";
    // The failed save left the folder as it was.
    EXPECT_TRUE(fs::is_directory(fs::path(Search().GetUserTreeFile())));
}
} // namespace
