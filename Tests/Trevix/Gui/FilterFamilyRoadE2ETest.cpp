// The road of the filter dialog family as a new user walks it, the built program driven as a child process through
// the X server: a 1200 x 900 photo given with -o; "Noise Reduction..." from the enhancement menu and Cancel: the
// layer as it opened; "Brightness and Contrast..." from the exposure menu with 20 typed into the brightness and OK:
// one history step 18 of 12 bytes a scheme can replay, and the layer the brightness change of the photo; "Colour
// Mixer..." from the colour menu, the luminance output from its output menu, a slider dragged, Apply and OK: a step
// 19 no scheme can replay. The test waits on the dialogs' log lines and learns where the controls lie from the
// program's twin window in this process. Every step leaves a screenshot in <build>/Road/FilterFamily/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"
#include "Src/Dialogs/Filters/ColorMixerDlg.h"
#include "Src/Dialogs/Filters/NRDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int TYPED_BRIGHTNESS = 20;
constexpr int DRAG_PIXELS = 40;
constexpr int CLOSE_WAIT_MS = 3000;
constexpr uint32_t LUMINANCE_ITEM = CColorMixerDlg::COMMAND_FIRST_OUTPUT + CColorMixerDlg::OUTPUT_LUMINANCE;

// Where the road's menus and dialogs lie on the screen, read on the twin before the program starts.
struct FAMILY_ROAD_PLACES
{
    DIALOG_MENU_PLACES briconMenu;
    DIALOG_MENU_PLACES mixerMenu;
    DIALOG_MENU_PLACES nrMenu;
    DIALOG_ROAD_PLACES bricon;
    DIALOG_ROAD_PLACES mixer;
    DIALOG_ROAD_PLACES nr;
    wxPoint ptLuminance; // the mixer's output menu entry "dlgY"
};

bool ReadMixerPlaces(CRoadTwin& twin, uint32_t nMixer, FAMILY_ROAD_PLACES* pPlaces)
{
    FAMILY_ROAD_PLACES& p = *pPlaces;
    bool bOutput = false;
    const std::vector<unsigned int> rgIDs = {CColorMixerDlg::IDC_OUTPUT, CColorMixerDlg::IDC_GREEN,
                                             CDialogSprite::ID_APPLY, CDialogSprite::ID_OK};
    const auto open = [&] { PostEditCommand(twin, nMixer); };
    const bool bMixer = twin.ReadModal<CColorMixerDlg>(open, [&](CColorMixerDlg& dlg) {
        bOutput = ReadShownDialogPlaces(twin, dlg, rgIDs, &p.mixer);
        dlg.PostMessage(MSG_BUTTON_CLICKED, CColorMixerDlg::IDC_OUTPUT, 0, nullptr);
        CSMenu& menu = dlg.GetOutputMenu();
        bOutput = bOutput && CRoadTwin::PumpUntil([&] {
                      return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                  });
        if (bOutput)
        {
            p.ptLuminance = twin.MenuItem(menu, LUMINANCE_ITEM);
            menu.CancelMenu(false);
            CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
        }
        dlg.OnCancel();
    });
    return bMixer && bOutput && p.ptLuminance.x >= 0;
}

