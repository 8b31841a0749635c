// The batch print road of a new user through the built program, driven through the X server with GTK's own page
// setup and print dialogs: a folder of three generated photos (4:3 landscape, 2:3 portrait, 3:2 landscape), all
// three selected in the album, the print tool, the page setup answered with A4; in the dialog "4 x 6" chosen, a copy
// for every photo, arranged on two pages; OK, the preparation, and the print dialog answered with "Print to File" and
// a PDF path: two A4 pages, two copies on the first and one on the second, each 600 x 400 pixels at 100 dpi, turned
// and centred in its half of the page and matching the prepared copy of its photo. A second run with a photo taken
// from its folder after it was added names that photo, prints nothing and writes no file. Where the controls lie
// comes from a twin of the window made in this process before the program starts. Screenshots of every step go to
// <build>/Road/BatchPrintRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <wx/utils.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/BatchPrintRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace fs = std::filesystem;

namespace
{
// pdftoppm's resolution for the checks: a 6 x 4 inch copy shows 600 x 400 pixels.
constexpr int CHECK_DPI = 100;
// The printed copy against the prepared one scaled to its size (smooth ramps, resampled twice).
constexpr double LEAST_PSNR = 28.0;

struct PHOTO
{
    const char* pszName;
    int nWidth;
    int nHeight;
};
const PHOTO PHOTOS[] = {{"p1", 1200, 900}, {"p2", 900, 1350}, {"p3", 1350, 900}};

// A photo of smooth ramps that differ from photo to photo, never the paper's white.
void WritePhoto(const std::string& szPath, const PHOTO& photo, int nSeed)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(uint32_t(photo.nWidth), uint32_t(photo.nHeight)));
    for (int y = 0; y < photo.nHeight; ++y)
        for (int x = 0; x < photo.nWidth; ++x)
            img.m_pBits[size_t(y) * size_t(photo.nWidth) + size_t(x)] =
                CPixel8(uint8_t(20 + x * 180 / photo.nWidth), uint8_t(20 + y * 180 / photo.nHeight),
                        uint8_t(40 + nSeed * 60), 255);
    ASSERT_TRUE(CImageCodec().SaveJpegFile(wxString::FromUTF8(szPath).wc_str(), &img, 95, 72));
}

// *pPart = the part of the picture inside rc.
bool Part(const CHalvicImage8& picture, const wxRect& rc, CHalvicImage8* pPart)
{
    if (!pPart->Create(uint32_t(rc.width), uint32_t(rc.height)))
        return false;
    for (int y = 0; y < rc.height; ++y)
        for (int x = 0; x < rc.width; ++x)
            *pPart->GetBuffer(x, y) = picture.GetPixel(rc.x + x, rc.y + y);
    return true;
}

} // namespace

