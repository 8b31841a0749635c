// The album's multi-shot merges as a new user meets them: the built program started on a folder of four noisy shots
// of one scene moved by known whole pixels, three exposures of another scene at -1, 0 and +1 EV with small shifts, a
// truncated JPEG and a photo of another scene (a soft gradient), driven through the X server. Four shots, tool 5 and
// "menuMultiNr": the progress boxes pass, "Sharpensuggest" is answered and a page of the first shot's name with
// "(merge)" opens; its layer saved as PNG through the save dialog equals the merge run in the test within a level,
// with the noise averaged down to what the decoded shots hold over the square root of their number. Three exposures, a
// right click and "menuMultiHDR", No to "tripodused": the dialog previews the median exposure's document, the shadow
// slider is dragged and OK opens a page whose layer is CHDRMerge run in the test with the shares the drag left and
// the command's maps (to the bit at the dialog's end, within a level as saved); Cancel on a second run opens nothing. The truncated JPEG gives "unexpect" and no page; the other scene gives "photonotsame", and No ends
// the command. Screenshots of every step go to <build>/Road/MultiShotRoad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Album/HDRDialog.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Support/SteppedWorker.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

using namespace AlbumRoad;
namespace fs = std::filesystem;

namespace
{
constexpr int NOISE_SIGMA = 6;
const std::vector<std::pair<int, int>> BURST_SHIFTS = {{0, 0}, {3, -2}, {-2, 1}, {1, 3}};
const std::vector<std::pair<int, int>> BRACKET_SHIFTS = {{0, 0}, {2, 1}, {-1, 2}};
const int BRACKET_SCALE[] = {2, 4, 8}; // levels x / 4: -1, 0 and +1 EV

// Writes the photos of one scene as JPEGs <name><n>.jpg, from 1: moved by the shifts, levels scaled by nScale / 4,
// with seeded noise of NOISE_SIGMA when bNoise.
void WriteShots(const std::string& szFolder, const std::string& szName, uint32_t nSeed,
                const std::vector<std::pair<int, int>>& rgShifts, const int* pScale, bool bNoise)
{
    auto rg = WholeShiftedShots(CShotScene(nSeed), PHOTO_W, PHOTO_H, rgShifts, 8);
    ASSERT_EQ(rgShifts.size(), rg.size());
    std::mt19937 random(nSeed);
    std::normal_distribution<double> noise(0, NOISE_SIGMA);
    for (size_t n = 0; n < rg.size(); n++)
    {
        CHalvicImage8& img = *rg[n];
        const int nScale = pScale ? pScale[n] : 4;
        for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        {
            CPixel8& p = img.m_pBits[i];
            for (uint8_t* pc : {&p.r, &p.g, &p.b})
            {
                const double d = *pc * nScale / 4.0 + (bNoise ? noise(random) : 0.0);
                *pc = static_cast<uint8_t>(std::clamp(d + 0.5, 0.0, 255.0));
            }
        }
        const std::string szPath = szFolder + "/" + szName + std::to_string(n + 1) + ".jpg";
        ASSERT_TRUE(CImageCodec().SaveJpegFile(wxString::FromUTF8(szPath).wc_str(), &img, 95, 72));
    }
}

// The folder of the road and the settings naming it as the last album folder.
std::string MakeShotFolder(const CShellFolders& folders)
{
    const std::string szShots = folders.File("home/Shots");
    fs::create_directories(szShots);
    WriteShots(szShots, "n", 31, BURST_SHIFTS, nullptr, /*bNoise=*/true);
    WriteShots(szShots, "e", 47, BRACKET_SHIFTS, BRACKET_SCALE, /*bNoise=*/false);
    WriteBytes(szShots + "/z1.jpg", MakePhoto(3)); // a soft gradient: another scene
    std::vector<uint8_t> rgBytes(fs::file_size(szShots + "/e1.jpg"));
    FILE* pFile = std::fopen((szShots + "/e1.jpg").c_str(), "rb");
    EXPECT_TRUE(pFile && std::fread(rgBytes.data(), 1, rgBytes.size(), pFile) == rgBytes.size());
    if (pFile)
        std::fclose(pFile);
    rgBytes.resize(rgBytes.size() / 3);
    WriteBytes(szShots + "/a-broken.jpg", rgBytes);
    EXPECT_TRUE(NameAlbumFolder(folders, szShots));
    // The merged pictures go straight to their pages: the photo-fix wizard stays closed.
    EXPECT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, 0));
    return szShots;
}

