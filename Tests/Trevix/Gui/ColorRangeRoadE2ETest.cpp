// The road of the colour range selection as a new user walks it, the built program driven as a child process through
// the X server: a 1200 x 900 photo of a red disc and a green square on grey given with -o; the colour-range tool's
// palette button opens the dialog; OK with no criterion tells the user to pick one (answered, the dialog stays); the
// preset button and "Red" preview the disc opaque over the checkerboard, the square and the grey see-through; OK
// sets the selection the builder makes of the photo as read here; the editor's delete-selection then changes the
// disc and nothing else. The test learns where the controls lie from the program's twin window in this process and
// waits on the log lines. Every step leaves a screenshot in <build>/Road/ColorRange/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Filters/ColorRangeSelect.h"
#include "Src/Dialogs/Filters/SelColorDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/AdjustPage.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Trevix/Gui/DialogRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr int DISC_X = 400, DISC_Y = 450, DISC_R = 200;
constexpr int SQUARE_LEFT = 700, SQUARE_TOP = 300, SQUARE_SIDE = 300;
constexpr int CLOSE_WAIT_MS = 3000;
constexpr int PREVIEW_WAIT_MS = 20000;
const char* const LAYOUT = "IDD_DLG_COLOR_RANGE";

struct COLOR_RANGE_ROAD_PLACES
{
    wxPoint ptTool;              // the colour-range tool's palette button
    DIALOG_ROAD_PLACES dialog;   // presets, OK, Cancel
    wxRect rcView;               // the picture view on the screen
    wxPoint ptRed;               // the preset menu's "Red"
    DIALOG_MENU_PLACES deleteMenu; // the selection menu's delete-selection entry
};

// The photo: a red disc and a green square on a mid grey, 8-bit sRGB values made linear.
std::unique_ptr<CHalvicImage16> MakePhoto()
{
    auto pPhoto = std::make_unique<CHalvicImage16>();
    if (!pPhoto->Create(PHOTO_W, PHOTO_H))
        return nullptr;
    for (int y = 0; y < int(PHOTO_H); ++y)
        for (int x = 0; x < int(PHOTO_W); ++x)
        {
            const int dx = x - DISC_X, dy = y - DISC_Y;
            const bool bDisc = dx * dx + dy * dy <= DISC_R * DISC_R;
            const bool bSquare = x >= SQUARE_LEFT && x < SQUARE_LEFT + SQUARE_SIDE && y >= SQUARE_TOP &&
                                 y < SQUARE_TOP + SQUARE_SIDE;
            const int r = bDisc ? 220 : bSquare ? 40 : 128;
            const int g = bDisc ? 30 : bSquare ? 180 : 128;
            const int b = bDisc ? 30 : bSquare ? 40 : 128;
            *pPhoto->GetBuffer(x, y) = CPixel16(g_sRGB[r], g_sRGB[g], g_sRGB[b]);
        }
    return pPhoto;
}

