// The road of the graduated filter and the hue, saturation and brightness curves as a new user walks it, the built
// program driven as a child process through the X server: a 1200 x 900 photo of red, green, blue and grey patches
// given with -o; "Graduated Filter..." from the enhancement menu and OK at once: one history step 31 of 48 bytes a
// scheme can replay, and the layer the filter's run with the opening record on the photo as read here; "Hue,
// Saturation and Brightness Curves..." from the colour menu, the hue channel from the channel menu, the curve's first
// point dragged up, a preview that turns the red patch, Cancel: the layer as the dialog opened on it. The test waits
// on the dialogs' log lines and learns where the controls lie from the program's twin window in this process. Every
// step leaves a screenshot in <build>/Road/HSBCurve/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Filters/Effects/GradientFilter.h"
#include "Src/Dialogs/Filters/GradientDlg.h"
#include "Src/Dialogs/Filters/HSBCurveDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int CLOSE_WAIT_MS = 3000;
// The red patch, and how far its hue must turn on the screen (8-bit levels of green gained).
const wxRect RED_PATCH(100, 100, 400, 300);

// Where the road's menus and dialogs lie on the screen, read on the twin before the program starts.
struct HSB_ROAD_PLACES
{
    DIALOG_MENU_PLACES gradientMenu;
    DIALOG_ROAD_PLACES gradient;
    DIALOG_MENU_PLACES hsbMenu;
    DIALOG_ROAD_PLACES hsb;
    wxPoint ptHueEntry;  // the channel menu's hue entry
    wxPoint ptFirstPoint; // the curve's first point on the neutral level
    wxPoint ptRaised;     // where it is dragged: near the top of the curve area
    wxPoint ptRedPatch;   // the red patch's middle in the dialog's result view
};

bool ReadPlaces(const std::string& szPhoto, HSB_ROAD_PLACES* pPlaces)
{
    HSB_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nGradient = 0, nHSB = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuGradient"), &p.gradientMenu, &nGradient) ||
        !ReadDialogPlaces<CGradientDlg>(twin, nGradient, {CDialogSprite::ID_OK}, &p.gradient) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorCurve"), &p.hsbMenu, &nHSB))
        return false;
    bool bRead = false;
    const bool bShown = twin.ReadModal<CHSBCurveDlg>([&] { PostEditCommand(twin, nHSB); }, [&](CHSBCurveDlg& dlg) {
        bRead = ReadShownDialogPlaces(twin, dlg, {CHSBCurveDlg::IDC_CHANNEL, CDialogSprite::ID_CANCEL}, &p.hsb);
        CHSBCurveBox& box = dlg.GetCurveBox();
        const wxRect rc = box.GetCurveArea();
        const int yNeutral = rc.y + rc.height - int(int64_t(rc.height) * 32768 / 65535);
        p.ptFirstPoint = twin.ScreenOf(box, wxRect(rc.x, yNeutral, 1, 1));
        p.ptRaised = twin.ScreenOf(box, wxRect(rc.x, rc.y + rc.height / 8, 1, 1));
        CSPicView& view = dlg.GetAfterView();
        const wxPoint pt = view.SrcToClient(wxPoint(RED_PATCH.x + RED_PATCH.width / 2, RED_PATCH.y + RED_PATCH.height / 2));
        p.ptRedPatch = twin.ScreenOf(view, wxRect(pt.x, pt.y, 1, 1));
        dlg.PostMessage(MSG_BUTTON_CLICKED, CHSBCurveDlg::IDC_CHANNEL, 0, nullptr);
        p.ptHueEntry = ReadPoppedMenuItem(twin, dlg.GetChannelMenu(),
                                          CHSBCurveDlg::CHANNEL_COMMAND + CHSBCurveBox::CHANNEL_HUE);
        dlg.OnCancel();
    });
    return bShown && bRead && p.ptHueEntry.x >= 0;
}

// Red, green, blue and grey patches on a darker grey ground.
std::unique_ptr<CHalvicImage16> PatchesPhoto()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(PHOTO_W, PHOTO_H))
        return nullptr;
    const struct
    {
        wxRect rc;
        CPixel16 colour;
    } rgPatches[] = {
        {RED_PATCH, CPixel16(56000, 6000, 6000)},
        {wxRect(700, 100, 400, 300), CPixel16(6000, 48000, 8000)},
        {wxRect(100, 500, 400, 300), CPixel16(5000, 9000, 52000)},
        {wxRect(700, 500, 400, 300), CPixel16(30000, 30000, 30000)},
    };
    for (uint32_t y = 0; y < PHOTO_H; y++)
        for (uint32_t x = 0; x < PHOTO_W; x++)
        {
            CPixel16 px(12000, 12000, 12000);
            for (const auto& patch : rgPatches)
                if (patch.rc.Contains(int(x), int(y)))
                    px = patch.colour;
            p->m_pBits[size_t(y) * PHOTO_W + x] = px;
        }
    return p;
}

