// The window library's print backend on a real X display, its GTK dialogs answered through the X server with the
// input simulator from a timer that fires inside the dialogs' own loops: the A4 page setup gives 2100 x 2970 dots,
// 600 device pixels per inch and a paper rectangle that holds the page; Escape in the page setup changes nothing;
// and a page printed to a PDF file through "Print to File" puts the picture where it was placed, read back with
// pdftoppm at 100 dpi.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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

namespace
{
// GTK's dialogs open at the screen's top-left corner without a window manager; where their controls lie with the
// tests' theme: the print dialog's first printer row ("Print to File") and its file button.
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

// Answers the next dialog once it had time to open: its steps run from a timer inside the dialog's loop.
class CDialogAnswer : public wxTimer
{
public:
    explicit CDialogAnswer(std::function<void(wxUIActionSimulator&)> fnSteps) : m_fnSteps(std::move(fnSteps))
    {
        StartOnce(SETTLE_MS * 2);
    }
    void Notify() override
    {
        wxUIActionSimulator sim;
        // The pointer over the dialog, so that keys reach it on a display without a window manager.
        sim.MouseMove(150, 60);
        Settle(200);
        m_fnSteps(sim);
        m_bRan = true;
    }
    bool m_bRan = false;

private:
    std::function<void(wxUIActionSimulator&)> m_fnSteps;
};

// A one-page print dialog that draws a blue 4 x 2 inch picture one inch from the left and two from the top.
class CBluePage : public CPrintDialog
{
public:
    explicit CBluePage(CPrintBackend* pBackend) : m_manage(this, pBackend) {}
    bool OnPrintPage(int /*nPageNum*/, CPrintPage* pPage) override
    {
        const auto pImage = TestImages::Flat8(300, 150, CPixel8(0, 0, 255, 255));
        const int nInch = m_manage.GetPrintLogicalPixelX();
        m_manage.PrintPhotoByBitmap(pImage.get(), CRectI(nInch, 2 * nInch, 4 * nInch, 2 * nInch), pPage);
        m_nDrawn++;
        return true;
    }
    bool HasPage(int nPage) override { return nPage == 1; }

    CPrintManage m_manage;
    int m_nDrawn = 0;
};

class WxPrintBackendXvfb : public ::testing::Test
{
protected:
    // A top window of the test's own, off the visible screen: the simulator asks it for the display's scale.
    void SetUp() override
    {
        m_pTop = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(-10, -10), wxSize(1, 1),
                             wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        m_pTop->Show();
        Settle(200);
    }
    void TearDown() override { m_pTop->Destroy(); }

    // The page setup answered with A4, the paper GTK's list offers third (after US Letter and US Legal).
    bool SetUpA4(CPrintManage& manage)
    {
        CDialogAnswer answer([](wxUIActionSimulator& sim) {
            sim.Char('S', wxMOD_ALT);
            sim.Char(WXK_HOME);
            sim.Char(WXK_DOWN);
            sim.Char(WXK_DOWN);
            Settle(300);
            sim.Char('A', wxMOD_ALT);
        });
        const bool bSet = manage.SetPrinter();
        EXPECT_TRUE(answer.m_bRan);
        return bSet;
    }

    wxFrame* m_pTop = nullptr;
    CWxPrintBackend m_backend{[] { return static_cast<wxWindow*>(nullptr); }};
    CTempDir m_dir;
};
} // namespace

TEST_F(WxPrintBackendXvfb, TheA4PageSetupGivesThePaperInDotsAndThePrinterPixels)
{
    CBluePage page(&m_backend);
    CPrintManage& manage = page.m_manage;
    ASSERT_TRUE(SetUpA4(manage));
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

TEST_F(WxPrintBackendXvfb, EscapeInThePageSetupChangesNothing)
{
    CBluePage page(&m_backend);
    CDialogAnswer answer([](wxUIActionSimulator& sim) { sim.Char(WXK_ESCAPE); });
    EXPECT_FALSE(page.m_manage.SetPrinter());
    EXPECT_TRUE(answer.m_bRan);
    EXPECT_EQ(0, page.m_manage.GetPaperDotWidth());
    EXPECT_EQ(nullptr, page.m_manage.GetPrinterPage());
}

TEST_F(WxPrintBackendXvfb, APagePrintedToPdfShowsThePictureWhereItWasPlaced)
{
    CBluePage page(&m_backend);
    ASSERT_TRUE(SetUpA4(page.m_manage));
    const std::string szPdf = m_dir.File("page.pdf");
    CDialogAnswer answer([&](wxUIActionSimulator& sim) {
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
        sim.Char('P', wxMOD_ALT);
    });
    page.m_manage.OnPrint();
    EXPECT_TRUE(answer.m_bRan);
    EXPECT_EQ(1, page.m_nDrawn);
    const std::string szPng = m_dir.File("page");
    ASSERT_EQ(0, std::system(("pdftoppm -r 100 -png -singlefile '" + szPdf + "' '" + szPng + "'").c_str()))
        << "pdftoppm (poppler-utils, installed by tools/install-deps.sh) read the PDF";
    CHalvicImage8 shown;
    ASSERT_TRUE(shown.LoadFile(wxString(szPng + ".png").wc_str()));
    // A4 at 100 dpi; the blue picture from (100, 200), 400 x 200, each edge within a pixel.
    EXPECT_NEAR(827, int(shown.m_nWidth), 1);
    EXPECT_NEAR(1170, int(shown.m_nHeight), 1);
    int nLeft = int(shown.m_nWidth), nTop = int(shown.m_nHeight), nRight = -1, nBottom = -1;
    for (int y = 0; y < int(shown.m_nHeight); y++)
        for (int x = 0; x < int(shown.m_nWidth); x++)
        {
            const CPixel8 px = shown.GetPixel(x, y);
            if (px.b > 200 && px.r < 80 && px.g < 80)
            {
                nLeft = std::min(nLeft, x);
                nTop = std::min(nTop, y);
                nRight = std::max(nRight, x + 1);
                nBottom = std::max(nBottom, y + 1);
            }
        }
    EXPECT_NEAR(100, nLeft, 1);
    EXPECT_NEAR(200, nTop, 1);
    EXPECT_NEAR(500, nRight, 1);
    EXPECT_NEAR(400, nBottom, 1);
}
