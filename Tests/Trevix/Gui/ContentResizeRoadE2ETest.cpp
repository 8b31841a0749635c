// The road of the aspect-ratio presets and the content-aware resize as a new user walks it, the built program driven
// as a child process through the X server: a 1200 x 800 photo given with -o; the crop tool from the transform menu,
// its ratio item, the lock switched on, 16 and 9 typed, the preset menu's "add", "Wide" typed as the name, OK;
// "Content-aware resize" from the transform menu, its analysis (job 100) and the first preview (job 0); "Wide" from
// the ratio menu; OK: one step "CAR" that schemes do not replay, a layer 1200 wide and about 675 high equal to the
// carver's own result on the photo, and "Wide" 16 x 9 in the user's preset file. The test waits on the program's log
// and learns where the controls lie from the program's twin window in this process. Every step leaves a screenshot
// in <build>/Road/ContentResize/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Resize/ContentAwareScale.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Geometry/ContentResizeDlg.h"
#include "Src/Dialogs/Geometry/LockRatioDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/Crop/CropTool.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 800;
// 1200 x 16 : 9.
constexpr int WIDE_HEIGHT = 675;
constexpr int CLOSE_WAIT_MS = 3000;
// How long a menu is waited for before the crop tool's question is looked for.
constexpr int QUESTION_WAIT_MS = 5000;
// Characters a ratio field is cleared of before typing (the canvas size it opens with).
constexpr int FIELD_CHARS = 6;
const wchar_t* const PRESET_NAME = L"Wide";

// Where the road's menus, tools and dialogs lie on the screen, read on the twin before the program starts.
struct RATIO_ROAD_PLACES
{
    DIALOG_MENU_PLACES cropMenu, carMenu;
    wxPoint ptRatioItem;          // the crop tool's lock item
    DIALOG_ROAD_PLACES lock, car;
    wxPoint ptAdd;                // the preset menu's "add" entry
    wxPoint ptWide;               // "Wide" in the resize dialog's ratio menu
    DIALOG_ROAD_PLACES cropQuestion; // the question whether to crop before leaving the crop tool
};

// The presets as the ratio dialog leaves them: the default ones in name order, then "Wide" 16 x 9.
std::vector<LOCK_RATIO> PresetsAfterAdding()
{
    CStructFile<LOCK_RATIO> file;
    file.m_rgItems = DefaultLockRatios();
    file.Sort(CompareLockRatio);
    file.m_rgItems.push_back(MakeLockRatio(PRESET_NAME, 16, 9));
    return file.m_rgItems;
}

// Pops the dialog's menu as a click on the button does and reads where its entry for the command lies; the menu is
// closed again.
wxPoint ReadMenuEntry(CRoadTwin& twin, CDialogSprite& dlg, CSMenu& menu, unsigned int nButton, uint32_t nCommand)
{
    dlg.PostMessage(MSG_BUTTON_CLICKED, nButton, 0, nullptr);
    if (!CRoadTwin::PumpUntil([&] {
            return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
        }))
        return wxPoint(-1, -1);
    const wxPoint pt = twin.MenuItem(menu, nCommand);
    menu.CancelMenu(false);
    CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
    return pt;
}

