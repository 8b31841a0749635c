// The album page on the headless window: settings of sort and show mode, the tools' enable table and layout, the
// album menu and the native menu bar's answers, activated folder entries and paste into a new editor page.
#include <wx/event.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Pages/AlbumCommandRules.h"
#include "Src/Trevix/Edit/Commands/EditClipboard.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace
{
class AlbumPageTest : public CAlbumPageFixture
{
protected:
    AlbumPageTest()
    {
        Put("home/Photos/a.jpg");
        Put("home/Photos/b.jpg");
        Put("home/Photos/c.png");
        MakeFolder("home/Photos/Sub");
        MakeFolder("home/Other");
    }

    bool Enabled(uint32_t nTool)
    {
        // A tool the panel does not have reads as disabled instead of crashing the test.
        auto pItem = Page().GetToolPanel().GetItem(nTool);
        return pItem && pItem->bEnabled;
    }

    // The native bar's answer for an id: handled, enabled, checked.
    struct ANSWER
    {
        bool bHandled;
        bool bEnabled;
        bool bChecked;
    };
    ANSWER Ask(uint32_t nID)
    {
        wxUpdateUIEvent evt(static_cast<int>(nID));
        // The event starts as enabled and unchecked, so an answer of disabled or checked must come
        // from the page. An id it does not handle keeps these values, which is why bHandled is
        // returned beside them.
        evt.Enable(true);
        evt.Check(false);
        const bool bHandled = Page().OnUpdateMenu(evt);
        return {bHandled, evt.GetEnabled(), evt.GetChecked()};
    }

    void Command(uint32_t nCommand)
    {
        // The command is posted, not called, and so takes effect only inside Settle; the caller
        // can check the result as soon as this returns.
        Page().PostMessage(CSAlbumPage::MSG_MENU, nCommand, 0, nullptr);
        Settle();
    }

    void ClickTool(uint32_t nTool)
    {
        Page().PostMessage(96, nTool, 0, &Page().GetToolPanel());
        Settle();
    }
};

TEST_F(AlbumPageTest, WithoutSettingsSortsByNameAndShowsThumbnails)
{
    ASSERT_TRUE(StartPage());
    EXPECT_EQ(0, List().GetSortType());
    EXPECT_EQ(CSAlbumPage::MODE_THUMB, List().GetShowMode());
    // The icon cells follow the state. The size icon is 9 minus the mode, so modes 2, 3 and 4 give
    // cells 7, 6 and 5; the sort icon is 8 plus the sort type, so type 0 gives 8 and type 2 gives
    // 10.
    EXPECT_EQ(6, Page().GetListSizeIconCell());
    EXPECT_EQ(8, Page().GetSortIconCell());
}

TEST_F(AlbumPageTest, StoredViewModeOutsideTheThreeModesReadsAsThumbnails)
{
    const struct
    {
        int nStored;
        int nShown;
    } rgCases[] = {{0, 3}, {1, 3}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {-1, 3}, {99, 3}};
    // Only 2, 3 and 4 pass through unchanged. The values just outside, 1 and 5, fall back to 3
    // like -1 and 99, so a damaged setting still gives a usable view.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nStored);
        EXPECT_EQ(c.nShown, CSAlbumPage::ShowModeFromSetting(c.nStored));
    }
    g_Data.WriteProfileInt(Profile::AlbumViewMode, 9);
    g_Data.WriteProfileInt(Profile::AlbumSort, 2);
    ASSERT_TRUE(StartPage());
    EXPECT_EQ(CSAlbumPage::MODE_THUMB, List().GetShowMode());
    EXPECT_EQ(2, List().GetSortType());
    EXPECT_EQ(10, Page().GetSortIconCell());
}

