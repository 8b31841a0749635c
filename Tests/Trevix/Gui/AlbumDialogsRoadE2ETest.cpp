// The album's search scope and favourites dialogs as a new user meets them: the built program started with no
// search path on a home folder holding two folders of photos, driven through the X server. The search tab asks for
// folders first ("Firsttimesearching"), the scope dialog takes two of them and says the change needs a restart; the
// record file then holds them in tree order and a second start indexes both. On the folder page a favourite is
// added, renamed and deleted in the favourites dialog. The places of the tab, the buttons and the dialogs' rows
// come from a twin of the window made in this process on the same folders. Screenshots of every step go to
// <build>/Road/AlbumDialogsRoad.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/AddCatalogDlg.h"
#include "Src/Dialogs/Album/FavManageDlg.h"
#include "Src/Dialogs/Album/SearchScopeDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Trevix/Album/Search/SearchNode.h"
#include "Src/Trevix/Album/Search/UserCatalogFile.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;

namespace
{
const wxRect SCREEN(0, 0, 1280, 1024);
constexpr int STEP_PAUSE_MS = 600;

// Where the road's parts lie, as the twin tells: the album's on the screen; the dialogs' in dialog coordinates with
// the dialogs' sizes, since a dialog is centred on the program's window wherever that lies.
struct DIALOG_PLACES
{
    wxPoint ptSearchTab;
    wxPoint ptFavButton;
    // The scope dialog: its size, its tree's rectangle and its OK button.
    wxSize sizeScope;
    wxRect rcScopeTree;
    wxPoint ptScopeOK;
    // The favourites dialog: its size, its rename, delete and OK buttons.
    wxSize sizeFavs;
    wxPoint ptFavRename, ptFavDelete, ptFavOK;
    // The search tab: the catalogue root's row, the row below it and the toolbar's new and remove items.
    wxPoint ptCatalogRoot, ptFirstCatalog, ptNewCatalog, ptRemoveCatalog;
    // The catalogue dialog: its size, its name box, its property list's rectangle and its OK button.
    wxSize sizeCatalog;
    wxPoint ptCatalogName, ptCatalogOK;
    wxRect rcCatalogList;
};

wxPoint InDialog(const CProgramRun& run, wxSize size, wxPoint pt);

wxPoint Centre(const wxRect& rc)
{
    return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2);
}

