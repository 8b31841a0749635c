// The colour-key road of the program as a user walks it, the built program driven as a child process through the X
// server: a synthetic photo of an object in front of a flat screen given on the command line, the colour-key page
// opened from the editor's masking menu, the picker chosen and a backdrop point clicked (aimed through the mask
// view's logged mapping), and the keyed object saved as a PNG from the after-extraction dialog, whose alpha is
// measured against the true alpha and against the measuring tool's key with the colour the program logged. On a
// blue screen the feather slider and Space key again without giving undo back; on a grey screen the bad-colour
// message comes once and Enter answers it. After a green-screen key the batch button applies the key to two more
// camera photos added through the file chooser: each becomes photo.mat.png beside its source, the current photo with
// the page's own alpha. Every step leaves a screenshot in <build>/Road/Chromakey*/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Src/Mask/Pages/BatchChromakeyDlg.h"
#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
using ScreenComposite::SCREEN;

constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr uint32_t SEED = 17;
// The band the alpha is measured on: within this many pixels of every partly covered pixel of the true alpha.
constexpr int BAND_RADIUS = 3;
// Pinned from the measured green-screen run with about a quarter of headroom (see the printed figures): one picked
// colour keys a screen that loses 30 % of its light towards the corners.
constexpr double MAX_SAD = 19.0;
constexpr double MAX_MSE = 0.073;
// The PNG's alpha is the working alpha dithered to 8 bits; the tool's 16-bit alpha is rounded: one level apart.
constexpr int REFERENCE_TOLERANCE = 1;
// The run ends the program logs: kept, without and with the bad-colour verdict.
const std::string KEPT = "step 0, ok 1, kept 1, bad colour 0";
const std::string KEPT_BAD_COLOUR = "step 0, ok 1, kept 1, bad colour 1";
// Clicks on the feather slider's plus button in the blue-screen road: the feather then is 2 pixels.
constexpr int FEATHER_CLICKS = 2;
// The undo button drawn by the same code as on the twin's fresh page; the margin covers blending steps of the display.
constexpr int UNDO_TOLERANCE = 8;
// Half the distance between those clicks, beyond the display's double-click distance.
constexpr int CLICK_APART = 4;
// The batch dialog's add item: the first square of its file panel.
const wxSize BATCH_PANEL_ITEM(30, 30);
// The batch's two added camera photos: their seeds and the f-numbers of their EXIF blocks (in tenths).
constexpr uint32_t BATCH_SEEDS[] = {SEED + 1, SEED + 2};
constexpr uint32_t BATCH_FNUMBERS[] = {28, 56};
constexpr int BATCH_JPEG_QUALITY = 95;
// Pinned from the measured batch run with about a quarter of headroom (SAD 9.3 and 11.2, MSE 0.025 and 0.028; see the
// printed figures): each photo keyed with the page's first key colour moved to its own nearest pixel, through its
// JPEG noise.
constexpr double BATCH_MAX_SAD = 14.0;
constexpr double BATCH_MAX_MSE = 0.036;