// Where the multi-shot parts lie on the screen.
struct MULTI_PLACES
{
    wxPoint ptMultiTool;
    wxPoint ptNrEntry;    // "menuMultiNr" in the multi-shot menu
    wxPoint ptHdrEntry;   // "menuMultiHDR" in the photo list's menu opened on e3
    wxPoint ptShadowKnob; // the shadow slider's knob in the HDR dialog of three photos
    wxPoint ptShadowFar;  // SHADOW_DRAG pixels right of it
    wxPoint ptOK;         // the dialog's OK button
    int nShadowDragged = -1; // the shadow share that drag leaves on the twin's slider
};

// How far the road drags the shadow slider's knob.
constexpr int SHADOW_DRAG = 60;

// The shadow share after the knob was pressed at its middle, moved SHADOW_DRAG pixels right and released there, as
// the slider's own mouse handlers take that drag; -1 when the far point leaves the slider (the drag would end early).
int DraggedShadow(CSliderSprite& slider)
{
    const wxRect rcKnob = slider.GetKnobRect();
    const wxPoint ptFrom(rcKnob.x + rcKnob.width / 2, rcKnob.y + rcKnob.height / 2);
    const wxPoint ptTo = ptFrom + wxPoint(SHADOW_DRAG, 0);
    if (!wxRect(wxPoint(0, 0), slider.m_rectInParent.GetSize()).Contains(ptTo))
        return -1;
    wxMouseEvent down(wxEVT_LEFT_DOWN), move(wxEVT_MOTION), up(wxEVT_LEFT_UP);
    slider.OnLButtonDown(ptFrom, down);
    slider.OnMouseMove(ptTo, move);
    slider.OnLButtonUp(ptTo, up);
    return slider.GetRawValue();
}

bool MeasureMulti(COrvaneDlg& window, CSAlbumPage& album, const PLACES& places, MULTI_PLACES* pMulti)
{
    CPanelSprite& panel = album.GetToolPanel();
    pMulti->ptMultiTool = ScreenOf(window, panel, panel.GetItem(AlbumTool::MULTI)->rect);
    wxTheApp->CallAfter([&album] { album.PopupMultiShootMenu(); });
    if (!MeasureMenuEntry(window, AlbumCmd::MULTI_NR, &pMulti->ptNrEntry))
        return false;

    CSAlbumPhotoList& list = album.GetPhotoList();
    const wxPoint ptE3 = window.ScreenToClient(At(places, L"e3"));
    const wxPoint ptList = list.ClientToTop(wxPoint(0, 0));
    wxTheApp->CallAfter([&list, ptE3, ptList] {
        wxMouseEvent evt(wxEVT_RIGHT_DOWN);
        list.OnRButtonDown(ptE3 - ptList, evt);
    });
    if (!MeasureMenuEntry(window, AlbumCmd::MULTI_HDR, &pMulti->ptHdrEntry))
        return false;

    // The dialog as the command builds it, without its modal run; its first preview goes to a worker that takes
    // no jobs.
    CSteppedWorker refusing(&window);
    refusing.SetRefuseJobs(true);
    CAlgorithmDialog::SetWorker(&refusing);
    bool bMeasured = false;
    {
        CHDRDialog dlg;
        const CMeasuredDialog measured(dlg);
        dlg.SetPreviewLoader([](const std::wstring&, CHalvicImage8* pImage) { return pImage->Create(64, 48); });
        if (dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()) && dlg.AddPhoto(L"/a.jpg", L"a", 10, SHAKE_MAP()) &&
            dlg.AddPhoto(L"/b.jpg", L"b", 20, SHAKE_MAP()) && dlg.AddPhoto(L"/c.jpg", L"c", 30, SHAKE_MAP()) &&
            dlg.OnInitDialog())
        {
            CSliderSprite& slider = *dlg.GetSlider(CHDRDialog::IDC_SHADOW);
            pMulti->ptShadowKnob = ScreenOf(window, slider, slider.GetKnobRect());
            pMulti->ptShadowFar = pMulti->ptShadowKnob + wxPoint(SHADOW_DRAG, 0);
            const CDialogControl* pOK = dlg.GetDlgItem(CDialogSprite::ID_OK);
            pMulti->ptOK = ScreenOf(window, *pOK, wxRect(wxPoint(0, 0), pOK->m_rectInParent.GetSize()));
            pMulti->nShadowDragged = DraggedShadow(slider);
            bMeasured = pMulti->nShadowDragged >= 0;
        }
    }
    CAlgorithmDialog::SetWorker(nullptr);
    return bMeasured;
}

