// The batch print dialog's preview strip on the shipped layout, headless (A4 pages 200 pixels high, five to a row):
// black without pages, the slide to the next page frame by frame, pages clipped while sliding and only whole pages
// at rest, two 4 x 6 copies drawn turned and centred in their halves of a page, the dimmed strip with the progress
// while the photos are prepared, and the page being printed marked with the strip moved to it.
#include "Tests/Dialogs/Print/BatchPrintRig.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"

using namespace BatchPrintRig;

namespace
{
using DLG = CBatchPrintDlg;
const CPixel8 BLACK(0, 0, 0, 255);
const CPixel8 PAGE_GREY(230, 230, 230, 255);
const CPixel8 WHITE(255, 255, 255, 255);

class BatchPrintPreviewTest : public ::testing::Test
{
protected:
    // One frame of the dialog's own painting; the canvas pixel at a point of the dialog.
    static CPixel8 At(CBatchPrintDlg& dlg, int x, int y) { return dlg.m_bmpCavas.GetPixel(x, y); }
    static void Frame(CBatchPrintDlg& dlg) { dlg.RenderBaseLayer(0); }
    // A portrait photo, its top half red and its bottom half blue.
    std::string TwoColourPhoto()
    {
        CHalvicImage8 image;
        EXPECT_TRUE(image.Create(400, 600));
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 400; ++x)
                *image.GetBuffer(x, y) = y < 300 ? CPixel8(220, 0, 0, 255) : CPixel8(0, 0, 220, 255);
        const std::string szPath = m_stage.m_dir.File("halves.jpg");
        EXPECT_TRUE(CImageCodec().SaveJpegFile(S2W(szPath).c_str(), &image, 95, 72));
        return szPath;
    }
    // 2n copies of 4 x 6 inches of one photo, arranged: n pages, each copy 19 pixels from the page's left and at
    // least 15 from its top.
    static void Pages(CSpriteHarness& h, CBatchPrintDlg& dlg, int n)
    {
        ChooseRow(h, dlg.GetSizeList(), 1);
        for (int i = 0; i < 2 * n; ++i)
            ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        dlg.Arrangement();
        h.Pump();
        ASSERT_EQ(n, dlg.GetPacker().GetPageCount());
    }

    CStage m_stage;
};

bool Near(CPixel8 a, CPixel8 b, int nTolerance)
{
    return std::abs(a.r - b.r) <= nTolerance && std::abs(a.g - b.g) <= nTolerance && std::abs(a.b - b.b) <= nTolerance;
}
} // namespace

