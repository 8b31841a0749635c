// The edit view's refresh road on a headless window: the composite it shows and draws, a document change reaching
// the view as exactly one refresh message and the page as exactly one panel refresh, a canvas size change placing
// the view anew, the selection's outline with its once-a-second step, the histogram and the view thumbnail.
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
class EditViewRefresh : public EditPageFixture
{
protected:
    // A page of 1200 x 800 (show area 780 x 740) whose document is a ramp of iw x ih.
    CSEditView& MakeView(uint32_t iw, uint32_t ih)
    {
        CSEditPage* pPage = MakePage(1200, 800, iw, ih);
        EXPECT_TRUE(pPage);
        m_h.Pump();
        return pPage->GetView();
    }
    size_t RefreshesPosted(CSEditView& view) const
    {
        return m_h.Messages().To(&view, CSEditView::MSG_DOCUMENT_CHANGED).size();
    }
    // The composite the view should show, made from the document directly.
    static std::unique_ptr<CHalvicImage8> ExpectedComposite(CSEditView& view)
    {
        const wxRect r = view.m_rectSrcShow;
        CHalvicImage16 work;
        auto pPicture = std::make_unique<CHalvicImage8>();
        EXPECT_TRUE(ComposeView(*view.GetDoc(), CRectI(r.x, r.y, r.width, r.height), view.GetRatio(),
                                view.m_rectPicture.width, view.m_rectPicture.height, &work));
        EXPECT_TRUE(work.To8Bit(pPicture.get(), VIEW_DISPLAY_TYPE));
        return pPicture;
    }
    // One render pass of the view alone at frame time t, as the render thread runs it.
    static bool RenderView(CSEditView& view, unsigned int t)
    {
        std::lock_guard<std::recursive_mutex> own(view.m_csLock);
        return view.RenderBaseLayer(t);
    }
};

TEST_F(EditViewRefresh, ViewShowsTheCompositeOfItsDocumentOnTheBackground)
{
    CSEditView& view = MakeView(300, 200);
    ASSERT_EQ(wxSize(300, 200), view.m_rectPicture.GetSize());
    const CHalvicImage8& composite = view.GetCompositePicture();
    ASSERT_EQ(300u, composite.m_nWidth);
    ASSERT_EQ(200u, composite.m_nHeight);
    EXPECT_TRUE(TestImages::ImagesNear(*ExpectedComposite(view), composite, 0));

    const std::unique_ptr<CHalvicImage8> pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "edit-view-composite");
    const wxRect& rc = view.m_rectPicture;
    for (int y : {0, 99, 199})
        for (int x : {0, 150, 299})
            EXPECT_EQ(composite.GetPixel(x, y), pCanvas->GetPixel(rc.x + x, rc.y + y)) << x << "," << y;
    const CPixel8 clrBack = g_App.m_Skin.m_rgSkinColor[CSEditPage::BACKGROUND_SKIN_GREY];
    EXPECT_EQ(clrBack, pCanvas->GetPixel(rc.x - 1, rc.y + 10)) << "left of the composite: the background grey";
    EXPECT_EQ(clrBack, pCanvas->GetPixel(rc.x + 10, rc.y + rc.height)) << "below it";
}

TEST_F(EditViewRefresh, TransparentPartsShowTheCheckerboard)
{
    // A cut-out: the left half of the photo transparent after an extraction.
    CSEditView& view = MakeView(320, 240);
    {
        COVDoc& doc = m_pPage->GetDoc();
        std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
        CHalvicImage16& bmp = doc.GetLayer(0)->m_Bmp;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 160; ++x)
                bmp.GetBuffer(x, y)->a = 0;
        doc.SetContentChangedFlag();
    }
    m_h.RenderFrame();
    const std::unique_ptr<CHalvicImage8> pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "edit-view-cutout");
    const CHalvicImage8& composite = view.GetCompositePicture();
    const CPixel8 pxLight = composite.GetPixel(0, 0);
    const CPixel8 pxDark = composite.GetPixel(8, 0);
    EXPECT_NE(pxLight, pxDark);
    EXPECT_EQ(pxLight.r, pxLight.g);
    EXPECT_GT(pxLight.r, pxDark.r) << "0xF0F0 squares are lighter than 0xA0A0 ones";
    EXPECT_EQ(pxDark, composite.GetPixel(0, 8));
    EXPECT_EQ(pxLight, composite.GetPixel(159, 239)) << "(19 + 29) is even";
    EXPECT_EQ(pxLight, pCanvas->GetPixel(view.m_rectPicture.x, view.m_rectPicture.y));
}