// The engine on the calling thread over the burst's files, its result kept.
class CDirectHost : public CMultiShotHost
{
public:
    std::vector<MULTI_SHOT> SelectedShots() override { return rgShots; }
    bool OpenResult(const std::wstring& /*szPath*/, const COVDoc& doc) override
    {
        return result.DuplicateFrom(&doc.GetLayer(0)->m_Bmp);
    }
    std::vector<MULTI_SHOT> rgShots;
    CHalvicImage16 result;
};

// The layer the program saved as PNG at szSaved, loaded into *pSaved, equals layer within a level in every channel,
// both brought to 8 bits as the save dialog does (error diffusion: where a merge leaves colours outside sRGB, the
// clipped part is carried to the neighbours, so a plain conversion differs there by several levels).
void ExpectSavedEquals(const CHalvicImage16& layer, const std::string& szSaved, CHalvicImage8* pSaved)
{
    CHalvicImage8 expected;
    ASSERT_TRUE(layer.To8BitWithDither(&expected, COLOR_SPACE_SRGB));
    ASSERT_TRUE(pSaved->LoadFile(wxString::FromUTF8(szSaved).wc_str()));
    ASSERT_EQ(expected.m_nWidth, pSaved->m_nWidth);
    ASSERT_EQ(expected.m_nHeight, pSaved->m_nHeight);
    int nWorst = 0;
    size_t nOff = 0; // pixels more than a level off
    wxRect rcOff;
    for (uint32_t i = 0; i < expected.m_nTotalPixel; ++i)
    {
        const int d = std::max({std::abs(expected.m_pBits[i].r - pSaved->m_pBits[i].r),
                                std::abs(expected.m_pBits[i].g - pSaved->m_pBits[i].g),
                                std::abs(expected.m_pBits[i].b - pSaved->m_pBits[i].b)});
        nWorst = std::max(nWorst, d);
        if (d > 1)
        {
            const wxRect rc(int(i % expected.m_nWidth), int(i / expected.m_nWidth), 1, 1);
            rcOff = nOff++ == 0 ? rc : rcOff.Union(rc);
        }
    }
    EXPECT_LE(nWorst, 1) << szSaved << ": " << nOff << " pixels more than a level off, within x " << rcOff.x
                         << ".." << rcOff.GetRight() << ", y " << rcOff.y << ".." << rcOff.GetBottom();
}

// The HDR command on the calling thread over the bracket's files, No answered to the tripod question: the photos
// with their greys and maps that the dialog gets.
class CDirectHDRHost : public CDirectHost
{
public:
    int ShowMessage(const char* pszKey, const std::wstring& /*szText*/, int /*nIcon*/, int /*nButtons*/) override
    {
        rgKeys.push_back(pszKey);
        return CMultiShotMerge::ANSWER_NO;
    }
    bool RunHDRDialog(const std::vector<HDR_SHOT>& rgGiven, const std::wstring& /*szResultPath*/) override
    {
        rgPhotos = rgGiven;
        return true;
    }
    std::vector<std::string> rgKeys;
    std::vector<HDR_SHOT> rgPhotos;
};