std::vector<char> FileBytes(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the program's controls lie on the screen, read on the twin before the program starts.
struct KEY_ROAD_PLACES
{
    ROAD_MATTING_PLACES matting;
    wxPoint ptPicker;      // the side page's picker button
    wxPoint ptFeatherPlus; // the feather slider's plus button
    wxPoint ptBatch;       // the side page's batch button
    wxPoint ptBatchAdd;    // the batch dialog's add item, its Start button, and where it lies
    wxPoint ptBatchStart;
    wxRect rcBatch;
};

bool ReadPlaces(const std::string& szPhoto, KEY_ROAD_PLACES* pPlaces)
{
    CRoadTwin twin;
    KEY_ROAD_PLACES& p = *pPlaces;
    if (!twin.Open(szPhoto) || !twin.ReadMaskingMenu(CMD_MASK_BLUE, &p.matting))
        return false;
    auto* pPage = dynamic_cast<CBlueMaskPage*>(twin.OpenMaskPage(CMD_MASK_BLUE, &p.matting));
    if (!pPage)
        return false;
    CBlueMaskParamPage& param = pPage->GetParamPage();
    CSButton& btnPicker = param.GetPickerButton();
    p.ptPicker = twin.ScreenOf(btnPicker, wxRect(wxPoint(0, 0), btnPicker.m_rectInParent.GetSize()));
    CSButton& btnPlus = param.GetFeatherSlider().GetPlusButton();
    p.ptFeatherPlus = twin.ScreenOf(btnPlus, wxRect(wxPoint(0, 0), btnPlus.m_rectInParent.GetSize()));
    CSButton& btnBatch = param.GetBatchButton();
    p.ptBatch = twin.ScreenOf(btnBatch, wxRect(wxPoint(0, 0), btnBatch.m_rectInParent.GetSize()));
    {
        // The batch dialog as the page makes it, built (not shown) on the twin for its places.
        CBatchChromakeyDlg batch;
        if (!batch.Create(L"IDD_DLG_BATCH", wxRect()))
            return false;
        const _CTRL_INFO_* pPanel = batch.GetCtrlInfo(CBatchDlg::IDC_PANEL_PLACE);
        const _CTRL_INFO_* pStart = batch.GetCtrlInfo(CDialogSprite::ID_OK);
        if (!pPanel || !pStart)
            return false;
        p.ptBatchAdd = twin.ScreenOf(batch, wxRect(pPanel->rect.GetTopLeft(), BATCH_PANEL_ITEM));
        p.ptBatchStart = twin.ScreenOf(batch, pStart->rect);
        p.rcBatch = twin.ScreenRect(batch);
    }
    return twin.ReadAfterExtraction(&p.matting);
}

// The program started on a composite in front of a screen, with the colour-key page open.
class ChromakeyRoadE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    }
    void TearDown() override
    {
        if (m_pShots)
            m_pShots->Take("end");
    }

    // Writes the composite, reads the twin's places, starts the program on the photo and opens the colour-key page.
    void OpenKeyPage(SCREEN eScreen, const std::string& szShots)
    {
        m_pShots = std::make_unique<CRoadShots>(szShots);
        m_comp = ScreenComposite::Make(PHOTO_W, PHOTO_H, SEED, eScreen);
        ASSERT_TRUE(m_comp.pImage);
        m_nPoints = ScreenComposite::PickKeyPoints(m_comp, m_rgPoints, 10);
        ASSERT_GE(m_nPoints, 2) << "backdrop points to pick";
        m_szPhoto = m_folders.File("screen.png");
        ASSERT_TRUE(RoadWritePhoto(*m_comp.pImage, m_szPhoto));
        ASSERT_TRUE(ReadPlaces(m_szPhoto, &m_places));
        ASSERT_TRUE(m_run.Start(m_folders, {"-o", m_szPhoto}, RoadEnv(m_folders, m_log)));
        ASSERT_TRUE(m_log.WaitFor("Editor page opened: 1 layers")) << m_run.Errors();
        ASSERT_TRUE(m_run.WaitForOutput(FIRST_FRAME_LINE)) << m_run.Errors();
        m_pShots->Take("photo-opened");
        std::string szFailed;
        ASSERT_TRUE(RoadOpenMattingPage(m_log, m_places.matting, IEditPageHost::MASK_KIND_COLOR_KEY, &m_map, *m_pShots,
                                        &szFailed))
            << szFailed;
    }

    // The picker, then a click on the i-th backdrop point: the run's start line (after "Colour-key run started: ").
    std::string Pick(int i)
    {
        const size_t nMark = m_log.Mark();
        std::string szRun;
        EXPECT_TRUE(RoadInput::Click(m_places.ptPicker));
        EXPECT_TRUE(RoadInput::Click(m_map.ToScreen(m_rgPoints[i].x, m_rgPoints[i].y)));
        EXPECT_TRUE(m_log.WaitFor("Colour-key run started: ", &szRun, nMark));
        return szRun;
    }

    // Waits for the end of the run started after the mark; its line (after "Colour-key run ended: ").
    std::string WaitForRunEnd(size_t nMark)
    {
        std::string szEnd;
        EXPECT_TRUE(m_log.WaitFor("Colour-key run ended: ", &szEnd, nMark));
        return szEnd;
    }

    // A screenshot once the pointer is off the photo (the picker shows the original under it) and the screen is still.
    void Shoot(const std::string& szStep)
    {
        const wxRect& rcSide = m_places.matting.rcSide;
        EXPECT_TRUE(RoadInput::Move(wxPoint(rcSide.x + rcSide.width / 2, rcSide.y + rcSide.height + 1)));
        EXPECT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, rcSide.x, rcSide.y + rcSide.height)));
        m_pShots->Take(szStep);
    }

    // Closes the program as a window manager would; it ends cleanly.
    void CloseProgram()
    {
        EXPECT_EQ(0, RoadQuit(m_run)) << m_run.Errors();
        ExpectCleanErrors(m_run.Errors());
    }

    CShellFolders m_folders;
    CRoadLog m_log{m_folders.File("program.log")};
    std::unique_ptr<CRoadShots> m_pShots;
    SyntheticComposite::COMPOSITE m_comp;
    ScreenComposite::KEY_POINT m_rgPoints[10];
    int m_nPoints = 0;
    std::string m_szPhoto;
    KEY_ROAD_PLACES m_places;
    CProgramRun m_run;
    ROAD_MAPPING m_map;
};