TEST_F(EditViewRefresh, ChangedFlagGivesOneRefreshMessageAndOnePanelRefresh)
{
    CSEditView& view = MakeView(300, 200);
    m_h.RenderFrame();
    m_h.Pump();
    m_h.ClearMessages();
    const uint64_t nBefore = m_pPage->GetDocumentChangeCount();

    m_pPage->GetDoc().SetContentChangedFlag();
    m_h.RenderFrame(); // the render pass, then the main thread's delivery of what it posted
    EXPECT_EQ(1u, RefreshesPosted(view));
    EXPECT_EQ(0, m_pPage->GetDoc().m_bChanged.load()) << "the render pass took the flag";
    EXPECT_EQ(nBefore + 1, m_pPage->GetDocumentChangeCount());
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(1u, RefreshesPosted(view)) << "the flag is taken once";
    EXPECT_EQ(nBefore + 1, m_pPage->GetDocumentChangeCount());

    // Changes flagged again while the refresh is on its way (render passes before the main thread delivers it) ride
    // on it.
    m_h.ClearMessages();
    m_pPage->GetDoc().SetContentChangedFlag();
    RenderView(view, 5000);
    m_pPage->GetDoc().SetContentChangedFlag();
    RenderView(view, 5050);
    EXPECT_EQ(1u, RefreshesPosted(view));
    m_h.Pump();
    EXPECT_EQ(nBefore + 2, m_pPage->GetDocumentChangeCount());

    // Nothing changed: frames post nothing.
    m_h.ClearMessages();
    m_h.RenderFrame();
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(0u, RefreshesPosted(view));
    EXPECT_EQ(nBefore + 2, m_pPage->GetDocumentChangeCount());
}

TEST_F(EditViewRefresh, PixelChangeReachesTheScreenThroughTheRoad)
{
    CSEditView& view = MakeView(300, 200);
    m_h.RenderFrame();
    m_h.Pump();
    {
        COVDoc& doc = m_pPage->GetDoc();
        std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
        CHalvicImage16& bmp = doc.GetLayer(0)->m_Bmp;
        std::fill_n(bmp.m_pBits, bmp.m_nTotalPixel, CPixel16(65535, 0, 0));
        doc.SetContentChangedFlag();
    }
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(CPixel8(255, 0, 0, 255), view.GetCompositePicture().GetPixel(150, 100));
    m_h.RenderFrame();
    const std::unique_ptr<CHalvicImage8> pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    EXPECT_EQ(CPixel8(255, 0, 0, 255), pCanvas->GetPixel(view.m_rectPicture.x + 150, view.m_rectPicture.y + 100));
}

// How a whole change meets changes flagged with their areas before the view rebuilds: whether the render pass took the
// whole change's flag before the area came.
class EditViewAreaRefresh : public EditViewRefresh, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EditViewAreaRefresh, AWholeChangeAmongAreaChangesRebuildsTheWholeComposite)
{
    CSEditView& view = MakeView(300, 200);
    m_h.RenderFrame();
    m_h.Pump();
    COVDoc& doc = m_pPage->GetDoc();
    CHalvicImage16& bmp = doc.GetLayer(0)->m_Bmp;
    // A change far from the area, flagged as a whole change, then a one-pixel change flagged with its area.
    *bmp.GetBuffer(250, 150) = CPixel16(65535, 0, 0);
    doc.SetContentChangedFlag();
    if (GetParam())
    {
        EXPECT_TRUE(doc.TakeContentChangedFlag()) << "as the render pass takes it";
    }
    *bmp.GetBuffer(10, 10) = CPixel16(0, 65535, 0);
    doc.SetAreaChangedFlag(CRectI(10, 10, 1, 1));
    EXPECT_EQ(GetParam() ? COVDoc::CHANGED_AREA : COVDoc::CHANGED_WHOLE, doc.m_bChanged.load());
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(CPixel8(255, 0, 0, 255), view.GetCompositePicture().GetPixel(250, 150)) << "the whole change is shown";
    EXPECT_EQ(CPixel8(0, 255, 0, 255), view.GetCompositePicture().GetPixel(10, 10));
    EXPECT_TRUE(TestImages::ImagesNear(*ExpectedComposite(view), view.GetCompositePicture(), 0));

    // Then an area change alone: the view shows it too.
    *bmp.GetBuffer(100, 60) = CPixel16(0, 0, 65535);
    doc.SetAreaChangedFlag(CRectI(100, 60, 1, 1));
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(CPixel8(0, 0, 255, 255), view.GetCompositePicture().GetPixel(100, 60));
    EXPECT_TRUE(TestImages::ImagesNear(*ExpectedComposite(view), view.GetCompositePicture(), 0));
}

INSTANTIATE_TEST_SUITE_P(Orders, EditViewAreaRefresh, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WholeTakenFirst" : "WholeStillFlagged");
                         });