bool ReadPlaces(const std::string& szPhoto, const std::string& szTwinConfig, RATIO_ROAD_PLACES* pPlaces)
{
    RATIO_ROAD_PLACES& p = *pPlaces;
    // The twin's presets are the program's: the default ones until "Wide" is added.
    const CScopedEnv config("XDG_CONFIG_HOME", szTwinConfig);
    CRoadTwin twin;
    uint32_t nCrop = 0, nCar = 0;
    if (!twin.Open(szPhoto) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuCrop"), &p.cropMenu, &nCrop) ||
        !ReadMenuEntryByLabel(twin, MENU_CAT_TRANSFORM, ShippedLabel("menuContentResize"), &p.carMenu, &nCar))
        return false;
    PostEditCommand(twin, nCrop);
    auto* pCrop = static_cast<CCropTool*>(g_Tools.GetTool(CToolManagement::ID_CROP));
    // The view takes the tool's panel in among its own children once the tool is current.
    if (!pCrop || !CRoadTwin::PumpUntil([&] {
            return pCrop->m_Panel.GetParent() != nullptr && pCrop->m_Panel.IsVisible(true);
        }))
        return false;
    const auto pItem = pCrop->m_Panel.GetItem(CCropTool::ITEM_RATIO);
    if (!pItem || !pItem->bEnabled)
        return false;
    p.ptRatioItem = twin.ScreenOf(pCrop->m_Panel, pItem->rect);

    bool bLock = false, bCar = false;
    const bool bLockShown = twin.ReadModal<CLockRatioDlg>(
        [&] {
            wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
            pMes->nMessage = MSG_PANEL_CLICKED;
            pMes->pFrom = &pCrop->m_Panel;
            pMes->wParam = CCropTool::ITEM_RATIO;
            pCrop->ProcessMessage(pMes);
        },
        [&](CLockRatioDlg& dlg) {
            bLock = ReadShownDialogPlaces(twin, dlg,
                                          {CLockRatioDlg::IDC_LOCK, CLockRatioDlg::IDC_WIDTH, CLockRatioDlg::IDC_HEIGHT,
                                           CLockRatioDlg::IDC_PRESETS, CDialogSprite::ID_OK},
                                          &p.lock);
            p.ptAdd = ReadMenuEntry(twin, dlg, dlg.GetMenu(), CLockRatioDlg::IDC_PRESETS, CLockRatioDlg::CMD_ADD);
            dlg.OnCancel();
        });
    CStructFile<LOCK_RATIO> file;
    file.m_rgItems = PresetsAfterAdding();
    if (!SaveLockRatios(file))
        return false;
    const bool bCarShown = twin.ReadModal<CContentResizeDlg>([&] { PostEditCommand(twin, nCar); },
                                                             [&](CContentResizeDlg& dlg) {
        bCar = ReadShownDialogPlaces(twin, dlg, {CContentResizeDlg::IDC_RATIO, CDialogSprite::ID_OK}, &p.car);
        const std::vector<LOCK_RATIO>& rgListed = dlg.GetListedPresets();
        for (size_t n = 0; n < rgListed.size(); n++)
            if (std::wstring(rgListed[n].szName) == PRESET_NAME)
                p.ptWide = ReadMenuEntry(twin, dlg, dlg.GetMenu(), CContentResizeDlg::IDC_RATIO,
                                         CContentResizeDlg::CMD_PRESET_FIRST + static_cast<uint32_t>(n));
        dlg.OnCancel();
    });
    // The question the crop tool asks when it is left with a box: the same text, so the same place.
    bool bQuestion = false;
    const bool bQuestionShown = twin.ReadModal<CSMessageDlg>(
        [] { HalvicMessageBox(Str("Cropwarning"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false); },
        [&](CSMessageDlg& box) {
            bQuestion = ReadShownDialogPlaces(twin, box, {CDialogSprite::ID_NO}, &p.cropQuestion);
            box.OnCancel();
        });
    return bLockShown && bLock && p.ptAdd.x >= 0 && bCarShown && bCar && p.ptWide.x > 0 && bQuestionShown &&
           bQuestion;
}

// The carver run alone on the photo to the size.
uint32_t CarvedCrc(const CHalvicImage16& photo, int nx, int ny)
{
    CContentAwareScale carver;
    CContentAwareScale::_PARAM_ param;
    param.nx = nx;
    param.ny = ny;
    CHalvicImage16 result;
    carver.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
    carver.m_pDstImage = &result;
    carver.m_pParam = &param;
    return carver.DoAlgorithm() ? ImageCrc32(result) : 0;
}

// Waits for the n-th "Preview ended" line (0-based) from nFrom on.
bool WaitNthPreview(const CRoadLog& log, size_t nFrom, int n, PREVIEW_LOG_END* pEnd)
{
    size_t nAt = nFrom;
    for (int i = 0; i <= n; ++i)
    {
        if (!WaitPreviewEnded(log, nAt, pEnd))
            return false;
        const std::vector<std::string> rgLines = log.Lines();
        while (nAt < rgLines.size() && rgLines[nAt].rfind(PREVIEW_ENDED_LINE, 0) != 0)
            ++nAt;
        ++nAt;
    }
    return true;
}
} // namespace

