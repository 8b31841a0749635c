// The printout's page forwarding and the recording backend's print job, as the print dialogs will meet them.
#include "Lib/ImageCore/PrintManage/PrintDialog.h"
#include "Lib/ImageCore/PrintManage/Printout.h"
#include "Tests/Common/RecordingPrintBackend.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A dialog of nPages pages that notes every question and draws a 2 x 1 image on each page it is asked for.
class CCountingPrintDialog : public CPrintDialog
{
public:
    // The image is made once here, so all pages are drawn from the same 2 x 1 source.
    explicit CCountingPrintDialog(int nPages) : m_nPages(nPages) { m_img.Create(2, 1); }

    // The number is noted before the result is decided, so a page that fails still appears in
    // m_rgDrawn.
    bool OnPrintPage(int nPageNum, CPrintPage* pPage) override
    {
        m_rgDrawn.push_back(nPageNum);
        pPage->StretchImage(m_img, CRectI(0, 0, 4, 2));
        return nPageNum != m_nFailPage;
    }
    // Only the upper bound is checked, against pages counted from 1: with m_nPages 3, page 3
    // exists and page 4 does not.
    bool HasPage(int nPage) override
    {
        m_rgAsked.push_back(nPage);
        return nPage <= m_nPages;
    }

    int m_nPages;
    // Compared with the number OnPrintPage receives, which counts from 0; the default -1 therefore
    // fails no page.
    int m_nFailPage = -1;
    CHalvicImage8 m_img;
    std::vector<int> m_rgDrawn;
    std::vector<int> m_rgAsked;
};
} // namespace

TEST(PrintManagePrintout, PageNumbersReachTheDialogFromZeroAndHasPageUnchanged)
{
    CCountingPrintDialog dlg(/*nPages=*/3);
    CPrintout printout(&dlg);
    CRecordingPrintPage page(CSizeI(10, 10), CRectI(0, 0, 10, 10), /*bKeepPixels=*/false);

    // Page 1 of the printout must arrive as page 0 of the dialog, while HasPage passes its number
    // on as it is. A change to one of the two numberings must leave the other alone.
    EXPECT_TRUE(printout.OnPrintPage(1, &page));
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(4));
    EXPECT_EQ(dlg.m_rgDrawn, (std::vector<int>{0}));
    EXPECT_EQ(dlg.m_rgAsked, (std::vector<int>{1, 4}));
    EXPECT_STREQ(CPrintout::GetTitle(), L"Printout");
}

TEST(PrintManagePrintout, WithoutADialogThereIsNoPageAndNoCrash)
{
    CPrintout printout(nullptr);
    CRecordingPrintPage page(CSizeI(10, 10), CRectI(0, 0, 10, 10), /*bKeepPixels=*/false);
#ifdef NDEBUG
    // Both calls are compiled only when NDEBUG is defined; other builds just construct the
    // printout and the page.
    EXPECT_FALSE(printout.HasPage(1));
    EXPECT_FALSE(printout.OnPrintPage(1, &page));
#endif
}

TEST(PrintManagePrintout, RecordingJobPrintsEveryPageAndStopsWhereAPageFails)
{
    CRecordingPrintBackend backend(/*nDpi=*/60);
    CCountingPrintDialog dlg(/*nPages=*/3);
    CPrintout printout(&dlg);

    backend.Print(printout);
    EXPECT_EQ(dlg.m_rgDrawn, (std::vector<int>{0, 1, 2}));
    // An ASSERT, because the checks below index page 2 and would read past the end if the job had
    // stopped early.
    ASSERT_EQ(backend.m_rgPages.size(), 3u);
    EXPECT_FALSE(backend.m_bJobStopped);
    ASSERT_EQ(backend.m_rgPages[2]->m_rgBlits.size(), 1u);
    EXPECT_EQ(backend.m_rgPages[2]->m_rgBlits[0].rtDst, CRectI(0, 0, 4, 2));

    // The dialog's list grows across jobs, so it is emptied before each new one. Fail page 1 is
    // the second page: the job asks for 0 and 1, gets false, and must not go on to 2.
    dlg.m_rgDrawn.clear();
    dlg.m_nFailPage = 1;
    backend.Print(printout);
    EXPECT_EQ(dlg.m_rgDrawn, (std::vector<int>{0, 1}));
    EXPECT_TRUE(backend.m_bJobStopped);

    dlg.m_rgDrawn.clear();
    backend.m_bConfirmPrint = false; // the user cancels the system print dialog
    backend.Print(printout);
    EXPECT_TRUE(dlg.m_rgDrawn.empty());
    // The jobs above left pages behind, so an empty list shows that a cancelled job also drops the
    // pages of the one before.
    EXPECT_TRUE(backend.m_rgPages.empty());
}