// The graduated filter's run on the photo with the record the dialog opens with.
uint32_t OpeningGradientCrc(const CHalvicImage16& photo)
{
    CGradientFilter::_PARAM_ param;
    param.m_nKind = 1;
    param.m_dExposure = -1.0;
    param.m_pxFirst = CPixel16(0, 0, 0, 0);
    param.m_pxSecond = CPixel16(65525, 65525, 65525, 0);
    param.m_nAmount = 50;
    param.m_nAngle = 0;
    param.m_nStart = 33;
    param.m_nEnd = 66;
    CGradientFilter filter;
    CHalvicImage16 out;
    filter.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
    filter.m_pDstImage = &out;
    filter.m_pParam = &param;
    return filter.DoAlgorithm() ? ImageCrc32(out) : 0;
}
} // namespace

TEST(HSBCurveRoadE2E, AGraduatedFilterTakenAtOnceIsAStepAndATurnedHueCurveCancels)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("HSBCurve");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    auto pPhoto = PatchesPhoto();
    CHalvicImage16 photo;
    ASSERT_TRUE(pPhoto && RoadWritePhotoAsRead(*pPhoto, szPhoto, &photo));
    const uint32_t uGraduated = OpeningGradientCrc(photo);
    ASSERT_NE(0u, uGraduated);
    HSB_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // The graduated filter, OK at once.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(RoadOpenDialog(log, places.gradientMenu, "IDD_DLG_GRADIENT", places.gradient, shots, "gradient-opened",
                               &opened, &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    std::vector<HISTORY_LOG_STEP> rgSteps;
    ASSERT_TRUE(RoadEndDialog(log, places.gradient, "IDD_DLG_GRADIENT", CDialogSprite::ID_OK, shots, "gradient-ok",
                              &ended, &rgSteps, &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(uGraduated, ended.uCrc) << "the layer is the filter's run with the opening record";
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"hisGradient"), 31, 48, true}));

    // The curves: the hue channel, the first point dragged up, a preview, Cancel.
    ASSERT_TRUE(RoadOpenDialog(log, places.hsbMenu, "IDD_DLG_HSBCURVE", places.hsb, shots, "hsb-opened", &opened,
                               &szFailed))
        << szFailed;
    EXPECT_EQ(uGraduated, opened.uCrc) << "the curves open on the graduated layer";
    ASSERT_TRUE(RoadPressControl(places.hsb, CHSBCurveDlg::IDC_CHANNEL, shots, "hsb-channel-menu", &szFailed))
        << szFailed;
    ASSERT_TRUE(RoadInput::Click(places.ptHueEntry));
    ASSERT_TRUE(RoadWaitForStillScreen(places.hsb.rcDialog));
    shots.Take("hsb-hue-channel");
    CHalvicImage8 before;
    ASSERT_TRUE(RoadGrabScreen(&before));
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Move(places.ptFirstPoint));
    ASSERT_TRUE(RoadInput::Drag({places.ptFirstPoint, places.ptRaised}));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end)) << "the release previews";
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.hsb.rcDialog));
    shots.Take("hsb-hue-turned");
    CHalvicImage8 after;
    ASSERT_TRUE(RoadGrabScreen(&after));
    const wxRect rcPatch(places.ptRedPatch.x - 2, places.ptRedPatch.y - 2, 5, 5);
    const CPixel8 redBefore = before.GetPixel(places.ptRedPatch.x, places.ptRedPatch.y);
    const CPixel8 redAfter = after.GetPixel(places.ptRedPatch.x, places.ptRedPatch.y);
    EXPECT_GT(RoadLargestDifference(after, before, rcPatch), 40)
        << "the red patch turned: " << int(redBefore.r) << "," << int(redBefore.g) << "," << int(redBefore.b)
        << " -> " << int(redAfter.r) << "," << int(redAfter.g) << "," << int(redAfter.b);
    ASSERT_TRUE(RoadEndDialog(log, places.hsb, "IDD_DLG_HSBCURVE", CDialogSprite::ID_CANCEL, shots, "hsb-cancelled",
                              &ended, &rgSteps, &szFailed))
        << szFailed;
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel gives the layer back";
    EXPECT_TRUE(rgSteps.empty());

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
