// The search scope dialog on the headless window, over a temp home root and a temp volumes root: the stored paths
// checked on opening (a root, a folder deep down, one that vanished with its one "pathnotfind"), clicks that choose
// and unchoose folders (a folder inside a chosen one stays chosen, unchoosing clears the marks below), expanding a
// chosen folder, and OK: the topmost chosen folders in tree order, each record ending in "/" and zero after its
// terminator, "restartneed"; nothing chosen gives "nopathset" and keeps the dialog open; Cancel changes nothing.
#include "Src/Dialogs/Album/SearchScopeDlg.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace fs = std::filesystem;

namespace
{
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

class SearchScopeDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_rgOldPaths = CopySearchPaths();
        for (const char* psz : {"home/A/A1/deep", "home/A/A2", "home/B", "home/C", "volumes/V/V1"})
            fs::create_directories(m_env.m_dir.File(psz));
    }
    void TearDown() override { ReplaceSearchPaths(m_rgOldPaths); }

    // A folder under the temp folder as the tree's paths give it, ending in "/".
    std::wstring Path(const std::string& szRelative) const
    {
        return Wide(m_env.m_dir.File(szRelative)) + L"/";
    }
    void Store(const std::vector<std::string>& rgRelative)
    {
        std::vector<_SEARCH_PATH_> rg;
        for (const std::string& sz : rgRelative)
        {
            _SEARCH_PATH_ path;
            wcsncpy(path.szPath, (sz.empty() ? std::wstring(L"/nowhere/at/all/") : Path(sz)).c_str(),
                    CONFIG_PATH_LEN - 1);
            rg.push_back(path);
        }
        ReplaceSearchPaths(rg);
    }
    static std::vector<std::wstring> Stored()
    {
        std::vector<std::wstring> rg;
        for (const _SEARCH_PATH_& path : CopySearchPaths())
            rg.emplace_back(path.szPath);
        return rg;
    }

    // Runs the dialog on the two temp roots; the end code.
    int Run(CModalScript script)
    {
        CSearchScopeDlg dlg;
        dlg.SetRootPaths({Path("home"), Path("volumes")});
        EXPECT_TRUE(dlg.Create(CSearchScopeDlg::LAYOUT_NAME, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    static CSearchScopeDlg& Dlg(CPopupSprite& popup) { return dynamic_cast<CSearchScopeDlg&>(popup); }
    // The node of a folder in the running dialog's tree (read on the way), failing the test when there is none.
    CFolderNode* Node(CPopupSprite& popup, const std::string& szRelative)
    {
        CFolderNode* pNode = Dlg(popup).LookIntoNode(&Dlg(popup).GetRootNode(), Path(szRelative));
        EXPECT_TRUE(pNode) << szRelative;
        return pNode;
    }
    static int Row(CSearchScopeDlg& dlg, const CTreeNode* pNode)
    {
        CSCheckFolderTree& tree = dlg.GetTree();
        for (int i = 0; i < tree.GetItemCount(); ++i)
            if (tree.GetItemNode(i) == pNode)
                return i;
        return -1;
    }
    // A user's click on the folder's row, and on its expand marker.
    static void ClickRow(CSpriteHarness& h, CPopupSprite& popup, const CTreeNode* pNode)
    {
        CSCheckFolderTree& tree = Dlg(popup).GetTree();
        const int nRow = Row(Dlg(popup), pNode);
        ASSERT_GE(nRow, 0);
        h.Click(tree, wxPoint(tree.m_rectInParent.width - 30, tree.GetItemYPos(nRow) + tree.GetItemHeight() / 2));
        h.Pump();
    }
    static void Expand(CSpriteHarness& h, CPopupSprite& popup, const CTreeNode* pNode)
    {
        const int nRow = Row(Dlg(popup), pNode);
        ASSERT_GE(nRow, 0);
        Dlg(popup).GetTree().ExpandItem(nRow);
        h.Pump();
    }

    CDialogTestEnv m_env;
    std::vector<_SEARCH_PATH_> m_rgOldPaths;
};

TEST_F(SearchScopeDlgTest, NoStoredPathOpensWithNothingCheckedAndNoMessage)
{
    ReplaceSearchPaths({});
    const int nEnd = Run(CModalScript()
                             .Do("look",
                                 [&](CSpriteHarness&, CPopupSprite& popup) {
                                     CFolderNode& root = Dlg(popup).GetRootNode();
                                     ASSERT_EQ(2u, root.m_rgChilds.size());
                                     std::vector<_SEARCH_PATH_> rg;
                                     CSearchScopeDlg::GetCheckedPath(&root, rg);
                                     EXPECT_TRUE(rg.empty());
                                     EXPECT_EQ(2, Dlg(popup).GetTree().GetItemCount()) << "the two roots, closed";
                                 })
                             .Click(5101));
    EXPECT_EQ(CDialogSprite::ID_CANCEL, nEnd);
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

TEST_F(SearchScopeDlgTest, StoredPathsAreCheckedWithTheirWayOpenAndARootChecksTheWholeRoot)
{
    Store({"home/A/A1", "volumes"});
    Run(CModalScript()
            .Do("look",
                [&](CSpriteHarness&, CPopupSprite& popup) {
                    CFolderNode* pA1 = Node(popup, "home/A/A1");
                    CFolderNode* pA = Node(popup, "home/A");
                    CFolderNode* pV1 = Node(popup, "volumes/V/V1");
                    ASSERT_TRUE(pA1 && pA && pV1);
                    EXPECT_TRUE(pA1->m_bChecked);
                    EXPECT_FALSE(pA->m_bChecked);
                    EXPECT_TRUE(pA->m_bExpanded && pA->m_pParent->m_bExpanded) << "the way down is open";
                    EXPECT_GE(Row(Dlg(popup), pA1), 0);
                    EXPECT_TRUE(Node(popup, "volumes")->m_bChecked);
                    EXPECT_TRUE(pV1->IsChecked()) << "a folder under a chosen root is covered";
                })
            .Click(5101));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

TEST_F(SearchScopeDlgTest, AFolderAndThenItsSubFolderStoresTheFolderOnlyInTreeOrder)
{
    ReplaceSearchPaths({});
    std::vector<std::wstring> rgExpected;
    const int nEnd = Run(CModalScript()
                             .Do("choose",
                                 [&](CSpriteHarness& h, CPopupSprite& popup) {
                                     CFolderNode* pHome = Node(popup, "home");
                                     Expand(h, popup, pHome);
                                     // Chosen in the order V, C, A and then A's sub-folder.
                                     Expand(h, popup, Node(popup, "volumes"));
                                     ClickRow(h, popup, Node(popup, "volumes/V"));
                                     ClickRow(h, popup, Node(popup, "home/C"));
                                     ClickRow(h, popup, Node(popup, "home/A"));
                                     Expand(h, popup, Node(popup, "home/A"));
                                     ClickRow(h, popup, Node(popup, "home/A/A2"));
                                     // Tree order: the home root's folders in their listing order, then the volumes.
                                     for (CTreeNode* p : pHome->m_rgChilds)
                                     {
                                         const auto* pFolder = static_cast<CFolderNode*>(p);
                                         if (pFolder->m_bChecked)
                                             rgExpected.push_back(pFolder->GetPathText());
                                     }
                                     rgExpected.push_back(Path("volumes/V"));
                                 })
                             .Click(5100));
    EXPECT_EQ(CDialogSprite::ID_OK, nEnd);
    ASSERT_EQ(2u + 1u, rgExpected.size());
    EXPECT_EQ(rgExpected, Stored());
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(Str("restartneed"), CDialogTestEnv::s_rgShown[0].szText);
    // Each record ends in "/" and holds nothing after its terminator.
    for (const _SEARCH_PATH_& path : CopySearchPaths())
    {
        const size_t n = wcslen(path.szPath);
        ASSERT_GT(n, 0u);
        EXPECT_EQ(L'/', path.szPath[n - 1]);
        for (size_t i = n; i < CONFIG_PATH_LEN; ++i)
            ASSERT_EQ(L'\0', path.szPath[i]) << "at " << i;
    }
}

TEST_F(SearchScopeDlgTest, AFolderInsideAChosenFolderCannotBeUnchosenAndUnchoosingClearsTheMarksBelow)
{
    Store({"home/A/A1"});
    Run(CModalScript()
            .Do("click",
                [&](CSpriteHarness& h, CPopupSprite& popup) {
                    CFolderNode* pA = Node(popup, "home/A");
                    CFolderNode* pA1 = Node(popup, "home/A/A1");
                    ClickRow(h, popup, pA);
                    EXPECT_TRUE(pA->m_bChecked);
                    // A1 is covered by A: a click leaves it checked.
                    ClickRow(h, popup, pA1);
                    EXPECT_TRUE(pA1->m_bChecked);
                    EXPECT_TRUE(pA1->IsChecked());
                    // Unchoosing A clears A1's own mark too.
                    ClickRow(h, popup, pA);
                    EXPECT_FALSE(pA->m_bChecked);
                    EXPECT_FALSE(pA1->m_bChecked);
                    EXPECT_FALSE(pA1->IsChecked());
                    // A second click on A1 chooses it alone.
                    ClickRow(h, popup, pA1);
                    EXPECT_TRUE(pA1->m_bChecked);
                    EXPECT_FALSE(pA->m_bChecked);
                })
            .Click(5101));
    EXPECT_EQ(std::vector<std::wstring>{Path("home/A/A1")}, Stored()) << "Cancel keeps the stored paths";
}

TEST_F(SearchScopeDlgTest, ExpandingAChosenFolderShowsItsSubFoldersChecked)
{
    Store({"home/A"});
    Run(CModalScript()
            .Do("expand",
                [&](CSpriteHarness& h, CPopupSprite& popup) {
                    CFolderNode* pA = Node(popup, "home/A");
                    Expand(h, popup, pA);
                    ASSERT_TRUE(pA->m_bExpanded);
                    h.m_driver.Run(2);
                    CSCheckFolderTree& tree = Dlg(popup).GetTree();
                    for (CTreeNode* p : pA->m_rgChilds)
                    {
                        EXPECT_GE(Row(Dlg(popup), p), 0);
                        EXPECT_TRUE(static_cast<CFolderNode*>(p)->IsChecked());
                        EXPECT_EQ(tree.CheckPicture(true), p->m_pIcon) << "drawn with the checked box";
                    }
                    // The look-ahead read A1's own sub-folder, which copied the mark.
                    CFolderNode* pDeep = Node(popup, "home/A/A1/deep");
                    ASSERT_TRUE(pDeep);
                    EXPECT_TRUE(pDeep->m_bChecked);
                    EXPECT_EQ(tree.CheckPicture(false), Node(popup, "home/B")->m_pIcon);
                })
            .Click(5101));
}

TEST_F(SearchScopeDlgTest, AVanishedStoredPathGivesOneMessageAndIsDroppedOnOK)
{
    Store({"home/B", "", "home/C"});
    const int nEnd = Run(CModalScript().Click(5100));
    EXPECT_EQ(CDialogSprite::ID_OK, nEnd);
    ASSERT_EQ(2u, CDialogTestEnv::s_rgShown.size());
    EXPECT_NE(std::wstring::npos, CDialogTestEnv::s_rgShown[0].szText.find(L"/nowhere/at/all/"));
    EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
    EXPECT_EQ(Str("restartneed"), CDialogTestEnv::s_rgShown[1].szText);
    const std::vector<std::wstring> rg = Stored();
    ASSERT_EQ(2u, rg.size());
    EXPECT_NE(rg.end(), std::find(rg.begin(), rg.end(), Path("home/B")));
    EXPECT_NE(rg.end(), std::find(rg.begin(), rg.end(), Path("home/C")));
}

TEST_F(SearchScopeDlgTest, OKWithNothingChosenSaysSoAndStaysOpen)
{
    Store({"home/B"});
    const int nEnd = Run(CModalScript()
                             .Do("unchoose", [&](CSpriteHarness& h,
                                                 CPopupSprite& popup) { ClickRow(h, popup, Node(popup, "home/B")); })
                             .Click(5100)
                             .Do("still open",
                                 [](CSpriteHarness&, CPopupSprite& popup) { EXPECT_FALSE(popup.IsNeedClose()); })
                             .Click(5101));
    EXPECT_EQ(CDialogSprite::ID_CANCEL, nEnd);
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(Str("nopathset"), CDialogTestEnv::s_rgShown[0].szText);
    EXPECT_EQ(std::vector<std::wstring>{Path("home/B")}, Stored());
}
} // namespace