bool ReadPlaces(const std::string& szPhoto, COLOR_RANGE_ROAD_PLACES* pPlaces)
{
    COLOR_RANGE_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    if (!twin.Open(szPhoto) || !twin.EditPage())
        return false;
    CPanelSprite& palette = twin.EditPage()->GetToolPage().GetPanel();
    const std::shared_ptr<_PANEL_ITEM_> pItem = palette.GetItem(CToolManagement::ID_COLOR_RANGE);
    if (!pItem || !pItem->bEnabled)
        return false;
    p.ptTool = twin.ScreenOf(palette, pItem->rect);
    // The selection menu lists its commands only while there is a selection.
    COVDoc& doc = twin.EditPage()->GetDoc();
    PostEditCommand(twin, CMD_SELECT_ALL);
    uint32_t nDelete = 0;
    if (!CRoadTwin::PumpUntil([&] { return doc.GetCurSelection() != nullptr; }) ||
        !ReadMenuEntryByLabel(twin, CSAdjustPage::MENU_BUTTON_ID, ShippedLabel("menudelSel"), &p.deleteMenu, &nDelete) ||
        nDelete != CMD_DELETE_SELECTED)
        return false;
    PostEditCommand(twin, CMD_DROP_SELECTION);
    if (!CRoadTwin::PumpUntil([&] { return doc.GetCurSelection() == nullptr; }))
        return false;
    bool bRead = false;
    const bool bShown = twin.ReadModal<CSelColorDlg>(
        [&] { g_Tools.GetTool(CToolManagement::ID_COLOR_RANGE)->OnEnterTool(); },
        [&](CSelColorDlg& dlg) {
            bRead = ReadShownDialogPlaces(twin, dlg,
                                          {CSelColorDlg::IDC_PRESETS, CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL},
                                          &p.dialog);
            p.rcView = twin.ScreenRect(dlg.GetView());
            dlg.PostMessage(MSG_BUTTON_CLICKED, CSelColorDlg::IDC_PRESETS, 0, nullptr);
            CSMenu& menu = dlg.GetPresetMenu();
            bRead = bRead && CRoadTwin::PumpUntil([&] {
                        return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                    });
            if (bRead)
            {
                p.ptRed = twin.MenuItem(menu, 1);
                menu.CancelMenu(false);
                CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
            }
            dlg.OnCancel();
        });
    return bShown && bRead && p.ptRed.x >= 0;
}

// What an area of the screen shows: how many pixels are the disc's red, green, and checkerboard grey.
struct VIEW_COUNTS
{
    int nRed = 0, nGreen = 0, nChecker = 0;
};
VIEW_COUNTS CountArea(const CHalvicImage8& screen, const wxRect& rc)
{
    VIEW_COUNTS n;
    for (int y = rc.y; y < rc.y + rc.height && y < int(screen.m_nHeight); ++y)
        for (int x = rc.x; x < rc.x + rc.width && x < int(screen.m_nWidth); ++x)
        {
            const CPixel8 px = screen.GetPixel(x, y);
            if (px.r > 200 && px.g < 60 && px.b < 60)
                ++n.nRed;
            else if (px.g > 150 && px.r < 80)
                ++n.nGreen;
            else if ((px.r == 160 || px.r == 240) && px.g == px.r && px.b == px.r)
                ++n.nChecker;
        }
    return n;
}
} // namespace

