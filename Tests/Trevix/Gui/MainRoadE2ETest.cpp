// The main road of the program as a user walks it, the built program driven as a child process through the X
// server: a synthetic photo given on the command line, the in/out page opened from the editor's masking menu, the
// outside and inside smart strokes drawn along paths taken from the photo's true alpha, Space, the return button, the
// object saved as a PNG from the after-extraction dialog through the file chooser, the copy onto a new layer, and the
// page saved as a project that a second start of the program opens with both layers. The test waits on the lines the
// program writes to its log and aims at the photo through the mask view's logged mapping; where the controls lie it
// learns from the program's twin window in this process. Every step leaves a screenshot in <build>/Road/MainRoad/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/MainRoadPlaces.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
constexpr uint32_t PHOTO_W = 1200;
constexpr uint32_t PHOTO_H = 900;
constexpr uint32_t SEED = 11;
// The band the alpha is measured on: within this many pixels of every partly covered pixel of the true alpha.
constexpr int BAND_RADIUS = 4;
// Pinned from the measured run with a quarter of headroom (see the printed figures). The strokes mark the two discs
// only, so the strands and the half-transparent band, which the true alpha counts as object, come out as background
// and make most of the error; a road that spoils the growing or the matting still shows.
constexpr double MAX_SAD = 29.0;
constexpr double MAX_MSE = 0.135;
// The PNG's alpha is the working alpha dithered to 8 bits; the tool's 16-bit alpha is rounded: one level apart.
constexpr int REFERENCE_TOLERANCE = 1;

// Where the program's controls lie on the screen, read on the twin before the program starts: the road into the
// in/out page and out of it, the two smart strokes, the editor's save button and the save dialog's project tile.
struct MAIN_ROAD_PLACES
{
    MainRoad::STROKE_PLACES strokes;
    wxPoint ptSave, ptProject;
    wxRect rcSave;
    CHalvicImage8 saveShown; // the screen with the save dialog open
};

// The twin walks the same road without the program.
bool ReadPlaces(const std::string& szPhoto, MAIN_ROAD_PLACES* pPlaces)
{
    CRoadTwin twin;
    MAIN_ROAD_PLACES& p = *pPlaces;
    if (!MainRoad::ReadStrokePlaces(twin, szPhoto, &p.strokes))
        return false;

    CSEditPage* pEdit = twin.EditPage();
    CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
    p.ptSave = twin.ScreenOf(commands, commands.GetItem(CSEditView::ITEM_SAVE)->rect);
    bool bTile = false;
    const bool bSave = twin.ReadModal<CSaveDlg>([&] { pEdit->OnSaveCommand(); },
                                                [&](CSaveDlg& dialog) {
                                                    CMetroPanel& tiles = dialog.GetTilePanel();
                                                    if (auto pTile = tiles.GetItem(CSaveDlg::TILE_PROJECT))
                                                    {
                                                        p.ptProject = twin.ScreenOf(tiles, pTile->rect);
                                                        p.rcSave = twin.ScreenRect(dialog);
                                                        bTile = twin.Photograph(&p.saveShown);
                                                    }
                                                    dialog.OnCancel();
                                                });
    return bSave && bTile;
}

// The PNG's alpha within the pinned error of the truth on the band round every partly covered pixel, and plain 0 or
// 255 beyond it.
void ExpectAlphaNearTruth(const CHalvicImage8& object, const CChannel16& truth)
{
    uint32_t nPartialOutside = 0;
    const SyntheticComposite::METRICS m = RoadBandMetrics(object, truth, BAND_RADIUS, &nPartialOutside);
    std::printf("main road 1200x900: SAD %.2f  MSE %.5f  on %u band pixels, %u partial outside\n", m.dSAD, m.dMSE,
                m.nUnknown, nPartialOutside);
    EXPECT_GT(m.nUnknown, 10000u);
    EXPECT_LT(m.dSAD, MAX_SAD);
    EXPECT_LT(m.dMSE, MAX_MSE);
    EXPECT_EQ(0u, nPartialOutside);
}

// The PNG's alpha within REFERENCE_TOLERANCE of what the measuring tool's in/out matting gives for the photo and the
// trimap the program logged at the run's start.
void ExpectAlphaOfTheMeasuringTool(const CHalvicImage8& object, const std::string& szPhoto,
                                   const std::string& szTrimap, const std::string& szOut)
{
#ifdef TREVIX_MATTE_PATH
    ASSERT_TRUE(RoadRunMatte("--method inout '" + szPhoto + "' '" + szTrimap + "' '" + szOut + "'"));
    CHalvicImage8 reference;
    ASSERT_TRUE(reference.LoadFile(wxString(szOut).wc_str()));
    wxPoint ptAt;
    const int nWorst = RoadWorstAlphaDifference(object, reference, &ptAt);
    std::printf("against the measuring tool: worst alpha difference %d\n", nWorst);
    EXPECT_GE(nWorst, 0) << "the same size";
    EXPECT_LE(nWorst, REFERENCE_TOLERANCE) << "at " << ptAt.x << "," << ptAt.y;
#else
    std::printf("the measuring tool is not built (benchmarks off): the program's alpha is not compared with it\n");
#endif
}

