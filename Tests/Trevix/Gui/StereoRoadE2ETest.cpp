// The album's stereo merge as a new user meets it: the built program started on a folder of two 1600 x 1200 views
// of one scene, the second's content 12 pixels right of and 4 above the first's, and a third view of that scene,
// driven through the X server. The two selected, tool 5 and "menuMulti3D": the dialog shows the anaglyph and logs
// the offset (12, -4); swap logs (-12, 4); side by side, then the anaglyph again; a click on the picture aligns there
// and finds the same offset; OK and a path typed into the file chooser write an MPO whose two MP entries land on
// start-of-image markers, whose images decode to the common area of 1588 x 1196 of the swapped views (the former
// second view first) above a pinned PSNR for quality 92, and in which exiftool finds two images. All three views
// selected give "leftright". Screenshots of every step go to <build>/Road/StereoRoad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Album/Merge3DDlg.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/MpoFileParse.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

using namespace AlbumRoad;
namespace fs = std::filesystem;

namespace
{
// The views: the second's content lies (12, -4) from the first's; the third is another step along.
const std::vector<std::pair<int, int>> VIEW_SHIFTS = {{0, 0}, {12, -4}, {24, -8}};
constexpr int DX = 12;
constexpr int DY = -4;
// Quality 92 keeps the textured scene above this against the views it was encoded from (44.4 dB measured).
constexpr double MIN_PSNR = 42.0;

// Writes the views as JPEGs v1.jpg .. v3.jpg; the folder and the settings naming it as the last album folder.
std::string MakeViewFolder(const CShellFolders& folders)
{
    const std::string szViews = folders.File("home/Stereo");
    fs::create_directories(szViews);
    auto rg = WholeShiftedShots(CShotScene(57), PHOTO_W, PHOTO_H, VIEW_SHIFTS, 32);
    EXPECT_EQ(VIEW_SHIFTS.size(), rg.size());
    for (size_t n = 0; n < rg.size(); n++)
    {
        const std::string szPath = szViews + "/v" + std::to_string(n + 1) + ".jpg";
        EXPECT_TRUE(CImageCodec().SaveJpegFile(wxString::FromUTF8(szPath).wc_str(), rg[n].get(), 95, 72));
    }
    EXPECT_TRUE(NameAlbumFolder(folders, szViews));
    return szViews;
}

// Where the stereo parts lie on the screen.
struct STEREO_PLACES
{
    wxPoint ptMultiTool;
    wxPoint pt3DEntry; // "menuMulti3D" in the multi-shot menu
    wxPoint ptSwap, ptSideBySide, ptAnaglyph;
    wxPoint ptPick;    // a textured point of the anaglyph, inside the picked part
    wxPoint ptOK;
};

// The dialog as the command builds it on the two views, without its modal run.
bool MeasureStereo(COrvaneDlg& window, CSAlbumPage& album, const std::string& szViews, STEREO_PLACES* pPlaces)
{
    CPanelSprite& panel = album.GetToolPanel();
    pPlaces->ptMultiTool = ScreenOf(window, panel, panel.GetItem(AlbumTool::MULTI)->rect);
    wxTheApp->CallAfter([&album] { album.PopupMultiShootMenu(); });
    if (!MeasureMenuEntry(window, AlbumCmd::MULTI_3D, &pPlaces->pt3DEntry))
        return false;
    bool bMeasured = false;
    C3DMergeDlg dlg;
    const CMeasuredDialog measured(dlg);
    if (dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()) &&
        dlg.AddImage(wxString::FromUTF8(szViews + "/v1.jpg").ToStdWstring(),
                     wxString::FromUTF8(szViews + "/v2.jpg").ToStdWstring()) &&
        dlg.OnInitDialog())
    {
        CPanelSprite& bar = dlg.GetToolbar();
        pPlaces->ptSwap = ScreenOf(window, bar, bar.GetItem(C3DMergeDlg::ITEM_SWAP)->rect);
        pPlaces->ptSideBySide = ScreenOf(window, bar, bar.GetItem(C3DMergeDlg::ITEM_SIDE_BY_SIDE)->rect);
        pPlaces->ptAnaglyph = ScreenOf(window, bar, bar.GetItem(C3DMergeDlg::ITEM_ANAGLYPH)->rect);
        const wxRect d = dlg.GetDisplayRect();
        const wxPoint ptPick(d.x + d.width * 3 / 10, d.y + d.height * 2 / 5);
        pPlaces->ptPick = ScreenOf(window, dlg, wxRect(ptPick, wxSize(1, 1)));
        const CDialogControl* pOK = dlg.GetDlgItem(CDialogSprite::ID_OK);
        pPlaces->ptOK = ScreenOf(window, *pOK, wxRect(wxPoint(0, 0), pOK->m_rectInParent.GetSize()));
        bMeasured = dlg.IsPickPoint(ptPick);
    }
    return bMeasured;
}

