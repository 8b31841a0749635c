// The road of the geometry dialogs as a new user walks it, the built program driven as a child process through the X
// server: a 1200 x 900 photo given with -o; "Image size" from the transform menu, 600 typed into the width, "BiCubic"
// from the method menu and OK: one step "hisIS" of 48 bytes a scheme can replay and a 600 x 450 layer equal to the
// resizer's bicubic result on the photo; "Canvas size" with 40000 typed: the range message and nothing changed; then
// 700 x 500 with the top-left anchor and OK; "Free rotate" with the slider dragged, a guide dragged and OK: one step
// "hisRotate"; "Barrel distortion" with the slider moved and Cancel: the layer as it opened. The test waits on the
// program's log and learns where the controls lie from the program's twin window in this process. Every step leaves
// a screenshot in <build>/Road/Geometry/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Geometry/BarrelDistortDlg.h"
#include "Src/Dialogs/Geometry/CavasSizeDlg.h"
#include "Src/Dialogs/Geometry/FreeRotateDlg.h"
#include "Src/Dialogs/Geometry/ImageSizeDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int NEW_WIDTH = 600;
constexpr int NEW_HEIGHT = 450;
constexpr int CANVAS_WIDTH = 700;
constexpr int CANVAS_HEIGHT = 500;
constexpr int CLOSE_WAIT_MS = 3000;
// How far the rotation knob and the guide are dragged, in screen pixels.
constexpr int KNOB_DRAG = 60;
constexpr int GUIDE_DRAG = 80;
// Characters a size field is cleared of before typing.
constexpr int FIELD_CHARS = 7;

// Where the road's menus and dialogs lie on the screen, read on the twin before the program starts.
struct GEOMETRY_ROAD_PLACES
{
    DIALOG_MENU_PLACES sizeMenu, canvasMenu, rotateMenu, barrelMenu;
    DIALOG_ROAD_PLACES size, canvas, rotate, barrel;
    wxPoint ptBicubic;   // the image size dialog's method menu entry
    wxPoint ptTopLeft;   // the canvas dialog's top-left anchor cell
    wxRect rcAnchors;    // the anchor grid, the same whatever the document
    wxPoint ptKnob;      // the rotation slider's knob at 0
    wxPoint ptGuide;     // the vertical guide's handle
};

bool ReadPlaces(const std::string& szPhoto, GEOMETRY_ROAD_PLACES* pPlaces)
{
    GEOMETRY_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    uint32_t nSize = 0, nCanvas = 0, nRotate = 0, nBarrel = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuImageSize"), &p.sizeMenu, &nSize) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuExtendCavas"), &p.canvasMenu, &nCanvas) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuRotateFree"), &p.rotateMenu, &nRotate) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuBarrel"), &p.barrelMenu, &nBarrel) ||
        !ReadDialogPlaces<CBarrelDistortDlg>(twin, nBarrel, {CFreeRotateDlg::IDC_SLIDER, CDialogSprite::ID_CANCEL},
                                             &p.barrel))
        return false;
    bool bSize = false, bCanvas = false, bRotate = false;
    const bool bSizeShown = twin.ReadModal<CImageSizeDlg>([&] { PostEditCommand(twin, nSize); }, [&](CImageSizeDlg& dlg) {
        bSize = ReadShownDialogPlaces(twin, dlg,
                                      {CImageSizeDlg::IDC_WIDTH, CImageSizeDlg::IDC_METHOD, CDialogSprite::ID_OK},
                                      &p.size);
        dlg.PostMessage(MSG_BUTTON_CLICKED, CImageSizeDlg::IDC_METHOD, 0, nullptr);
        CSMenu& menu = dlg.GetMenu();
        bSize = bSize && CRoadTwin::PumpUntil([&] {
                    return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                });
        if (bSize)
        {
            p.ptBicubic = twin.MenuItem(menu, CImageSize::METHOD_BICUBIC);
            menu.CancelMenu(false);
            CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
        }
        dlg.OnCancel();
    });
    const bool bCanvasShown =
        twin.ReadModal<CCavasSizeDlg>([&] { PostEditCommand(twin, nCanvas); }, [&](CCavasSizeDlg& dlg) {
            bCanvas = ReadShownDialogPlaces(twin, dlg,
                                            {CCavasSizeDlg::IDC_WIDTH, CCavasSizeDlg::IDC_HEIGHT, CDialogSprite::ID_OK},
                                            &p.canvas);
            const wxRect rcCell = dlg.GetAnchorPanel().GetItem(CCavasSizeDlg::ANCHOR_TOP_LEFT)->rect;
            p.ptTopLeft = twin.ScreenOf(dlg.GetAnchorPanel(), rcCell);
            p.rcAnchors = twin.ScreenRect(dlg.GetAnchorPanel());
            dlg.OnCancel();
        });
    const bool bRotateShown =
        twin.ReadModal<CFreeRotateDlg>([&] { PostEditCommand(twin, nRotate); }, [&](CFreeRotateDlg& dlg) {
            bRotate = ReadShownDialogPlaces(twin, dlg, {CFreeRotateDlg::IDC_SLIDER, CDialogSprite::ID_OK}, &p.rotate);
            CSliderSprite& slider = *dlg.GetSlider();
            p.ptKnob = twin.ScreenOf(slider, slider.GetKnobRect());
            const wxRect rcPicture = dlg.GetPictureRect();
            p.ptGuide = twin.ScreenOf(dlg, wxRect(dlg.GetGuideX(), rcPicture.y + rcPicture.height / 2, 1, 1));
            dlg.OnCancel();
        });
    return bSizeShown && bSize && bCanvasShown && bCanvas && bRotateShown && bRotate && p.ptBicubic.x >= 0;
}

