// Crash recovery with the built program under the X server: a normal start gets a photo dropped onto its window, the
// photo is turned right from the transform menu and levelled from the exposure menu (each a step the status file
// lists by name; the last step holds what the two commands make of the photo), and the program is killed with
// SIGKILL. A second instance started beside the live one asks nothing and leaves the live one's status file alone.
// The next start after the kill asks about recovery, answered yes with the box's Y key: the page comes back with the
// pixels of the last step exactly; the photo file is byte for byte as it was. A run killed again at once, right after
// its recovery, offers the work again at its next start and gives it back. Every step leaves a screenshot in
// <build>/Road/CrashRecovery/.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/CrashRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/Gui/RoadSettings.h"

namespace
{
constexpr uint32_t PHOTO_W = 320;
constexpr uint32_t PHOTO_H = 240;
// Three 8-bit levels: how far the undo file's compact colour records, stretched by the levels, may move a component.
constexpr int COMPACT_ROUNDING = 3 * 257;

// A strip menu's button, its entry for a command, and the screen with the menu open.
// Where the controls the test uses lie on the screen, as the twin tells them.
struct RECOVERY_PLACES
{
    wxRect rcWindow;      // the main window
    wxPoint ptEmptyFrame; // the tab frame's strip beside the page titles
    wxPoint ptPicture;    // the middle of the editor page's view
    ROAD_MENU_PLACES turn;     // the transform menu's "turn right"
    ROAD_MENU_PLACES level;    // the exposure menu's automatic levels
};

// A ramp squeezed into the middle of the scale, so automatic levels stretch it visibly.
std::unique_ptr<CHalvicImage16> DullPhoto()
{
    std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Ramp16(PHOTO_W, PHOTO_H);
    for (uint32_t y = 0; y < PHOTO_H; ++y)
        for (uint32_t x = 0; x < PHOTO_W; ++x)
        {
            CPixel16& px = *pPhoto->GetBuffer(x, y);
            for (uint16_t* p : {&px.r, &px.g, &px.b})
                *p = uint16_t(20000 + *p * 2 / 5);
        }
    return pPhoto;
}

// The twin opens the photo as the program does and reads each menu with the screen as the program shows it then.
bool ReadPlaces(const std::string& szPhoto, RECOVERY_PLACES* pPlaces)
{
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return false;
    CSMainTabFrame& frame = twin.Window()->GetMainTabFrame();
    CSEditPage& page = *twin.EditPage();
    pPlaces->rcWindow = twin.ScreenRect(frame);
    // The album fills the page area: a photo dropped beside the page titles is the one the frame opens.
    pPlaces->ptEmptyFrame = twin.ScreenOf(
        frame, wxRect(frame.GetTitleRight() - 20, frame.GetStripTop(), 1, frame.GetStripBottom() - frame.GetStripTop()));
    pPlaces->ptPicture = twin.ScreenOf(page.GetView(), page.GetView().m_rectPicture);
    if (!twin.ReadStripMenu(MENU_CAT_TRANSFORM, CMD_ROTATE_RIGHT, &pPlaces->turn))
        return false;
    page.OnRotate(CMD_ROTATE_RIGHT);
    if (!twin.ReadStripMenu(MENU_CAT_EXPOSURE, CMD_AUTO_LEVEL, &pPlaces->level))
        return false;
    return true;
}

// The photo turned right and levelled as the two commands do it.
bool TurnedAndLevelled(const CHalvicImage16& photo, CHalvicImage16* pEdited)
{
    CHalvicImage16 turned;
    return turned.DuplicateFrom(&photo) && CSimpleTransform().RotateRight(&turned) &&
           CAutoLevel().AutoLevel(&turned, pEdited, AUTO_LEVEL_STEP_CUT);
}

class CrashRecoveryXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
        // The photos dropped here go straight to their pages: the photo-fix wizard stays closed.
        ASSERT_TRUE(RoadWriteProfileInt(m_folders, Profile::EditorAutoWizard, 0));
        m_szPhoto = m_photos.File("dull.png");
        ASSERT_TRUE(RoadWritePhoto(*DullPhoto(), m_szPhoto));
        m_rgPhoto = ReadBytes(m_szPhoto);
        ASSERT_TRUE(ReadPlaces(m_szPhoto, &m_places));
    }

    std::vector<std::pair<std::string, std::string>> Env(const CRoadLog& log) const
    {
        return RoadEnv(m_folders, log);
    }

    // Clicks the strip button, waits for its menu, clicks the entry: the page's history gets step nSteps.
    void RunFromMenu(const ROAD_MENU_PLACES& menu, size_t nSteps, CRoadShots& shots, const char* pszShot)
    {
        ASSERT_TRUE(RoadInput::Click(menu.ptButton));
        ASSERT_TRUE(RoadWaitForScreen(menu.shown, menu.rcMenu)) << pszShot << ": the menu did not open";
        ASSERT_TRUE(RoadInput::Click(menu.ptEntry));
        ASSERT_TRUE(RoadWaitForStatus(m_folders, 1, nSteps)) << pszShot << ": the command recorded no step";
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take(pszShot);
    }

    // A second start while the first runs, its log apart: it asks nothing at start, and the first run's status file
    // is as it was after it closed.
    void StartASecondInstance(CRoadShots& shots)
    {
        const std::vector<uint8_t> rgStatus = ReadBytes(RoadStatusFile(m_folders));
        const CRoadLog log(m_folders.File("second-instance.log"));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, RoadEnv(m_folders, log)));
        ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE));
        ASSERT_TRUE(run.WaitForOutput(EDITOR_PAGES_LINE)) << "the start-up ended";
        const unsigned long nWindow = run.FindWindow();
        ASSERT_NE(0u, nWindow);
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("second-instance");
        EXPECT_EQ(0, RoadQuit(run)) << "the second instance closed";
        ExpectCleanErrors(run.Errors());
        EXPECT_EQ(std::string::npos, run.Log().find(MESSAGE_BOX_LINE + ShippedText(L"crashfound"))) << run.Log();
        EXPECT_EQ(rgStatus, ReadBytes(RoadStatusFile(m_folders))) << "the first run's status file is untouched";
    }

    CShellFolders m_folders;
    CTempDir m_photos;
    std::string m_szPhoto;
    std::vector<uint8_t> m_rgPhoto;
    RECOVERY_PLACES m_places;
};

