// The road of the tone and detail dialogs as a new user walks it, the built program driven as a child process through
// the X server: a 1200 x 900 photo given with -o; "Tone Curves..." from the exposure menu, the automatic curve
// previewed, Cancel: the layer as it opened; "Gaussian Blur..." from the enhancement menu with 2.5 typed into the
// radius and OK: one history step 27 of 8 bytes a scheme can replay, and the layer the blur of the photo at 2.5;
// "Advanced Sharpening...", the contrast preset from its preset menu, Apply and OK: a step 25 no scheme can replay;
// Ctrl+Z, then the blur dialog again opens on the blurred layer, and Cancel leaves it. The test waits on the dialogs'
// log lines and learns where the controls lie from the program's twin window in this process. Every step leaves a
// screenshot in <build>/Road/Curves/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Dialogs/Filters/AdvBlurDlg.h"
#include "Src/Dialogs/Filters/CurveDlg.h"
#include "Src/Dialogs/Filters/SharpenDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr double TYPED_RADIUS = 2.5;
constexpr int CLOSE_WAIT_MS = 3000;

// Where the road's menus and dialogs lie on the screen, read on the twin before the program starts.
struct CURVES_ROAD_PLACES
{
    DIALOG_MENU_PLACES curvesMenu;
    DIALOG_ROAD_PLACES curves;
    wxPoint ptAutoCurve;      // the curves dialog's automatic curve tool
    DIALOG_MENU_PLACES blurMenu;
    DIALOG_MENU_PLACES sharpenMenu;
    DIALOG_ROAD_PLACES blur;
    DIALOG_ROAD_PLACES sharpen;
    wxPoint ptContrastPreset; // the sharpen dialog's preset menu entry
};

bool ReadPlaces(const std::string& szPhoto, CURVES_ROAD_PLACES* pPlaces)
{
    CURVES_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nBlur = 0, nSharpen = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuAdvBlur"), &p.blurMenu, &nBlur) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuAdvSharpen"), &p.sharpenMenu, &nSharpen) ||
        !ReadDialogPlaces<CAdvBlurDlg>(twin, nBlur,
                                       {CAdvBlurDlg::IDC_RADIUS, CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL},
                                       &p.blur))
        return false;
    uint32_t nCurves = 0;
    bool bAuto = false;
    if (!ReadMenuEntryByLabel(twin, MENU_CAT_EXPOSURE, ShippedLabel("menuExCurve"), &p.curvesMenu, &nCurves) ||
        !twin.ReadModal<CCurveDlg>([&] { PostEditCommand(twin, nCurves); }, [&](CCurveDlg& dlg) {
            bAuto = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_CANCEL}, &p.curves);
            if (auto pItem = dlg.GetToolPanel().GetItem(CCurveDlg::ITEM_AUTO))
                p.ptAutoCurve = twin.ScreenOf(dlg.GetToolPanel(), pItem->rect);
            else
                bAuto = false;
            dlg.OnCancel();
        }) ||
        !bAuto)
        return false;
    bool bPreset = false;
    const bool bSharpen = twin.ReadModal<CSharpenDlg>([&] { PostEditCommand(twin, nSharpen); }, [&](CSharpenDlg& dlg) {
        bPreset = ReadShownDialogPlaces(twin, dlg,
                                        {CSharpenDlg::IDC_PRESET, CDialogSprite::ID_APPLY, CDialogSprite::ID_OK},
                                        &p.sharpen);
        dlg.PostMessage(MSG_BUTTON_CLICKED, CSharpenDlg::IDC_PRESET, 0, nullptr);
        CSMenu& menu = dlg.GetPresetMenu();
        bPreset = bPreset && CRoadTwin::PumpUntil([&] {
                      return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                  });
        if (bPreset)
        {
            p.ptContrastPreset = twin.MenuItem(menu, CSharpenDlg::PRESET_CONTRAST);
            menu.CancelMenu(false);
            CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
        }
        dlg.OnCancel();
    });
    return bSharpen && bPreset && p.ptContrastPreset.x >= 0;
}