// Opens a dialog from its menu entry without waiting for a preview (these dialogs preview only on a change): the
// dialog's opening line when it writes one, then the screen still; a screenshot named szStep.
bool OpenFromMenu(const CRoadLog& log, const DIALOG_MENU_PLACES& menu, const char* pszLayout, const wxRect& rcDialog,
                  CRoadShots& shots, const std::string& szStep, DIALOG_LOG_STATE* pOpened)
{
    if (!RoadInput::Click(menu.menu.ptButton) || !RoadWaitForScreen(menu.menu.shown, menu.menu.rcMenu))
        return false;
    const size_t nMark = log.Mark();
    if (!RoadInput::Click(menu.menu.ptEntry))
        return false;
    if (pszLayout && !WaitDialogOpened(log, pszLayout, nMark, pOpened))
        return false;
    if (!RoadWaitForStillScreen(rcDialog))
        return false;
    shots.Take(szStep);
    return true;
}

// Replaces the text of a size field.
bool TypeIntoField(wxPoint ptField, const std::string& szText)
{
    return RoadTypeIntoField(ptField, szText, FIELD_CHARS);
}

// The photo at the typed size by the bicubic method with the dialog's quality and sharpening, as the resizer alone.
bool ResizeAlone(const CHalvicImage16& photo, CHalvicImage16* pResult)
{
    CImageSize resizer;
    CImageSize::_PARAM_ param;
    param.m_nNewWidth = NEW_WIDTH;
    param.m_nNewHeight = NEW_HEIGHT;
    param.m_nMethod = CImageSize::METHOD_BICUBIC;
    param.m_nQuality = CImageSizeDlg::DEFAULT_QUALITY;
    param.m_nSharpen = CImageSizeDlg::DEFAULT_SHARPEN;
    resizer.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
    resizer.m_pDstImage = pResult;
    resizer.m_pParam = &param;
    return resizer.DoAlgorithm();
}

// The resized photo on the larger canvas at the top left, the rest opaque black.
uint32_t CanvasCrc(const CHalvicImage16& resized)
{
    COVDoc doc;
    if (doc.AddImageLayer(&resized, L"layer", -1) != 1 ||
        !CSimpleTransform().CavasSize(&doc, CSizeI(CANVAS_WIDTH, CANVAS_HEIGHT), CPointI(0, 0),
                                      CPixel16(0, 0, 0, 65535), nullptr))
        return 0;
    return ImageCrc32(*doc.GetCurImage());
}
} // namespace