bool ReadPlaces(const std::string& szPhoto, FAMILY_ROAD_PLACES* pPlaces)
{
    FAMILY_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nBricon = 0, nMixer = 0, nNR = 0;
    EXPECT_TRUE(twin.Open(szPhoto));
    EXPECT_TRUE(ReadMenuEntryByLabel(twin, MENU_CAT_EXPOSURE, ShippedLabel("menuExBricon"), &p.briconMenu, &nBricon));
    EXPECT_TRUE(ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorMix"), &p.mixerMenu, &nMixer));
    EXPECT_TRUE(ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuNoiseReduction"), &p.nrMenu, &nNR));
    EXPECT_TRUE(ReadDialogPlaces<CBrightnessContrastDlg>(
        twin, nBricon, {CBrightnessContrastDlg::IDC_BRIGHTNESS, CDialogSprite::ID_OK}, &p.bricon));
    EXPECT_TRUE(ReadDialogPlaces<CNRDlg>(twin, nNR, {CDialogSprite::ID_CANCEL}, &p.nr));
    EXPECT_TRUE(ReadMixerPlaces(twin, nMixer, pPlaces));
    return !::testing::Test::HasFailure();
}
} // namespace

TEST(FilterFamilyRoadE2E, NoiseReductionCancelledBrightnessTypedAndMixerOnLuminanceAreLoggedAsAUserSeesThem)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("FilterFamily");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/23);
    // The photo as the program reads it, and its brightness change.
    CHalvicImage16 photo, brighter;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    {
        CBrightnessContrast algorithm;
        CBrightnessContrast::_PARAM_ record = MakeBrightnessContrastRecord(TYPED_BRIGHTNESS, 0);
        algorithm.m_pSrcImage = &photo;
        algorithm.m_pDstImage = &brighter;
        algorithm.m_pParam = &record;
        ASSERT_TRUE(algorithm.DoAlgorithm());
    }
    FAMILY_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");
    DIALOG_LOG_STATE opened, ended;

    // Noise reduction opens previewed and Cancel leaves the layer as it opened.
    ASSERT_TRUE(RoadOpenDialog(log, places.nrMenu, "IDD_DLG_NR", places.nr, shots, "nr-opened", &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.nr, CDialogSprite::ID_CANCEL, shots, "nr-cancelled", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_NR", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    // Brightness/contrast, which previews only after a change: 20 typed into the brightness, OK.
    const DIALOG_MENU_PLACES& m = places.briconMenu;
    ASSERT_TRUE(RoadInput::Click(m.menu.ptButton) && RoadWaitForScreen(m.menu.shown, m.menu.rcMenu));
    if (m.bSubMenu)
        ASSERT_TRUE(RoadInput::Move(m.ptParent) && RoadWaitForScreen(m.subShown, m.rcSubMenu));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(m.menu.ptEntry));
    ASSERT_TRUE(WaitDialogOpened(log, "IDD_DLG_BRICON", nMark, &opened));
    ASSERT_TRUE(RoadWaitForStillScreen(places.bricon.rcDialog));
    shots.Take("bricon-opened");
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc);
    ASSERT_TRUE(RoadTypeIntoSlider(log, places.bricon, CBrightnessContrastDlg::IDC_BRIGHTNESS,
                                   std::to_string(TYPED_BRIGHTNESS), shots, "bricon-20", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.bricon, CDialogSprite::ID_OK, shots, "bricon-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_BRICON", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(brighter), ended.uCrc) << "the layer is the photo 20 brighter";
    std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"hisBricon"), 18, 12, true}));

    // Channel mixer: the luminance output, a slider dragged, Apply, OK.
    ASSERT_TRUE(RoadOpenDialog(log, places.mixerMenu, "IDD_DLG_COLORMIX", places.mixer, shots, "mixer-opened",
                               &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(brighter), opened.uCrc);
    ASSERT_TRUE(RoadPressControl(places.mixer, CColorMixerDlg::IDC_OUTPUT, shots, "mixer-outputs", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptLuminance));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    ASSERT_TRUE(RoadWaitForStillScreen(places.mixer.rcDialog));
    shots.Take("mixer-luminance");
    const wxPoint ptGreen = places.mixer.ptControls.at(CColorMixerDlg::IDC_GREEN);
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Drag({ptGreen, wxPoint(ptGreen.x + DRAG_PIXELS, ptGreen.y)}));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.mixer.rcDialog));
    shots.Take("mixer-dragged");
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.mixer, CDialogSprite::ID_APPLY, shots, "mixer-applied", &szFailed))
        << szFailed;
    ASSERT_TRUE(RoadPressControl(places.mixer, CDialogSprite::ID_OK, shots, "mixer-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_COLORMIX", nMark, &ended));
    rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"hisColorMix"), 19, 72, false})) << "Apply was used";

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
