// The window library's print backend on a real X display, its GTK dialogs answered through the X server as a user
// answers them (the road harness's helpers, run from a timer inside the dialogs' own loops): the A4 page setup gives
// 2100 x 2970 dots, 600 device pixels per inch and a paper rectangle that holds the page, and US Letter the page
// setup's millimetres x 10; Escape in the page setup changes nothing; a page printed to a PDF file through "Print to
// File" puts the picture where it was placed, read back with pdftoppm at 100 dpi; and a two-page printout gives two
// pages (the window library's default page range is the first page alone). Screenshots of each dialog go to
// <build>/Road/WxPrint/<test>.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "Lib/ImageCore/PrintManage/PrintDialog.h"
#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Lib/ImageCore/PrintManage/Wx/WxPrintBackend.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
// Runs an answer once the dialog's window shows (a window of the process beyond the nWindowsBefore it had), from a
// timer tick inside the dialog's own loop: a tick that comes while the dialog is still being made only looks again
// later, since the dialog cannot show while the tick runs.
class CAnswerTimer : public wxTimer
{
public:
    CAnswerTimer(size_t nWindowsBefore, std::function<bool()> fnAnswer)
        : m_nWindowsBefore(nWindowsBefore), m_fnAnswer(std::move(fnAnswer))
    {
        StartOnce(LOOK_MS);
    }
    void Notify() override
    {
        if (RoadWindows(getpid()).size() <= m_nWindowsBefore)
            StartOnce(LOOK_MS);
        else
            m_bAnswered = m_fnAnswer();
    }
    bool m_bAnswered = false;

private:
    static constexpr int LOOK_MS = 200;
    size_t m_nWindowsBefore;
    std::function<bool()> m_fnAnswer;
};

// GTK's dialogs open at the screen's top-left corner without a window manager; where the print dialog's first printer
// row ("Print to File") and its file button lie with the tests' theme.
const wxPoint PRINT_TO_FILE_ROW(84, 86);
const wxPoint PRINT_FILE_BUTTON(145, 295);
// Time the dialogs take to appear or to follow an action on a loaded machine.
constexpr int SETTLE_MS = 2000;

// Lets the dialog's loop run for a while: the simulator's events reach GTK meanwhile.
void Settle(int nMs)
{
    for (int t = 0; t < nMs; t += 50)
    {
        wxYield();
        wxMilliSleep(50);
    }
}

// Sends fixed steps to the next dialog once it shows and had time to settle, from a timer inside the dialog's loop.
class CTimedAnswer : public wxTimer
{
public:
    CTimedAnswer(std::vector<unsigned long> rgBefore, std::function<void(wxUIActionSimulator&)> fnSteps)
        : m_rgBefore(std::move(rgBefore)), m_fnSteps(std::move(fnSteps))
    {
        StartOnce(SETTLE_MS * 2);
    }
    void Notify() override
    {
        // A tick that comes while the dialog is still being made looks again later. Windows are told apart by their
        // ids: the page setup that came before may still be listed while the print dialog opens.
        const std::vector<unsigned long> rgNow = RoadWindows(getpid());
        if (std::all_of(rgNow.begin(), rgNow.end(), [&](unsigned long n) {
                return std::find(m_rgBefore.begin(), m_rgBefore.end(), n) != m_rgBefore.end();
            }))
        {
            StartOnce(SETTLE_MS);
            return;
        }
        wxUIActionSimulator sim;
        // The pointer over the dialog, so that keys reach it on a display without a window manager.
        sim.MouseMove(150, 60);
        Settle(200);
        m_fnSteps(sim);
        m_bRan = true;
    }
    bool m_bRan = false;

private:
    std::vector<unsigned long> m_rgBefore;
    std::function<void(wxUIActionSimulator&)> m_fnSteps;
};

// A print dialog of nPages pages, each a blue 4 x 2 inch picture one inch from the left and two from the top.
class CBluePages : public CPrintDialog
{
public:
    CBluePages(int nPages, CPrintBackend* pBackend) : m_nPages(nPages), m_manage(this, pBackend) {}
    bool OnPrintPage(int /*nPageNum*/, CPrintPage* pPage) override
    {
        const auto pImage = TestImages::Flat8(300, 150, CPixel8(0, 0, 255, 255));
        const int nInch = m_manage.GetPrintLogicalPixelX();
        m_manage.PrintPhotoByBitmap(pImage.get(), CRectI(nInch, 2 * nInch, 4 * nInch, 2 * nInch), pPage);
        m_nDrawn++;
        return true;
    }
    bool HasPage(int nPage) override { return nPage >= 1 && nPage <= m_nPages; }