TEST_F(AlbumPageTest, SizeToolCyclesAndSavesWhileTheMenuChangesWithoutSaving)
{
    g_Data.WriteProfileInt(Profile::AlbumViewMode, 4);
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(CSAlbumPage::MODE_THUMB_BIG, List().GetShowMode());
    EXPECT_EQ(5, Page().GetListSizeIconCell());

    // Mode 4 is the last of the three, so the tool wraps round to 2, the list, and writes that to
    // the profile.
    ClickTool(AlbumTool::LIST_SIZE);
    EXPECT_EQ(CSAlbumPage::MODE_LIST, List().GetShowMode());
    EXPECT_EQ(2, g_Data.GetProfileInt(Profile::AlbumViewMode));
    EXPECT_EQ(7, Page().GetListSizeIconCell());

    Command(AlbumCmd::VIEW_THUMB_BIG);
    EXPECT_EQ(CSAlbumPage::MODE_THUMB_BIG, List().GetShowMode());
    EXPECT_EQ(5, Page().GetListSizeIconCell());
    EXPECT_EQ(2, g_Data.GetProfileInt(Profile::AlbumViewMode)) << "the menu does not save";

    // The menu left mode 4 on screen and 2 in the profile. The sort tool writes both values, so
    // the mode chosen by menu gets saved now, along with sort type 1.
    ClickTool(AlbumTool::SORT);
    EXPECT_EQ(1, List().GetSortType());
    EXPECT_EQ(1, g_Data.GetProfileInt(Profile::AlbumSort));
    EXPECT_EQ(4, g_Data.GetProfileInt(Profile::AlbumViewMode)) << "the tools save both";
    Command(AlbumCmd::SORT_MODIFY);
    EXPECT_EQ(2, List().GetSortType());
    EXPECT_EQ(1, g_Data.GetProfileInt(Profile::AlbumSort));
}

TEST_F(AlbumPageTest, ToolsFollowTheSelectedPhotosAndTheCommandsTheProgramHas)
{
    g_Data.m_szLastAlbum[0] = 0;
    // The page opens the last album at its start, so this must be set before StartPage; the list
    // then holds a, b, c and Sub instead of the home root's entries.
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_GE(IndexOf(L"a"), 0);
    const struct
    {
        std::vector<std::wstring> rgSelected;
        bool bEdit;   // tools 1, 2 and 7: exactly one photo
        bool bAlways; // tools 0, 25, 26
        bool bMany;   // tool 5: two photos or more
    } rgCases[] = {
        {{}, false, true, false},
        {{L"a"}, true, true, false},
        {{L"a", L"b"}, false, true, true},
        {{L"a", L"Sub"}, true, true, false},
        {{L"Sub"}, false, true, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.rgSelected.size());
        SelectOnly(c.rgSelected);
        // SelectOnly sets the items' flags directly. This message, with the list as its sender, is
        // what makes the page work out its tools again.
        Page().PostMessage(93, 0, 0, &List());
        Settle();
        EXPECT_EQ(c.bEdit, Enabled(AlbumTool::EDIT));
        EXPECT_EQ(c.bEdit, Enabled(AlbumTool::EXTRACT));
        EXPECT_EQ(c.bEdit, Enabled(AlbumTool::VIEW));
        EXPECT_TRUE(Enabled(AlbumTool::MENU));
        EXPECT_TRUE(Enabled(AlbumTool::SORT));
        EXPECT_TRUE(Enabled(AlbumTool::LIST_SIZE));
        // The merge tool takes two photos or more, the print and batch tools one or more.
        EXPECT_EQ(c.bMany, Enabled(AlbumTool::MULTI));
        // One photo or several comes to the same as at least one. Folders do not count: a with Sub
        // is still one photo, and Sub alone leaves these tools disabled.
        EXPECT_EQ(c.bEdit || c.bMany, Enabled(AlbumTool::PRINT));
        EXPECT_EQ(c.bEdit || c.bMany, Enabled(AlbumTool::BATCH));
    }
}