TEST_F(ChromakeyRoadE2E, AGreenScreenPickKeysTheObjectThatTheAfterExtractionDialogSavesAsPng)
{
    ASSERT_NO_FATAL_FAILURE(OpenKeyPage(SCREEN::GREEN, "ChromakeyGreen"));
    const size_t nMark = m_log.Mark();
    const std::string szRun = Pick(0);
    EXPECT_EQ(KEPT, WaitForRunEnd(nMark));
    Shoot("keyed");
    const std::string szObject = m_folders.File("object.png");
    std::string szFailed;
    ASSERT_TRUE(RoadSaveObject(m_run.Pid(), m_log, m_places.matting, szObject, *m_pShots, &szFailed)) << szFailed;

    CHalvicImage8 object;
    ASSERT_TRUE(object.LoadFile(wxString(szObject).wc_str()));
    ASSERT_EQ(PHOTO_W, object.m_nWidth);
    ASSERT_EQ(PHOTO_H, object.m_nHeight);
    const SyntheticComposite::METRICS m = RoadBandMetrics(object, *m_comp.pAlpha, BAND_RADIUS, nullptr);
    std::printf("colour-key road 1200x900 green: SAD %.2f  MSE %.5f  on %u band pixels\n", m.dSAD, m.dMSE,
                m.nUnknown);
    EXPECT_GT(m.nUnknown, 10000u);
    EXPECT_LT(m.dSAD, MAX_SAD);
    EXPECT_LT(m.dMSE, MAX_MSE);

#ifdef TREVIX_MATTE_PATH
    // The key as the program logged it: "key R,G,B (sRGB), linear R,G,B, ...". A green backdrop lies outside sRGB,
    // so the tool gets the linear form, the program's own key.
    const std::string szLinear = "linear ";
    const size_t nLinear = szRun.find(szLinear);
    ASSERT_NE(std::string::npos, nLinear) << szRun;
    unsigned r = 0, g = 0, b = 0;
    ASSERT_EQ(3, std::sscanf(szRun.c_str() + nLinear + szLinear.size(), "%u,%u,%u", &r, &g, &b)) << szRun;
    const std::string szReference = m_folders.File("reference.png");
    ASSERT_TRUE(RoadRunMatte("--method chromakey --linear-key " + std::to_string(r) + "," + std::to_string(g) + "," +
                             std::to_string(b) + " '" + m_szPhoto + "' '" + szReference + "'"));
    CHalvicImage8 reference;
    ASSERT_TRUE(reference.LoadFile(wxString(szReference).wc_str()));
    wxPoint ptAt;
    const int nWorst = RoadWorstAlphaDifference(object, reference, &ptAt);
    std::printf("against the measuring tool: worst alpha difference %d\n", nWorst);
    EXPECT_GE(nWorst, 0) << "the same size";
    EXPECT_LE(nWorst, REFERENCE_TOLERANCE) << "at " << ptAt.x << "," << ptAt.y;
#endif
}