TEST_F(EditViewRefresh, CanvasSizeChangePlacesTheViewAtTheTopLeft)
{
    CSEditView& view = MakeView(1000, 1000);
    ASSERT_TRUE(view.SetRatio(1.0));
    view.CaculateRect(wxPoint(200, 250));
    ASSERT_EQ(wxPoint(200, 250), view.m_rectSrcShow.GetTopLeft());
    {
        COVDoc& doc = m_pPage->GetDoc();
        std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
        const std::unique_ptr<CHalvicImage16> pSmall = TestImages::Flat16(400, 300, CPixel16(0, 65535, 0));
        ASSERT_TRUE(doc.GetLayer(0)->m_Bmp.DuplicateFrom(pSmall.get()));
        doc.m_sizeCavas = CSizeI(400, 300);
        doc.SetContentChangedFlag();
    }
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(wxRect(0, 0, 400, 300), view.m_rectSrcShow);
    EXPECT_EQ(400u, view.GetCompositePicture().m_nWidth);
    EXPECT_EQ(CPixel8(0, 255, 0, 255), view.GetCompositePicture().GetPixel(399, 299));
}

TEST_F(EditViewRefresh, SelectionOutlineIsDrawnAndStepsOnEachWholeSecond)
{
    CSEditView& view = MakeView(300, 200);
    {
        COVDoc& doc = m_pPage->GetDoc();
        std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
        ASSERT_TRUE(doc.m_chSelection.Create(300, 200));
        std::fill_n(doc.m_chSelection.m_pBits, doc.m_chSelection.m_nbyteSize, 0);
        for (int y = 50; y < 150; ++y)
            for (int x = 100; x < 200; ++x)
                doc.m_chSelection.Set(x, y, 255);
        doc.SetContentChangedFlag();
    }
    m_h.RenderFrame();
    m_h.Pump();
    const CChannel8& outline = view.GetSelOutline();
    ASSERT_EQ(300u, outline.m_nWidth);
    EXPECT_EQ(1, outline.Get(100, 50));
    EXPECT_EQ(0, outline.Get(150, 100));
    EXPECT_EQ(255u, view.GetOutlineOpacity());

    const int nBefore = CSEditView::nCount.load();
    const std::unique_ptr<CHalvicImage8> pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "edit-view-selection");
    EXPECT_EQ(nBefore + 1, CSEditView::nCount.load()) << "a full redraw draws the outline once";
    const CPixel8 px = pCanvas->GetPixel(view.m_rectPicture.x + 100, view.m_rectPicture.y + 120);
    EXPECT_TRUE(px == CPixel8(255, 255, 255, 255) || px == CPixel8(0, 0, 0, 255)) << "a stripe of the outline";
    EXPECT_EQ(view.GetCompositePicture().GetPixel(150, 100),
              pCanvas->GetPixel(view.m_rectPicture.x + 150, view.m_rectPicture.y + 100));

    // Without a redraw the outline steps when the frame time enters another whole second, not a second after.
    ASSERT_TRUE(RenderView(view, 1500));
    EXPECT_EQ(nBefore + 2, CSEditView::nCount.load());
    EXPECT_FALSE(RenderView(view, 1999));
    EXPECT_EQ(nBefore + 2, CSEditView::nCount.load());
    EXPECT_TRUE(RenderView(view, 2000));
    EXPECT_EQ(nBefore + 3, CSEditView::nCount.load());
}

TEST_F(EditViewRefresh, HistogramAndThumbnailFollowTheDocument)
{
    CSEditView& view = MakeView(300, 200);
    const std::shared_ptr<_PANEL_ITEM_> pItem = view.GetCommandPanel().GetItem(CSEditView::ITEM_HISTOGRAM);
    ASSERT_TRUE(pItem);
    ASSERT_EQ(128u, pItem->imgIcon.m_nWidth);
    EXPECT_EQ(static_cast<uint32_t>(pItem->rect.height), pItem->imgIcon.m_nHeight);
    bool bDrawn = false;
    for (uint32_t n = 0; n < pItem->imgIcon.m_nTotalPixel; ++n)
        bDrawn = bDrawn || pItem->imgIcon.m_pBits[n].a != 0;
    EXPECT_TRUE(bDrawn) << "a 60000-pixel ramp has a histogram";
    EXPECT_EQ(200u, view.GetViewThumb().m_nWidth);
    EXPECT_EQ(133u, view.GetViewThumb().m_nHeight);
}

TEST_F(EditViewRefresh, ViewWithoutAPictureAsksForNothing)
{
    CSEditPage* pPage = MakePage(1200, 800, 0, 0);
    ASSERT_TRUE(pPage);
    m_h.ClearMessages();
    for (int i = 0; i < 3; ++i)
        m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(0u, RefreshesPosted(pPage->GetView()));
    EXPECT_FALSE(pPage->GetView().GetCompositePicture().m_pBits);
}
} // namespace