// The MPO file: two MP entries on start-of-image markers whose images decode to the crops of the views (decoded as
// the program decodes them) at their common area.
void ExpectMpo(const std::string& szMpo, const std::string& szFirstView, const CRectI& rcFirst,
               const std::string& szSecondView, const CRectI& rcSecond)
{
    std::vector<uint8_t> rgFile;
    ASSERT_TRUE(ReadFileBytes(szMpo.c_str(), size_t(1) << 28, rgFile));
    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ("", index.szError);
    ASSERT_EQ(2u, index.nImages);
    ASSERT_EQ(2u, index.rgEntries.size());
    EXPECT_EQ(0u, index.rgEntries[0].nFileOffset);
    EXPECT_EQ(index.rgEntries[0].nSize, index.rgEntries[1].nFileOffset) << "the second image follows the first";
    EXPECT_EQ(rgFile.size(), index.rgEntries[1].nFileOffset + index.rgEntries[1].nSize);
    const std::string rgViews[2] = {szFirstView, szSecondView};
    const CRectI rgAreas[2] = {rcFirst, rcSecond};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const MPO_TEST_ENTRY& e = index.rgEntries[i];
        ASSERT_LE(e.nFileOffset + e.nSize, rgFile.size());
        EXPECT_EQ(0xFF, rgFile[e.nFileOffset]);
        EXPECT_EQ(0xD8, rgFile[e.nFileOffset + 1]) << "the entry lands on a start-of-image marker";
        CHalvicImage8 decoded, view;
        ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data() + e.nFileOffset, e.nSize, &decoded));
        EXPECT_EQ(uint32_t(PHOTO_W - DX), decoded.m_nWidth);
        EXPECT_EQ(uint32_t(PHOTO_H + DY), decoded.m_nHeight);
        ASSERT_TRUE(CImageCodec::LoadImagePreview(wxString::FromUTF8(rgViews[i]).wc_str(), &view));
        const CRectI& rc = rgAreas[i];
        const auto pCrop = TestImages::Crop(view, rc.x, rc.y, rc.width, rc.height);
        ASSERT_TRUE(pCrop);
        const double dPsnr = TestImages::Psnr(*pCrop, decoded);
        std::printf("stereo: image %zu of the file, PSNR %.2f dB against its view's crop\n", i + 1, dPsnr);
        EXPECT_GT(dPsnr, MIN_PSNR);
    }
    // An independent reader of the format finds the two images.
    if (std::system("command -v exiftool > /dev/null 2>&1") == 0)
    {
        const std::string szCommand = "exiftool -s -s -s -MPF:NumberOfImages '" + szMpo + "'";
        FILE* pPipe = popen(szCommand.c_str(), "r");
        ASSERT_TRUE(pPipe);
        char szLine[64] = {};
        const bool bRead = std::fgets(szLine, sizeof(szLine), pPipe) != nullptr;
        pclose(pPipe);
        EXPECT_TRUE(bRead);
        EXPECT_EQ(2, std::atoi(szLine)) << "exiftool -MPF:NumberOfImages: " << szLine;
    }
}
} // namespace

TEST(StereoRoadE2E, ANewUserMergesTwoViewsIntoAnMpoFile)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("StereoRoad");
    const CRoadLog log(folders.File("program.log"));
    const wxRect rcScreen(0, 0, 1280, 1024);
    const std::string szViews = MakeViewFolder(folders);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    PLACES places;
    STEREO_PLACES stereo;
    bool bStereo = false;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(Measure(&places, [&](COrvaneDlg& window, CSAlbumPage& album) {
            bStereo = MeasureStereo(window, album, szViews, &stereo);
        }));
    }
    ASSERT_TRUE(bStereo);

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szViews + "/, ")) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("album");

    // 1. The two views, tool 5, the stereo merge: the dialog opens on the anaglyph of the pair aligned.
    ASSERT_TRUE(SelectItems(places, {L"v1", L"v2"}));
    ASSERT_TRUE(RoadInput::Click(stereo.ptMultiTool));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("multi-menu");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(stereo.pt3DEntry));
    ASSERT_TRUE(log.WaitFor("Stereo offset: 12, -4", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Dialog opened: IDD_DLG_3DMAKER, ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("anaglyph");

    // 2. Swap, side by side, the anaglyph again.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(stereo.ptSwap));
    ASSERT_TRUE(log.WaitFor("Stereo offset: -12, 4", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("swapped");
    ASSERT_TRUE(RoadInput::Click(stereo.ptSideBySide));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("side-by-side");
    ASSERT_TRUE(RoadInput::Click(stereo.ptAnaglyph));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("anaglyph-again");

    // 3. A click on the picture aligns there: the same offset.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(stereo.ptPick));
    ASSERT_TRUE(log.WaitFor("Stereo offset: -12, 4", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("picked");

    // 4. OK, a path typed into the file chooser: the MPO of the swapped pair.
    const std::string szMpo = folders.File("home/pair.mpo");
    nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(stereo.ptOK));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szMpo, &shots));
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_3DMAKER, 5100", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("saved");
    // Offset (-12, 4) with v2 the reference: the common area lies at (12, 0) of v2 and (0, 4) of v1.
    ExpectMpo(szMpo, szViews + "/v2.jpg", CRectI(DX, 0, PHOTO_W - DX, PHOTO_H + DY), szViews + "/v1.jpg",
              CRectI(0, -DY, PHOTO_W - DX, PHOTO_H + DY));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // 5. Three views: "leftright".
    ASSERT_TRUE(SelectItems(places, {L"v1", L"v2", L"v3"}));
    ASSERT_TRUE(RoadInput::Click(stereo.ptMultiTool));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(stereo.pt3DEntry));
    ASSERT_TRUE(log.WaitFor("Message box: " + ShippedText(L"leftright"), nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("three-views");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark)) << run.Errors();
    EXPECT_FALSE(log.WaitFor("Dialog opened: IDD_DLG_3DMAKER", nullptr, nMark, 1000));
    ASSERT_TRUE(RoadWaitForStillScreen(rcScreen));
    shots.Take("ended");
}