TEST(ColorRangeRoadE2E, ThePaletteButtonOpensTheDialogRedSelectsTheDiscAndDeleteActsOnIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("ColorRange");
    const CRoadLog log(folders.File("program.log"));

    const std::string szPhoto = folders.File("discs.png");
    const std::unique_ptr<CHalvicImage16> pMade = MakePhoto();
    // The photo as the program reads it, and the selection the "Red" preset makes of it.
    CHalvicImage16 photo;
    ASSERT_TRUE(pMade && RoadWritePhotoAsRead(*pMade, szPhoto, &photo));
    CChannel8 expected;
    ASSERT_TRUE(BuildChannel(&expected, photo, CPointI(0, 0), CSizeI(int(PHOTO_W), int(PHOTO_H)),
                             CSelColorDlg::PresetCriteria(1)));
    ASSERT_EQ(255, expected.Get(DISC_X, DISC_Y));
    ASSERT_EQ(0, expected.Get(SQUARE_LEFT + 10, SQUARE_TOP + 10));
    COLOR_RANGE_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    std::string szFailed;
    ASSERT_TRUE(RoadStartOnPhoto(run, folders, log, szPhoto, &szFailed)) << szFailed;
    const wxRect rcWindow = RoadWindowRect(run.FindWindow());
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("photo-opened");

    // The palette button opens the dialog on the photo.
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptTool));
    DIALOG_LOG_STATE opened;
    ASSERT_TRUE(WaitDialogOpened(log, LAYOUT, nMark, &opened)) << run.Errors();
    EXPECT_EQ(ImageCrc32(photo), opened.uCrc) << "the layer is the photo as read here";
    ASSERT_TRUE(RoadWaitForStillScreen(places.dialog.rcDialog));
    shots.Take("dialog-opened");

    // OK with no criterion: the user is told, and the dialog stays.
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.dialog, CDialogSprite::ID_OK, shots, "ok-without-criterion", &szFailed))
        << szFailed;
    ASSERT_TRUE(log.WaitFor("Message box: " + ShippedText(L"atleastonesel"), nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("told-to-pick");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box ended", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("answered");
    EXPECT_EQ("", log.Last(DIALOG_ENDED_LINE)) << "the dialog stays open";

    // The preset button, "Red": the disc opaque over the checkerboard, the rest see-through.
    ASSERT_TRUE(RoadPressControl(places.dialog, CSelColorDlg::IDC_PRESETS, shots, "presets", &szFailed)) << szFailed;
    ASSERT_TRUE(RoadInput::Click(places.ptRed));
    CHalvicImage8 screen;
    VIEW_COUNTS counts;
    const bool bShown = CRoadTwin::PumpUntil(
        [&] {
            if (!RoadGrabScreen(&screen))
                return false;
            counts = CountArea(screen, places.rcView);
            return counts.nRed > 1000 && counts.nChecker > 1000;
        },
        PREVIEW_WAIT_MS);
    ASSERT_TRUE(bShown) << "red " << counts.nRed << ", checkerboard " << counts.nChecker;
    ASSERT_TRUE(RoadWaitForStillScreen(places.dialog.rcDialog));
    shots.Take("red-previewed");
    ASSERT_TRUE(RoadGrabScreen(&screen));
    counts = CountArea(screen, places.rcView);
    EXPECT_GT(counts.nRed, 1000);
    EXPECT_GT(counts.nChecker, counts.nRed) << "the grey and the square are see-through";
    EXPECT_EQ(0, counts.nGreen) << "the green square is not selected";

    // OK: the selection is the builder's channel of the photo.
    nMark = log.Mark();
    ASSERT_TRUE(RoadPressControl(places.dialog, CDialogSprite::ID_OK, shots, "ok", &szFailed)) << szFailed;
    std::string szSet;
    ASSERT_TRUE(log.WaitFor("Selection set: ", &szSet, nMark)) << run.Errors();
    char szExpected[64];
    std::snprintf(szExpected, sizeof(szExpected), "%ux%u %08x", PHOTO_W, PHOTO_H, ChannelCrc32(expected));
    EXPECT_EQ(std::string(szExpected), szSet);
    DIALOG_LOG_STATE ended;
    ASSERT_TRUE(WaitDialogEnded(log, LAYOUT, nMark, &ended));
    EXPECT_EQ(int(CDialogSprite::ID_OK), ended.nCode);
    EXPECT_EQ(opened.uCrc, ended.uCrc) << "the layer itself is unchanged";
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("selected");

    // The selection menu's delete-selection: the fill colour is asked for (OK takes the offered one), the disc
    // goes and the square stays.
    ASSERT_TRUE(RoadGrabScreen(&screen));
    const VIEW_COUNTS before = CountArea(screen, rcWindow);
    ASSERT_GT(before.nRed, 1000);
    const DIALOG_MENU_PLACES& menu = places.deleteMenu;
    ASSERT_TRUE(RoadInput::Click(menu.menu.ptButton));
    ASSERT_TRUE(RoadWaitForScreen(menu.menu.shown, menu.menu.rcMenu));
    if (menu.bSubMenu)
    {
        ASSERT_TRUE(RoadInput::Move(menu.ptParent));
        ASSERT_TRUE(RoadWaitForScreen(menu.subShown, menu.rcSubMenu));
    }
    shots.Take("selection-menu");
    ASSERT_TRUE(RoadInput::Click(menu.menu.ptEntry));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("fill-colour-asked");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("selection-deleted");
    ASSERT_TRUE(RoadGrabScreen(&screen));
    const VIEW_COUNTS after = CountArea(screen, rcWindow);
    EXPECT_LT(after.nRed, before.nRed / 20) << "the disc is gone";
    EXPECT_GT(after.nGreen, before.nGreen * 9 / 10) << "the square stays";
    EXPECT_EQ("", log.Last("Undo step not recorded")) << "the deletion is a history step";

    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait(CLOSE_WAIT_MS);
    ExpectCleanErrors(run.Errors());
}
