// The album's search tab as a new user meets it: the built program started on a folder of 30 JPEGs (shooting dates
// in three months of two years, positions at two places, one of them south of the equator, keywords "sea", "beach"
// and "city") and two PNGs named as the search path, with a photo index cut in the middle of a record in the user
// data folder; driven through the X server. The places of the tab, the tree's rows and the toolbar come from a twin
// of the window made in this process on the same folders before the program starts. Screenshots of every step go to
// <build>/Road/SearchRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;

namespace
{
constexpr int JPEGS = 30;
const wxRect SCREEN(0, 0, 1280, 1024);
// The keyword holder of the photos' EXIF.
constexpr uint16_t KEYWORDS_TAG = 0xCF61;

// One photo of the road: its month, place and keywords follow its number.
struct ROAD_PHOTO
{
    std::string szName;
    int nYear, nMonth;
    bool bSouth;
    std::string szKeywords;
};

ROAD_PHOTO RoadPhoto(int i)
{
    static const int rgYears[] = {2022, 2022, 2023};
    static const int rgMonths[] = {5, 8, 5};
    static const char* const rgKeywords[] = {"sea", "beach", "city", "sea city", ""};
    return {"trip" + std::to_string(100 + i), rgYears[i % 3], rgMonths[i % 3], i % 2 == 1, rgKeywords[i % 5]};
}

std::vector<uint8_t> MakeJpeg(const ROAD_PHOTO& photo, int i)
{
    CHalvicImage8 img;
    if (!img.Create(320, 240))
        return {};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            img.m_pBits[size_t(y) * 320 + x] = CPixel8(uint8_t(x * 255 / 320), uint8_t(i * 8), uint8_t(y), 255);
    ExifThumbJpeg::CAMERA_DATA camera;
    char szDate[32];
    std::snprintf(szDate, sizeof(szDate), "%04d:%02d:%02d 12:00:00", photo.nYear, photo.nMonth, 1 + i % 28);
    camera.szDateTime = szDate;
    camera.bGps = true;
    // Munich and Sydney, each photo a little apart from the last.
    camera.dLatitude = photo.bSouth ? -33.868 - i * 0.001 : 48.137 + i * 0.001;
    camera.dLongitude = photo.bSouth ? 151.209 : 11.575;
    camera.rgTexts = {{271, "Halvic"}, {272, "Trail 5"}};
    if (!photo.szKeywords.empty())
        camera.rgTexts.push_back({KEYWORDS_TAG, photo.szKeywords});
    return ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 85), {}, camera);
}

// The keywords libexif reads from the file.
std::string ReadKeywords(const std::string& szPath)
{
    // The keyword holder is no tag of the standard: libexif keeps it only when told not to drop unknown tags.
    const std::vector<uint8_t> rgFile = Golden::ReadBytes(szPath);
    ExifData* pData = exif_data_new();
    if (!pData || rgFile.empty())
        return "(no EXIF)";
    exif_data_unset_option(pData, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(pData, rgFile.data(), static_cast<unsigned int>(rgFile.size()));
    std::string sz;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT && sz.empty(); ++ifd)
        if (ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], static_cast<ExifTag>(KEYWORDS_TAG)))
        {
            char szValue[512] = {};
            exif_entry_get_value(pEntry, szValue, sizeof(szValue));
            sz = szValue;
        }
    exif_data_unref(pData);
    return sz;
}

// Where the search tab's parts lie on the screen, as the twin tells.
struct SEARCH_PLACES
{
    wxPoint ptTab;
    // A fresh tree: the GPS root's marker, then the first place's row once it is open.
    wxPoint ptFreshGpsMarker, ptFreshPlace;
    // The road's sequence: the time root's marker, 2022's marker, May 2022, the tag root's marker, "sea", "beach",
    // the GPS root's marker and the first place.
    wxPoint ptTimeMarker, ptYearMarker, ptMonth, ptTagMarker, ptSea, ptBeach, ptGpsMarker, ptPlace;
    wxPoint ptRename;
};