// The bracket's layer saved at szSaved equals CHDRMerge run here on the same decoded exposures, with the maps the
// command's alignment gives, the shares the dialog held at OK and its other sliders at their start (enhance 25,
// radius 10): the photos dark to bright, the middle one the guide and the input.
void ExpectBracketResult(const std::string& szShots, const std::string& szSaved, const CHDRDialog::SHARES& shares,
                         const std::string& szEndedCrc)
{
    CDirectHDRHost direct;
    for (int i = 1; i <= 3; i++)
    {
        const std::string szName = "e" + std::to_string(i);
        direct.rgShots.push_back(MULTI_SHOT{wxString::FromUTF8(szShots + "/" + szName + ".jpg").ToStdWstring(),
                                            wxString(szName).ToStdWstring(), 1});
    }
    ASSERT_TRUE(CMultiShotMerge(direct).RunHDR());
    EXPECT_EQ(std::vector<std::string>{"tripodused"}, direct.rgKeys);
    ASSERT_EQ(3u, direct.rgPhotos.size());
    std::vector<HDR_SHOT> rgSorted = direct.rgPhotos;
    std::stable_sort(rgSorted.begin(), rgSorted.end(),
                     [](const HDR_SHOT& a, const HDR_SHOT& b) { return a.nGray < b.nGray; });
    CHalvicImage8 rgPhotos[3];
    CHDRMerge::_PARAM_ param;
    param.nPhotos = 3;
    for (int i = 0; i < 3; i++)
    {
        ASSERT_TRUE(CImageCodec::LoadImagePreview(rgSorted[i].shot.szPath.c_str(), &rgPhotos[i]));
        param.pPhoto[i] = &rgPhotos[i];
        param.rgMaps[i] = rgSorted[i].map;
    }
    param.pGrayPhoto = &rgPhotos[1];
    param.nEnhance = 25;
    param.nRadius = 10;
    CHDRDialog::FillWeights(shares, /*bThreePhotos=*/true, param);
    CHalvicImage16 input, merged;
    ASSERT_TRUE(input.From8Bit(&rgPhotos[1], 1));
    CHDRMerge merge;
    merge.m_pSrcImage = &input;
    merge.m_pDstImage = &merged;
    merge.m_pParam = &param;
    ASSERT_TRUE(merge.DoAlgorithm());
    // The dialog's layer at its end is this merge to the bit.
    const std::string szCrc = wxString::Format("%08x", unsigned(ImageCrc32(merged))).ToStdString();
    EXPECT_EQ(szCrc, szEndedCrc.substr(0, szCrc.size())) << "the dialog's layer at its end";
    CHalvicImage8 saved;
    ExpectSavedEquals(merged, szSaved, &saved);
}

// The burst's scene as the shot moved by shift shows it, without noise.
std::unique_ptr<CHalvicImage8> CleanShot(std::pair<int, int> shift)
{
    auto rg = WholeShiftedShots(CShotScene(31), PHOTO_W, PHOTO_H, {shift}, 8);
    return std::move(rg.at(0));
}

// The variance of a picture's differences from its clean scene over all three channels, the mean difference taken
// out, inside the largest shift from every edge (where all four shots overlap).
double NoiseVariance(const CHalvicImage8& image, const CHalvicImage8& clean)
{
    constexpr int EDGE = 8;
    double dSum = 0, dSquares = 0;
    size_t n = 0;
    for (int y = EDGE; y < PHOTO_H - EDGE; y++)
        for (int x = EDGE; x < PHOTO_W - EDGE; x++)
        {
            const CPixel8 a = image.GetPixel(x, y), b = clean.GetPixel(x, y);
            for (const int d : {a.r - b.r, a.g - b.g, a.b - b.b})
            {
                dSum += d;
                dSquares += double(d) * d;
                n++;
            }
        }
    const double dMean = dSum / n;
    return dSquares / n - dMean * dMean;
}

void ExpectBurstResult(const std::string& szShots, const std::string& szSaved)
{
    CDirectHost direct;
    for (int i = 1; i <= 4; i++)
    {
        const std::string szName = "n" + std::to_string(i);
        direct.rgShots.push_back(MULTI_SHOT{wxString::FromUTF8(szShots + "/" + szName + ".jpg").ToStdWstring(),
                                            wxString(szName).ToStdWstring(), 1});
    }
    ASSERT_TRUE(CMultiShotMerge(direct).RunNoiseReduction());
    CHalvicImage8 saved;
    ExpectSavedEquals(direct.result, szSaved, &saved);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The noise that reaches the merge is what each decoded shot holds against its clean scene, not the NOISE_SIGMA
    // added before the JPEG was written: the encoder's chroma subsampling and quantisation smooth part of it away.
    // Four independent shots average to a quarter of their mean variance; the merge's rounding down of the mean of
    // four adds the variance of a uniform step of k / 4, k = 0..3 (20 / 256).
    double dShotVariance = 0;
    for (size_t i = 0; i < BURST_SHIFTS.size(); i++)
    {
        CHalvicImage8 decoded;
        ASSERT_TRUE(CImageCodec::LoadImagePreview(
            wxString::FromUTF8(szShots + "/n" + std::to_string(i + 1) + ".jpg").wc_str(), &decoded));
        dShotVariance += NoiseVariance(decoded, *CleanShot(BURST_SHIFTS[i]));
    }
    dShotVariance /= double(BURST_SHIFTS.size());
    const double dExpected = std::sqrt(dShotVariance / BURST_SHIFTS.size() + 20.0 / 256.0);
    // The reference is the third shot: the saved picture against the clean scene as that shot shows it.
    const double dNoise = std::sqrt(NoiseVariance(saved, *CleanShot(BURST_SHIFTS[2])));
    std::printf("burst: noise in the overlap %.2f levels; each decoded shot %.2f, so %.2f expected (sigma %d before "
                "the JPEG: %.2f)\n",
                dNoise, std::sqrt(dShotVariance), dExpected, NOISE_SIGMA, NOISE_SIGMA / 2.0);
    EXPECT_NEAR(dNoise, dExpected, 0.1 * dExpected);
}
// The shown editor page saved as PNG at szPath through the save tool, its PNG tile and the file chooser.
void SaveAsPng(const CProgramRun& run, const CRoadLog& log, wxPoint ptSave, wxPoint ptPngTile, const std::string& szPath,
               CRoadShots& shots, const wxRect& rcScreen)
{
    const size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(ptSave));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    ASSERT_TRUE(RoadInput::Click(ptPngTile));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szPath, &shots));
    ASSERT_TRUE(log.WaitFor("File written: " + szPath, nullptr, nMark)) << run.Errors();
}
} // namespace