TEST(PrintManagePrintout, RecordingBackendIsA4At600DotsPerInch)
{
    CRecordingPrintBackend backend;
    PRINT_PAPER_SETUP setup;
    ASSERT_TRUE(backend.SetupPage(setup));
    // The paper is measured in tenths of a millimetre, the device in pixels: 210 mm / 25.4 x 600 =
    // 4960.6, rounded to 4961, and 297 mm gives 7015.7, rounded to 7016.
    EXPECT_EQ(setup.nPaperDotWidth, 2100);
    EXPECT_EQ(setup.nPaperDotHeight, 2970);
    EXPECT_EQ(setup.sizeDevice, CSizeI(4961, 7016));
    ASSERT_NE(backend.GetPrinterPage(), nullptr);
    EXPECT_EQ(backend.GetPrinterPage()->GetPageSizePixels(), CSizeI(4961, 7016));

    backend.m_bConfirmSetup = false;
    // A fresh setup, so that the width of 0 proves a cancelled call wrote nothing into it.
    PRINT_PAPER_SETUP untouched;
    EXPECT_FALSE(backend.SetupPage(untouched));
    EXPECT_EQ(untouched.nPaperDotWidth, 0);
}

TEST(PrintManagePrintout, RecordingPageBlitsNearestPixelsInsideThePage)
{
    CRecordingPrintPage page(CSizeI(6, 4), CRectI(0, 0, 6, 4), /*bKeepPixels=*/true);
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(2, 1));
    img.PutPixel(0, 0, CPixel8(255, 0, 0, 255));
    img.PutPixel(1, 0, CPixel8(0, 0, 255, 255));

    // Columns 2 to 7 are asked for and the page ends at 5. Six columns share two source pixels, so
    // 2 to 4 are red and 5 is blue: clipping must not squeeze the image into the four visible
    // columns. Rows 1 and 2 are covered, which leaves row 3 white.
    EXPECT_TRUE(page.StretchImage(img, CRectI(2, 1, 6, 2))); // runs past the right edge: clipped
    const CPixel8 white(255, 255, 255, 255), red(255, 0, 0, 255), blue(0, 0, 255, 255);
    EXPECT_EQ(page.m_imgPage.GetPixel(1, 1), white);
    EXPECT_EQ(page.m_imgPage.GetPixel(2, 1), red);
    EXPECT_EQ(page.m_imgPage.GetPixel(4, 2), red);
    EXPECT_EQ(page.m_imgPage.GetPixel(5, 2), blue);
    EXPECT_EQ(page.m_imgPage.GetPixel(3, 3), white);
    ASSERT_EQ(page.m_rgBlits.size(), 1u);
    EXPECT_EQ(page.m_rgBlits[0].pxTopRight, blue);
}

TEST(PrintManagePrintout, WithoutAnInstalledBackendThePageSetupIsCancelled)
{
    PRINT_PAPER_SETUP setup;
    EXPECT_FALSE(GetPrintBackend().SetupPage(setup));
    EXPECT_EQ(GetPrintBackend().GetPrinterPage(), nullptr);
    {
        // The scoped backend stands in for the global one until the block ends; the setup after it
        // must be cancelled again, or later tests would inherit this backend.
        CScopedPrintBackend backend;
        EXPECT_TRUE(GetPrintBackend().SetupPage(setup));
        EXPECT_EQ(backend->m_nSetupCalls, 1);
    }
    EXPECT_FALSE(GetPrintBackend().SetupPage(setup));
}

TEST(PrintManagePrintout, ThePageCountIsThePagesFromOneTheDialogHas)
{
    const struct
    {
        // The count starts at page 1 and is capped: a dialog with MAX_PAGES + 5 pages still counts
        // as MAX_PAGES.
        int nPages;
        int nCounted;
    } rgCases[] = {{0, 0}, {1, 1}, {2, 2}, {10, 10}, {CPrintout::MAX_PAGES + 5, CPrintout::MAX_PAGES}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nPages);
        CCountingPrintDialog dlg(c.nPages);
        CPrintout printout(&dlg);
        EXPECT_EQ(c.nCounted, printout.CountPages());
    }
}