bool MeasureSearch(COrvaneDlg& window, CSAlbumPage& album, SEARCH_PLACES* p)
{
    CSSearchPage& page = *album.GetSearchPage();
    if (!CTestRenderWindow::PumpUntil([&] { return page.GetTimeNode()->m_rgChilds.size() == 2; }, 60000))
    {
        ADD_FAILURE() << "the twin's tree has " << page.GetTimeNode()->m_rgChilds.size() << " years";
        return false;
    }
    CTabFolderFrame& frame = album.GetLeftFrame();
    if (!AlbumRoad::SearchTabPoint(window, album, &p->ptTab))
        return false;
    if (!frame.SetCurPage(&page, true))
    {
        ADD_FAILURE() << "the search page cannot be made current";
        return false;
    }
    CTestRenderWindow::PumpUntil([] { return false; }, 800);
    CSSearchTree& tree = page.GetTree();
    const auto rowOf = [&](const CTreeNode* pNode) {
        for (int i = 0; i < tree.GetItemCount(); ++i)
            if (tree.GetItemNode(i) == pNode)
                return i;
        return -1;
    };
    bool bFound = true;
    const auto at = [&](const CTreeNode* pNode, bool bMarker) {
        const int nRow = pNode ? rowOf(pNode) : -1;
        if (nRow < 0)
            ADD_FAILURE() << "no row for " << (pNode && pNode->m_strName.m_pStr ? wxString(pNode->m_strName.m_pStr) : wxString("(none)"));
        bFound = bFound && nRow >= 0;
        const int x = bMarker ? pNode->GetLevel() * CSTree::LEVEL_INDENT + 8 : tree.m_rectInParent.width - 40;
        return window.ClientToScreen(tree.ClientToTop(wxPoint(x, tree.GetItemYPos(nRow) + tree.GetItemHeight() / 2)));
    };
    const auto toggle = [&](CTreeNode* pNode) {
        tree.ExpandItem(rowOf(pNode));
        CTestRenderWindow::PumpUntil([] { return false; }, 300);
    };
    const auto child = [](const CTreeNode* pParent, const std::wstring& szName) -> CTreeNode* {
        for (CTreeNode* c : pParent->m_rgChilds)
            if (c->m_strName.m_pStr && szName == c->m_strName.m_pStr)
                return c;
        ADD_FAILURE() << "no node " << wxString(szName) << " among " << pParent->m_rgChilds.size();
        return nullptr;
    };
    p->ptFreshGpsMarker = at(page.GetGPSNode(), true);
    toggle(page.GetGPSNode());
    p->ptFreshPlace = at(page.GetGPSNode()->m_rgChilds.at(0), false);
    toggle(page.GetGPSNode());

    p->ptTimeMarker = at(page.GetTimeNode(), true);
    toggle(page.GetTimeNode());
    CTreeNode* pYear = child(page.GetTimeNode(), L"2022");
    p->ptYearMarker = at(pYear, true);
    toggle(pYear);
    p->ptMonth = at(child(pYear, Str("May")), false);
    p->ptTagMarker = at(page.GetTagNode(), true);
    toggle(page.GetTagNode());
    p->ptSea = at(child(page.GetTagNode(), L"sea"), false);
    p->ptBeach = at(child(page.GetTagNode(), L"beach"), false);
    p->ptGpsMarker = at(page.GetGPSNode(), true);
    toggle(page.GetGPSNode());
    p->ptPlace = at(page.GetGPSNode()->m_rgChilds.at(0), false);
    const wxRect rc = page.GetToolPanel().GetItem(CSSearchPage::TOOL_RENAME_GPS)->rect;
    p->ptRename = window.ClientToScreen(
        page.GetToolPanel().ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    return bFound;
}

// The names a search listed, from its log line's rest ("<node>, <n> photos: a b c").
std::string ListedNames(const std::string& szRest)
{
    const size_t n = szRest.find("photos:");
    return n == std::string::npos ? std::string() : szRest.substr(n + 7);
}
} // namespace

