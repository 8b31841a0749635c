// The single-photo print road of the program as a new user walks it, the built program driven as a child process
// through the X server with GTK's own page setup and print dialogs: a generated 3000 x 2000 photo given with -o; the
// editor's print item, the page setup answered with A4; the dialog opens at 8.26 x 5.51 inches, 4 typed into the
// width gives 2.66, left and top chosen from the alignment menus; OK, and the print dialog answered with "Print to
// File" and a PDF path: one A4 page whose photo lies at the top-left corner, 400 x 266 pixels at 100 dpi, matching the
// photo scaled down; a second print centred both ways puts it in the page's middle; Cancel in the page setup opens
// nothing, and Cancel in the print dialog writes no file and closes the dialog. Every step leaves a screenshot in
// <build>/Road/PrintPdf/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/PrintRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t PHOTO_W = 3000;
constexpr uint32_t PHOTO_H = 2000;
// pdftoppm's resolution for the checks: a 4-inch-wide photo shows 400 pixels wide.
constexpr int CHECK_DPI = 100;
// The printed photo against the photo scaled down to its size (a smooth ramp, resampled twice).
constexpr double LEAST_PSNR = 30.0;
const char* const OPENED_AT_LARGEST = "8.26 x 5.51 in, Center, Center";
const char* const WIDTH_FOUR = "4 x 2.66 in, Center, Center";
// The dialog framework's lines of the dialog's opening and of its end with OK.
const char* const OPENED_LINE = "Dialog opened: IDD_DLG_PRINT";
const char* const ENDED_LINE = "Dialog ended: IDD_DLG_PRINT, 5100";
} // namespace

