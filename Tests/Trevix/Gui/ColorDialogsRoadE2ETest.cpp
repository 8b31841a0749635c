// The road of the white-balance and toning dialogs as a new user walks it, the built program driven as a child
// process through the X server: a 1200 x 900 photo of grey patches under a 1.2 / 1.0 / 0.8 colour cast given with -o;
// "White Balance..." from the colour menu, a click on the middle of the large centre patch (its place read from the
// twin's before view), its preview, OK: one step "WhiteBalance" with id 0 and no record that no scheme replays, the
// layer the white balance of the photo towards that patch's colour, and the patch neutral; "Toning...", a handle of
// the weight bar dragged: one preview; Cancel: the layer as it opened. The test waits on the dialogs' log lines and
// learns where things lie from the program's twin window in this process. Every step leaves a screenshot in
// <build>/Road/ColorDialogs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Dialogs/Filters/ClickDlg.h"
#include "Src/Dialogs/Filters/ToneMakerDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
// The large centre patch and its middle.
const wxRect CENTRE_PATCH(400, 300, 400, 300);
const wxPoint CENTRE(600, 450);
constexpr int HANDLE_DRAG = 40;
constexpr int CLOSE_WAIT_MS = 3000;
// The cast on red, green and blue, and the share within which the balanced patch's components agree.
constexpr double CAST[3] = {1.2, 1.0, 0.8};
constexpr double NEUTRAL_SHARE = 0.005;

struct COLOR_ROAD_PLACES
{
    DIALOG_MENU_PLACES wbMenu;
    DIALOG_MENU_PLACES toneMenu;
    DIALOG_ROAD_PLACES wb;
    DIALOG_ROAD_PLACES tone;
    wxPoint ptCentre;    // the centre patch's middle in the white balance's before view
    wxPoint ptHandle;    // the weight bar's first handle
};

bool ReadPlaces(const std::string& szPhoto, COLOR_ROAD_PLACES* pPlaces)
{
    COLOR_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nWB = 0, nTone = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorClick"), &p.wbMenu, &nWB) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_COLOR, ShippedLabel("menuColorTone"), &p.toneMenu, &nTone))
        return false;
    bool bWB = false, bTone = false;
    const bool bWBShown = twin.ReadModal<CWBDlg>([&] { PostEditCommand(twin, nWB); }, [&](CWBDlg& dlg) {
        bWB = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL}, &p.wb);
        CSPicView& view = dlg.GetBeforeView();
        const wxPoint pt = view.SrcToClient(CENTRE);
        p.ptCentre = twin.ScreenOf(view, wxRect(pt.x, pt.y, 1, 1));
        dlg.OnCancel();
    });
    const bool bToneShown = twin.ReadModal<CToneMakerDlg>([&] { PostEditCommand(twin, nTone); }, [&](CToneMakerDlg& dlg) {
        bTone = ReadShownDialogPlaces(twin, dlg, {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL}, &p.tone);
        CRGBBlender& bar = dlg.GetBlender();
        p.ptHandle = twin.ScreenOf(bar, wxRect(bar.GetBoundary(1), bar.m_rectInParent.height / 2, 1, 1));
        dlg.OnCancel();
    });
    return bWBShown && bWB && bToneShown && bTone;
}

// Grey patches on a darker grey ground, every pixel under the colour cast.
std::unique_ptr<CHalvicImage16> CastPatchesPhoto()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(PHOTO_W, PHOTO_H))
        return nullptr;
    const struct
    {
        wxRect rc;
        int nGrey;
    } rgPatches[] = {
        {CENTRE_PATCH, 30000}, {wxRect(60, 60, 200, 150), 12000},  {wxRect(940, 60, 200, 150), 45000},
        {wxRect(60, 690, 200, 150), 20000}, {wxRect(940, 690, 200, 150), 52000},
    };
    for (uint32_t y = 0; y < PHOTO_H; y++)
        for (uint32_t x = 0; x < PHOTO_W; x++)
        {
            int nGrey = 8000;
            for (const auto& patch : rgPatches)
                if (patch.rc.Contains(int(x), int(y)))
                    nGrey = patch.nGrey;
            auto cast = [nGrey](int i) { return uint16_t(std::min(65535.0, nGrey * CAST[i])); };
            p->m_pBits[size_t(y) * PHOTO_W + x] = CPixel16(cast(0), cast(1), cast(2), 65535);
        }
    return p;
}
} // namespace