    int m_nPages;
    CPrintManage m_manage;
    int m_nDrawn = 0;
};

// Two pages: page 1 holds a blue picture twice (left and right) and a red one, page 2 the blue one again, as the
// copies of one photo in a batch print.
class CRepeatedPictures : public CPrintDialog
{
public:
    explicit CRepeatedPictures(CPrintBackend* pBackend) : m_manage(this, pBackend) {}
    bool OnPrintPage(int nPageNum, CPrintPage* pPage) override
    {
        const auto pBlue = TestImages::Flat8(300, 150, CPixel8(0, 0, 255, 255));
        const auto pRed = TestImages::Flat8(300, 150, CPixel8(255, 0, 0, 255));
        const int nInch = m_manage.GetPrintLogicalPixelX();
        m_manage.PrintPhotoByBitmap(pBlue.get(), CRectI(nInch, nInch, 2 * nInch, nInch), pPage);
        if (nPageNum == 0) // the first page; pages count from 0 here
        {
            m_manage.PrintPhotoByBitmap(pBlue.get(), CRectI(4 * nInch, nInch, 2 * nInch, nInch), pPage);
            m_manage.PrintPhotoByBitmap(pRed.get(), CRectI(nInch, 4 * nInch, 2 * nInch, nInch), pPage);
        }
        return true;
    }
    bool HasPage(int nPage) override { return nPage >= 1 && nPage <= 2; }

    CPrintManage m_manage;
};

// The image objects of a PDF as pdfimages lists them: one entry a drawn image, each with the number of the object
// that holds its pixels.
std::vector<std::string> PdfImageObjects(const std::string& szPdf)
{
    std::vector<std::string> rgObjects;
    FILE* pPipe = popen(("pdfimages -list '" + szPdf + "' 2>/dev/null").c_str(), "r");
    if (pPipe == nullptr)
        return rgObjects;
    char szLine[512];
    for (int nLine = 0; std::fgets(szLine, sizeof(szLine), pPipe) != nullptr; ++nLine)
    {
        if (nLine < 2) // the heading and its rule
            continue;
        std::vector<std::string> rgFields;
        for (char* pField = std::strtok(szLine, " \t\n"); pField != nullptr; pField = std::strtok(nullptr, " \t\n"))
            rgFields.emplace_back(pField);
        if (rgFields.size() > 10)
            rgObjects.push_back(rgFields[10]);
    }
    pclose(pPipe);
    return rgObjects;
}

class WxPrintBackendXvfb : public ::testing::Test
{
protected:
    // A top window of the test's own, off the screen's visible part: the input simulator asks it for the display's
    // scale, and no stand-in window then appears over the dialogs.
    void SetUp() override
    {
        m_pTop = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(-10, -10), wxSize(1, 1),
                             wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        m_pTop->Show();
        // Shown before any dialog opens; lying off the screen, it is not among the windows the answers count.
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return m_pTop->IsShownOnScreen(); }));
    }
    void TearDown() override { m_pTop->Destroy(); }

    // The page setup answered with the paper at nPaper of GTK's list (or cancelled with -1); the manager's answer.
    bool SetPrinter(CPrintManage& manage, int nPaper)
    {
        const size_t nWindows = RoadWindows(getpid()).size();
        CAnswerTimer answer(nWindows, [&] { return RoadAnswerPageSetup(getpid(), nWindows, nPaper, &m_shots); });
        const bool bSet = manage.SetPrinter();
        EXPECT_TRUE(answer.m_bAnswered) << "the page setup was answered";
        return bSet;
    }

    // The print dialog answered with "Print to File" and the path: the steps are sent with fixed pauses from a timer
    // inside the dialog's loop (the road harness's answer waits for windows of another process to close, which a
    // dialog of this process cannot do while its own loop runs the answer).
    void Print(CPrintManage& manage, const std::string& szPdf)
    {
        CTimedAnswer answer(RoadWindows(getpid()), [&](wxUIActionSimulator& sim) {
            sim.MouseMove(PRINT_TO_FILE_ROW);
            sim.MouseClick();
            Settle(SETTLE_MS);
            sim.MouseMove(PRINT_FILE_BUTTON);
            sim.MouseClick();
            Settle(SETTLE_MS * 2);
            sim.Char('A', wxMOD_CONTROL);
            sim.Text(szPdf.c_str());
            Settle(500);
            sim.Char(WXK_RETURN);
            Settle(SETTLE_MS);
            m_shots.Take("print-dialog");
            sim.Char('P', wxMOD_ALT);
        });
        manage.OnPrint();
        EXPECT_TRUE(answer.m_bRan) << "the print dialog was answered";
    }

    wxFrame* m_pTop = nullptr;
    CWxPrintBackend m_backend{[] { return static_cast<wxWindow*>(nullptr); }};
    // Each test's screenshots in a folder of its own.
    CRoadShots m_shots{std::string("WxPrint/") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    CTempDir m_dir;
};
} // namespace

