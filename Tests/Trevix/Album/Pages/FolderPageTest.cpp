// The folder page on the headless window: its start, the history through clicks, what the list shows for a root and
// a sub-folder, favourites, new folders, a vanished volume, collapsing around the selection and its own canvas.
#include <filesystem>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Dialogs/Album/FavManageDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Folder/FolderFavourites.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace fs = std::filesystem;

namespace
{
// Each test sets the last folder if it needs one, calls StartPage, then acts through the helpers,
// which look rows up by folder path and settle the harness, so that the checks after them see
// finished work. A fatal check inside a helper leaves only that helper; the test body goes on with
// the failure recorded.
class FolderPageTest : public CAlbumPageFixture
{
protected:
    // The folders are on disk before a test calls StartPage. Only home/A has a sub-folder, which
    // the parent entry and collapse tests use, and elsewhere lies beside home and volumes, so it
    // exists without belonging to either root.
    FolderPageTest()
    {
        Put("home/A/a.jpg");
        Put("home/B/b.jpg");
        Put("home/C/c.jpg");
        Put("home/D/d.jpg");
        Put("home/A/Inner/i.png");
        Put("volumes/Disk/Pics/p.jpg");
        MakeFolder("elsewhere");
    }

    // The row of the node whose path is the folder's; -1 when the tree does not show it.
    int Row(const std::string& szFolder)
    {
        CSFolderTree& tree = Folders().GetTree();
        const std::wstring szPath = FolderPath(szFolder);
        // Only shown rows are searched, so a folder below a collapsed node gives -1 even though it
        // exists on disk. The index holds only until the rows are rebuilt, which is why callers
        // look it up anew.
        for (int i = 0; i < tree.GetItemCount(); ++i)
            if (static_cast<CFolderNode*>(tree.GetItemNode(i))->GetPathText() == szPath)
                return i;
        return -1;
    }

    // A click on the expand marker of the folder's row (it opens or closes), as the user gives it.
    void Expand(const std::string& szFolder)
    {
        const int nRow = Row(szFolder);
        ASSERT_GE(nRow, 0) << szFolder;
        // This toggles: a second call for the same folder closes it again, so a test must know the
        // state it starts from.
        Folders().GetTree().ExpandItem(nRow);
        Settle();
    }

    // A click on the folder's row, as the user gives it.
    void ClickRow(const std::string& szFolder)
    {
        const int nRow = Row(szFolder);
        ASSERT_GE(nRow, 0) << szFolder;
        CSFolderTree& tree = Folders().GetTree();
        // The point is 40 pixels in from the right edge, away from the expand marker, and halfway
        // down the row: a row at 60 with a height of 20 is clicked at 70.
        m_h.Click(tree, wxPoint(tree.m_rectInParent.width - 40, tree.GetItemYPos(nRow) + tree.GetItemHeight() / 2));
        Settle();
    }

    void ClickButton(unsigned int nID)
    {
        m_h.Click(Folders().GetButton(nID));
        Settle();
    }

    // Returns the entries and, when asked, stores the current index, so one call gives both from
    // the same moment. The index is -1 while there is no current entry.
    std::vector<std::wstring> History(int* pnCurrent = nullptr)
    {
        if (pnCurrent)
            *pnCurrent = Folders().GetHistory().GetCurrentIndex();
        return Folders().GetHistory().GetEntries();
    }
};

// Three last folders take the same path: one that exists outside the roots, one that does not
// exist and an empty one. Both roots must still be in the tree although nothing is selected or
// listed.
TEST_F(FolderPageTest, StartWithALastFolderOutsideBothRootsSelectsNothing)
{
    for (const std::string& szLast : {m_dir.File("elsewhere/"), m_dir.File("missing/"), std::string()})
    {
        SCOPED_TRACE(szLast);
        wcscpy(g_Data.m_szLastAlbum, wxString::FromUTF8(szLast).wc_str());
        ASSERT_TRUE(StartPage());
        EXPECT_EQ(nullptr, Folders().GetCurNode());
        EXPECT_EQ(-1, Folders().GetHistory().GetCurrentIndex());
        EXPECT_EQ(0, List().GetItemCount());
        EXPECT_EQ(2u, Folders().GetRootNode().m_rgChilds.size());
        // The page is freed, dropped and its pending work pumped before the next round calls
        // StartPage again within the same test.
        m_pPage->Free(true);
        m_pPage.reset();
        m_h.Pump();
    }
}

// Only foldertree.png is left out of the linked skin, so the failure can come from that one
// picture. The start must report false and give a single notice, while the page object stays
// usable enough to be drawn.
TEST_F(FolderPageTest, StartWithoutTheFolderIconsFailsWithANoticeNamingTheFile)
{
    // A skin holding every picture but the folder icons.
    const std::string szSkin = m_dir.File("skin/");
    fs::create_directories(szSkin);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(g_App.m_Skin.m_szSkinFolder)))
        if (entry.path().filename() != "foldertree.png")
            fs::create_symlink(entry.path(), fs::path(szSkin) / entry.path().filename());
    // A changed copy leaves the application's own skin as it was. SetSkin is given its address, so
    // the copy has to live until SetSkin(nullptr) below.
    CHalvicSkin skin = g_App.m_Skin;
    skin.m_szSkinFolder = wxString::FromUTF8(szSkin).ToStdWstring();
    g_App.m_BasicRes.SetSkin(&skin);
    std::vector<wxString> rgNotices;
    // The handler refers to the local rgNotices, so it is taken out again before the first ASSERT,
    // which could leave the test early.
    SetNativeNoticeHandler([&](const wxString& szText, const wxString&) { rgNotices.push_back(szText); });

    const bool bStarted = StartPage();
    Settle(); // the page still draws
    SetNativeNoticeHandler(NativeNoticeHandler());
    g_App.m_BasicRes.SetSkin(nullptr);

    EXPECT_FALSE(bStarted);
    ASSERT_EQ(1u, rgNotices.size());
    // Only the start and the end of the notice are compared: the general text with a line break,
    // then the full path of the missing picture. Whatever stands between them is free to change.
    EXPECT_TRUE(rgNotices[0].StartsWith(wxString(Str("errinit")) + wxS("\n"))) << rgNotices[0];
    EXPECT_TRUE(rgNotices[0].EndsWith(wxString::FromUTF8(szSkin) + wxS("foldertree.png"))) << rgNotices[0];
    EXPECT_EQ(nullptr, Folders().GetCurNode());
    EXPECT_EQ(0, List().GetItemCount());
}

