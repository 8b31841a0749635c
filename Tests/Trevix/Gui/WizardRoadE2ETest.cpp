// The road of the photo-fix wizard as a new user walks it, the built program driven as a child process through the
// X server: started in album mode with a fresh profile, a 1200 x 900 photo dropped onto the window; the wizard shows
// by itself; the exposure tile unfolds into its fixes and the visual-variations fix ends the wizard with OK; the
// visual variations dialog opens in exposure mode, a click on the brighter neighbour above the middle, the glide
// waited out, OK: one "VisualChanges" step and the layer the photo through CVisual at brightness step 1 and amount 50.
// A second photo dropped: its wizard's check box cleared, then Cancel. A third photo dropped opens no wizard. The
// test waits on the dialogs' log lines and learns where the controls lie from the program's twin window in this
// process. Every step leaves a screenshot in <build>/Road/Wizard/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Src/Algorithm/Adjust/Visual.h"
#include "Src/Dialogs/Filters/VisualDlg.h"
#include "Src/Dialogs/General/WizardDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/CrashRoad.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
const std::string WIZARD = "IDD_DLG_WIZARD";
const std::string VISUAL = "IDD_DLG_OKCANCEL";
// How long the program is given to close after the quit question: the changed page asks about saving as it closes.
constexpr int CLOSE_WAIT_MS = 3000;

// Where the road's places lie on the screen, read on the twin before the program starts.
struct WIZARD_ROAD_PLACES
{
    wxRect rcWindow;        // the main window
    wxPoint ptEmptyFrame;   // the tab frame's strip beside the page titles: a photo dropped there opens
    DIALOG_ROAD_PLACES wizard; // the check box 1011 and Cancel among its controls
    wxPoint ptExposureTile; // tile 10
    wxPoint ptVisualFix;    // fix 12, shown once tile 10 unfolded
    DIALOG_ROAD_PLACES visual; // the visual variations dialog in exposure mode, OK among its controls
    wxPoint ptBrighter{-1, -1}; // its brighter neighbour above the middle
};

bool ReadPlaces(const std::string& szPhoto, WIZARD_ROAD_PLACES* pPlaces)
{
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return false;
    CSMainTabFrame& frame = twin.Window()->GetMainTabFrame();
    pPlaces->rcWindow = twin.ScreenRect(frame);
    // The album fills the page area: a photo dropped beside the page titles is the one the frame opens.
    pPlaces->ptEmptyFrame = twin.ScreenOf(
        frame, wxRect(frame.GetTitleRight() - 20, frame.GetStripTop(), 1, frame.GetStripBottom() - frame.GetStripTop()));
    bool bRead = false;
    const bool bShown = twin.ReadModal<CWizardDlg>([&] { PostEditCommand(twin, CMD_WIZARD); }, [&](CWizardDlg& dlg) {
        CMetroPanel& panel = dlg.GetTilePanel();
        const std::shared_ptr<_PANEL_ITEM_> pTile = panel.GetItem(10);
        const std::shared_ptr<_PANEL_ITEM_> pFix = panel.GetItem(12);
        bRead = pTile && pFix &&
                ReadShownDialogPlaces(twin, dlg, {CWizardDlg::IDC_AUTO_WIZARD, CDialogSprite::ID_CANCEL},
                                      &pPlaces->wizard);
        if (bRead)
        {
            pPlaces->ptExposureTile = twin.ScreenOf(panel, pTile->rect);
            pPlaces->ptVisualFix = twin.ScreenOf(panel, pFix->rect);
        }
        dlg.OnCancel();
    });
    bool bVisualRead = false;
    const bool bVisualShown =
        twin.ReadModal<CVisualDlg>([&] { PostEditCommand(twin, CMD_VISUAL_EXPOSURE); }, [&](CVisualDlg& dlg) {
            bVisualRead = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_OK}, &pPlaces->visual);
            for (const auto& entry : dlg.GetClickMap())
                if (entry.m_nStep[CVisualDlg::BRIGHTNESS] == 1 && entry.m_nStep[CVisualDlg::CONTRAST] == 0)
                    pPlaces->ptBrighter = twin.ScreenOf(dlg, entry.m_rc);
            dlg.OnCancel();
        });
    return bShown && bRead && bVisualShown && bVisualRead && pPlaces->ptBrighter.x >= 0;
}

// The wizard shows no layer: its log lines end "layer none", and only their start is waited for.
bool WaitWizardOpened(const CRoadLog& log, size_t nFrom)
{
    return log.WaitFor(DIALOG_OPENED_LINE + WIZARD + ", ", nullptr, nFrom);
}
// The end code of the wizard's "Dialog ended" line; 0 when none came.
int WaitWizardEnded(const CRoadLog& log, size_t nFrom)
{
    std::string szRest;
    return log.WaitFor(DIALOG_ENDED_LINE + WIZARD + ", ", &szRest, nFrom) ? std::atoi(szRest.c_str()) : 0;
}