TEST_F(CrashRecoveryXvfb, KilledAfterTwoEditsThePageComesBackWithTheLastStepsPixels)
{
    CRoadShots shots("CrashRecovery");
    COVDoc last; // the dead run's last step
    {
        CRoadLog log(m_folders.File("first-run.log"));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, Env(log)));
        ASSERT_NE(0u, run.FindWindow());
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("started");
        ASSERT_TRUE(RoadInput::DropFiles(m_places.ptEmptyFrame, {m_szPhoto}));
        ASSERT_TRUE(RoadWaitForStatus(m_folders, 1, 1)) << "the photo's page opened";
        RunFromMenu(m_places.turn, 2, shots, "turned");
        if (HasFatalFailure())
            return;
        RunFromMenu(m_places.level, 3, shots, "levelled");
        if (HasFatalFailure())
            return;
        const std::vector<STATUS_PAGE> rgPages = RoadStatusPages(m_folders);
        ASSERT_EQ(1u, rgPages.size());
        std::vector<std::wstring> rgNames;
        for (const HIS_HEAD& head : rgPages[0].rgHeads)
            rgNames.emplace_back(head.szName);
        EXPECT_EQ((std::vector<std::wstring>{Str("hisopen"), Str("hisRR"), Str("hisAutoLevel")}), rgNames);

        // The last step holds both edits: what the commands make of the photo as the program read it (its first
        // step), within the undo file's compact colour records (4 bytes a pixel; the levels stretch their rounding).
        COVDoc opened;
        ASSERT_TRUE(RoadReadStep(rgPages[0], &opened));
        CHalvicImage16 edited;
        ASSERT_TRUE(TurnedAndLevelled(opened.GetLayer(0)->m_Bmp, &edited));
        ASSERT_TRUE(RoadReadStep(rgPages[0], &last, 2)) << "a single layer's step is a whole-document record";
        EXPECT_TRUE(TestImages::ImagesNear(edited, last.GetLayer(0)->m_Bmp, COMPACT_ROUNDING));
        StartASecondInstance(shots);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
        EXPECT_EQ(-1, run.Wait()) << "killed by the signal";
        ExpectCleanErrors(run.Errors());
    }

    CRoadLog log(m_folders.File("second-run.log"));
    CProgramRun run;
    ASSERT_TRUE(run.Start(m_folders, {}, Env(log)));
    ASSERT_NE(0u, run.FindWindow());
    ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
    shots.Take("recovery-question");
    ASSERT_TRUE(RoadInput::Move(m_places.ptPicture));
    ASSERT_TRUE(RoadInput::Key('Y'));
    // The status file names the recovered page at once: its new undo file with the one step it opened with.
    ASSERT_TRUE(RoadWaitForStatus(m_folders, 1, 1)) << "the question was answered";
    ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
    shots.Take("recovered");

    // A step on the recovered page writes the status file again; the first step of its new history holds the page
    // as it came back.
    ASSERT_TRUE(RoadPasteALayer(m_places.ptPicture));
    ASSERT_TRUE(RoadWaitForStatus(m_folders, 1, 2));
    const std::vector<STATUS_PAGE> rgPages = RoadStatusPages(m_folders);
    EXPECT_EQ(std::wstring(Str("hisopen")), rgPages[0].rgHeads[0].szName);
    COVDoc doc;
    ASSERT_TRUE(RoadReadStep(rgPages[0], &doc));
    EXPECT_EQ(m_szPhoto, wxString(doc.m_szPath).ToStdString());
    ASSERT_EQ(1, doc.GetLayerCount());
    EXPECT_TRUE(TestImages::ImagesNear(last.GetLayer(0)->m_Bmp, doc.GetLayer(0)->m_Bmp, 0)) << "the last step's pixels";
    ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
    run.Wait();
    ExpectCleanErrors(run.Errors());
    EXPECT_EQ(m_rgPhoto, ReadBytes(m_szPhoto)) << "the photo is never written";
}