TEST_F(AlbumPageTest, ToolEnableRulesByPhotoCount)
{
    const struct
    {
        int nPhotos;
        bool bOne;  // view, edit, extract
        bool bSome; // batch, print
        bool bMany; // merge
    } rgCases[] = {{0, false, false, false}, {1, true, true, false}, {2, false, true, true}, {3, false, true, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nPhotos);
        for (uint32_t nTool : {AlbumTool::VIEW, AlbumTool::EDIT, AlbumTool::EXTRACT})
            EXPECT_EQ(c.bOne, AlbumToolRule(nTool, c.nPhotos));
        for (uint32_t nTool : {AlbumTool::BATCH, AlbumTool::PRINT})
            EXPECT_EQ(c.bSome, AlbumToolRule(nTool, c.nPhotos));
        EXPECT_EQ(c.bMany, AlbumToolRule(AlbumTool::MULTI, c.nPhotos));
        for (uint32_t nTool : {AlbumTool::MENU, AlbumTool::SORT, AlbumTool::LIST_SIZE})
            EXPECT_TRUE(AlbumToolRule(nTool, c.nPhotos));
    }
}

TEST_F(AlbumPageTest, LayoutPlacesThePartsAndToolsForTwoPageSizes)
{
    ASSERT_TRUE(StartPage());
    // The second pass resizes the same page, so the parts must follow a move and not just the
    // first layout. At 1000 by 700 the left frame takes 300, which leaves a list of 700 by 629
    // below a 71 high tool panel; the sort tool, held to the right edge, starts at 700 - 35 = 665.
    // At 1400 wide it starts at 1065.
    for (const wxSize size : {wxSize(1000, 700), wxSize(1400, 900)})
    {
        SCOPED_TRACE(size.x);
        Page().MoveSprite(PAGE_X, PAGE_Y, size.x, size.y);
        EXPECT_EQ(wxRect(0, 0, 300, size.y), Page().GetLeftFrame().m_rectInParent);
        EXPECT_EQ(wxRect(300, 71, size.x - 300, size.y - 71), List().m_rectInParent);
        EXPECT_EQ(wxRect(300, 0, size.x - 300, 71), Page().GetToolPanel().m_rectInParent);
        const int w = size.x - 300;
        const struct
        {
            uint32_t nTool;
            wxRect rc;
        } rgTools[] = {
            {AlbumTool::MENU, wxRect(0, 0, 70, 70)},       {AlbumTool::VIEW, wxRect(70, 0, 70, 70)},
            {AlbumTool::EXTRACT, wxRect(140, 0, 70, 70)},  {AlbumTool::EDIT, wxRect(210, 0, 70, 70)},
            {AlbumTool::BATCH, wxRect(280, 0, 70, 70)},    {AlbumTool::MULTI, wxRect(350, 0, 70, 70)},
            {AlbumTool::PRINT, wxRect(420, 0, 70, 70)},    {AlbumTool::SPARE, wxRect(500, 0, 70, 70)},
            {AlbumTool::SORT, wxRect(w - 35, 0, 35, 35)}, {AlbumTool::LIST_SIZE, wxRect(w - 35, 35, 35, 35)},
        };
        for (const auto& t : rgTools)
            EXPECT_EQ(t.rc, Page().GetToolPanel().GetItem(t.nTool)->rect) << t.nTool;
    }
    // The spare tool has a place in the layout but is not shown.
    EXPECT_FALSE(Page().GetToolPanel().GetItem(AlbumTool::SPARE)->bShown);
}