TEST(MultiShotRoadE2E, ANewUserMergesABurstAndABracketAndMeetsTheFailures)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("MultiShotRoad");
    const CRoadLog log(folders.File("program.log"));
    const wxRect rcScreen(0, 0, 1280, 1024);
    const std::string szShots = MakeShotFolder(folders);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    PLACES places;
    MULTI_PLACES multi;
    bool bMulti = false;
    wxPoint ptSave, ptPngTile;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(Measure(&places, [&](COrvaneDlg& window, CSAlbumPage& album) {
            bMulti = MeasureMulti(window, album, places, &multi);
        }));
        CRoadTwin twin;
        ASSERT_TRUE(twin.Open(szShots + "/n1.jpg"));
        ASSERT_TRUE(twin.ReadSaveAsPng(&ptSave, &ptPngTile));
    }
    ASSERT_TRUE(bMulti);

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szShots + "/, ")) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("album");

    // 1. The burst: tool 5, noise reduction; the alignments pass, the suggestion is answered, the page opens.
    ASSERT_TRUE(SelectItems(places, {L"n1", L"n2", L"n3", L"n4"}));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("burst-selected");
    ASSERT_TRUE(RoadInput::Click(multi.ptMultiTool));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("multi-menu");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(multi.ptNrEntry));
    ASSERT_TRUE(log.WaitFor("Message box: " + ShippedText(L"Sharpensuggest"), nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("sharpen-suggested");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    std::string szOpened;
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers, 1600x1200", &szOpened, nMark)) << run.Errors();
    EXPECT_NE(std::string::npos, szOpened.find("n1(" + ShippedText(L"merge") + ").jpg")) << szOpened;
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("burst-merged");

    // Its layer saved as PNG through the save dialog equals the merge run here on the same files within a level, and
    // its noise where all four shots overlap is about sigma / sqrt(4).
    const std::string szSaved = folders.File("burst.png");
    SaveAsPng(run, log, ptSave, ptPngTile, szSaved, shots, rcScreen);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ExpectBurstResult(szShots, szSaved);

    // 2. The bracket: a right click, the HDR entry, No to the tripod; the dialog previews, the shadows move, OK.
    ASSERT_TRUE(RoadInput::Click(places.ptAlbumTitle));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    wxMilliSleep(800);
    CHalvicImage8 middle8;
    CHalvicImage16 middle;
    ASSERT_TRUE(CImageCodec::LoadImagePreview(wxString::FromUTF8(szShots + "/e2.jpg").wc_str(), &middle8));
    ASSERT_TRUE(middle.From8Bit(&middle8, 1));
    const std::string szMiddleLayer =
        wxString::Format("layer %ux%u %08x", PHOTO_W, PHOTO_H, unsigned(ImageCrc32(middle))).ToStdString();
    const auto runHDR = [&](bool bOK) {
        ASSERT_TRUE(SelectItems(places, {L"e1", L"e2", L"e3"}));
        ASSERT_TRUE(RoadInput::Click(At(places, L"e3"), wxMOUSE_BTN_RIGHT));
        ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
        shots.Take(bOK ? "bracket-menu" : "bracket-menu-again");
        nMark = log.Mark();
        ASSERT_TRUE(RoadInput::Click(multi.ptHdrEntry));
        ASSERT_TRUE(log.WaitFor("Message box: " + ShippedText(L"tripodused"), nullptr, nMark)) << run.Errors();
        ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
        ASSERT_TRUE(RoadInput::Key('N'));
        ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark)) << run.Errors();
        // The dialog's document is the exposure of the median grey, e2, as the program decodes it.
        ASSERT_TRUE(log.WaitFor("Dialog opened: IDD_DLG_HDR, " + szMiddleLayer, nullptr, nMark)) << run.Errors();
        wxMilliSleep(2000);
        ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
        shots.Take(bOK ? "hdr-dialog" : "hdr-dialog-again");
        if (!bOK)
        {
            ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
            return;
        }
        ASSERT_TRUE(RoadInput::Drag({multi.ptShadowKnob, multi.ptShadowFar}));
        wxMilliSleep(1000);
        ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
        shots.Take("hdr-shadows-moved");
        ASSERT_TRUE(RoadInput::Click(multi.ptOK));
    };
    runHDR(true);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::string szEndedCrc;
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_HDR, 5100, layer 1600x1200 ", &szEndedCrc, nMark)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers, 1600x1200", &szOpened, nMark)) << run.Errors();
    EXPECT_NE(std::string::npos, szOpened.find("e2(" + ShippedText(L"merge") + ").jpg"))
        << "the exposure of the median grey is the reference: " << szOpened;
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("bracket-merged");

    // Its layer saved as PNG equals CHDRMerge run here with the shares the drag left and the command's maps.
    const std::string szBracket = folders.File("bracket.png");
    SaveAsPng(run, log, ptSave, ptPngTile, szBracket, shots, rcScreen);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const CHDRDialog::SHARES dragged = CHDRDialog::LinkShares(
        CHDRDialog::IDC_SHADOW, CHDRDialog::SHARES{multi.nShadowDragged, 30, 50}, /*bMidEnabled=*/true);
    std::printf("bracket: the drag left shares %d / %d / %d\n", dragged.nShadow, dragged.nMid, dragged.nHigh);
    ExpectBracketResult(szShots, szBracket, dragged, szEndedCrc);

    ASSERT_TRUE(RoadInput::Click(places.ptAlbumTitle));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    wxMilliSleep(800);
    runHDR(false);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_HDR, 5101, " + szMiddleLayer, nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    EXPECT_FALSE(log.WaitFor("Editor page opened: ", nullptr, nMark, 1500)) << "Cancel opens nothing";
    shots.Take("bracket-cancelled");

    // 3. A truncated JPEG among the selection: "unexpect", no page.
    ASSERT_TRUE(SelectItems(places, {L"a-broken", L"e1"}));
    ASSERT_TRUE(RoadInput::Click(multi.ptMultiTool));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(multi.ptNrEntry));
    ASSERT_TRUE(log.WaitFor("Message box: " + ShippedText(L"unexpect"), nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("broken");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    EXPECT_FALSE(log.WaitFor("Editor page opened: ", nullptr, nMark, 1500));

    // 4. A photo of another scene: "photonotsame" with its name, and No ends the command.
    ASSERT_TRUE(SelectItems(places, {L"n1", L"z1"}));
    ASSERT_TRUE(RoadInput::Click(multi.ptMultiTool));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(multi.ptNrEntry));
    std::string szAsked;
    ASSERT_TRUE(log.WaitFor("Message box: ", &szAsked, nMark)) << run.Errors();
    EXPECT_NE(std::string::npos, szAsked.find("z1")) << szAsked;
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("not-same");
    ASSERT_TRUE(RoadInput::Key('N'));
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark)) << run.Errors();
    wxMilliSleep(1000);
    const std::vector<std::string> rgLines = log.Lines();
    int nBoxes = 0;
    for (size_t i = nMark; i < rgLines.size(); i++)
        nBoxes += rgLines[i].rfind("Message box: ", 0) == 0;
    EXPECT_EQ(1, nBoxes) << "No ends the command without another box";
    EXPECT_FALSE(log.WaitFor("Editor page opened: ", nullptr, nMark, 500));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("ended");
}