// Started, edited, killed, recovered, killed again at once, started: the work is offered again and comes back.
class CrashRecoveryTwice : public CrashRecoveryXvfb
{
};

TEST_F(CrashRecoveryTwice, KilledAgainRightAfterRecoveryTheWorkComesBack)
{
    CRoadShots shots("CrashRecoveryTwice");
    COVDoc turned;           // the first run's last step
    std::wstring szUndoFile; // the undo file the status file names
    {
        CRoadLog log(m_folders.File("first-run.log"));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, Env(log)));
        ASSERT_NE(0u, run.FindWindow());
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        ASSERT_TRUE(RoadInput::DropFiles(m_places.ptEmptyFrame, {m_szPhoto}));
        ASSERT_TRUE(RoadWaitForStatus(m_folders, 1, 1)) << "the photo's page opened";
        RunFromMenu(m_places.turn, 2, shots, "turned");
        if (HasFatalFailure())
            return;
        const std::vector<STATUS_PAGE> rgPages = RoadStatusPages(m_folders);
        ASSERT_EQ(1u, rgPages.size());
        ASSERT_TRUE(RoadReadStep(rgPages[0], &turned, 1));
        szUndoFile = rgPages[0].szUndoFile;
        ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
        run.Wait();
    }
    // Recovered, then killed again before any edit: the status file already names the recovered page.
    for (const char* pszRun : {"recovered-once", "recovered-twice"})
    {
        SCOPED_TRACE(pszRun);
        CRoadLog log(m_folders.File(std::string(pszRun) + ".log"));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, Env(log)));
        ASSERT_NE(0u, run.FindWindow());
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take(std::string(pszRun) + "-question");
        ASSERT_TRUE(RoadInput::Move(m_places.ptPicture));
        ASSERT_TRUE(RoadInput::Key('Y'));
        // The recovered page is named at once, with the one step of its new undo file.
        std::vector<STATUS_PAGE> rgPages;
        ASSERT_TRUE(CRoadTwin::PumpUntil([&] {
            rgPages = RoadStatusPages(m_folders);
            return rgPages.size() == 1 && rgPages[0].rgHeads.size() == 1 && szUndoFile != rgPages[0].szUndoFile;
        })) << "the work was offered and the recovered page named";
        szUndoFile = rgPages[0].szUndoFile;
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take(pszRun);
        COVDoc doc;
        ASSERT_TRUE(RoadReadStep(rgPages[0], &doc));
        ASSERT_EQ(1, doc.GetLayerCount());
        EXPECT_TRUE(TestImages::ImagesNear(turned.GetLayer(0)->m_Bmp, doc.GetLayer(0)->m_Bmp, 0))
            << "the turned photo came back";
        ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
        run.Wait();
        ExpectCleanErrors(run.Errors());
    }
    EXPECT_EQ(m_rgPhoto, ReadBytes(m_szPhoto)) << "the photo is never written";
}
} // namespace