TEST_F(AlbumPageTest, AlbumMenuListsItsEntriesInOrderWithTheRadioChecksOfTheState)
{
    g_Data.WriteProfileInt(Profile::AlbumViewMode, 2);
    g_Data.WriteProfileInt(Profile::AlbumSort, 1);
    ASSERT_TRUE(StartPage());
    Page().PreparePopupMenu();
    CSMenu& menu = Page().GetAlbumMenu();
    // A 0 stands for a separator. The whole order is compared, so an entry added to the album menu
    // has to be added here too.
    const uint32_t rgOrder[] = {1006, 1007, 0,    1101, 1102, 0,    1001, 1002, 1201, 0,   1003,
                                1004, 1005, 0,    1008, 1009, 1010, 0,    21002};
    ASSERT_EQ(std::size(rgOrder), menu.GetItemCount());
    for (size_t i = 0; i < std::size(rgOrder); ++i)
    {
        SCOPED_TRACE(i);
        const SPRITE_MENU_ITEM& item = menu.GetItem(i);
        EXPECT_EQ(rgOrder[i], item.nCommandID);
        // The three view entries 1003 to 1005 stand for modes 2 to 4, the three sort entries 1008
        // to 1010 for types 0 to 2. Stored mode 2 and type 1 therefore check 1003 and 1009.
        const bool bChecked = rgOrder[i] == 1001 || rgOrder[i] == 1003 || rgOrder[i] == 1009;
        EXPECT_EQ(bChecked, item.bChecked);
    }
    EXPECT_EQ(&Page().GetPhotoMenu(), menu.GetItem(0).pSubMenu);
    EXPECT_EQ(&Page().GetHelpMenu(), menu.GetItem(1).pSubMenu);
    EXPECT_GT(Page().GetHelpMenu().GetItemCount(), 0u);
    EXPECT_TRUE(menu.GetItem(static_cast<size_t>(menu.FindItem(nullptr, 1002))).bEnable) << "the search page is there";

    Command(AlbumCmd::VIEW_THUMB);
    Command(AlbumCmd::SORT_NAME);
    // The same menu is prepared a second time: the checks have to move to 1004 and 1008, and the
    // old ones must be cleared.
    Page().PreparePopupMenu();
    for (uint32_t nID : {1003u, 1004u, 1005u, 1008u, 1009u, 1010u})
        EXPECT_EQ(nID == 1004 || nID == 1008, menu.GetItem(static_cast<size_t>(menu.FindItem(nullptr, nID))).bChecked)
            << nID;
}

TEST_F(AlbumPageTest, MenuBarAnswersFollowTheStateAndLeaveUnknownLanguagesAlone)
{
    g_Data.WriteProfileInt(Profile::AlbumViewMode, 4);
    ASSERT_TRUE(StartPage());
    const struct
    {
        uint32_t nID;
        bool bEnabled;
        bool bChecked;
    } rgCases[] = {
        {1001, true, true},  {1002, true, false}, {1003, true, false}, {1004, true, false}, {1005, true, true},
        {1008, true, true},  {1009, true, false},  {1010, true, false}, {122, true, false},  {1201, true, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nID);
        const ANSWER a = Ask(c.nID);
        EXPECT_TRUE(a.bHandled);
        EXPECT_EQ(c.bEnabled, a.bEnabled);
        EXPECT_EQ(c.bChecked, a.bChecked);
    }
    // The query replaces the system clipboard's answer, so whether paste is offered does not
    // depend on what the machine running the test has copied. Passing nullptr afterwards removes
    // it for the tests that follow.
    SetClipboardFormatQuery([](wxDataFormatId n) { return n == wxDF_FILENAME; });
    EXPECT_TRUE(Ask(1101).bEnabled);
    SetClipboardFormatQuery([](wxDataFormatId) { return false; });
    EXPECT_FALSE(Ask(1101).bEnabled);
    SetClipboardFormatQuery(nullptr);

    // Without languages the default entry is the chosen one; an id past the languages is no answer and no command.
    const ANSWER def = Ask(21500);
    EXPECT_TRUE(def.bHandled);
    EXPECT_TRUE(def.bChecked);
    Command(21501 + 40);
    EXPECT_EQ(0, m_host.nCloses);
    Command(AlbumCmd::EXIT);
    EXPECT_EQ(1, m_host.nCloses);
}

TEST_F(AlbumPageTest, ParentEntryGoesUpAndAFolderEntryOpensItsFolder)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos/Sub").c_str());
    ASSERT_TRUE(StartPage());
    ASSERT_EQ(FolderPath("home/Photos/Sub"), Folders().GetCurPath());
    const int nParent = IndexOf(L"..");
    ASSERT_GE(nParent, 0);
    // The message names the entry twice, by index and by m_nMemID; the page needs both to match an
    // item still listed before it acts.
    Page().PostMessage(94, nParent, List().GetPhotoItem(nParent)->m_nMemID, &List());
    Settle();
    EXPECT_EQ(FolderPath("home/Photos"), Folders().GetCurPath());
    EXPECT_GE(IndexOf(L"a"), 0);

    const int nSub = IndexOf(L"Sub");
    ASSERT_GE(nSub, 0);
    Page().PostMessage(94, nSub, List().GetPhotoItem(nSub)->m_nMemID, &List());
    Settle();
    EXPECT_EQ(FolderPath("home/Photos/Sub"), Folders().GetCurPath());
    EXPECT_EQ(FolderPath("home/Photos/Sub"), m_host.rgWatched.back());
}