TEST(PrintPdfRoadE2E, ANewUserPrintsAPhotoFourInchesWideToAPdfAtTheCornerAndCentred)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    ASSERT_EQ(0, std::system("command -v pdftoppm > /dev/null && command -v pdfinfo > /dev/null"))
        << "poppler-utils (tools/install-deps.sh) reads the printed PDF";
    CShellFolders folders;
    CRoadShots shots("PrintPdf");
    const CRoadLog log(folders.File("program.log"));

    // 1. The photo: red rising to the right, green downwards, blue falling, never the paper's white.
    const std::string szPhoto = folders.File("photo.png");
    ASSERT_TRUE(RoadWritePhoto(*TestImages::Ramp16(PHOTO_W, PHOTO_H), szPhoto));
    CHalvicImage8 photo;
    ASSERT_TRUE(photo.LoadFile(wxString::FromUTF8(szPhoto).wc_str()));
    PrintRoad::PLACES places;
    ASSERT_TRUE(PrintRoad::ReadPlaces(szPhoto, &places));

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    const wxRect rcMain = RoadWindowRect(run.FindWindow());
    ASSERT_TRUE(RoadWaitForStillScreen(rcMain));
    CHalvicImage8 editorShown;
    ASSERT_TRUE(RoadGrabScreen(&editorShown));
    shots.Take("photo-opened");

    // 2. The print item, A4: 8.26 x 5.51; 4 typed into the width; left, then top.
    ASSERT_EQ(OPENED_AT_LARGEST, PrintRoad::OpenDialog(run, log, places, ROAD_PAPER_A4, &shots));
    shots.Take("first-dialog");
    ASSERT_EQ(WIDTH_FOUR, PrintRoad::TypeWidth(log, places, "4"));
    shots.Take("width-four");
    EXPECT_EQ("4 x 2.66 in, Left, Center", PrintRoad::ChooseAlignment(log, places, places.ptAlignH, places.ptLeft));
    EXPECT_EQ("4 x 2.66 in, Left, Top", PrintRoad::ChooseAlignment(log, places, places.ptAlignV, places.ptTop));
    shots.Take("left-top");

    // 3. OK, printed to a PDF file: one A4 page, the photo at its top-left corner.
    const std::string szCorner = folders.File("home") + "/corner.pdf";
    EXPECT_EQ("printed 1 pages", PrintRoad::PrintTo(run, log, places, szCorner, &shots));
    ASSERT_TRUE(RoadWaitForScreen(editorShown, rcMain)) << "the dialog closed";
    shots.Take("corner-printed");
    const ROAD_PDF_INFO info = RoadPdfInfo(szCorner);
    EXPECT_EQ(1, info.nPages);
    EXPECT_NEAR(595, info.dWidthPt, 1);
    EXPECT_NEAR(842, info.dHeightPt, 1);
    CHalvicImage8 page;
    const wxRect rcCorner = PrintRoad::PrintedPhoto(szCorner, 1, CHECK_DPI, &page);
    EXPECT_NEAR(0, rcCorner.x, 1);
    EXPECT_NEAR(0, rcCorner.y, 1);
    EXPECT_NEAR(400, rcCorner.width, 1);
    EXPECT_NEAR(266, rcCorner.height, 1);
    EXPECT_GE(RoadPsnrAgainst(page, rcCorner, photo), LEAST_PSNR);

    // A second print at the same size, centred both ways: the photo's middle is the page's.
    ASSERT_EQ(OPENED_AT_LARGEST, PrintRoad::OpenDialog(run, log, places, ROAD_PAPER_A4, &shots));
    ASSERT_EQ(WIDTH_FOUR, PrintRoad::TypeWidth(log, places, "4"));
    shots.Take("second-dialog");
    const std::string szCentred = folders.File("home") + "/centred.pdf";
    EXPECT_EQ("printed 1 pages", PrintRoad::PrintTo(run, log, places, szCentred, &shots));
    ASSERT_TRUE(RoadWaitForScreen(editorShown, rcMain)) << "the dialog closed";
    shots.Take("centred-printed");
    const wxRect rcCentred = PrintRoad::PrintedPhoto(szCentred, 1, CHECK_DPI, &page);
    EXPECT_NEAR(page.m_nWidth / 2.0, rcCentred.x + rcCentred.width / 2.0, 1);
    EXPECT_NEAR(page.m_nHeight / 2.0, rcCentred.y + rcCentred.height / 2.0, 1);
    EXPECT_NEAR(400, rcCentred.width, 1);
    EXPECT_GE(RoadPsnrAgainst(page, rcCentred, photo), LEAST_PSNR);

    // 4. Cancel in the page setup: no dialog.
    const size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptPrint));
    ASSERT_TRUE(RoadAnswerPageSetup(run.Pid(), nWindows, -1, &shots));
    ASSERT_TRUE(RoadWaitForScreen(editorShown, rcMain)) << "nothing opened";
    shots.Take("page-setup-cancelled");
    const std::vector<std::string> rgLines = log.Lines();
    for (size_t i = nMark; i < rgLines.size(); i++)
    {
        EXPECT_NE(0u, rgLines[i].rfind(PrintRoad::PLACEMENT_LINE, 0)) << "a dialog opened: " << rgLines[i];
        EXPECT_NE(0u, rgLines[i].rfind(OPENED_LINE, 0)) << "a dialog opened: " << rgLines[i];
    }

    // Cancel in the print dialog: no file, and the dialog closes.
    ASSERT_EQ(OPENED_AT_LARGEST, PrintRoad::OpenDialog(run, log, places, ROAD_PAPER_A4, &shots));
    const size_t nPrintMark = log.Mark();
    EXPECT_EQ("cancelled", PrintRoad::PrintTo(run, log, places, std::string(), &shots));
    EXPECT_TRUE(log.WaitFor(ENDED_LINE, nullptr, nPrintMark)) << "the dialog closed with OK whatever the job's outcome";
    ASSERT_TRUE(RoadWaitForScreen(editorShown, rcMain)) << "the dialog closed";
    shots.Take("print-cancelled");
    size_t nPdfs = 0;
    for (const auto& entry : fs::directory_iterator(folders.File("home")))
        nPdfs += entry.path().extension() == ".pdf";
    EXPECT_EQ(2u, nPdfs) << "only the two printed files";

    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}
