// The album as a new user meets it: the built program started on a home folder with a folder of photos (JPEGs with
// camera data and embedded thumbnails, a truncated JPEG, a text file, a hidden file, a sub-folder of PNGs and a link
// to a folder; a damaged photo index in the user data folder), driven through the X server. The places of the list's
// items and tools come from a twin of the window made in this process on the same folders before the program starts.
// Screenshots of every step go to <build>/Road/AlbumRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <wx/uiaction.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/ProgramPageFactory.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace fs = std::filesystem;

using namespace AlbumRoad;

TEST(AlbumRoadE2E, ANewUserBrowsesAFolderOpensAPhotoAndDropsOneIn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("AlbumRoad");
    const CRoadLog log(folders.File("program.log"));

    // 1. The home folder with its photos, and the settings naming the folder as the last album folder.
    FOLDER folder;
    MakeFolder(folders, &folder);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string& szPhotos = folder.szPhotos;
    const std::wstring& szFolder = folder.szFolder;
    const std::vector<uint8_t>& rgFirst = folder.rgFirst;
    g_Data.WriteProfileInt(Profile::EditorDbClickForEdit, 1);
    // The photos opened here go straight to their pages: the photo-fix wizard stays closed.
    g_Data.WriteProfileInt(Profile::EditorAutoWizard, 0);

    PLACES places;
    {
        // The twin's home root is the program's (the roots are taken once, at the first read of a tree).
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(Measure(&places));
    }
    ASSERT_EQ(PHOTOS + 1 + 2u, places.items.size()) << "the photos, the truncated one, the sub-folder and \"..\"";

    // 2. The program starts on the album showing the folder.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    std::string szList;
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ", &szList)) << run.Errors();
    EXPECT_EQ("25 photos, 2 folders", szList) << "no text file, no hidden file, no link";
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("album-opened");

    // 3. Hovering a photo shows its camera data; the size tool gives large thumbnails.
    size_t nMark = log.Mark();
    const wxPoint ptHover = At(places, L"photo105");
    // The pointer rests on the photo after a click on the list's empty part.
    ASSERT_TRUE(RoadInput::Click(places.ptEmptyList));
    for (int dy = 200; dy >= 0; dy -= 20)
    {
        ASSERT_TRUE(RoadInput::Move(ptHover + wxPoint(0, dy)));
        wxMilliSleep(15);
    }
    std::string szTip;
    const bool bTip = log.WaitFor("Album tip: ", &szTip, nMark, 10000);
    shots.Take("tip");
    if (!bTip)
        for (const std::string& sz : log.Lines())
            std::printf("LOG %s\n", sz.c_str());
    EXPECT_TRUE(bTip) << run.Errors() << " at " << ptHover.x << "," << ptHover.y;
    for (const char* pszPart : {"F2.8", "1/125", "ISO 200", "2024-06-"})
        EXPECT_NE(std::string::npos, szTip.find(pszPart)) << pszPart << " in " << szTip;
    EXPECT_NE(std::string::npos, szTip.find("1600x1200")) << szTip;

    // The size tool gives large thumbnails and keeps them for the next start.
    ASSERT_TRUE(RoadInput::Click(places.ptSizeTool));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("large-thumbnails");
    EXPECT_EQ(4, g_Data.GetProfileInt(Profile::AlbumViewMode)) << "saved for the next start";
    // Large -> list -> thumbnails, where the measured places hold; each click apart from the last (two quick
    // clicks are a double click).
    for (int i = 0; i < 2; ++i)
    {
        wxMilliSleep(800);
        ASSERT_TRUE(RoadInput::Click(places.ptSizeTool));
        ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    }
    EXPECT_EQ(3, g_Data.GetProfileInt(Profile::AlbumViewMode));

    // 4. A double click on the sub-folder lists its photos and "..".
    nMark = log.Mark();
    ASSERT_TRUE(DoubleClick(At(places, L"Sub")));
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/Sub/, ", &szList, nMark)) << run.Errors();
    EXPECT_EQ("3 photos, 1 folders", szList);
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("sub-folder");
    // Back returns to the photos; ".." activated in the sub-folder goes up as well. Each step waits apart from the
    // last (two quick clicks are a double click) and gives the counts the list logged for the folder.
    const auto listAfter = [&](const std::function<bool()>& fnStep, const std::string& szShown) {
        wxMilliSleep(800);
        const size_t nStart = log.Mark();
        std::string szCounts;
        EXPECT_TRUE(fnStep());
        EXPECT_TRUE(log.WaitFor("Album list: " + szShown + ", ", &szCounts, nStart)) << run.Errors();
        EXPECT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
        return szCounts;
    };
    const auto intoSub = [&] { return DoubleClick(At(places, L"Sub")); };
    EXPECT_EQ("25 photos, 2 folders", listAfter([&] { return RoadInput::Click(places.ptBack); }, szPhotos + "/"));
    shots.Take("back");
    EXPECT_EQ("3 photos, 1 folders", listAfter(intoSub, szPhotos + "/Sub/"));
    EXPECT_EQ("25 photos, 2 folders", listAfter([&] { return DoubleClick(At(places, L"..")); }, szPhotos + "/"));
    shots.Take("up");
    ASSERT_EQ("3 photos, 1 folders", listAfter(intoSub, szPhotos + "/Sub/"));

    // 7. A photo dropped from outside moves into the folder; a second one of that name is refused with a message
    // and both files stay as they were.
    const std::string szOutside = folders.File("outside");
    fs::create_directories(szOutside + "/again");
    WriteBytes(szOutside + "/dropped.jpg", rgFirst);
    const std::vector<uint8_t> rgOther = MakePhoto(7);
    WriteBytes(szOutside + "/again/dropped.jpg", rgOther);
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::DropFiles(places.ptEmptyList, {szOutside + "/dropped.jpg"}));
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/Sub/, 4 photos", nullptr, nMark)) << run.Errors();
    EXPECT_FALSE(fs::exists(szOutside + "/dropped.jpg"));
    EXPECT_EQ(rgFirst, ReadBytes(szPhotos + "/Sub/dropped.jpg"));
    shots.Take("dropped");
    // The drop ends only when its message is answered: the drop is given a short time, the message is photographed.
    RoadInput::DropFiles(places.ptEmptyList, {szOutside + "/again/dropped.jpg"}, 3000);
    shots.Take("refused");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message box of the photo left where it was
    EXPECT_EQ(rgOther, ReadBytes(szOutside + "/again/dropped.jpg"));
    EXPECT_EQ(rgFirst, ReadBytes(szPhotos + "/Sub/dropped.jpg"));

    // 8. The shown folder removed from outside: the watcher's event re-reads it, the list empties.
    nMark = log.Mark();
    fs::remove_all(szPhotos + "/Sub");
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    wxMilliSleep(1500);
    shots.Take("folder-removed");
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE, 100)) << "still running";

    // Back to the photos through the tree's parent row is the folder page's; the ".." entry is gone with the
    // folder, so the test goes on in a second start, which keeps the thumbnail size.
    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str()); // the removed folder was the last one shown
    ASSERT_TRUE(g_Data.SaveConfig());
    CProgramRun second;
    nMark = log.Mark();
    ASSERT_TRUE(second.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(second.WaitForOutput(FIRST_FRAME_LINE)) << second.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: ", nullptr, nMark)) << second.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("second-start");

    // 5. A double click opens the photo in an editor page.
    // The removed sub-folder moved every photo one cell ahead of where the twin measured it.
    nMark = log.Mark();
    ASSERT_TRUE(DoubleClick(At(places, L"photo102")));
    std::string szOpened;
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers, 1600x1200", &szOpened, nMark)) << second.Errors();
    EXPECT_NE(std::string::npos, szOpened.find("photo103.jpg")) << szOpened;
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("photo-in-editor");

    // The album's title brings the album back; a double click on the truncated JPEG only says it cannot be opened.
    ASSERT_TRUE(RoadInput::Click(places.ptAlbumTitle));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("album-again");
    wxMilliSleep(800);
    nMark = log.Mark();
    ASSERT_TRUE(DoubleClick(At(places, L"Sub"))); // the truncated photo took the removed sub-folder's cell
    const std::string szCannotOpen = ShippedText(L"Cannotopenfile");
    ASSERT_FALSE(szCannotOpen.empty());
    ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_LINE + szCannotOpen, nullptr, nMark, 15000)) << second.Log();
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("cannot-open");
    ASSERT_TRUE(RoadAnswerMessageBox(second, szCannotOpen, nMark));
    wxMilliSleep(1000);
    const std::vector<std::string> rgLines = log.Lines();
    int nMessages = 0;
    for (size_t i = nMark; i < rgLines.size(); ++i)
        nMessages += rgLines[i].rfind(MESSAGE_BOX_LINE, 0) == 0 ? 1 : 0;
    EXPECT_EQ(1, nMessages) << "one message only: " << second.Log();
    for (size_t i = nMark; i < rgLines.size(); ++i)
        EXPECT_EQ(std::string::npos, rgLines[i].find("Editor page opened")) << rgLines[i];

    // 6. One photo selected, a right click on it, "albumTrevix", the in/out method in the chooser: the in/out page
    // opens on it (the photo after the one measured there, as above).
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(At(places, EXTRACTED_PHOTO)));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(At(places, EXTRACTED_PHOTO), wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("photo-menu");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptExtractEntry));
    wxMilliSleep(500); // the chooser fades in
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("chooser");
    ASSERT_TRUE(RoadInput::Click(places.ptInOutTile));
    std::string szMatting;
    ASSERT_TRUE(log.WaitFor("Matting page opened: kind ", &szMatting, nMark)) << second.Errors();
    EXPECT_NE('0', szMatting[0]) << "an in/out page, not the colour key: " << szMatting;
    EXPECT_NE(std::string::npos, szMatting.find(", 1600x1200")) << "on the photo: " << szMatting;
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("in-out-page");

    EXPECT_EQ(0, RoadQuit(second));
    ExpectCleanErrors(second.Errors());
}
