// The album's pop-up preview as a new user meets it: the built program started on the album road's folder (without
// "DbClickForEdit"), driven through the X server: a double click pops a photo up, Right and a swipe step on, Ctrl+wheel
// zooms and a drag pans, Escape closes, the truncated JPEG shows the backdrop alone, Left on the first photo wraps to
// the last, Enter opens the selected photo and a close request only hides the preview.
// Screenshots of every step go to <build>/Road/AlbumPreviewRoad.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

using namespace AlbumRoad;

namespace
{
const std::string SHOWN_LINE = "Album preview: ";

// The photo the preview logged: its number (from 1), the count and the ratio; false when the line does not read.
bool ParseShown(const std::string& szRest, int* pnNumber, int* pnCount, double* pdRatio)
{
    return std::sscanf(szRest.c_str(), "%d of %d, ratio %lf", pnNumber, pnCount, pdRatio) == 3;
}
} // namespace

TEST(AlbumPreviewRoadE2E, ANewUserPopsPhotosUpStepsThroughThemZoomsAndCloses)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("AlbumPreviewRoad");
    const CRoadLog log(folders.File("program.log"));
    const wxRect rcScreen(0, 0, 1280, 1024);

    FOLDER folder;
    MakeFolder(folders, &folder);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    g_Data.WriteProfileInt(Profile::EditorDbClickForEdit, 0);
    PLACES places;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(Measure(&places));
    }
    const wxPoint ptMiddle(places.rcPage.x + places.rcPage.width / 2, places.rcPage.y + places.rcPage.height / 2);

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + folder.szPhotos + "/, ")) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("album");

    // A double click on the third photo pops it up, fitted.
    size_t nMark = log.Mark();
    ASSERT_TRUE(DoubleClick(At(places, L"photo101")));
    std::string szShown;
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + "3 of ", &szShown, nMark)) << run.Errors();
    int nNumber = 0, nCount = 0;
    double dRatio = 0;
    ASSERT_TRUE(ParseShown("3 of " + szShown, &nNumber, &nCount, &dRatio)) << szShown;
    EXPECT_EQ(PHOTOS + 1, nCount) << "the photos and the truncated one, no folder entry";
    EXPECT_GT(dRatio, 0.0);
    EXPECT_LE(dRatio, 1.0);
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("popped-up");

    // Right shows the fourth after the fade; a 120-pixel drag to the left the fifth.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_RIGHT));
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + "4 of ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("right");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Drag({ptMiddle, ptMiddle + wxPoint(-120, 0)}));
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + "5 of ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("swiped");

    // Ctrl+wheel zooms in at the pointer; a drag then pans the photo.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Wheel(ptMiddle, 2, wxMOD_CONTROL));
    ASSERT_TRUE(log.WaitFor("Album preview zoom: ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("zoomed");
    CHalvicImage8 before, after;
    ASSERT_TRUE(RoadGrabScreen(&before));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Drag({ptMiddle, ptMiddle + wxPoint(150, 60)}));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    ASSERT_TRUE(RoadGrabScreen(&after));
    EXPECT_GT(RoadLargestDifference(after, before, places.rcPage), 10) << "the photo moved";
    for (const std::string& szLine : log.Lines())
        EXPECT_NE(0u, szLine.find(SHOWN_LINE + "6 of ")) << "a pan changes no photo";
    shots.Take("panned");

    // Escape closes; the album is back.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(log.WaitFor("Album preview closed", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("closed");

    // The first photo of the list is the truncated JPEG: it pops up as the backdrop alone, and the failure is logged.
    // From it Left wraps to the last photo; from the last, Right would show the first, which does not load, so the
    // last stays.
    wxMilliSleep(800);
    nMark = log.Mark();
    ASSERT_TRUE(DoubleClick(At(places, L"broken")));
    ASSERT_TRUE(log.WaitFor("Album preview: cannot load ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + "1 of ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("not-loaded");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_LEFT));
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + std::to_string(PHOTOS + 1) + " of ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("wrapped");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    EXPECT_FALSE(log.WaitFor(SHOWN_LINE, nullptr, nMark, 1000)) << "the first does not load: the last stays";
    shots.Take("kept");
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));

    // Enter on a selected photo opens the preview too.
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(At(places, L"photo105")));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor(SHOWN_LINE + "7 of ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("enter");
    // A close request while the preview shows only hides it: the window stays.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    ASSERT_TRUE(log.WaitFor("Album preview closed", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("close-request");
    EXPECT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE, 100)) << "still running";

    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());
}
