// The vivid-colour road as a new user walks it, the built program driven as a child process through the X server: a
// 1200 x 900 photo given with -o; "Vivid colour" from the colour menu, the three variants previewed; a click on the
// lower-left view (variant 2) moves the check mark there; OK records one step named by that variant, which no scheme
// replays, and leaves the layer equal to the colour adjustment with saturation 25 of the photo as read here; a second
// opening, Cancel: the layer as it opened. Where the controls lie the test learns from the program's twin window in
// this process. Every step leaves a screenshot in <build>/Road/VividColor/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int CHOSEN_VARIANT = 2;
constexpr int SATURATION_AT_50 = 25;
constexpr int CLOSE_WAIT_MS = 3000;
const char* const LAYOUT = "IDD_DLG_OKCANCEL";

struct VIVID_ROAD_PLACES
{
    DIALOG_MENU_PLACES menu;
    DIALOG_ROAD_PLACES dialog;
    wxPoint ptVariant;   // the middle of the chosen variant's view
    wxRect rcCheckThere; // where the check mark lies once that variant is chosen
};

bool ReadPlaces(const std::string& szPhoto, VIVID_ROAD_PLACES* pPlaces)
{
    VIVID_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nCommand = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorEnhance"), &p.menu, &nCommand) ||
        nCommand != CMD_COLOR_ENHANCE)
        return false;
    bool bRead = false;
    const bool bShown =
        twin.ReadModal<CColorEnhanceDlg>([&] { PostEditCommand(twin, nCommand); }, [&](CColorEnhanceDlg& dlg) {
            bRead = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL}, &p.dialog);
            CSPicView& view = dlg.GetView(CHOSEN_VARIANT);
            p.ptVariant = twin.ScreenOf(view, wxRect(wxPoint(0, 0), view.m_rectInParent.GetSize()));
            dlg.Select(CHOSEN_VARIANT);
            p.rcCheckThere = twin.ScreenRect(dlg.GetCheck());
            dlg.OnCancel();
        });
    return bShown && bRead;
}
} // namespace

TEST(VividColorRoadE2E, TheChosenVariantBecomesTheLayerAsOneStepAndCancelLeavesIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("VividColor");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/31);
    // The photo as the program reads it, and its colour adjustment with saturation 25.
    CHalvicImage16 photo, saturated;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    CColorAdjust adjust;
    CColorAdjust::_PARAM_ param;
    param.m_nSat = SATURATION_AT_50;
    ASSERT_TRUE(AdjustTestKit::RunDirect(adjust, &photo, &saturated, &param));
    VIVID_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // "Vivid colour": the three variants previewed one after the other.
    size_t nMark = log.Mark();
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(RoadOpenDialog(log, places.menu, LAYOUT, places.dialog, shots, "vivid-opened", &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(int(PHOTO_W), opened.nWidth);
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    for (int nStep = 1; nStep <= 3; ++nStep)
    {
        SCOPED_TRACE(nStep);
        std::string szRest;
        ASSERT_TRUE(log.WaitFor(PREVIEW_ENDED_LINE, &szRest, nMark));
        PREVIEW_LOG_END end;
        ASSERT_TRUE(ParsePreviewEnded(szRest, &end));
        EXPECT_EQ(nStep, end.nStep);
        EXPECT_TRUE(end.bOk);
        // The next wait looks past this line.
        const std::vector<std::string> rgLines = log.Lines();
        for (size_t i = nMark; i < rgLines.size(); ++i)
            if (rgLines[i].rfind(PREVIEW_ENDED_LINE, 0) == 0)
            {
                nMark = i + 1;
                break;
            }
    }
    ASSERT_TRUE(RoadWaitForStillScreen(places.dialog.rcDialog));
    shots.Take("vivid-previewed");

    // A click on the lower-left view: the check mark goes there, nothing is computed.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptVariant));
    ASSERT_TRUE(RoadWaitForStillScreen(places.dialog.rcDialog));
    const std::string szChosen = shots.Take("vivid-variant-2");
    EXPECT_FALSE(log.WaitFor(PREVIEW_ENDED_LINE, nullptr, nMark, /*nMs=*/500)) << "a choice starts no preview";

    // OK: one step named by the variant, the layer the colour adjustment of the photo.
    std::vector<HISTORY_LOG_STEP> rgSteps;
    ASSERT_TRUE(RoadEndDialog(log, places.dialog, LAYOUT, CDialogSprite::ID_OK, shots, "vivid-ok", &ended, &rgSteps,
                              &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(saturated), ended.uCrc) << "the colour adjustment with saturation 25 of the whole photo";
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"SaturateImprove"), 0, 0, false}));

    // A second opening on the changed layer, then Cancel: the layer as it opened, nothing recorded.
    ASSERT_TRUE(RoadOpenDialog(log, places.menu, LAYOUT, places.dialog, shots, "vivid-again", &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(saturated), opened.uCrc);
    ASSERT_TRUE(RoadEndDialog(log, places.dialog, LAYOUT, CDialogSprite::ID_CANCEL, shots, "vivid-cancelled", &ended,
                              &rgSteps, &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(rgSteps.empty());

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}