// Walks one history through its cases: adding at the end, going back, meeting the next entry again
// and branching off. The index counts from 0, so three entries with the last one current give 2.
TEST_F(FolderPageTest, HistoryFollowsClicksBackAndForward)
{
    ASSERT_TRUE(StartPage());
    Expand("home");
    ClickRow("home/A");
    ClickRow("home/B");
    ClickRow("home/C");
    int nCurrent = 0;
    EXPECT_EQ((std::vector<std::wstring>{FolderPath("home/A"), FolderPath("home/B"), FolderPath("home/C")}),
              History(&nCurrent));
    EXPECT_EQ(2, nCurrent);
    EXPECT_TRUE(Folders().GetButton(CSFolderPage::BACK_ID).IsEnable());
    EXPECT_FALSE(Folders().GetButton(CSFolderPage::FORWARD_ID).IsEnable());

    // Two steps back take the index from 2 to 0; the entries stay, which is what enables the
    // forward button.
    ClickButton(CSFolderPage::BACK_ID);
    ClickButton(CSFolderPage::BACK_ID);
    EXPECT_EQ(FolderPath("home/A"), Folders().GetCurPath());
    History(&nCurrent);
    EXPECT_EQ(0, nCurrent);
    EXPECT_TRUE(Folders().GetButton(CSFolderPage::FORWARD_ID).IsEnable());

    // Choosing the folder that follows the current entry moves forward without adding one.
    ClickRow("home/B");
    // The current entry is 0 (A) and the clicked B equals entry 1, so only the index moves to 1
    // and C stays as entry 2.
    EXPECT_EQ(3u, History(&nCurrent).size());
    EXPECT_EQ(1, nCurrent);

    // Another folder drops the entries after the current one.
    ClickRow("home/D");
    // From index 1 the clicked D differs from entry 2 (C), so C is dropped and D takes its place:
    // again three entries, index 2.
    EXPECT_EQ((std::vector<std::wstring>{FolderPath("home/A"), FolderPath("home/B"), FolderPath("home/D")}),
              History(&nCurrent));
    EXPECT_EQ(2, nCurrent);
    EXPECT_EQ(FolderPath("home/D"), std::wstring(g_Data.m_szLastAlbum));
}

// The first item's address stands for the list's contents: a refill would make new items. The
// number of watched folders is compared too, so the second click must not start another watch.
TEST_F(FolderPageTest, ClickingTheCurrentRowAgainAddsNothingAndKeepsTheList)
{
    ASSERT_TRUE(StartPage());
    Expand("home");
    ClickRow("home/B");
    ASSERT_GT(List().GetItemCount(), 0);
    const CPhotoItem* pFirst = List().GetPhotoItem(0);
    const size_t nWatched = m_host.rgWatched.size();
    ClickRow("home/B");
    EXPECT_EQ(1u, History().size());
    EXPECT_EQ(pFirst, List().GetPhotoItem(0)) << "not refilled";
    EXPECT_EQ(nWatched, m_host.rgWatched.size());
}