TEST_F(BatchPrintPreviewTest, WithoutPagesTheStripIsBlack)
{
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("black", [&](CSpriteHarness&, CPopupSprite&) {
        Frame(dlg);
        const wxRect rt = dlg.GetPreviewRect();
        ASSERT_EQ(5, dlg.GetPagesPerRow());
        // 200 / 2970 pixels a dot: pages 141 wide, 145 apart; the 35 pixels to spare of 760 taken off both sides.
        EXPECT_EQ(760 - 2 * 17, rt.width);
        for (int y = rt.y; y < rt.y + rt.height; y += 7)
            for (int x = rt.x; x < rt.x + rt.width; x += 7)
                ASSERT_EQ(BLACK, At(dlg, x, y)) << x << "," << y;
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

TEST_F(BatchPrintPreviewTest, TheStripSlidesHalfWayAFrameClippedAndRestsOnWholePages)
{
    m_stage.WritePresets({Preset(4, 6, L"4 x 6")});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("slide", [&](CSpriteHarness& h, CPopupSprite&) {
        Pages(h, dlg, 7);
        Frame(dlg);
        const wxRect rt = dlg.GetPreviewRect();
        const int nLeft = rt.x, nRight = rt.x + rt.width, y = rt.y + 3;
        EXPECT_EQ(PAGE_GREY, At(dlg, nLeft + 1, y)) << "page 0 (above its copy) at the left edge";
        EXPECT_EQ(BLACK, At(dlg, nRight - 2, y)) << "at rest the sixth page is not begun";
        const CPixel8 outside = At(dlg, nRight + 2, y);
        dlg.NextPage();
        const double rgExpected[] = {0.5, 0.75, 0.875, 0.9375, 1.0};
        for (double dExpected : rgExpected)
        {
            Frame(dlg);
            EXPECT_DOUBLE_EQ(dExpected, dlg.GetScrollPosition());
            if (dExpected == 0.5)
            {
                // Half a page on: page 0's right half at the left edge, page 5's left part at the right edge.
                EXPECT_EQ(PAGE_GREY, At(dlg, nLeft, y));
                EXPECT_EQ(PAGE_GREY, At(dlg, nRight - 1, y)) << "a sliding page is drawn clipped";
                EXPECT_EQ(outside, At(dlg, nRight + 2, y)) << "nothing is drawn beyond the strip";
            }
        }
        Frame(dlg);
        EXPECT_DOUBLE_EQ(1.0, dlg.GetScrollPosition()) << "at rest";
        EXPECT_EQ(BLACK, At(dlg, nRight - 2, y)) << "page 6 would stick out: not drawn";
        EXPECT_EQ(PAGE_GREY, At(dlg, nLeft + 1, y)) << "page 1 now leads";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// On A4 (2100 x 2970 dots) each 4 x 6 copy (1016 x 1524 dots) lies crosswise in a half of 2100 x 1485 dots, centred:
// (288, 234)-(1812, 1250) and (288, 1719)-(1812, 2735) dots; at 200 / 2970 pixels a dot (19, 15)-(122, 84) and
// (19, 115)-(122, 184) on the page. The portrait photo is turned a quarter anticlockwise: its top (red) to the left.
TEST_F(BatchPrintPreviewTest, TwoFourBySixCopiesOnA4AreDrawnTurnedAndCentredInTheirHalves)
{
    m_stage.WritePresets({Preset(4, 6, L"4 x 6")});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(TwoColourPhoto()).c_str()));
    CModalScript script;
    script.Do("two copies", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        dlg.Arrangement();
        ASSERT_EQ(1, dlg.GetPacker().GetPageCount());
        Frame(dlg);
        const wxRect rt = dlg.GetPreviewRect();
        for (int nTop : {15, 115})
        {
            SCOPED_TRACE(nTop);
            const int y = rt.y + nTop + 34;
            EXPECT_TRUE(Near(At(dlg, rt.x + 19 + 12, y), CPixel8(220, 0, 0, 255), 40)) << "the photo's top, left";
            EXPECT_TRUE(Near(At(dlg, rt.x + 122 - 12, y), CPixel8(0, 0, 220, 255), 40)) << "its bottom, right";
            EXPECT_EQ(PAGE_GREY, At(dlg, rt.x + 19 - 2, y)) << "left of the copy: the page";
            EXPECT_EQ(PAGE_GREY, At(dlg, rt.x + 122 + 2, y)) << "right of it";
            EXPECT_EQ(PAGE_GREY, At(dlg, rt.x + 60, rt.y + nTop - 2)) << "above it";
            EXPECT_FALSE(Near(At(dlg, rt.x + 60, rt.y + nTop + 2), PAGE_GREY, 10)) << "its first rows";
        }
        // For a person to look at: the dialog as the window shows it.
        if (std::unique_ptr<CHalvicImage8> pFrame = h.RenderFrame())
            CSpriteHarness::WritePng(*pFrame, "batchprint-two-copies");
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

TEST_F(BatchPrintPreviewTest, WhilePreparingTheStripIsDimmedUnderTheProgressAndPrintingMarksThePage)
{
    m_stage.WritePresets({Preset(4, 6, L"4 x 6")});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("dimmed", [&](CSpriteHarness& h, CPopupSprite&) {
        Pages(h, dlg, 7);
        const wxRect rt = dlg.GetPreviewRect();
        dlg.OnOK();
        ASSERT_TRUE(dlg.IsBusy());
        dlg.PostMessage(MSG_ALGORITHM_PROGRESS, 40, 0, nullptr);
        h.Pump();
        Frame(dlg);
        // Grey 230 at 64 of 255 over black.
        const CPixel8 page = At(dlg, rt.x + 1, rt.y + 3);
        EXPECT_EQ(page.r, page.b);
        EXPECT_NEAR(58, page.g, 2);
        int nBright = 0;
        for (int y = rt.y; y < rt.y + rt.height; ++y)
            for (int x = rt.x; x < rt.x + rt.width; ++x)
                nBright += At(dlg, x, y).g > 150 ? 1 : 0;
        EXPECT_GT(nBright, 20) << "the progress text, light over the dimmed pages";
        // A copy's pixels at 64 over the dimmed page: at most 255 x 0.25 + 58 x 0.75.
        for (int y = rt.y; y < rt.y + rt.height / 3; ++y)
            ASSERT_LE(At(dlg, rt.x + 70, y).g, 108) << "nothing at full strength above the text, at row " << y;

        // Printing page 4 of 7, five to a row: the strip's first page is 2, page 4 white with a red bar.
        CRecordingPrintPage printed(CSizeI(4961, 7016), CRectI(0, 0, 4961, 7016), /*bKeepPixels=*/false);
        dlg.GetOutput().m_nBusy = CBatchPrintOutput::BUSY_PRINTING;
        dlg.GetOutput().OnPrintPage(4, &printed);
        EXPECT_EQ(2, dlg.GetFirstVisiblePage());
        for (int i = 0; i < 6; ++i)
            Frame(dlg);
        ASSERT_DOUBLE_EQ(2.0, dlg.GetScrollPosition());
        const int nPage4 = rt.x + 2 * 145;
        EXPECT_EQ(WHITE, At(dlg, nPage4 + 1, rt.y + 3));
        EXPECT_EQ(CPixel8(255, 0, 0, 255), At(dlg, nPage4 + 1, rt.y + 198)) << "the red bar at the page's foot";
        EXPECT_EQ(PAGE_GREY, At(dlg, nPage4 - 145 + 1, rt.y + 3)) << "page 3 as ever";
        dlg.GetOutput().m_nBusy = CBatchPrintOutput::BUSY_PREPARING;
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}
