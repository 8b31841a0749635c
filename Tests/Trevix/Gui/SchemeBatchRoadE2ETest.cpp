// The scheme road of the program as a user walks it, the built program driven as a child process through the X
// server: a camera photo given on the command line is turned right from the transform menu, the history panel's
// scheme button makes a scheme of that step, the make-scheme dialog's OK opens the batch dialog with the current
// photo listed, three more camera photos are added through the file chooser, PNG is chosen and the batch started.
// Each added photo's PNG equals the scheme run alone on it, pixel for pixel, and keeps its EXIF; the current photo is
// saved turned once, as the editor shows it. Where the controls lie the test learns from the program's twin window
// in this process. Every step leaves a screenshot in <build>/Road/SchemeBatch/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Dialogs/Batch/MakeBatchDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
constexpr uint32_t PHOTO_W = 900;
constexpr uint32_t PHOTO_H = 600;
constexpr int ADDED_PHOTOS = 3;
constexpr int JPEG_QUALITY = 92;
// Step id of a quarter turn to the right in the scheme table; it has no record.
constexpr uint16_t TURN_RIGHT_STEP = 2;
// The current photo is saved from the editor's turned document, the reference from the file turned by the scheme:
// the mean difference of a colour component allowed between the two decodings of the JPEG.
constexpr double CURRENT_MEAN_TOLERANCE = 2.0;
// The batch dialog's add item: the first square of its file panel.
const wxSize BATCH_PANEL_ITEM(30, 30);

// Writes a camera JPEG of noise with an EXIF block carrying the f-number (in tenths); false when it cannot.
bool WriteCameraPhoto(const std::string& szPath, uint32_t nSeed, uint32_t nFNumberTenths)
{
    const std::unique_ptr<CHalvicImage8> pPhoto = TestImages::Noise8(PHOTO_W, PHOTO_H, nSeed);
    const std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(160, 120, nSeed + 100);
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(
        ExifThumbJpeg::Encode(*pPhoto, JPEG_QUALITY), ExifThumbJpeg::Encode(*pThumb, 80), nFNumberTenths);
    if (rgJpeg.empty())
        return false;
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgJpeg.data()), std::streamsize(rgJpeg.size()));
    return bool(out);
}

// The scheme the history makes of one turn to the right.
std::shared_ptr<CAutoSchemeSteps> TurnScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = TURN_RIGHT_STEP;
    pStep->nLength = 0;
    pScheme->m_rgSteps.push_back(pStep);
    return pScheme;
}

// Where the program's controls lie on the screen, read on the twin before the program starts.
struct SCHEME_ROAD_PLACES
{
    wxPoint ptTransform;     // the editor strip's transform button
    wxPoint ptTurnRight;     // its menu's turn-right entry
    wxRect rcMenu;           // that menu
    CHalvicImage8 menuShown; // the screen with the menu open
    wxPoint ptScheme;        // the history panel's scheme and undo buttons
    wxPoint ptUndo;
    wxPoint ptMakeOk;        // the make-scheme dialog's OK button, where it lies and the screen with it open
    wxRect rcMake;
    CHalvicImage8 makeShown;
    wxPoint ptBatchAdd;      // the batch dialog's add item, format button and Start button
    wxPoint ptFormat;
    wxPoint ptBatchStart;
    wxPoint ptPng;           // the format menu's PNG entry, the menu and the screen with it open
    wxRect rcFormatMenu;
    CHalvicImage8 formatShown;
    wxRect rcBatch;          // the batch dialog and the screen with it freshly open
    CHalvicImage8 batchShown;
};