bool MeasureDialogs(COrvaneDlg& window, CSAlbumPage& album, DIALOG_PLACES* p)
{
    CTabFolderFrame& frame = album.GetLeftFrame();
    if (!AlbumRoad::SearchTabPoint(window, album, &p->ptSearchTab))
        return false;
    CSButton& fav = album.GetFolderPage()->GetButton(CSFolderPage::FAV_ID);
    p->ptFavButton = window.ClientToScreen(
        fav.ClientToTop(Centre(wxRect(0, 0, fav.m_rectInParent.width, fav.m_rectInParent.height))));

    // The dialogs are made as the program makes them and read without being run.
    CSearchScopeDlg scope;
    if (!scope.Create(CSearchScopeDlg::LAYOUT_NAME, wxRect()))
        return false;
    const _CTRL_INFO_* pAbove = scope.GetCtrlInfo(CSearchScopeDlg::IDC_ABOVE_TREE);
    if (!pAbove)
        return false;
    p->sizeScope = scope.m_rectInParent.GetSize();
    const int nTreeTop = pAbove->rect.y + pAbove->rect.height + CSearchScopeDlg::TREE_GAP;
    p->rcScopeTree = wxRect(pAbove->rect.x, nTreeTop, pAbove->rect.width,
                            p->sizeScope.y - CSearchScopeDlg::TREE_BOTTOM_ROOM - nTreeTop);
    scope.ArrangeOKCancel();
    p->ptScopeOK = Centre(scope.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);

    CFavManageDlg favs;
    if (!favs.Create(CFavManageDlg::LAYOUT_NAME, wxRect()))
        return false;
    p->sizeFavs = favs.m_rectInParent.GetSize();
    p->ptFavRename = Centre(favs.GetDlgItem(CFavManageDlg::IDC_RENAME)->m_rectInParent);
    p->ptFavDelete = Centre(favs.GetDlgItem(CFavManageDlg::IDC_DELETE)->m_rectInParent);
    p->ptFavOK = Centre(favs.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);

    CAddCatalogDlg catalog;
    if (!catalog.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()))
        return false;
    p->sizeCatalog = catalog.m_rectInParent.GetSize();
    p->ptCatalogName = Centre(catalog.GetDlgItem(CAddCatalogDlg::IDC_NAME)->m_rectInParent);
    p->rcCatalogList = wxRect(CAddCatalogDlg::LIST_LEFT, CAddCatalogDlg::LIST_TOP,
                              p->sizeCatalog.x - 2 * CAddCatalogDlg::LIST_LEFT,
                              p->sizeCatalog.y - CAddCatalogDlg::LIST_BOTTOM_ROOM - CAddCatalogDlg::LIST_TOP);
    catalog.ArrangeOKCancel();
    p->ptCatalogOK = Centre(catalog.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);

    // The search tab as it shows (the twin has a search path, so it asks nothing).
    CSSearchPage& search = *album.GetSearchPage();
    if (!frame.SetCurPage(&search, true))
        return false;
    CTestRenderWindow::PumpUntil([] { return false; }, 800);
    CSSearchTree& tree = search.GetTree();
    int nRow = -1;
    for (int i = 0; i < tree.GetItemCount(); ++i)
        if (tree.GetItemNode(i) == search.GetCatalogRoot())
            nRow = i;
    if (nRow < 0)
        return false;
    const auto rowAt = [&](int n) {
        return window.ClientToScreen(tree.ClientToTop(
            wxPoint(tree.m_rectInParent.width - 40, tree.GetItemYPos(n) + tree.GetItemHeight() / 2)));
    };
    p->ptCatalogRoot = rowAt(nRow);
    p->ptFirstCatalog = rowAt(nRow + 1);
    const auto toolAt = [&](uint32_t nTool) {
        return window.ClientToScreen(
            search.GetToolPanel().ClientToTop(Centre(search.GetToolPanel().GetItem(nTool)->rect)));
    };
    p->ptNewCatalog = toolAt(CSSearchPage::TOOL_NEW_CATALOG);
    p->ptRemoveCatalog = toolAt(CSSearchPage::TOOL_REMOVE_CATALOG);
    return true;
}

// Where a row of the catalogue dialog's property list is pressed: its value (which starts its edit) or its name
// (which ends the edit in progress, storing it, or opens and closes a group).
enum class AT
{
    VALUE,
    NAME
};
constexpr int NAME_X = 100;

wxPoint CatalogRow(const CProgramRun& run, const DIALOG_PLACES& places, int nRow, AT at)
{
    // The middle of the room the values always keep, whatever width the captions give the name column.
    const int x = at == AT::VALUE ? places.rcCatalogList.width - CAddCatalogDlg::MIN_VALUE_ROOM / 2 : NAME_X;
    return InDialog(run, places.sizeCatalog,
                    wxPoint(places.rcCatalogList.x + x, places.rcCatalogList.y + nRow * CSTree::DEFAULT_ITEM_HEIGHT +
                                                            CSTree::DEFAULT_ITEM_HEIGHT / 2));
}

// A point of a dialog of that size centred on the program's window, on the screen.
wxPoint InDialog(const CProgramRun& run, wxSize size, wxPoint pt)
{
    const std::vector<unsigned long> rgWindows = RoadWindows(run.Pid());
    const wxRect rc = rgWindows.empty() ? SCREEN : RoadWindowRect(rgWindows.front());
    return wxPoint(rc.x + (rc.width - size.x) / 2 + pt.x, rc.y + (rc.height - size.y) / 2 + pt.y);
}