// The parent entry and the Up button have to agree: both are missing or disabled at a root and
// present below it. Positions are not fixed, only that the entries are found.
TEST_F(FolderPageTest, ARootListsNoParentEntryAndItsSubFoldersDo)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(FolderPath("home"), Folders().GetCurPath());
    EXPECT_EQ(-1, IndexOf(L".."));
    EXPECT_FALSE(Folders().GetButton(CSFolderPage::UP_ID).IsEnable());
    Expand("home");
    ClickRow("home/A");
    EXPECT_GE(IndexOf(L".."), 0);
    EXPECT_GE(IndexOf(L"Inner"), 0);
    EXPECT_TRUE(Folders().GetButton(CSFolderPage::UP_ID).IsEnable());
    ClickButton(CSFolderPage::UP_ID);
    EXPECT_EQ(FolderPath("home"), Folders().GetCurPath());
}

TEST_F(FolderPageTest, FavouritesButtonAsksForANameFirstAndOpensTheMenuAfterwards)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/A").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_TRUE(g_Data.m_rgFavFolders.empty());
    // The End key puts the caret behind the name already in the field, so the typed text is
    // appended; the check below therefore searches for Mine instead of comparing the whole name.
    m_h.ExpectModal(CModalScript().Key(WXK_END).Type(L"Mine").Click(5100));
    ClickButton(CSFolderPage::FAV_ID);
    ASSERT_EQ(1u, g_Data.m_rgFavFolders.size());
    EXPECT_NE(std::wstring::npos, std::wstring(g_Data.m_rgFavFolders[0].szName).find(L"Mine"));
    EXPECT_EQ(FolderPath("home/A"), g_Data.m_rgFavFolders[0].szPath);

    ClickButton(CSFolderPage::FAV_ID);
    CSMenu& menu = Folders().GetFavMenu();
    // One favourite gives four items: add, manage, one this test does not look at, and the
    // favourite itself at index 3.
    ASSERT_EQ(4u, menu.GetItemCount());
    EXPECT_EQ(CSFolderPage::FAV_ADD, menu.GetItem(0).nCommandID);
    EXPECT_EQ(CSFolderPage::FAV_MANAGE, menu.GetItem(1).nCommandID);
    EXPECT_TRUE(menu.GetItem(1).bEnable) << "managing favourites opens its dialog";
    EXPECT_EQ(CSFolderPage::FAV_FIRST, menu.GetItem(3).nCommandID);
    // The menu is closed and given frames to go away before the next click is aimed at a tree row.
    m_h.Key(WXK_ESCAPE);
    m_h.m_driver.Run(10);
    Settle();

    // A favourite opens its folder; the same path in other letter case is not added again.
    ClickRow("home/B");
    Folders().OnMenuItem(CSFolderPage::FAV_FIRST);
    Settle();
    EXPECT_EQ(FolderPath("home/A"), Folders().GetCurPath());
    std::wstring szUpper = FolderPath("home/A");
    for (wchar_t& ch : szUpper)
        ch = towupper(ch);
    // The stored path is changed, not the shown folder, so AddFav compares home/A with its
    // upper-case form. Changing letter by letter keeps the length, so the text fits where the
    // original stood.
    wcscpy(g_Data.m_rgFavFolders[0].szPath, szUpper.c_str());
    m_h.ExpectModal(CModalScript().Click(5100));
    Folders().AddFav();
    EXPECT_EQ(1u, g_Data.m_rgFavFolders.size());
}

// The script nests two dialogs: the rename button opens a second one, whose own steps must be
// queued before the click that brings it up.
TEST_F(FolderPageTest, ManageCommandRenamesAndDeletesFavouritesInTheFavouritesDialog)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/A").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(FavAddResult::Added, AddFavouriteFolder(g_Data.m_rgFavFolders, L"Aa", FolderPath("home/A").c_str()));
    ASSERT_EQ(FavAddResult::Added, AddFavouriteFolder(g_Data.m_rgFavFolders, L"Bb", FolderPath("home/B").c_str()));

    // Rename the first row, then delete it: the store changes at once and the second favourite is left.
    m_h.ExpectModal(CModalScript()
                        .NextModal(CModalScript().Key(WXK_END).Type(L"x").Click(5100))
                        .Click(CFavManageDlg::IDC_RENAME)
                        .Frames(2)
                        .Do("renamed",
                            [](CSpriteHarness&, CPopupSprite&) {
                                // Read while the favourites dialog is still open: Aa with x
                                // appended must already be in the store, not only after closing.
                                EXPECT_STREQ(L"Aax", g_Data.m_rgFavFolders[0].szName);
                            })
                        .Click(CFavManageDlg::IDC_DELETE)
                        .Click(5101));
    Folders().OnMenuItem(CSFolderPage::FAV_MANAGE);
    Settle();
    ASSERT_EQ(1u, g_Data.m_rgFavFolders.size()) << "Cancel keeps the deletion";
    EXPECT_STREQ(L"Bb", g_Data.m_rgFavFolders[0].szName);
    EXPECT_EQ(FolderPath("home/B"), g_Data.m_rgFavFolders[0].szPath);
}