TEST(SearchRoadE2E, ANewUserFindsPhotosByMonthTagAndPlaceTagsByDroppingAndNamesAPlace)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("SearchRoad");
    const CRoadLog log(folders.File("program.log"));

    // 1. The folder of photos named as the search path.
    const std::string szPhotos = folders.File("home/Pictures/Trips");
    fs::create_directories(szPhotos);
    std::map<std::string, ROAD_PHOTO> photos;
    std::vector<std::string> rgMay2022, rgSea;
    std::string szUntagged;
    for (int i = 0; i < JPEGS; ++i)
    {
        const ROAD_PHOTO photo = RoadPhoto(i);
        const std::vector<uint8_t> rg = MakeJpeg(photo, i);
        ASSERT_FALSE(rg.empty());
        WriteBytes(szPhotos + "/" + photo.szName + ".jpg", rg);
        photos[photo.szName] = photo;
        if (photo.nYear == 2022 && photo.nMonth == 5)
            rgMay2022.push_back(photo.szName);
        if (photo.szKeywords.find("sea") != std::string::npos)
            rgSea.push_back(photo.szName);
        if (photo.szKeywords.empty() && szUntagged.empty())
            szUntagged = photo.szName;
    }
    for (const char* psz : {"scan1.png", "scan2.png"})
    {
        CHalvicImage8 png;
        ASSERT_TRUE(png.Create(64, 48));
        std::fill_n(png.m_pBits, png.m_nTotalPixel, CPixel8(40, 120, 200, 255));
        ASSERT_TRUE(png.SaveToFile(wxString::FromUTF8(szPhotos + "/" + psz).wc_str(), false));
    }
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szFolder = wxString::FromUTF8(szPhotos + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    _SEARCH_PATH_ path;
    wcscpy(path.szPath, szFolder.c_str());
    g_Data.m_rgSearchPaths.push_back(path);
    ASSERT_TRUE(g_Data.SaveConfig());

    SEARCH_PLACES places;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        AlbumRoad::PLACES album;
        bool bMeasured = false;
        ASSERT_TRUE(AlbumRoad::Measure(&album, [&](COrvaneDlg& window, CSAlbumPage& page) {
            bMeasured = MeasureSearch(window, page, &places);
        }));
        ASSERT_TRUE(bMeasured) << "the twin's search tree";
    }

    // The index a crash left: the twin's index (in the order its scan met the photos, which the program's scan
    // meets them in too) cut in the middle of its fourth record.
    const std::string szIndex = wxString(folders.Paths().szUserData + "/PhotoScan.db").utf8_str().data();
    std::vector<uint8_t> rgIndex = Golden::ReadBytes(szIndex);
    size_t nCut = 1;
    for (int i = 0; i < 3 && nCut < rgIndex.size(); ++i)
        nCut += CheckedRecordSize(rgIndex.data() + nCut, rgIndex.size() - nCut);
    ASSERT_LT(nCut + 40, rgIndex.size()) << "the twin saved its index";
    rgIndex.resize(nCut + 40);
    WriteBytes(szIndex, rgIndex);

    // 2. The program starts; the scan keeps the index's whole records, indexes the rest and its end is logged; the
    // search tab shows the trees of every photo.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    std::string szTree;
    ASSERT_TRUE(log.WaitFor("Search tree: scan ended, ", &szTree)) << run.Errors();
    EXPECT_EQ("32 photos, 2 years, 2 places, 3 tags", szTree);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("album-opened");
    ASSERT_TRUE(RoadInput::Click(places.ptTab));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("search-tab");
    for (const wxPoint& pt : {places.ptTimeMarker, places.ptYearMarker})
    {
        ASSERT_TRUE(RoadInput::Click(pt));
        wxMilliSleep(600);
    }
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("time-open");

    // 3. May 2022 lists exactly its photos; the tag "sea" the tagged ones.
    const auto listAfterClick = [&](wxPoint pt, const std::string& szNode) {
        wxMilliSleep(600);
        const size_t nMark = log.Mark();
        std::string szRest;
        EXPECT_TRUE(RoadInput::Click(pt));
        if (!log.WaitFor("Search list: " + szNode + ", ", &szRest, nMark, 15000))
        {
            ADD_FAILURE() << "no list of " << szNode << run.Errors();
            const std::vector<std::string> rgLines = log.Lines();
            for (size_t i = nMark > 5 ? nMark - 5 : 0; i < rgLines.size(); ++i)
                std::printf("LOG %s\n", rgLines[i].c_str());
        }
        EXPECT_TRUE(RoadWaitForStillScreen(SCREEN));
        return ListedNames(szRest);
    };
    const auto joined = [](const std::vector<std::string>& rg) {
        std::string sz;
        for (const std::string& s : rg)
            sz += " " + s;
        return sz;
    };
    EXPECT_EQ(joined(rgMay2022), listAfterClick(places.ptMonth, ShippedText(L"May")));
    shots.Take("may-2022");
    ASSERT_TRUE(RoadInput::Click(places.ptTagMarker));
    wxMilliSleep(600);
    EXPECT_EQ(joined(rgSea), listAfterClick(places.ptSea, "sea"));
    shots.Take("tag-sea");

    // 4. A JPEG without keywords and a PNG dropped from outside on "beach": the PNG is refused with a message, the
    // JPEG holds "beach" and is listed under it.
    const std::string szDropped = szPhotos + "/" + szUntagged + ".jpg";
    ASSERT_EQ("", ReadKeywords(szDropped));
    size_t nMark = log.Mark();
    RoadInput::DropFiles(places.ptBeach, {szDropped, szPhotos + "/scan1.png"}, 5000);
    wxMilliSleep(600);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("drop-refused-png");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message box for the PNG
    std::string szTagged;
    ASSERT_TRUE(log.WaitFor("Search tag: beach, ", &szTagged, nMark)) << run.Errors();
    EXPECT_EQ("1 of 2 files", szTagged);
    EXPECT_EQ(" beach", ReadKeywords(szDropped));
    const std::string szBeach = listAfterClick(places.ptBeach, "beach");
    EXPECT_NE(std::string::npos, (szBeach + " ").find(" " + szUntagged + " ")) << szBeach;
    shots.Take("tag-beach");

    // 5. The first place named with toolbar item 15 keeps its name in a second start.
    ASSERT_TRUE(RoadInput::Click(places.ptGpsMarker));
    const std::string szPlaceList = listAfterClick(places.ptPlace, "48.1N,11.6E");
    EXPECT_FALSE(szPlaceList.empty());
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.ptRename));
    wxMilliSleep(800);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("name-prompt");
    ASSERT_TRUE(RoadInput::Key(WXK_END));
    for (int i = 0; i < CSSearchPage::PLACE_NAME_CHARS; ++i)
        ASSERT_TRUE(RoadInput::Key(WXK_BACK));
    ASSERT_TRUE(RoadInput::Type("Munich"));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Search place named: Munich", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("place-named");
    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());

    CProgramRun second;
    nMark = log.Mark();
    ASSERT_TRUE(second.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(second.WaitForOutput(FIRST_FRAME_LINE)) << second.Errors();
    ASSERT_TRUE(log.WaitFor("Search tree: scan ended, ", nullptr, nMark)) << second.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    ASSERT_TRUE(RoadInput::Click(places.ptTab));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.ptFreshGpsMarker));
    nMark = log.Mark();
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.ptFreshPlace));
    std::string szNamed;
    EXPECT_TRUE(log.WaitFor("Search list: Munich, ", &szNamed, nMark)) << second.Errors();
    EXPECT_EQ(szPlaceList, ListedNames(szNamed));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("second-start-named-place");
    EXPECT_EQ(0, RoadQuit(second));
    ExpectCleanErrors(second.Errors());
}