TEST(ColorDialogsRoadE2E, AClickOnTheGreyPatchBalancesThePhotoAndAToningDragPreviewsOnceAndCancels)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("ColorDialogs");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("cast.png");
    auto pPatches = CastPatchesPhoto();
    CHalvicImage16 photo;
    ASSERT_TRUE(pPatches && RoadWritePhotoAsRead(*pPatches, szPhoto, &photo));
    COLOR_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));
    // The white balance of the photo as read here towards the centre patch's colour (the patch is even, so every
    // disc inside it has that mean).
    CPixel16 patch = photo.GetPixel(CENTRE.x, CENTRE.y);
    patch.a = WHITE_BALANCE_GIVEN;
    CHalvicImage16 balanced;
    {
        CWhiteBalance balance;
        balance.m_pSrcImage = &photo;
        balance.m_pDstImage = &balanced;
        balance.m_pParam = &patch;
        ASSERT_TRUE(balance.DoAlgorithm());
    }
    const CPixel16 centre = balanced.GetPixel(CENTRE.x, CENTRE.y);
    const int nMax = std::max({centre.r, centre.g, centre.b}), nMin = std::min({centre.r, centre.g, centre.b});
    EXPECT_LE(nMax - nMin, NEUTRAL_SHARE * nMax) << "the balanced centre patch is neutral";

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // White balance: the dialog opens with the before view alone and no preview.
    ASSERT_TRUE(RoadInput::Click(places.wbMenu.menu.ptButton));
    ASSERT_TRUE(RoadWaitForScreen(places.wbMenu.menu.shown, places.wbMenu.menu.rcMenu));
    shots.Take("colour-menu");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.wbMenu.menu.ptEntry));
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(WaitDialogOpened(log, "IDD_DLG_CLICK", nMark, &opened));
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(RoadWaitForStillScreen(places.wb.rcDialog));
    shots.Take("wb-opened");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptCentre));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.wb.rcDialog));
    shots.Take("wb-clicked");
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.wb, CDialogSprite::ID_OK, shots, "wb-ok", &szFailed)) << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_CLICK", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(ImageCrc32(balanced), ended.uCrc) << "the white balance towards the centre patch";
    const std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"WhiteBalance"), 0, 0, false}));

    // Toning: a weight handle dragged previews once; Cancel.
    ASSERT_TRUE(RoadOpenDialog(log, places.toneMenu, "IDD_DLG_TONEMAKER", places.tone, shots, "tone-opened", &opened,
                               &szFailed))
        << szFailed;
    EXPECT_EQ(ImageCrc32(balanced), opened.uCrc);
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Move(places.ptHandle));
    ASSERT_TRUE(RoadInput::Drag({places.ptHandle, places.ptHandle + wxPoint(HANDLE_DRAG, 0)}));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.tone.rcDialog));
    shots.Take("tone-dragged");
    size_t nPreviews = 0;
    const std::vector<std::string> rgLines = log.Lines();
    for (size_t i = nMark; i < rgLines.size(); ++i)
        nPreviews += rgLines[i].rfind(PREVIEW_ENDED_LINE, 0) == 0 ? 1 : 0;
    EXPECT_EQ(1u, nPreviews) << "one preview, at the release";
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.tone, CDialogSprite::ID_CANCEL, shots, "tone-cancelled", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_TONEMAKER", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