// The CRC of the layer as the undo store gives it back once recorded: its 16-bit codec is lossy (its decoded form a
// fixed point), so an undone layer is that form of the layer. 0 when it could not be had.
uint32_t UndoneCrc(const CHalvicImage16& layer)
{
    COVDoc doc;
    COVHistory history;
    if (doc.AddImageLayer(&layer, L"layer", -1) != 1 || !history.Create(&doc) ||
        !history.Backup(HIS_TYPE_LAYER, 0, L"step", false, 0, nullptr, 0) ||
        !history.Restore(history.m_nCurStep, /*bSkipIfCurrent=*/false))
        return 0;
    return ImageCrc32(*doc.GetCurImage());
}
} // namespace

TEST(CurvesRoadE2E, CurvesCancelledBlurTypedAndSharpenedByPresetAreStepsUndoAndTheDialogsLogTheLayer)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("Curves");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/21);
    // The photo as the program reads it, and its blur at the typed radius.
    CHalvicImage16 photo, blurred;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    CGaussBlur blur;
    ASSERT_TRUE(blur.GaussBlur(&photo, &blurred, TYPED_RADIUS));
    CURVES_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // Curves: the automatic curve previewed, then Cancel.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(RoadOpenDialog(log, places.curvesMenu, "IDD_DLG_CURVE", places.curves, shots, "curves-opened", &opened,
                               &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptAutoCurve));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.curves.rcDialog));
    shots.Take("curves-automatic");
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.curves, CDialogSprite::ID_CANCEL, shots, "curves-cancelled", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_CURVE", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel gives the layer back";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    // Blur: 2.5 typed into the radius, OK.
    ASSERT_TRUE(RoadOpenDialog(log, places.blurMenu, "IDD_DLG_BLUR", places.blur, shots, "blur-opened", &opened,
                               &szFailed))
        << szFailed;
    EXPECT_EQ(int(PHOTO_W), opened.nWidth);
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(RoadTypeIntoSlider(log, places.blur, CAdvBlurDlg::IDC_RADIUS, "2.5", shots, "blur-2.5", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.blur, CDialogSprite::ID_OK, shots, "blur-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_BLUR", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(blurred), ended.uCrc) << "the layer is the blur of the photo at 2.5";
    std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"hisAdvBlur"), 27, 8, true}));

    // Sharpen: the contrast preset, Apply, OK.
    ASSERT_TRUE(RoadOpenDialog(log, places.sharpenMenu, "IDD_DLG_SHARPEN", places.sharpen, shots, "sharpen-opened",
                               &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(blurred), opened.uCrc);
    ASSERT_TRUE(RoadPressControl(places.sharpen, CSharpenDlg::IDC_PRESET, shots, "sharpen-presets", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptContrastPreset));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    ASSERT_TRUE(RoadWaitForStillScreen(places.sharpen.rcDialog));
    shots.Take("sharpen-contrast");
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.sharpen, CDialogSprite::ID_APPLY, shots, "sharpen-applied", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end)) << "Apply previews on the new input";
    ASSERT_TRUE(RoadPressControl(places.sharpen, CDialogSprite::ID_OK, shots, "sharpen-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_SHARPEN", nMark, &ended));
    rgSteps = HistorySteps(log, nMark);
    ASSERT_EQ(1u, rgSteps.size());
    EXPECT_EQ(25, rgSteps[0].nID);
    EXPECT_EQ(304, rgSteps[0].nBytes);
    EXPECT_FALSE(rgSteps[0].bReplayable) << "Apply was used";

    // Ctrl+Z takes the sharpening back: the blur dialog opens on the blurred layer; Cancel leaves it.
    ASSERT_TRUE(RoadInput::Key('Z', wxMOD_CONTROL));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("undone");
    ASSERT_TRUE(RoadOpenDialog(log, places.blurMenu, "IDD_DLG_BLUR", places.blur, shots, "blur-again", &opened,
                               &szFailed))
        << szFailed;
    const uint32_t uUndone = UndoneCrc(blurred);
    EXPECT_EQ(uUndone, opened.uCrc) << "undo gave the blurred layer back";
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.blur, CDialogSprite::ID_CANCEL, shots, "blur-cancelled", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_BLUR", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(uUndone, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