// A row of the scope tree: its name's place, or its expand marker's.
wxPoint ScopeRow(const CProgramRun& run, const DIALOG_PLACES& places, int nRow, int nLevel, bool bMarker)
{
    // The roots lie one level below the tree's invisible root.
    const int x = bMarker ? (nLevel + 1) * CSTree::LEVEL_INDENT + 8 : places.rcScopeTree.width - 40;
    return InDialog(run, places.sizeScope,
                    wxPoint(places.rcScopeTree.x + x, places.rcScopeTree.y + nRow * CSTree::DEFAULT_ITEM_HEIGHT +
                                                          CSTree::DEFAULT_ITEM_HEIGHT / 2));
}

// The visible sub-folders of a folder in listing order, as the folder tree lists them.
std::vector<std::string> Listing(const std::string& szFolder)
{
    std::vector<std::string> rg;
    if (DIR* pDir = opendir(szFolder.c_str()))
    {
        while (const dirent* pEntry = readdir(pDir))
            if (pEntry->d_name[0] != '.' && fs::is_directory(szFolder + "/" + pEntry->d_name))
                rg.emplace_back(pEntry->d_name);
        closedir(pDir);
    }
    return rg;
}

// A photo with camera data: the trips' at ISO 200 in June 2022, the family's at ISO 800 in July 2022.
std::vector<uint8_t> RoadPhoto(int n, bool bTrip)
{
    CHalvicImage8 img;
    if (!img.Create(320, 240))
        return {};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            img.m_pBits[size_t(y) * 320 + x] = CPixel8(uint8_t(x * 255 / 320), uint8_t(n * 30), uint8_t(y), 255);
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.nIso = bTrip ? 200 : 800;
    char szDate[32];
    std::snprintf(szDate, sizeof(szDate), "2022:%02d:%02d 12:00:00", bTrip ? 6 : 7, 1 + n);
    camera.szDateTime = szDate;
    camera.rgTexts = {{271, "Halvic"}, {272, "Trail 5"}};
    return ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 85), {}, camera);
}

std::vector<std::string> RecordFilePaths()
{
    CONFIG_RECORD rec;
    std::vector<std::string> rg;
    FILE* pFile = std::fopen(wxString(g_Data.m_szConfigPath).fn_str(), "rb");
    if (!pFile)
        return rg;
    ReadConfigRecord(pFile, rec);
    std::fclose(pFile);
    for (const _SEARCH_PATH_& path : rec.rgSearchPaths)
        rg.push_back(wxString(path.szPath).utf8_string());
    return rg;
}
} // namespace