// Drops the photo onto the window's tab strip, which opens it onto a new page.
bool DropPhoto(const WIZARD_ROAD_PLACES& places, const std::string& szPhoto)
{
    return RoadInput::DropFiles(places.ptEmptyFrame, {szPhoto});
}
} // namespace

TEST(WizardRoadE2E, APhotoDroppedInAlbumModeOpensTheWizardUntilItsBoxIsCleared)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CTempDir photos;
    CRoadShots shots("Wizard");
    const CRoadLog log(folders.File("program.log"));
    std::vector<std::string> rgPhotos;
    for (const char* pszName : {"first.png", "second.png", "third.png"})
    {
        rgPhotos.push_back(photos.File(pszName));
        ASSERT_TRUE(RoadWritePhoto(*TestImages::Ramp16(PHOTO_W, PHOTO_H), rgPhotos.back()));
    }
    // The first photo as the program reads it, and its brighter variation.
    CHalvicImage16 photo, brighter;
    ASSERT_NE(FLAT_LOAD_FAILED, LoadFlatPicture(wxString::FromUTF8(rgPhotos[0]).wc_str(), &photo));
    CVisual visual;
    visual.m_Param.m_nBrightness = 1;
    ASSERT_TRUE(visual.GetChangedImage(&photo, &brighter, CVisualDlg::AMOUNT_START));
    WIZARD_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(rgPhotos[0], &places));

    // 1. The program on its album, a fresh profile.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcWindow));
    shots.Take("album");

    // 2. The first photo dropped: the wizard shows by itself over its new page.
    size_t nMark = log.Mark();
    ASSERT_TRUE(DropPhoto(places, rgPhotos[0]));
    ASSERT_TRUE(WaitWizardOpened(log, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(places.wizard.rcDialog));
    shots.Take("wizard-shown");

    // 3. The exposure tile unfolds into its three fixes; the visual-variations fix ends the wizard with OK.
    ASSERT_TRUE(RoadInput::Click(places.ptExposureTile));
    ASSERT_TRUE(RoadWaitForStillScreen(places.wizard.rcDialog));
    shots.Take("exposure-fixes");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptVisualFix));
    EXPECT_EQ(int(CDialogSprite::ID_OK), WaitWizardEnded(log, nMark)) << run.Errors();
    // The fix's command opens the visual variations dialog in exposure mode on the dropped photo.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(WaitDialogOpened(log, VISUAL, nMark, &opened)) << run.Errors();
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(RoadWaitForStillScreen(places.visual.rcDialog));
    shots.Take("visual-opened");

    // 4. The brighter neighbour above the middle clicked, its glide waited out (the screen still), OK.
    ASSERT_TRUE(RoadInput::Click(places.ptBrighter));
    ASSERT_TRUE(RoadWaitForStillScreen(places.visual.rcDialog));
    shots.Take("visual-brighter");
    std::vector<HISTORY_LOG_STEP> rgSteps;
    std::string szFailed;
    ASSERT_TRUE(RoadEndDialog(log, places.visual, VISUAL, CDialogSprite::ID_OK, shots, "visual-ok", &ended, &rgSteps,
                              &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(brighter), ended.uCrc) << "the photo at brightness step 1 and amount 50";
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"VisualChanges"), 0, 0, false}));
    ASSERT_TRUE(RoadWaitForStatus(folders, 1, 2)) << "the page and its visual step went on to the crash-recovery file";
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcWindow));

    // 5. A second photo: its wizard's check box cleared, then Cancel.
    nMark = log.Mark();
    ASSERT_TRUE(DropPhoto(places, rgPhotos[1]));
    ASSERT_TRUE(WaitWizardOpened(log, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(places.wizard.rcDialog));
    ASSERT_TRUE(RoadPressControl(places.wizard, CWizardDlg::IDC_AUTO_WIZARD, shots, "box-cleared", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.wizard, CDialogSprite::ID_CANCEL, shots, "cancelled", &szFailed)) << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), WaitWizardEnded(log, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStatus(folders, 2, 1));

    // 6. A third photo opens straight onto its page: the status file shows it, and no wizard was opened.
    nMark = log.Mark();
    ASSERT_TRUE(DropPhoto(places, rgPhotos[2]));
    ASSERT_TRUE(RoadWaitForStatus(folders, 3, 1)) << "the third page opened with nothing in its way";
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcWindow));
    shots.Take("third-without-wizard");
    const std::vector<std::string> rgLines = log.Lines();
    for (size_t i = nMark; i < rgLines.size(); ++i)
        EXPECT_EQ(std::string::npos, rgLines[i].find(DIALOG_OPENED_LINE + WIZARD)) << rgLines[i];

    // The changed first photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