TEST_F(AlbumPageTest, FolderEntryActivatedInSearchModeDoesNothing)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    ASSERT_TRUE(StartPage());
    EnterSearchMode();
    // Both entries are still listed after the switch to search mode, so the unchanged path comes
    // from the mode and not from a missing item.
    for (const wchar_t* pszName : {L"Sub", L".."})
    {
        const int nIndex = IndexOf(pszName);
        ASSERT_GE(nIndex, 0) << wxString(pszName);
        Page().PostMessage(94, nIndex, List().GetPhotoItem(nIndex)->m_nMemID, &List());
        Settle();
        EXPECT_EQ(FolderPath("home/Photos"), Folders().GetCurPath()) << wxString(pszName);
    }
}

TEST_F(AlbumPageTest, ActivationOfAnItemNoLongerListedIsIgnored)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    ASSERT_TRUE(StartPage());
    const int nSub = IndexOf(L"Sub");
    ASSERT_GE(nSub, 0);
    // The id is kept as a number, because the item itself does not survive the refill.
    const uint32_t nOldID = List().GetPhotoItem(nSub)->m_nMemID;
    // The list is refilled before the posted activation arrives: the item it names is gone, though "Sub" is listed
    // again at the same index (maybe at the same address) by a new item.
    Folders().UpdateList(true);
    ASSERT_EQ(nSub, IndexOf(L"Sub"));
    ASSERT_NE(nOldID, List().GetPhotoItem(nSub)->m_nMemID);
    Page().PostMessage(94, nSub, nOldID, &List());
    Settle();
    EXPECT_EQ(FolderPath("home/Photos"), Folders().GetCurPath());
}

// A picture on the clipboard in place of the system's.
class CPictureOnClipboard : public IPictureClipboard
{
public:
    explicit CPictureOnClipboard(bool bPicture) : m_bPicture(bPicture) {}
    bool PutPicture(const CHalvicImage8&) override { return true; }
    // Without a picture the image is left untouched and the answer is false; with one it becomes a
    // blank 8 by 6 image, enough for a one-layer document.
    bool GetPicture(CHalvicImage8* pImage) override { return m_bPicture && pImage->Create(8, 6); }

private:
    bool m_bPicture;
};

TEST_F(AlbumPageTest, PasteOpensAOneLayerPageNamedAfterTheFolderAndOnlyFilesPasteNothing)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    ASSERT_TRUE(StartPage());
    CPictureOnClipboard clip(/*bPicture=*/true);
    IPictureClipboard* pOld = SetPictureClipboardStandIn(&clip);
    Command(AlbumCmd::PASTE_EDIT);
    SetPictureClipboardStandIn(pOld);
    ASSERT_EQ(1u, m_host.rgOpened.size());
    EXPECT_EQ(FolderPath("home/Photos") + Str("pastelayer") + L".jpg", m_host.rgOpened[0].szPath);
    EXPECT_EQ(1, m_host.rgOpened[0].nLayers);
    EXPECT_EQ(1, m_host.rgOpened[0].nOpenMode);

    // Only a file list of no picture: the entry is offered, the paste opens nothing.
    SetClipboardFormatQuery([](wxDataFormatId n) { return n == wxDF_FILENAME; });
    // Offering the entry goes by the clipboard's formats, the paste itself by the picture it gets.
    // The two can disagree, and then the count below stays at the one page opened before.
    EXPECT_TRUE(Ask(AlbumCmd::PASTE_EDIT).bEnabled);
    SetClipboardFormatQuery(nullptr);
    CPictureOnClipboard files(/*bPicture=*/false);
    pOld = SetPictureClipboardStandIn(&files);
    Command(AlbumCmd::PASTE_EDIT);
    SetPictureClipboardStandIn(pOld);
    EXPECT_EQ(1u, m_host.rgOpened.size());
}
} // namespace