TEST(AlbumDialogsRoadE2E, ANewUserChoosesTheSearchFoldersAndKeepsAFavourite)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("AlbumDialogsRoad");
    const CRoadLog log(folders.File("program.log"));

    // Two folders of photos in the home folder, the first the last album folder; no search path.
    const std::string szPictures = folders.File("home/Pictures");
    const std::string rgFolders[] = {"Trips", "Family"};
    int nPhotos = 0;
    for (const std::string& szName : rgFolders)
    {
        fs::create_directories(szPictures + "/" + szName);
        for (int i = 0; i < 3; ++i, ++nPhotos)
        {
            const std::vector<uint8_t> rg = RoadPhoto(nPhotos, szName == "Trips");
            std::ofstream(szPictures + "/" + szName + "/" + szName + std::to_string(i) + ".jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
        }
    }
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szTrips = wxString::FromUTF8(szPictures + "/Trips/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szTrips.c_str());
    g_Data.m_rgFavFolders.clear();

    // The twin measures with a search path of its own (so its search tab asks nothing); the program gets none.
    DIALOG_PLACES places;
    {
        _SEARCH_PATH_ path;
        wcscpy(path.szPath, szTrips.c_str());
        ReplaceSearchPaths({path});
        ASSERT_TRUE(g_Data.SaveConfig());
        const CScopedEnv home("HOME", folders.File("home"));
        AlbumRoad::PLACES album;
        bool bMeasured = false;
        ASSERT_TRUE(AlbumRoad::Measure(&album, [&](COrvaneDlg& window, CSAlbumPage& page) {
            bMeasured = MeasureDialogs(window, page, &places);
        }));
        ASSERT_TRUE(bMeasured) << "the twin's dialogs";
    }
    fs::remove(wxString(folders.Paths().szUserData + "/PhotoScan.db").utf8_string());
    ReplaceSearchPaths({});
    g_Data.m_rgFavFolders.clear();
    ASSERT_TRUE(g_Data.SaveConfig());

    // 1. The first visit to the search tab asks for folders; two are chosen, in the other order than the tree's.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("album-opened");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptSearchTab));
    ASSERT_TRUE(RoadAnswerMessageBox(run, ShippedText(L"Firsttimesearching"), nMark)) << run.Errors();
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("scope-dialog");
    // Rows: the home root, then (opened) Pictures, then (opened) its two folders in listing order.
    ASSERT_TRUE(RoadInput::Click(ScopeRow(run, places, 0, 0, true)));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(ScopeRow(run, places, 1, 1, true)));
    wxMilliSleep(STEP_PAUSE_MS);
    const std::vector<std::string> rgListed = Listing(szPictures);
    ASSERT_EQ(2u, rgListed.size());
    ASSERT_TRUE(RoadInput::Click(ScopeRow(run, places, 3, 2, false)));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(ScopeRow(run, places, 2, 2, false)));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("scope-two-checked");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(InDialog(run, places.sizeScope, places.ptScopeOK)));
    ASSERT_TRUE(RoadAnswerMessageBox(run, ShippedText(L"restartneed"), nMark)) << run.Errors();
    std::string szSet;
    ASSERT_TRUE(log.WaitFor("Search scope set:", &szSet, nMark)) << run.Errors();
    const std::vector<std::string> rgExpected = {szPictures + "/" + rgListed[0] + "/",
                                                 szPictures + "/" + rgListed[1] + "/"};
    EXPECT_EQ(" " + rgExpected[0] + " " + rgExpected[1], szSet);
    EXPECT_EQ(rgExpected, RecordFilePaths()) << "the record file is written at once, in tree order";
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("scope-set");
    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());

    // 2. A second start indexes both folders.
    CProgramRun second;
    nMark = log.Mark();
    ASSERT_TRUE(second.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(second.WaitForOutput(FIRST_FRAME_LINE)) << second.Errors();
    std::string szTree;
    ASSERT_TRUE(log.WaitFor("Search tree: scan ended, ", &szTree, nMark)) << second.Errors();
    EXPECT_EQ(0u, szTree.find(std::to_string(nPhotos) + " photos")) << szTree;
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("second-start");

    // 3. A favourite of the folder shown: added with the favourites button, then renamed and deleted in the
    // favourites dialog that the button's menu opens.
    ASSERT_TRUE(RoadInput::Click(places.ptFavButton));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourite-name");
    ASSERT_TRUE(RoadInput::Key(WXK_END));
    ASSERT_TRUE(RoadInput::Type("Best"));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(places.ptFavButton));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourites-menu");
    ASSERT_TRUE(RoadInput::Key(WXK_HOME));
    ASSERT_TRUE(RoadInput::Key(WXK_DOWN));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourites-dialog");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(InDialog(second, places.sizeFavs, places.ptFavRename)));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourite-rename");
    ASSERT_TRUE(RoadInput::Key(WXK_END));
    for (int i = 0; i < CFavManageDlg::NAME_CHARS; ++i)
        ASSERT_TRUE(RoadInput::Key(WXK_BACK));
    ASSERT_TRUE(RoadInput::Type("Holidays"));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    std::string szRenamed;
    ASSERT_TRUE(log.WaitFor("Favourite renamed: ", &szRenamed, nMark)) << second.Errors();
    EXPECT_EQ("TripsBest to Holidays", szRenamed);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourite-renamed");
    ASSERT_TRUE(RoadInput::Click(InDialog(second, places.sizeFavs, places.ptFavDelete)));
    ASSERT_TRUE(log.WaitFor("Favourite deleted: Holidays", nullptr, nMark)) << second.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourite-deleted");
    ASSERT_TRUE(RoadInput::Click(InDialog(second, places.sizeFavs, places.ptFavOK)));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("favourites-closed");

    // 4. A catalogue "Bright" of the year 2022 at ISO 100 to 400, made with toolbar item 11 on the catalogue root,
    // lists exactly the trips' photos, is kept in the catalogue file, and goes with toolbar item 13 and Yes.
    ASSERT_TRUE(RoadInput::Click(places.ptSearchTab));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(places.ptCatalogRoot));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(places.ptNewCatalog));
    wxMilliSleep(STEP_PAUSE_MS);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("catalogue-dialog");
    const auto press = [&](int nRow, AT at) {
        EXPECT_TRUE(RoadInput::Click(CatalogRow(second, places, nRow, at)));
        wxMilliSleep(STEP_PAUSE_MS);
    };
    // A choice: its menu opened on the value, the entry chosen with the keys, the edit ended on the row's name.
    const auto choose = [&](int nRow, int nDowns) {
        press(nRow, AT::VALUE);
        EXPECT_TRUE(RoadInput::Key(WXK_HOME));
        for (int i = 0; i < nDowns; ++i)
            EXPECT_TRUE(RoadInput::Key(WXK_DOWN));
        EXPECT_TRUE(RoadInput::Key(WXK_RETURN));
        wxMilliSleep(STEP_PAUSE_MS);
        press(nRow, AT::NAME);
    };
    const auto type = [&](int nRow, const std::string& szText) {
        press(nRow, AT::VALUE);
        EXPECT_TRUE(RoadInput::Type(szText));
        press(nRow, AT::NAME);
    };
    ASSERT_TRUE(RoadInput::Click(InDialog(second, places.sizeCatalog, places.ptCatalogName)));
    ASSERT_TRUE(RoadInput::Type("Bright"));
    // The rows: the file group's nine, the time group's six, then the EXIF group, opened with a click on its name:
    // has EXIF, maker, model, flash, the ISO range and its From and To.
    choose(10, /*nDowns=*/1); // a shooting date range
    type(11, "2022-01-01");
    type(12, "2022-12-31");
    press(15, AT::NAME);
    choose(16, /*nDowns=*/2); // has EXIF: yes
    choose(20, /*nDowns=*/1); // an ISO range
    type(21, "100");
    type(22, "400");
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("catalogue-filled");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(InDialog(second, places.sizeCatalog, places.ptCatalogOK)));
    ASSERT_TRUE(log.WaitFor("Search catalogue created: Bright", nullptr, nMark)) << second.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("catalogue-created");
    std::string szListed;
    ASSERT_TRUE(RoadInput::Click(places.ptFirstCatalog));
    ASSERT_TRUE(log.WaitFor("Search list: Bright, ", &szListed, nMark)) << second.Errors();
    EXPECT_EQ("3 photos: Trips0 Trips1 Trips2", szListed);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("catalogue-listed");
    {
        // What the next start reads: the catalogue with its ranges.
        CSearchNode root;
        root.m_bUserNode = 1;
        ASSERT_TRUE(UserCatalogFile::LoadUserTree(root, folders.Paths().szUserData.ToStdWstring() +
                                                            L"/UserSearchTree.db"));
        ASSERT_EQ(1u, root.m_rgChilds.size());
        const auto* pBright = static_cast<const CSearchNode*>(root.m_rgChilds[0]);
        EXPECT_STREQ(L"Bright", pBright->m_strName.m_pStr);
        const COMP_ITEM& iso = pBright->m_Condition.rgItems[SEARCH_CONDITION::ISO];
        EXPECT_EQ(100, iso.nValue1);
        EXPECT_EQ(400, iso.nValue2);
        const COMP_ITEM& date = pBright->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE];
        EXPECT_EQ(20220101, date.nValue1);
        EXPECT_EQ(20221231, date.nValue2);
        root.FreeChilds();
    }
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptRemoveCatalog));
    ASSERT_TRUE(RoadAnswerMessageBox(second, ShippedText(L"DeletecatalogWarning"), nMark)) << second.Errors();
    ASSERT_TRUE(log.WaitFor("Search catalogue removed: Bright", nullptr, nMark)) << second.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("catalogue-removed");
    EXPECT_EQ(0, RoadQuit(second));
    ExpectCleanErrors(second.Errors());
}
