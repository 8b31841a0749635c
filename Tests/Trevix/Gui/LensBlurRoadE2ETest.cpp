// The road of the lens blur and starlight dialogs as a new user walks it, the built program driven as a child process
// through the X server: a 1200 x 900 photo of small bright dots on a dark ground given with -o; "Lens Blur..." from
// the enhancement menu, aperture 6 clicked on the bar, 12 typed into the radius, OK: one step "hisLensBlur" with id 0
// and no record that no scheme replays, and the layer the plain blur of the photo with that aperture; the dialog again
// in tunnel mode with a click at the depth picture's centre, then Cancel: the layer as it opened; "Starlight...", OK:
// one step. The test waits on the dialogs' log lines and learns where the controls lie from the program's twin
// window in this process. Every step leaves a screenshot in <build>/Road/LensBlur/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/Blur/LensBlur.h"
#include "Src/Dialogs/Filters/LensBlurDlg.h"
#include "Src/Dialogs/Filters/StarlightDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int APERTURE = 6;
constexpr double TYPED_RADIUS = 12;
constexpr int CLOSE_WAIT_MS = 3000;

// Where the road's menus and dialogs lie on the screen, read on the twin before the program starts, and the aperture
// picture the program draws.
struct LENS_ROAD_PLACES
{
    DIALOG_MENU_PLACES lensMenu;
    DIALOG_MENU_PLACES starMenu;
    DIALOG_ROAD_PLACES lens;
    DIALOG_ROAD_PLACES star;
    wxPoint ptAperture;    // bar item APERTURE
    wxPoint ptDepthCentre; // the depth picture's middle
    wxPoint ptTunnel;      // the depth menu's tunnel entry
    CChannel8 aperture;    // the green plane of aperture cell APERTURE
};

bool ReadPlaces(const std::string& szPhoto, LENS_ROAD_PLACES* pPlaces)
{
    LENS_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nLens = 0, nStar = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuLensBlur"), &p.lensMenu, &nLens) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_ENHANCEMENT, ShippedLabel("menuStarlight"), &p.starMenu, &nStar) ||
        !ReadDialogPlaces<CStarlightDlg>(twin, nStar, {CDialogSprite::ID_OK}, &p.star))
        return false;
    CHalvicImageList pictures;
    if (!pictures.Create(g_App.m_BasicRes.GetSkinPath(L"aperture.png").c_str(), CShapePictureBar::PICTURE_SIDE) ||
        !pictures.At(APERTURE) || !p.aperture.DuplicateFrom(pictures.At(APERTURE), 1))
        return false;
    bool bRead = false;
    const bool bShown = twin.ReadModal<CLensBlurDlg>([&] { PostEditCommand(twin, nLens); }, [&](CLensBlurDlg& dlg) {
        bRead = ReadShownDialogPlaces(twin, dlg,
                                      {CLensBlurDlg::IDC_RADIUS, CLensBlurDlg::IDC_DEPTH, CDialogSprite::ID_OK,
                                       CDialogSprite::ID_CANCEL},
                                      &p.lens);
        CPanelSprite& bar = dlg.GetApertureBar().GetPanel();
        p.ptAperture = twin.ScreenOf(bar, bar.GetItem(APERTURE)->rect);
        p.ptDepthCentre = twin.ScreenOf(dlg, dlg.GetDepthRect());
        dlg.OnDepthMode();
        CSMenu& menu = dlg.GetDepthMenu();
        bRead = bRead && CRoadTwin::PumpUntil([&] {
                    return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                });
        if (bRead)
        {
            p.ptTunnel = twin.MenuItem(menu, CLensBlurDlg::MODE_COMMAND_FIRST + CLensBlurDlg::MODE_TUNNEL);
            menu.CancelMenu(false);
            CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
        }
        dlg.OnCancel();
    });
    return bShown && bRead && p.ptTunnel.x >= 0;
}