TEST(GeometryDialogsRoadE2E, ResizedCanvasGrownRotatedAndABarrelCancelled)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("Geometry");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/23);
    CHalvicImage16 photo, resized;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    ASSERT_TRUE(ResizeAlone(photo, &resized));
    GEOMETRY_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // Image size: 600 typed into the width (the height follows), the bicubic method, OK.
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(OpenFromMenu(log, places.sizeMenu, "IDD_DLG_IMAGESIZE", places.size.rcDialog, shots, "size-opened",
                             &opened));
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(TypeIntoField(places.size.ptControls[CImageSizeDlg::IDC_WIDTH], "600"));
    ASSERT_TRUE(RoadWaitForStillScreen(places.size.rcDialog));
    shots.Take("size-600");
    ASSERT_TRUE(RoadInput::Click(places.size.ptControls[CImageSizeDlg::IDC_METHOD]));
    ASSERT_TRUE(RoadWaitForStillScreen(places.size.rcDialog));
    shots.Take("size-methods");
    ASSERT_TRUE(RoadInput::Click(places.ptBicubic));
    ASSERT_TRUE(RoadWaitForStillScreen(places.size.rcDialog));
    shots.Take("size-bicubic");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.size.ptControls[CDialogSprite::ID_OK]));
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_IMAGESIZE", nMark, &ended));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("size-ok");
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(NEW_WIDTH, ended.nWidth);
    EXPECT_EQ(NEW_HEIGHT, ended.nHeight) << "the height followed the width";
    EXPECT_EQ(ImageCrc32(resized), ended.uCrc) << "the layer is the bicubic resize of the photo";
    std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"hisIS"), 12, 48, true}));

    // Canvas size: 40000 is refused with the range message; then 700 x 500 at the top left.
    ASSERT_TRUE(OpenFromMenu(log, places.canvasMenu, nullptr, places.canvas.rcDialog, shots, "canvas-opened",
                             nullptr));
    ASSERT_TRUE(RoadWaitForScreen(places.canvas.shown, places.rcAnchors)) << "the canvas dialog is up";
    ASSERT_TRUE(TypeIntoField(places.canvas.ptControls[CCavasSizeDlg::IDC_WIDTH], "40000"));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.canvas.ptControls[CDialogSprite::ID_OK]));
    std::string szMessage;
    ASSERT_TRUE(log.WaitFor("Message box: ", &szMessage, nMark));
    EXPECT_EQ(0u, szMessage.find("Please enter a number from 600 to 32768")) << szMessage;
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("canvas-40000");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark));
    ASSERT_TRUE(TypeIntoField(places.canvas.ptControls[CCavasSizeDlg::IDC_WIDTH], "700"));
    ASSERT_TRUE(TypeIntoField(places.canvas.ptControls[CCavasSizeDlg::IDC_HEIGHT], "500"));
    ASSERT_TRUE(RoadInput::Click(places.ptTopLeft));
    ASSERT_TRUE(RoadWaitForStillScreen(places.canvas.rcDialog));
    shots.Take("canvas-700x500");
    ASSERT_TRUE(RoadInput::Click(places.canvas.ptControls[CDialogSprite::ID_OK]));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("canvas-ok");

    // Free rotate: opens on the grown canvas; the slider dragged, a guide dragged, OK.
    ASSERT_TRUE(OpenFromMenu(log, places.rotateMenu, "IDD_DLG_FREE_ROTATE", places.rotate.rcDialog, shots,
                             "rotate-opened", &opened));
    EXPECT_EQ(CANVAS_WIDTH, opened.nWidth);
    EXPECT_EQ(CANVAS_HEIGHT, opened.nHeight);
    EXPECT_EQ(CanvasCrc(resized), opened.uCrc) << "the picture at the top left, black around it, 40000 refused";
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Drag({places.ptKnob, places.ptKnob + wxPoint(KNOB_DRAG, 0)}));
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rotate.rcDialog));
    shots.Take("rotate-dragged");
    ASSERT_TRUE(RoadInput::Drag({places.ptGuide, places.ptGuide + wxPoint(GUIDE_DRAG, 0)}));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rotate.rcDialog));
    shots.Take("rotate-guide");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.rotate.ptControls[CDialogSprite::ID_OK]));
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_FREE_ROTATE", nMark, &ended));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("rotate-ok");
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    rgSteps = HistorySteps(log, nMark);
    ASSERT_EQ(1u, rgSteps.size());
    EXPECT_EQ(ShippedText(L"hisRotate"), rgSteps[0].szText);
    EXPECT_EQ(8, rgSteps[0].nID);
    EXPECT_EQ(24, rgSteps[0].nBytes);

    // Barrel distortion: the slider moved, Cancel leaves the layer as it opened.
    ASSERT_TRUE(OpenFromMenu(log, places.barrelMenu, "IDD_DLG_FREE_ROTATE", places.barrel.rcDialog, shots,
                             "barrel-opened", &opened));
    EXPECT_EQ(ended.uCrc, opened.uCrc) << "the rotated layer";
    ASSERT_TRUE(RoadTypeIntoSlider(log, places.barrel, CFreeRotateDlg::IDC_SLIDER, "30", shots, "barrel-30",
                                   &szFailed))
        << szFailed;
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.barrel, CDialogSprite::ID_CANCEL, shots, "barrel-cancelled", &szFailed))
        << szFailed;
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_FREE_ROTATE", nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "Cancel leaves the layer as it opened";
    EXPECT_TRUE(HistorySteps(log, nMark).empty());

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