TEST(ContentResizeRoadE2E, ARatioPresetMadeInTheCropToolNarrowsThePhotoInContentAwareResize)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("ContentResize");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("photo.png");
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/31);
    CHalvicImage16 photo;
    ASSERT_TRUE(comp.pImage && RoadWritePhotoAsRead(*comp.pImage, szPhoto, &photo));
    RATIO_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, folders.File("twin-config"), &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    shots.Take("photo-opened");

    // The crop tool, its ratio item: the ratio dialog.
    ASSERT_TRUE(RoadInput::Click(places.cropMenu.menu.ptButton));
    ASSERT_TRUE(RoadWaitForScreen(places.cropMenu.menu.shown, places.cropMenu.menu.rcMenu));
    ASSERT_TRUE(RoadInput::Click(places.cropMenu.menu.ptEntry));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("crop-tool");
    ASSERT_TRUE(RoadInput::Click(places.ptRatioItem));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-opened");
    ASSERT_TRUE(RoadWaitForScreen(places.lock.shown, places.lock.rcDialog)) << "the ratio dialog is up";

    // The lock on, 16 : 9, added to the presets as "Wide".
    ASSERT_TRUE(RoadInput::Click(places.lock.ptControls[CLockRatioDlg::IDC_LOCK]));
    ASSERT_TRUE(RoadTypeIntoField(places.lock.ptControls[CLockRatioDlg::IDC_WIDTH], "16", FIELD_CHARS));
    ASSERT_TRUE(RoadTypeIntoField(places.lock.ptControls[CLockRatioDlg::IDC_HEIGHT], "9", FIELD_CHARS));
    ASSERT_TRUE(RoadWaitForStillScreen(places.lock.rcDialog));
    shots.Take("ratio-16x9");
    ASSERT_TRUE(RoadInput::Click(places.lock.ptControls[CLockRatioDlg::IDC_PRESETS]));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-presets");
    ASSERT_TRUE(RoadInput::Click(places.ptAdd));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-name-asked");
    ASSERT_TRUE(RoadInput::Type("Wide"));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-name-typed");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-added");
    ASSERT_TRUE(RoadInput::Click(places.lock.ptControls[CDialogSprite::ID_OK]));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("ratio-ok");

    // Content-aware resize: the analysis, then the first preview. Left with a box, the crop tool first asks whether to
    // crop: No.
    const DIALOG_MENU_PLACES& car = places.carMenu;
    ASSERT_TRUE(RoadInput::Click(car.menu.ptButton));
    if (!RoadWaitForScreen(car.menu.shown, car.menu.rcMenu, QUESTION_WAIT_MS))
    {
        ASSERT_TRUE(RoadWaitForStillScreen(places.cropQuestion.rcDialog));
        shots.Take("crop-question");
        ASSERT_TRUE(RoadInput::Click(places.cropQuestion.ptControls[CDialogSprite::ID_NO]));
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
        if (!RoadWaitForScreen(car.menu.shown, car.menu.rcMenu, QUESTION_WAIT_MS))
        {
            ASSERT_TRUE(RoadInput::Click(car.menu.ptButton));
            ASSERT_TRUE(RoadWaitForScreen(car.menu.shown, car.menu.rcMenu));
        }
    }
    shots.Take("car-menu");
    const size_t nOpenMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.carMenu.menu.ptEntry));
    DIALOG_LOG_STATE opened, ended;
    ASSERT_TRUE(WaitDialogOpened(log, "IDD_DLG_CAR", nOpenMark, &opened));
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    PREVIEW_LOG_END end;
    ASSERT_TRUE(WaitNthPreview(log, nOpenMark, 0, &end));
    EXPECT_EQ(CContentResizeDlg::JOB_ANALYSE, end.nStep);
    ASSERT_TRUE(WaitNthPreview(log, nOpenMark, 1, &end));
    EXPECT_EQ(CContentResizeDlg::JOB_PREVIEW, end.nStep);
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.car.rcDialog));
    shots.Take("car-first-preview");

    // "Wide" from the ratio menu: a preview of the 16 : 9 height.
    ASSERT_TRUE(RoadInput::Click(places.car.ptControls[CContentResizeDlg::IDC_RATIO]));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("car-ratio-menu");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptWide));
    ASSERT_TRUE(WaitPreviewEnded(log, nMark, &end));
    EXPECT_EQ(CContentResizeDlg::JOB_PREVIEW, end.nStep);
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(RoadWaitForStillScreen(places.car.rcDialog));
    shots.Take("car-wide");

    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.car.ptControls[CDialogSprite::ID_OK]));
    ASSERT_TRUE(WaitDialogEnded(log, "IDD_DLG_CAR", nMark, &ended));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("car-ok");
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(int(PHOTO_W), ended.nWidth);
    EXPECT_NEAR(WIDE_HEIGHT, ended.nHeight, 2) << "the handle lies on screen pixels";
    EXPECT_EQ(CarvedCrc(photo, int(PHOTO_W), ended.nHeight), ended.uCrc) << "the carver's result on the photo";
    const std::vector<HISTORY_LOG_STEP> rgSteps = HistorySteps(log, nMark);
    EXPECT_TRUE(IsOnlyHistoryStep(rgSteps, {ShippedText(L"CAR"), 0, 0, false}));

    // The user's presets hold "Wide" 16 x 9.
    {
        const CScopedEnv config("XDG_CONFIG_HOME", folders.File("config"));
        CStructFile<LOCK_RATIO> file;
        ASSERT_TRUE(LoadLockRatios(file));
        ASSERT_TRUE(std::filesystem::exists(folders.File("config/Halvic Softwares/lockratio_mac.set")));
        LOCK_RATIO probe;
        SetLockRatioName(probe, PRESET_NAME);
        const LOCK_RATIO* pWide = file.FindSame(CompareLockRatio, &probe);
        ASSERT_TRUE(pWide);
        EXPECT_EQ(16, pWide->nWidth);
        EXPECT_EQ(9, pWide->nHeight);
    }

    // The changed photo makes the program ask about saving as it closes: it is ended after a short wait.
    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