TEST_F(FolderPageTest, NewFolderIsMadeAndShownAtOnce)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/B").c_str());
    ASSERT_TRUE(StartPage());
    m_h.ExpectModal(CModalScript().Type(L"Fresh").Click(5100));
    ClickButton(CSFolderPage::NEW_FOLDER_ID);
    EXPECT_TRUE(fs::is_directory(m_dir.File("home/B/Fresh")));
    EXPECT_GE(IndexOf(L"Fresh"), 0);
    ASSERT_NE(nullptr, Folders().GetCurNode());
    // home/B starts without sub-folders, so exactly one child proves that the tree node was
    // re-read, as the list was.
    ASSERT_EQ(1u, Folders().GetCurNode()->m_rgChilds.size());
    EXPECT_EQ(FolderPath("home/B/Fresh"), static_cast<CFolderNode*>(Folders().GetCurNode()->m_rgChilds[0])->GetPathText());

    // Cancel makes nothing.
    m_h.ExpectModal(CModalScript().Type(L"Other").Click(5101));
    ClickButton(CSFolderPage::NEW_FOLDER_ID);
    EXPECT_FALSE(fs::exists(m_dir.File("home/B/Other")));
}

// Losing the shown folder empties the whole history, even though home/A, visited in between, still
// exists. The second half changes the volumes while a home folder is shown, and that selection
// must survive.
TEST_F(FolderPageTest, AVanishedVolumeLeavesNoFolderAndAnEmptyHistory)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("volumes/Disk/Pics").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(FolderPath("volumes/Disk/Pics"), Folders().GetCurPath());
    Expand("home");
    ClickRow("home/A");
    ClickRow("volumes/Disk/Pics");
    fs::remove_all(m_dir.File("volumes/Disk"));
    Page().PostMessage(CSAlbumPage::MSG_VOLUMES_CHANGED, 0, 0, nullptr);
    Settle();
    EXPECT_EQ(nullptr, Folders().GetCurNode());
    EXPECT_TRUE(History().empty());
    EXPECT_FALSE(Folders().GetButton(CSFolderPage::BACK_ID).IsEnable());
    EXPECT_EQ(-1, Row("volumes/Disk"));

    // A volume that is still there: the folder is found again.
    Put("volumes/Stick/s.jpg");
    // home is not expanded again here: its rows have to outlast the first rebuild, or this click
    // finds no row.
    ClickRow("home/A");
    Page().PostMessage(CSAlbumPage::MSG_VOLUMES_CHANGED, 0, 0, nullptr);
    Settle();
    EXPECT_EQ(FolderPath("home/A"), Folders().GetCurPath());
    EXPECT_GE(Row("volumes/Stick"), 0);
}

TEST_F(FolderPageTest, CollapsingAnAncestorOfTheSelectionSelectsIt)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/A/Inner").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(FolderPath("home/A/Inner"), Folders().GetCurPath());
    // Starting on Inner has already opened its ancestors, so this toggle closes home/A and hides
    // the selected row.
    Folders().GetTree().ExpandItem(Row("home/A"));
    Settle();
    EXPECT_EQ(-1, Row("home/A/Inner"));
    EXPECT_EQ(FolderPath("home/A"), Folders().GetCurPath());
    EXPECT_EQ(Row("home/A"), Folders().GetTree().GetCurSelIndex());
}

TEST_F(FolderPageTest, TheTwoRulesOfThePageAreGrey)
{
    ASSERT_TRUE(StartPage());
    const int h = Folders().m_rectInParent.height;
    const int w = Folders().m_rectInParent.width;
    // The height must leave the two rules well apart, or both checks could read the same place.
    ASSERT_GT(h, 60);
    auto pCanvas = CSpriteHarness::RenderNow(Folders());
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "album-folder-page");
    for (int y : {CSFolderPage::RULE_ROW, h - CSFolderPage::RULE_ROW})
    {
        // The middle pixel of row y: with a width of 300 and y 5 the index is 5 * 300 + 150 =
        // 1650.
        const CPixel8 px = pCanvas->m_pBits[static_cast<size_t>(y) * w + w / 2];
        EXPECT_EQ(80, px.r) << y;
        EXPECT_EQ(80, px.g) << y;
        EXPECT_EQ(80, px.b) << y;
        EXPECT_EQ(255, px.a) << y;
    }
    // The row right below the upper rule is fully transparent, so the rule does not spread
    // downwards.
    EXPECT_EQ(0, pCanvas->m_pBits[static_cast<size_t>(CSFolderPage::RULE_ROW + 1) * w + w / 2].a);
}
} // namespace