TEST_F(WxPrintBackendXvfb, TheA4PageSetupGivesThePaperInDotsAndThePrinterPixels)
{
    CBluePages page(1, &m_backend);
    CPrintManage& manage = page.m_manage;
    ASSERT_TRUE(SetPrinter(manage, ROAD_PAPER_A4));
    EXPECT_EQ(2100, manage.GetPaperDotWidth());
    EXPECT_EQ(2970, manage.GetPaperDotHeight());
    CPrintPage* pPage = manage.GetPrinterPage();
    ASSERT_TRUE(pPage);
    const CSizeI sizePage = pPage->GetPageSizePixels();
    const CRectI rtPaper = pPage->GetPaperRectPixels();
    // 210 x 297 mm at 600 per inch, rounded; the pixels per inch are the size over the paper's inches.
    EXPECT_EQ(CSizeI(4961, 7016), sizePage);
    EXPECT_EQ(600, manage.GetPrintLogicalPixelX());
    EXPECT_EQ(600, manage.GetPrintLogicalPixelY());
    EXPECT_EQ(rtPaper.width, manage.m_nPhyX);
    EXPECT_EQ(rtPaper.height, manage.m_nPhyY);
    EXPECT_LE(rtPaper.x, 0);
    EXPECT_LE(rtPaper.y, 0);
    EXPECT_GE(rtPaper.x + rtPaper.width, sizePage.width);
    EXPECT_GE(rtPaper.y + rtPaper.height, sizePage.height);
}

TEST_F(WxPrintBackendXvfb, TheLetterPageSetupGivesItsMillimetresTimesTenAndThePixelsPerInchOfItsSize)
{
    CBluePages page(1, &m_backend);
    CPrintManage& manage = page.m_manage;
    ASSERT_TRUE(SetPrinter(manage, ROAD_PAPER_US_LETTER));
    // 215.9 x 279.4 mm, which the page setup hands over in whole millimetres.
    EXPECT_NEAR(2159, manage.GetPaperDotWidth(), 10);
    EXPECT_NEAR(2794, manage.GetPaperDotHeight(), 10);
    EXPECT_EQ(0, manage.GetPaperDotWidth() % 10);
    EXPECT_EQ(0, manage.GetPaperDotHeight() % 10);
    CPrintPage* pPage = manage.GetPrinterPage();
    ASSERT_TRUE(pPage);
    const CSizeI sizePage = pPage->GetPageSizePixels();
    const CRectI rtPaper = pPage->GetPaperRectPixels();
    EXPECT_EQ(int(sizePage.width / CPrintManage::GetInch(manage.GetPaperDotWidth())), manage.GetPrintLogicalPixelX());
    EXPECT_EQ(int(sizePage.height / CPrintManage::GetInch(manage.GetPaperDotHeight())),
              manage.GetPrintLogicalPixelY());
    EXPECT_EQ(rtPaper.width, manage.m_nPhyX);
    EXPECT_EQ(rtPaper.height, manage.m_nPhyY);
    EXPECT_LE(rtPaper.x, 0);
    EXPECT_LE(rtPaper.y, 0);
    EXPECT_GE(rtPaper.x + rtPaper.width, sizePage.width);
    EXPECT_GE(rtPaper.y + rtPaper.height, sizePage.height);
}

TEST_F(WxPrintBackendXvfb, EscapeInThePageSetupChangesNothing)
{
    CBluePages page(1, &m_backend);
    EXPECT_FALSE(SetPrinter(page.m_manage, -1));
    EXPECT_EQ(0, page.m_manage.GetPaperDotWidth());
    EXPECT_EQ(nullptr, page.m_manage.GetPrinterPage());
}