// The layer's alpha equals the PNG's where the layer lies on the canvas, and the PNG is clear elsewhere.
void ExpectLayerAlpha(const COVLayer& layer, const CHalvicImage8& object)
{
    const CHalvicImage16& bmp = layer.m_Bmp;
    int nWorst = 0;
    uint32_t nOpaqueOff = 0;
    for (uint32_t y = 0; y < object.m_nHeight; ++y)
        for (uint32_t x = 0; x < object.m_nWidth; ++x)
        {
            const int lx = int(x) - layer.m_ptOffset.x, ly = int(y) - layer.m_ptOffset.y;
            const int a8 = object.GetPixel(x, y).a;
            if (lx < 0 || ly < 0 || lx >= int(bmp.m_nWidth) || ly >= int(bmp.m_nHeight))
                nOpaqueOff += a8 != 0;
            else
                nWorst = std::max(nWorst, std::abs(int(bmp.GetPixel(lx, ly).a + 128) / 257 - a8));
        }
    std::printf("layer %ux%u at %d,%d: worst alpha difference %d\n", bmp.m_nWidth, bmp.m_nHeight,
                layer.m_ptOffset.x, layer.m_ptOffset.y, nWorst);
    EXPECT_LE(nWorst, REFERENCE_TOLERANCE);
    EXPECT_EQ(0u, nOpaqueOff) << "the object lies within the layer";
}

TEST(MainRoadE2E, AnObjectExtractedInTheProgramIsSavedAsPngAndAsATwoLayerProject)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("MainRoad");
    const CRoadLog log(folders.File("program.log"));

    // 1. The photo, written as the PNG the program opens.
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, SEED);
    ASSERT_TRUE(comp.pImage);
    const std::string szPhoto = folders.File("composite.png");
    ASSERT_TRUE(RoadWritePhoto(*comp.pImage, szPhoto));
    MAIN_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    CProgramRun run;
    const auto rgEnv = RoadEnv(folders, log);
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, rgEnv));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    shots.Take("photo-opened");

    // 2.-4. The in/out page from the masking button's menu, the outside smart stroke round the object, then the
    // inside one through it, and Space runs the extraction.
    std::string szRun, szFailed;
    MainRoad::ROAD_TIMES times;
    ASSERT_TRUE(MainRoad::WalkToExtraction(log, places.strokes, *comp.pAlpha, shots, &szRun, &times, &szFailed))
        << szFailed;

    // The return button hands it back and the dialog's save button saves it.
    const std::string szObject = folders.File("object.png");
    ASSERT_TRUE(RoadSaveObject(run.Pid(), log, places.strokes.matting, szObject, shots, &szFailed)) << szFailed;

    // 5. The PNG: its alpha against the true alpha on the band and against the measuring tool's matting of the
    // trimap the program logged.
    CHalvicImage8 object;
    ASSERT_TRUE(object.LoadFile(wxString(szObject).wc_str()));
    ASSERT_EQ(PHOTO_W, object.m_nWidth);
    ASSERT_EQ(PHOTO_H, object.m_nHeight);
    ExpectAlphaNearTruth(object, *comp.pAlpha);
    const std::string szTrimapAt = "trimap ";
    ASSERT_NE(std::string::npos, szRun.find(szTrimapAt)) << szRun;
    ExpectAlphaOfTheMeasuringTool(object, szPhoto, szRun.substr(szRun.find(szTrimapAt) + szTrimapAt.size()),
                                  folders.File("reference.png"));

    // 6. The copy onto a new layer, then the page saved as a project from the editor's save button.
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.strokes.matting.ptDuplicate));
    ASSERT_TRUE(log.WaitFor("After extraction: action 12, 2 layers", nullptr, nMark));
    shots.Take("copied-to-layer");
    const std::string szProject = folders.File("road.ovoc");
    ASSERT_TRUE(RoadInput::Click(places.ptSave));
    ASSERT_TRUE(RoadWaitForScreen(places.saveShown, places.rcSave)) << "the save dialog";
    shots.Take("save-dialog");
    nMark = log.Mark();
    const size_t nWindowsNow = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptProject));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindowsNow, szProject, &shots));
    ASSERT_TRUE(log.WaitFor("File written: " + szProject, nullptr, nMark));
    shots.Take("project-saved");
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    shots.Take("closed");
    ExpectCleanErrors(run.Errors());

    // The project in a second start: one page of two layers, the top one carrying the object's alpha.
    CProgramRun second;
    nMark = log.Mark();
    ASSERT_TRUE(second.Start(folders, {"-o", szProject}, rgEnv));
    ASSERT_TRUE(second.WaitForOutput(FIRST_FRAME_LINE)) << second.Errors();
    ASSERT_TRUE(log.WaitFor("Editor page opened: ", nullptr, nMark));
    shots.Take("project-reopened");
    EXPECT_EQ(0u, log.Last("Editor page opened: ").rfind("2 layers, 1200x900", 0)) << log.Last("Editor page opened: ");
    EXPECT_EQ(0, RoadQuit(second)) << second.Errors();
    ExpectCleanErrors(second.Errors());
    COVDoc doc;
    ASSERT_TRUE(ReadProjectFile(szProject.c_str(), &doc, nullptr));
    ASSERT_EQ(2, doc.GetLayerCount());
    ExpectLayerAlpha(*doc.GetLayer(1), object);
}
} // namespace