TEST(BatchPrintRoadE2E, ANewUserPrintsThreePhotosAsFourBySixCopiesOnTwoA4Pages)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    ASSERT_EQ(0, std::system("command -v pdftoppm > /dev/null && command -v pdfinfo > /dev/null"))
        << "poppler-utils (tools/install-deps.sh) reads the printed PDF";
    CShellFolders folders;
    CRoadShots shots("BatchPrintRoad");
    const CRoadLog log(folders.File("program.log"));

    // 1. The folder of three photos, named by the settings as the last album folder.
    const std::string szPhotos = folders.File("home/Photos");
    fs::create_directories(szPhotos);
    for (int i = 0; i < 3; ++i)
        WritePhoto(szPhotos + "/" + PHOTOS[i].pszName + ".jpg", PHOTOS[i], i);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    wcscpy(g_Data.m_szLastAlbum, wxString::FromUTF8(szPhotos + "/").wc_str());
    g_Data.m_rgSearchPaths.clear();
    ASSERT_TRUE(g_Data.SaveConfig());

    AlbumRoad::PLACES album;
    BatchPrintRoad::PLACES dialog;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(AlbumRoad::Measure(&album, [&](COrvaneDlg& window, CSAlbumPage& page) {
            BatchPrintRoad::Measure(window, page, album.ptEmptyList, &dialog);
        }));
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ")) << run.Errors();
    ASSERT_TRUE(BatchPrintRoad::Still());
    shots.Take("album");

    // 2. The dialog with the three photos; 4 x 6 for all, arranged on two pages.
    ASSERT_EQ("", BatchPrintRoad::OpenDialog(run, log, dialog, &shots));
    shots.Take("dialog");
    EXPECT_EQ("3 copies, 2 pages", BatchPrintRoad::ArrangeFourBySix(log, dialog, 1));
    shots.Take("arranged");

    // 3. OK: the preparation, then the print dialog answered with a PDF file.
    const std::string szPdf = folders.File("home") + "/batch.pdf";
    {
        const size_t nMark = log.Mark();
        const size_t nWindows = RoadWindows(run.Pid()).size();
        ASSERT_TRUE(RoadInput::Click(dialog.ptOk));
        ASSERT_TRUE(log.WaitFor(std::string(BatchPrintRoad::PREPARING_LINE) + "3 tasks", nullptr, nMark));
        shots.Take("preparing");
        ASSERT_TRUE(RoadAnswerPrintDialog(run.Pid(), nWindows, szPdf, &shots));
        std::string szEnd;
        ASSERT_TRUE(log.WaitFor("Print job ended: ", &szEnd, nMark)) << run.Errors();
        EXPECT_EQ("printed 2 pages", szEnd);
        ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_BATCH_PRINT, 5100", nullptr, nMark));
        ASSERT_TRUE(BatchPrintRoad::Still());
        shots.Take("printed");
    }

    // 4. Two A4 pages: p1 and p2 on the first (packed by name), p3 on the second, each turned into its half.
    const ROAD_PDF_INFO info = RoadPdfInfo(szPdf);
    EXPECT_EQ(2, info.nPages);
    EXPECT_NEAR(595, info.dWidthPt, 1);
    EXPECT_NEAR(842, info.dHeightPt, 1);
    const struct
    {
        int nPage;
        bool bBottom;
        int nPhoto;
    } rgCopies[] = {{1, false, 0}, {1, true, 1}, {2, false, 2}};
    for (const auto& c : rgCopies)
    {
        SCOPED_TRACE(PHOTOS[c.nPhoto].pszName);
        CHalvicImage8 page;
        ASSERT_TRUE(RoadRenderPdfPage(szPdf, c.nPage, CHECK_DPI, &page));
        const int nHalf = int(page.m_nHeight) / 2;
        CHalvicImage8 half;
        ASSERT_TRUE(Part(page, wxRect(0, c.bBottom ? nHalf : 0, int(page.m_nWidth), nHalf), &half));
        const wxRect rc = RoadBoundsOf(half, [](const CPixel8& px) { return std::min({px.r, px.g, px.b}) < 230; });
        EXPECT_NEAR(600, rc.width, 1);
        EXPECT_NEAR(400, rc.height, 1);
        EXPECT_NEAR(half.m_nWidth / 2.0, rc.x + rc.width / 2.0, 1.5) << "centred across";
        EXPECT_NEAR(half.m_nHeight / 2.0, rc.y + rc.height / 2.0, 1.5) << "centred down its half";
        CHalvicImage8 prepared;
        ASSERT_TRUE(BatchPrintRoad::PreparedFourBySix(szPhotos + "/" + PHOTOS[c.nPhoto].pszName + ".jpg",
                                 folders.File(std::string("prepared-") + PHOTOS[c.nPhoto].pszName + ".png"),
                                 &prepared));
        EXPECT_GE(RoadPsnrAgainst(half, rc, prepared), LEAST_PSNR);
    }

    // 5. A second run: p2 goes from its folder after it was added; the failure names it and nothing is printed.
    ASSERT_EQ("", BatchPrintRoad::OpenDialog(run, log, dialog, &shots));
    EXPECT_EQ("3 copies, 2 pages", BatchPrintRoad::ArrangeFourBySix(log, dialog, 1));
    fs::rename(szPhotos + "/p2.jpg", folders.File("p2-elsewhere.jpg"));
    const std::string szSecondPdf = folders.File("home") + "/second.pdf";
    const size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(dialog.ptOk));
    std::string szFailure;
    ASSERT_TRUE(log.WaitFor("Batch print failed: ", &szFailure, nMark)) << run.Errors();
    EXPECT_NE(std::string::npos, szFailure.find("p2")) << szFailure;
    ASSERT_TRUE(BatchPrintRoad::Still());
    shots.Take("failure-named");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_BATCH_PRINT, 5101", nullptr, nMark));
    ASSERT_TRUE(BatchPrintRoad::Still());
    shots.Take("nothing-printed");
    EXPECT_FALSE(fs::exists(szSecondPdf));
    size_t nPdfs = 0;
    for (const auto& entry : fs::directory_iterator(folders.File("home")))
        nPdfs += entry.path().extension() == ".pdf";
    EXPECT_EQ(1u, nPdfs) << "only the first run's file";

    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}