// Small bright dots on a dark ground: every 50 pixels a 3 x 3 dot.
std::unique_ptr<CHalvicImage16> DotsPhoto()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(PHOTO_W, PHOTO_H))
        return nullptr;
    for (uint32_t y = 0; y < PHOTO_H; y++)
        for (uint32_t x = 0; x < PHOTO_W; x++)
        {
            const bool bDot = (x % 50) >= 24 && (x % 50) < 27 && (y % 50) >= 24 && (y % 50) < 27;
            const uint16_t v = bDot ? 65535 : 4000;
            p->m_pBits[size_t(y) * PHOTO_W + x] = CPixel16(v, bDot ? 60000 : 4500, v, 65535);
        }
    return p;
}

// The step one OK of an effect dialog records: its text, id 0, no record, not replayable.
void ExpectUnreplayableStep(const CRoadLog& log, size_t nMark, const wchar_t* pszKey)
{
    const std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(pszKey), 0, 0, false}));
}
} // namespace

TEST(LensBlurRoadE2E, ApertureAndRadiusBlurThePhotoTunnelModeCancelsAndStarlightIsAStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("LensBlur");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("dots.png");
    auto pDots = DotsPhoto();
    CHalvicImage16 photo;
    ASSERT_TRUE(pDots && RoadWritePhotoAsRead(*pDots, szPhoto, &photo));
    LENS_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));
    // The plain blur of the photo as read here with the aperture cell and the typed radius.
    CHalvicImage16 blurred;
    {
        CLensBlur::_PARAM_ rec;
        rec.m_pAperture = &places.aperture;
        rec.m_dRadius = TYPED_RADIUS;
        rec.m_dAngle = CLensBlurDlg::ApertureAngle(0);
        CLensBlur blur;
        blur.m_pSrcImage = &photo;
        blur.m_pDstImage = &blurred;
        blur.m_pParam = &rec;
        ASSERT_TRUE(blur.DoAlgorithm());
    }

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // Lens blur: aperture 6, radius 12, OK.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(RoadOpenDialog(log, places.lensMenu, "IDD_DLG_LENBLUR", places.lens, shots, "lens-opened", &opened,
                               &szFailed))
        << szFailed;
    EXPECT_EQ(int(PHOTO_W), opened.nWidth);
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptAperture));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.lens.rcDialog));
    shots.Take("lens-aperture-6");
    ASSERT_TRUE(RoadTypeIntoSlider(log, places.lens, CLensBlurDlg::IDC_RADIUS, "12", shots, "lens-radius-12",
                                   &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.lens, CDialogSprite::ID_OK, shots, "lens-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_LENBLUR", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(blurred), ended.uCrc) << "the plain blur with aperture 6 at radius 12";
    ExpectUnreplayableStep(log, nMark, L"hisLensBlur");

    // Again, in tunnel mode with the focus at the depth picture's centre; Cancel.
    ASSERT_TRUE(RoadOpenDialog(log, places.lensMenu, "IDD_DLG_LENBLUR", places.lens, shots, "lens-again", &opened,
                               &szFailed))
        << szFailed;
    ASSERT_TRUE(RoadPressControl(places.lens, CLensBlurDlg::IDC_DEPTH, shots, "lens-depth-menu", &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptTunnel));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    ASSERT_TRUE(RoadWaitForStillScreen(places.lens.rcDialog));
    shots.Take("lens-tunnel");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptDepthCentre));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    ASSERT_TRUE(RoadWaitForStillScreen(places.lens.rcDialog));
    shots.Take("lens-focus-centre");
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.lens, CDialogSprite::ID_CANCEL, shots, "lens-cancelled", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_LENBLUR", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    // Starlight, OK at once.
    ASSERT_TRUE(RoadOpenDialog(log, places.starMenu, "IDD_DLG_STARLIGHT", places.star, shots, "star-opened", &opened,
                               &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.star, CDialogSprite::ID_OK, shots, "star-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_STARLIGHT", nMark, &ended));
    ExpectUnreplayableStep(log, nMark, L"hisStarlight");

    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
