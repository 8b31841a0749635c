// The road of the visual variations dialog as a new user walks it, the built program driven as a child process through
// the X server: a 1200 x 900 photo given with -o; "Visual Exposure..." from the exposure menu opens the dialog, a click
// on the brighter neighbour above the middle glides it into the middle, OK: one history step "VisualChanges" (id 0,
// no bytes, not replayable) and the layer the photo through CVisual at brightness step 1 and amount 50; then "Visual
// Colour..." from the colour menu opens it on that layer in colour mode, and OK without a click records the step and
// leaves the layer as it was. The test waits on the dialog's log lines and learns where the menus, the neighbour and
// OK lie from the program's twin window in this process. Every step leaves a screenshot in <build>/Road/Visual/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Src/Algorithm/Adjust/Visual.h"
#include "Src/Dialogs/Filters/VisualDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int CLOSE_WAIT_MS = 3000;
const std::string LAYOUT = "IDD_DLG_OKCANCEL";

// Where the road's menus, the dialog in each mode and the brighter neighbour lie on the screen, read on the twin.
struct VISUAL_ROAD_PLACES
{
    DIALOG_MENU_PLACES exposureMenu;
    DIALOG_MENU_PLACES colorMenu;
    DIALOG_ROAD_PLACES exposure;
    DIALOG_ROAD_PLACES color;
    wxPoint ptBrighter{-1, -1};
};

bool ReadVisualDialog(CRoadTwin& twin, uint32_t nCommand, DIALOG_ROAD_PLACES* pPlaces, wxPoint* pBrighter)
{
    bool bRead = false;
    const bool bShown = twin.ReadModal<CVisualDlg>([&] { PostEditCommand(twin, nCommand); }, [&](CVisualDlg& dlg) {
        bRead = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL}, pPlaces);
        if (pBrighter)
            for (const auto& entry : dlg.GetClickMap())
                if (entry.m_nStep[CVisualDlg::BRIGHTNESS] == 1 && entry.m_nStep[CVisualDlg::CONTRAST] == 0)
                    *pBrighter = twin.ScreenOf(dlg, entry.m_rc);
        dlg.OnCancel();
    });
    return bShown && bRead && (!pBrighter || pBrighter->x >= 0);
}

bool ReadPlaces(const std::string& szPhoto, VISUAL_ROAD_PLACES* pPlaces)
{
    VISUAL_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nExposure = 0, nColor = 0;
    return twin.Open(szPhoto) &&
           ReadMenuEntryByLabel(twin, MENU_CAT_EXPOSURE, ShippedLabel("menuExVisual"), &p.exposureMenu, &nExposure) &&
           ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorVisual"), &p.colorMenu, &nColor) &&
           nExposure == CMD_VISUAL_EXPOSURE && nColor == CMD_VISUAL_COLOR &&
           ReadVisualDialog(twin, nExposure, &p.exposure, &p.ptBrighter) &&
           ReadVisualDialog(twin, nColor, &p.color, nullptr);
}

// The menu entry clicked, the dialog's "Dialog opened" line and the screen still (the dialog starts no preview).
bool OpenVisual(const CRoadLog& log, const DIALOG_MENU_PLACES& menu, const DIALOG_ROAD_PLACES& dialog,
                CRoadShots& shots, const std::string& szStep, DIALOG_LOG_STATE* pOpened)
{
    if (!RoadInput::Click(menu.menu.ptButton) || !RoadWaitForScreen(menu.menu.shown, menu.menu.rcMenu))
        return false;
    if (menu.bSubMenu && (!RoadInput::Move(menu.ptParent) || !RoadWaitForScreen(menu.subShown, menu.rcSubMenu)))
        return false;
    const size_t nMark = log.Mark();
    if (!RoadInput::Click(menu.menu.ptEntry) ||
        !WaitDialogOpened(log, LAYOUT, nMark, pOpened) ||
        !RoadWaitForStillScreen(dialog.rcDialog))
        return false;
    shots.Take(szStep);
    return true;
}
} // namespace

TEST(VisualRoadE2E, ExposureAndColourMenusOpenTheDialogAClickedNeighbourIsAppliedAndEachOkRecordsOneStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("Visual");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/33);
    // The photo as the program reads it, and its brighter variation.
    CHalvicImage16 photo, brighter;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    CVisual visual;
    visual.m_Param.m_nBrightness = 1;
    ASSERT_TRUE(visual.GetChangedImage(&photo, &brighter, CVisualDlg::AMOUNT_START));
    VISUAL_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // Exposure mode: the brighter neighbour clicked, the glide waited out, OK.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(OpenVisual(log, places.exposureMenu, places.exposure, shots, "exposure-opened", &opened));
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(RoadInput::Click(places.ptBrighter));
    ASSERT_TRUE(RoadWaitForStillScreen(places.exposure.rcDialog));
    shots.Take("exposure-brighter");
    std::vector<HISTORY_LOG_STEP> rgSteps;
    ASSERT_TRUE(RoadEndDialog(log, places.exposure, LAYOUT, CDialogSprite::ID_OK, shots,
                              "exposure-ok", &ended, &rgSteps, &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(brighter), ended.uCrc) << "the photo at brightness step 1 and amount 50";
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"VisualChanges"), 0, 0, false}));

    // Colour mode on the changed layer: OK without a click keeps the layer and still records the step.
    ASSERT_TRUE(OpenVisual(log, places.colorMenu, places.color, shots, "colour-opened", &opened));
    EXPECT_EQ(ended.uCrc, opened.uCrc);
    ASSERT_TRUE(RoadEndDialog(log, places.color, LAYOUT, CDialogSprite::ID_OK, shots,
                              "colour-ok", &ended, &rgSteps, &szFailed))
        << szFailed;
    EXPECT_EQ(opened.uCrc, ended.uCrc);
    ASSERT_EQ(1u, rgSteps.size());
    EXPECT_EQ(ShippedText(L"VisualChanges"), rgSteps[0].szText);

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