// The twin walks the same road without the program: the turn made, the scheme button pressed and the make-scheme
// dialog measured, then the batch dialog that its OK opens, made as it makes it, measured with its format menu open.
bool ReadPlaces(const std::string& szPhoto, SCHEME_ROAD_PLACES* pPlaces)
{
    CRoadTwin twin;
    SCHEME_ROAD_PLACES& p = *pPlaces;
    if (!twin.Open(szPhoto))
        return false;
    p.ptTransform = twin.StripButton(MENU_CAT_TRANSFORM);
    CSMenu* pMenu = twin.PopStripMenu(MENU_CAT_TRANSFORM);
    if (!pMenu)
        return false;
    p.ptTurnRight = twin.MenuItem(*pMenu, CMD_ROTATE_RIGHT);
    p.rcMenu = twin.ScreenRect(*pMenu, wxRect(0, 0, pMenu->GetMenuWidth(), pMenu->GetMenuHeight()));
    const bool bMenu = p.ptTurnRight.x >= 0 && twin.Photograph(&p.menuShown);
    pMenu->CancelMenu(false);
    if (!bMenu || !CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() == nullptr; }))
        return false;

    CSEditPage* pEdit = twin.EditPage();
    COVHistory& history = pEdit->GetHistory();
    const size_t nSteps = history.m_rgHeads.size();
    pEdit->PostMessage(MSG_MENU_COMMAND, CMD_ROTATE_RIGHT, 0, pEdit);
    if (!CRoadTwin::PumpUntil([&] { return history.m_rgHeads.size() > nSteps; }))
        return false;
    CSHistoryPage& historyPage = pEdit->GetHistoryPage();
    CPanelSprite& buttons = historyPage.GetPanel();
    const auto pSchemeButton = buttons.GetItem(CSHistoryPage::BUTTON_SCHEME);
    if (!pSchemeButton)
        return false;
    p.ptScheme = twin.ScreenOf(buttons, pSchemeButton->rect);
    const auto pUndoButton = buttons.GetItem(CSHistoryPage::BUTTON_UNDO);
    if (!pUndoButton)
        return false;
    p.ptUndo = twin.ScreenOf(buttons, pUndoButton->rect);

    bool bMake = false, bBatch = false;
    const bool bMakeRead = twin.ReadModal<CMakeBatchDlg>(
        [&] { historyPage.OnButton(CSHistoryPage::BUTTON_SCHEME); },
        [&](CMakeBatchDlg& make) {
            if (const _CTRL_INFO_* pOk = make.GetCtrlInfo(CDialogSprite::ID_OK))
            {
                p.ptMakeOk = twin.ScreenOf(make, pOk->rect);
                p.rcMake = twin.ScreenRect(make);
                bMake = twin.Photograph(&p.makeShown);
            }
            make.OnCancel();
        });

    // The batch dialog as the make-scheme dialog's OK opens it: the scheme, the output folder and the current photo.
    CHalvicImage16 flat;
    if (!pEdit->GetDoc().GetFlatImage(&flat, /*bVisibleOnly=*/true, CPixel16(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)))
        return false;
    CBatchDlg batch;
    batch.SetScheme(TurnScheme());
    batch.SetOutputFolder(S2W(szPhoto.substr(0, szPhoto.rfind('/'))));
    if (!batch.AddEntry(Str("CurrentPhoto"), S2W(szPhoto), &flat, /*bSkipScheme=*/true) ||
        !batch.Create(L"IDD_DLG_BATCH", wxRect()))
        return false;
    const bool bBatchRead = twin.ReadModal<CBatchDlg>(
        [&] { batch.DoModal(); },
        [&](CBatchDlg& dialog) {
            const _CTRL_INFO_* pPanel = dialog.GetCtrlInfo(CBatchDlg::IDC_PANEL_PLACE);
            const _CTRL_INFO_* pFormat = dialog.GetCtrlInfo(CBatchDlg::IDC_FORMAT);
            const _CTRL_INFO_* pStart = dialog.GetCtrlInfo(CDialogSprite::ID_OK);
            if (pPanel && pFormat && pStart)
            {
                p.ptBatchAdd = twin.ScreenOf(dialog, wxRect(pPanel->rect.GetTopLeft(), BATCH_PANEL_ITEM));
                p.ptFormat = twin.ScreenOf(dialog, pFormat->rect);
                p.ptBatchStart = twin.ScreenOf(dialog, pStart->rect);
                p.rcBatch = twin.ScreenRect(dialog);
                const bool bShown = twin.Photograph(&p.batchShown);
                dialog.PostMessage(MSG_BUTTON_CLICKED, CBatchDlg::IDC_FORMAT, 0, nullptr);
                CSMenu& formats = dialog.GetMenu();
                if (CRoadTwin::PumpUntil([&] {
                        return twin.Window()->GetTopPopup() == &formats &&
                               formats.GetAnimationState() == CSMenu::ANIM_NONE;
                    }))
                {
                    p.ptPng = twin.MenuItem(formats, CBatchDlg::CMD_PNG);
                    p.rcFormatMenu =
                        twin.ScreenRect(formats, wxRect(0, 0, formats.GetMenuWidth(), formats.GetMenuHeight()));
                    bBatch = bShown && p.ptPng.x >= 0 && twin.Photograph(&p.formatShown);
                    formats.CancelMenu(false);
                    CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &formats; });
                }
            }
            dialog.OnCancel();
        });
    return bMakeRead && bMake && bBatchRead && bBatch;
}

// The scheme alone on the photo file, made 8-bit as the batch saves it.
bool SchemeAlone(const std::string& szPhoto, CHalvicImage8* pExpected)
{
    COVDoc doc;
    if (LoadFromFlatFile(&doc, S2W(szPhoto).c_str()) == FLAT_LOAD_FAILED)
        return false;
    CHalvicImage16 alone;
    std::shared_ptr<CAutoSchemeSteps> pSteps = TurnScheme();
    CAutomationScheme scheme;
    scheme.m_nBlendPercent = 100;
    scheme.m_pSrcImage = &doc.GetLayer(0)->m_Bmp;
    scheme.m_pDstImage = &alone;
    scheme.m_pParam = pSteps.get();
    return scheme.DoAlgorithm() && alone.To8BitWithDither(pExpected, COLOR_SPACE_SRGB);
}