TEST_F(WxPrintBackendXvfb, APagePrintedToPdfShowsThePictureWhereItWasPlaced)
{
    CBluePages page(1, &m_backend);
    ASSERT_TRUE(SetPrinter(page.m_manage, ROAD_PAPER_A4));
    const std::string szPdf = m_dir.File("page.pdf");
    Print(page.m_manage, szPdf);
    EXPECT_EQ(1, page.m_nDrawn);
    CHalvicImage8 shown;
    ASSERT_TRUE(RoadRenderPdfPage(szPdf, 1, 100, &shown)) << "pdftoppm (poppler-utils) read the PDF";
    // A4 at 100 dpi; the blue picture from (100, 200), 400 x 200, each edge within a pixel.
    EXPECT_NEAR(827, int(shown.m_nWidth), 1);
    EXPECT_NEAR(1170, int(shown.m_nHeight), 1);
    const wxRect rc = RoadBoundsOf(shown, [](const CPixel8& px) { return px.b > 200 && px.r < 80 && px.g < 80; });
    EXPECT_NEAR(100, rc.x, 1);
    EXPECT_NEAR(200, rc.y, 1);
    EXPECT_NEAR(500, rc.GetRight() + 1, 1);
    EXPECT_NEAR(400, rc.GetBottom() + 1, 1);
}

TEST_F(WxPrintBackendXvfb, EveryPageOfATwoPagePrintoutReachesThePdf)
{
    CBluePages pages(2, &m_backend);
    ASSERT_TRUE(SetPrinter(pages.m_manage, ROAD_PAPER_A4));
    const std::string szPdf = m_dir.File("two.pdf");
    Print(pages.m_manage, szPdf);
    EXPECT_EQ(2, pages.m_nDrawn);
    const ROAD_PDF_INFO info = RoadPdfInfo(szPdf);
    EXPECT_EQ(2, info.nPages);
    EXPECT_NEAR(595, info.dWidthPt, 1);
    EXPECT_NEAR(842, info.dHeightPt, 1);
    CHalvicImage8 second;
    ASSERT_TRUE(RoadRenderPdfPage(szPdf, 2, 100, &second));
    const wxRect rc = RoadBoundsOf(second, [](const CPixel8& px) { return px.b > 200 && px.r < 80 && px.g < 80; });
    EXPECT_NEAR(100, rc.x, 1) << "the second page holds its picture too";
    EXPECT_NEAR(200, rc.y, 1);
}

TEST_F(WxPrintBackendXvfb, APictureDrawnAgainIsHeldOnceInThePdf)
{
    CRepeatedPictures pages(&m_backend);
    ASSERT_TRUE(SetPrinter(pages.m_manage, ROAD_PAPER_A4));
    const std::string szPdf = m_dir.File("repeated.pdf");
    Print(pages.m_manage, szPdf);
    ASSERT_EQ(2, RoadPdfInfo(szPdf).nPages);
    const std::vector<std::string> rgObjects = PdfImageObjects(szPdf);
    ASSERT_EQ(4u, rgObjects.size()) << "four pictures drawn";
    EXPECT_EQ(rgObjects[0], rgObjects[1]) << "the blue picture twice on page 1 is one object";
    EXPECT_NE(rgObjects[0], rgObjects[2]) << "the red picture is an object of its own";
    EXPECT_EQ(rgObjects[0], rgObjects[3]) << "page 2's blue picture is the same object";
    // Every place still shows its picture.
    CHalvicImage8 first;
    ASSERT_TRUE(RoadRenderPdfPage(szPdf, 1, 100, &first));
    const auto blue = [](const CPixel8& px) { return px.b > 200 && px.r < 80 && px.g < 80; };
    const auto red = [](const CPixel8& px) { return px.r > 200 && px.b < 80 && px.g < 80; };
    EXPECT_TRUE(blue(first.GetPixel(200, 150)));
    EXPECT_TRUE(blue(first.GetPixel(500, 150)));
    EXPECT_TRUE(red(first.GetPixel(200, 450)));
    CHalvicImage8 second;
    ASSERT_TRUE(RoadRenderPdfPage(szPdf, 2, 100, &second));
    EXPECT_TRUE(blue(second.GetPixel(200, 150)));
}