TEST_F(ChromakeyRoadE2E, ABlueScreenKeysAgainWithTheFeatherSliderAndUndoStaysDisabled)
{
    ASSERT_NO_FATAL_FAILURE(OpenKeyPage(SCREEN::BLUE, "ChromakeyBlue"));
    size_t nMark = m_log.Mark();
    EXPECT_NE(std::string::npos, Pick(0).find("feather 0"));
    EXPECT_EQ(KEPT, WaitForRunEnd(nMark));
    Shoot("keyed");

    // The clicks land a few pixels apart, so that the window library does not take the second for a double click.
    for (int i = 0; i < FEATHER_CLICKS; ++i)
        ASSERT_TRUE(RoadInput::Click(m_places.ptFeatherPlus + wxPoint(CLICK_APART * (2 * i - 1), 0)));
    m_pShots->Take("feather-2");
    nMark = m_log.Mark();
    ASSERT_TRUE(RoadInput::Move(m_map.ToScreen(PHOTO_W / 2.0, PHOTO_H / 2.0)));
    ASSERT_TRUE(RoadInput::Key(WXK_SPACE));
    std::string szRun;
    ASSERT_TRUE(m_log.WaitFor("Colour-key run started: ", &szRun, nMark));
    EXPECT_NE(std::string::npos, szRun.find("feather 2")) << szRun;
    EXPECT_EQ(KEPT, WaitForRunEnd(nMark));
    Shoot("keyed-again");
    // Each run restarts the page's history: the undo button looks as on the fresh page, disabled.
    CHalvicImage8 screen;
    ASSERT_TRUE(RoadGrabScreen(&screen));
    const int nDifference = RoadLargestDifference(screen, m_places.matting.pageShown, m_places.matting.rcUndo);
    EXPECT_GE(nDifference, 0);
    EXPECT_LE(nDifference, UNDO_TOLERANCE) << "the undo button is disabled";
    CloseProgram();
}

TEST_F(ChromakeyRoadE2E, AGreyScreenPickWarnsOnceAboutTheColourAndEnterAnswers)
{
    const std::string szWarning = ShippedText(L"badchromakeycolor");
    ASSERT_FALSE(szWarning.empty());
    ASSERT_NO_FATAL_FAILURE(OpenKeyPage(SCREEN::GREY, "ChromakeyGrey"));
    size_t nMark = m_log.Mark();
    Pick(0);
    EXPECT_EQ(KEPT_BAD_COLOUR, WaitForRunEnd(nMark));
    std::string szMessage;
    ASSERT_TRUE(m_log.WaitFor("Message box: ", &szMessage, nMark));
    EXPECT_EQ(szWarning, szMessage);
    ASSERT_TRUE(RoadWaitForStillScreen(m_places.matting.rcAfter));
    m_pShots->Take("bad-colour-message");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(m_log.WaitFor("Message box ended: ", nullptr, nMark));
    m_pShots->Take("answered");

    // A second pick keys again without a word.
    nMark = m_log.Mark();
    Pick(1);
    EXPECT_EQ(KEPT_BAD_COLOUR, WaitForRunEnd(nMark));
    Shoot("keyed-again");
    const std::vector<std::string> rgLines = m_log.Lines();
    for (size_t i = nMark; i < rgLines.size(); ++i)
        EXPECT_NE(0u, rgLines[i].rfind("Message box: ", 0)) << "a second message: " << rgLines[i];
    CloseProgram();
}
} // namespace