TEST(SchemeBatchRoadE2E, ATurnMadeIntoASchemeRunsOverThreeMorePhotosIntoPngs)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("SchemeBatch");
    const CRoadLog log(folders.File("program.log"));

    // 1. The current photo and three more, all camera JPEGs with their own f-numbers.
    const std::string szPhoto = folders.File("photo.jpg");
    ASSERT_TRUE(WriteCameraPhoto(szPhoto, 40, 18));
    std::vector<std::string> rgAdded;
    for (int i = 0; i < ADDED_PHOTOS; ++i)
    {
        rgAdded.push_back(folders.File("shot" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(WriteCameraPhoto(rgAdded.back(), 41 + uint32_t(i), 20 + uint32_t(i) * 8));
    }

    SCHEME_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    shots.Take("photo-opened");

    // 2. The turn from the transform menu.
    ASSERT_TRUE(RoadInput::Click(places.ptTransform));
    ASSERT_TRUE(RoadWaitForScreen(places.menuShown, places.rcMenu)) << "the transform menu";
    shots.Take("transform-menu");
    ASSERT_TRUE(RoadInput::Click(places.ptTurnRight));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcMenu));
    shots.Take("turned");

    // 3. The scheme button, the make-scheme dialog's OK, and the batch dialog with the current photo.
    ASSERT_TRUE(RoadInput::Click(places.ptScheme));
    ASSERT_TRUE(RoadWaitForScreen(places.makeShown, places.rcMake)) << "the make-scheme dialog";
    shots.Take("make-scheme-dialog");
    ASSERT_TRUE(RoadInput::Click(places.ptMakeOk));
    ASSERT_TRUE(RoadWaitForScreen(places.batchShown, places.rcBatch)) << "the batch dialog";
    shots.Take("batch-dialog");

    // 4. The three photos through the file chooser, PNG from the format menu, then Start.
    for (const std::string& sz : rgAdded)
    {
        const size_t nWindows = RoadWindows(run.Pid()).size();
        ASSERT_TRUE(RoadInput::Click(places.ptBatchAdd));
        ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, sz, &shots));
        ASSERT_TRUE(RoadWaitForStillScreen(places.rcBatch));
    }
    ASSERT_TRUE(RoadInput::Click(places.ptFormat));
    ASSERT_TRUE(RoadWaitForScreen(places.formatShown, places.rcFormatMenu)) << "the format menu";
    shots.Take("format-menu");
    ASSERT_TRUE(RoadInput::Click(places.ptPng));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcBatch));
    shots.Take("batch-before-run");
    const size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptBatchStart));
    std::string szEnd;
    ASSERT_TRUE(log.WaitFor("Batch ended: ", &szEnd, nMark));
    EXPECT_EQ("completed, 4 done, 0 failed", szEnd);
    shots.Take("batch-after-run");
    // The turn undone, so the page closes without a question about unsaved changes.
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcBatch));
    ASSERT_TRUE(RoadInput::Click(places.ptUndo));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcMake));
    shots.Take("turn-undone");
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());

    // 5. Each added photo: the scheme alone, pixel for pixel, with the photo's own EXIF.
    for (int i = 0; i < ADDED_PHOTOS; ++i)
    {
        SCOPED_TRACE(rgAdded[size_t(i)]);
        CHalvicImage8 expected, written;
        ASSERT_TRUE(SchemeAlone(rgAdded[size_t(i)], &expected));
        const std::string szOut = folders.File("shot" + std::to_string(i) + ".png");
        ASSERT_TRUE(written.LoadFile(S2W(szOut).c_str()));
        ASSERT_EQ(PHOTO_H, written.m_nWidth) << "turned";
        ASSERT_EQ(expected.m_nWidth, written.m_nWidth);
        ASSERT_EQ(expected.m_nHeight, written.m_nHeight);
        EXPECT_EQ(0, std::memcmp(expected.m_pBits, written.m_pBits, expected.m_nbyteSize));
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(S2W(szOut).c_str()));
        EXPECT_DOUBLE_EQ((20 + i * 8) / 10.0, meta.m_Info.m_FNumber.GetDouble()) << "the photo's own EXIF";
    }
    // The current photo as the editor shows it: turned once, not twice. The editor opened it through its own road
    // (not the batch's loader), so its pixels come near the file turned by the scheme, not equal.
    CHalvicImage8 current, expected;
    ASSERT_TRUE(current.LoadFile(S2W(folders.File("photo.png")).c_str()));
    ASSERT_TRUE(SchemeAlone(szPhoto, &expected));
    ASSERT_EQ(expected.m_nWidth, current.m_nWidth) << "turned once";
    ASSERT_EQ(expected.m_nHeight, current.m_nHeight);
    double dSum = 0;
    for (uint32_t i = 0; i < current.m_nTotalPixel; ++i)
    {
        const CPixel8 a = current.m_pBits[i], b = expected.m_pBits[i];
        dSum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    const double dMean = dSum / (3.0 * current.m_nTotalPixel);
    std::printf("current photo against the file turned by the scheme: mean difference %.3f\n", dMean);
    EXPECT_LT(dMean, CURRENT_MEAN_TOLERANCE) << "the turned photo, not another picture";
}
} // namespace