TEST_F(ChromakeyRoadE2E, TheBatchButtonKeysTwoMorePhotosIntoMatPngsBesideTheirSources)
{
    ASSERT_NO_FATAL_FAILURE(OpenKeyPage(SCREEN::GREEN, "ChromakeyBatch"));
    size_t nMark = m_log.Mark();
    Pick(0);
    EXPECT_EQ(KEPT, WaitForRunEnd(nMark));
    Shoot("keyed");

    // Two more green-screen shots as camera JPEGs with EXIF.
    std::vector<SyntheticComposite::COMPOSITE> rgComps;
    std::vector<std::string> rgShots;
    for (size_t i = 0; i < std::size(BATCH_SEEDS); ++i)
    {
        rgComps.push_back(ScreenComposite::Make(PHOTO_W, PHOTO_H, BATCH_SEEDS[i], SCREEN::GREEN));
        ASSERT_TRUE(rgComps.back().pImage);
        CHalvicImage8 photo8;
        ASSERT_TRUE(rgComps.back().pImage->To8Bit(&photo8, COLOR_SPACE_SRGB));
        const std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(160, 120, BATCH_SEEDS[i]);
        const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(
            ExifThumbJpeg::Encode(photo8, BATCH_JPEG_QUALITY), ExifThumbJpeg::Encode(*pThumb, 80), BATCH_FNUMBERS[i]);
        ASSERT_FALSE(rgJpeg.empty());
        rgShots.push_back(m_folders.File("shot" + std::to_string(i) + ".jpg"));
        std::ofstream(rgShots.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(rgJpeg.data()), std::streamsize(rgJpeg.size()));
    }
    std::vector<std::vector<char>> rgBefore{FileBytes(m_szPhoto)};
    for (const std::string& sz : rgShots)
        rgBefore.push_back(FileBytes(sz));

    // The batch button, then each shot added through the file chooser.
    ASSERT_TRUE(RoadInput::Click(m_places.ptBatch));
    ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcBatch));
    m_pShots->Take("batch-dialog");
    for (const std::string& sz : rgShots)
    {
        const size_t nWindows = RoadWindows(m_run.Pid()).size();
        ASSERT_TRUE(RoadInput::Click(m_places.ptBatchAdd));
        ASSERT_TRUE(RoadAnswerFileChooser(m_run.Pid(), nWindows, sz, m_pShots.get()));
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcBatch));
    }
    m_pShots->Take("batch-before-run");
    nMark = m_log.Mark();
    ASSERT_TRUE(RoadInput::Click(m_places.ptBatchStart));
    for (size_t i = 0; i < 1 + rgShots.size(); ++i)
        EXPECT_TRUE(m_log.WaitFor("File written: ", nullptr, nMark));
    std::string szEnd;
    ASSERT_TRUE(m_log.WaitFor("Batch ended: ", &szEnd, nMark));
    EXPECT_EQ("completed, 3 done, 0 failed", szEnd);
    Shoot("batch-after-run");

    // Return, and the object saved from the after-extraction dialog: the current photo's batch PNG holds its alpha.
    const std::string szObject = m_folders.File("object.png");
    std::string szFailed;
    ASSERT_TRUE(RoadSaveObject(m_run.Pid(), m_log, m_places.matting, szObject, *m_pShots, &szFailed)) << szFailed;
    CHalvicImage8 object, current;
    ASSERT_TRUE(object.LoadFile(wxString(szObject).wc_str()));
    ASSERT_TRUE(current.LoadFile(wxString(m_folders.File("screen.mat.png")).wc_str()));
    ASSERT_EQ(object.m_nTotalPixel, current.m_nTotalPixel);
    uint32_t nDiffer = 0;
    for (uint32_t i = 0; i < object.m_nTotalPixel; ++i)
        nDiffer += object.m_pBits[i].a != current.m_pBits[i].a;
    EXPECT_EQ(0u, nDiffer) << "the page's alpha, not keyed again";

    for (size_t i = 0; i < rgShots.size(); ++i)
    {
        SCOPED_TRACE(rgShots[i]);
        const std::string szOut = m_folders.File("shot" + std::to_string(i) + ".mat.png");
        CHalvicImage8 keyed;
        ASSERT_TRUE(keyed.LoadFile(wxString(szOut).wc_str()));
        const SyntheticComposite::METRICS m = RoadBandMetrics(keyed, *rgComps[i].pAlpha, BAND_RADIUS, nullptr);
        std::printf("colour-key batch 1200x900 green shot %zu: SAD %.2f  MSE %.5f  on %u band pixels\n", i, m.dSAD,
                    m.dMSE, m.nUnknown);
        EXPECT_GT(m.nUnknown, 10000u);
        EXPECT_LT(m.dSAD, BATCH_MAX_SAD);
        EXPECT_LT(m.dMSE, BATCH_MAX_MSE);
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(wxString(szOut).wc_str()));
        EXPECT_DOUBLE_EQ(BATCH_FNUMBERS[i] / 10.0, meta.m_Info.m_FNumber.GetDouble()) << "the shot's own EXIF";
    }
    EXPECT_EQ(rgBefore[0], FileBytes(m_szPhoto)) << "the sources are untouched";
    for (size_t i = 0; i < rgShots.size(); ++i)
        EXPECT_EQ(rgBefore[i + 1], FileBytes(rgShots[i])) << rgShots[i];
}
