// The edit view's geometry on a headless window: the zoom roads (panel buttons, zoom menu, best fit, wheel and
// trackpad) and the percentage they show, the source size from layer 0, point conversions, the scroll bars and their
// steps, auto-scroll at the show area's edges and the scroll-bar hit test.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// The cases drive the view as its children do: a message is posted with the child as its sender
// and then pumped, and the view's ratio and rectangles are read afterwards. m_rectSrcShow is the
// visible part in image pixels, m_rectPicture the place it takes in the view. The view belongs to
// the page, so a reference from MakeView() is good only until that page is freed.
class EditViewGeometry : public EditPageFixture
{
protected:
    // A page of 1200 x 800 (view 800 x 800, show area 780 x 740) with a picture of iw x ih.
    CSEditView& MakeView(uint32_t iw, uint32_t ih)
    {
        CSEditPage* pPage = MakePage(1200, 800, iw, ih);
        EXPECT_TRUE(pPage);
        return pPage->GetView();
    }
    // A panel button's click, as the panel reports it.
    void ClickItem(CSEditView& view, uint32_t nItem)
    {
        // The panel is passed as the sender, as it would be for a real click. Posting only queues
        // the message, so the pump must follow before the result is read.
        view.PostMessage(MSG_PANEL_CLICKED, nItem, 0, &view.GetCommandPanel());
        m_h.Pump();
    }
    // Both bars send the same messages; the sender passed here is what tells the view which axis
    // to move.
    void Scroll(CSEditView& view, CSScrollBar& bar, uint32_t nMessage)
    {
        view.PostMessage(nMessage, 0, 0, &bar);
        m_h.Pump();
    }
    static std::wstring ZoomText(CSEditView& view) { return view.GetZoomText(); }
};

// ==================================================================== zoom roads

TEST_F(EditViewGeometry, BestFitNeverEnlargesAndFitsInsideTheMargins)
{
    // The expected ratio is the smallest of 1, 770 / width and 730 / height. For 4000 x 3000 that
    // is 770 / 4000 = 0.1925, since 730 / 3000 is about 0.243.
    struct
    {
        uint32_t iw, ih;
        double dRatio; // show area 780 x 740 less 5 a side: 770 x 730
    } const rgCases[] = {
        {300, 200, 1.0},           // smaller than the view: shown at 100 %
        {1540, 730, 0.5},          // width decides
        {770, 1460, 0.5},          // height decides
        {770, 730, 1.0},           // exactly fits
        {4000, 3000, 770.0 / 4000}, // a large photo
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih));
        // No zoom command is sent: a fresh page already shows its picture at best fit.
        CSEditView& view = MakeView(c.iw, c.ih);
        EXPECT_NEAR(c.dRatio, view.GetRatio(), 1e-12);
        EXPECT_EQ(wxRect(0, 0, int(c.iw), int(c.ih)), view.m_rectSrcShow) << "the whole picture is shown";
        EXPECT_LE(view.m_rectPicture.width, view.GetRectShow().width - 10);
        EXPECT_LE(view.m_rectPicture.height, view.GetRectShow().height - 10);
        // The page is torn down before the next row makes its own, and the view reference ends
        // with it.
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

TEST_F(EditViewGeometry, PanelButtonsStepAlongTheRatiosAndStopAtTheEnds)
{
    CSEditView& view = MakeView(300, 200);
    ASSERT_DOUBLE_EQ(1.0, view.GetRatio());
    // The last value is repeated on purpose: one click goes from 10 to 20 and the next has nowhere
    // to go.
    const double rgIn[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 20};
    for (double r : rgIn)
    {
        ClickItem(view, CSEditView::ITEM_ZOOM_IN);
        EXPECT_DOUBLE_EQ(r, view.GetRatio());
    }
    EXPECT_EQ(L"2000%", ZoomText(view)) << "no change at 20";
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
    EXPECT_EQ(wxPoint(0, 0), view.m_rectSrcShow.GetTopLeft());
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so these literals need the same
    // digits as the view's own steps; 2.0 / 3 would fail. The repeated 0.1 is the lower stop.
    const double rgOut[] = {0.66666666666, 0.5, 0.333333333, 0.25, 0.1, 0.1};
    for (double r : rgOut)
    {
        ClickItem(view, CSEditView::ITEM_ZOOM_OUT);
        EXPECT_DOUBLE_EQ(r, view.GetRatio());
    }
    EXPECT_EQ(L"10%", ZoomText(view)) << "no change at 0.1";
    ClickItem(view, CSEditView::ITEM_BEST_FIT);
    // Best fit brings the ratio back up from 0.1 but no further than 1, because 300 x 200 is
    // smaller than the margins allow.
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
}

TEST_F(EditViewGeometry, ZoomMenuSetsItsRatiosAndLabelsRoundHalfUp)
{
    CSEditView& view = MakeView(2000, 1500);
    // Entries 2 to 10 set a ratio directly, whatever the previous one was. The labels are rounded
    // percentages: 66.6667 becomes 67 and 33.3333 becomes 33.
    struct
    {
        uint32_t nEntry;
        double dRatio;
        const wchar_t* pszText;
    } const rgCases[] = {
        {2, 8.0, L"800%"},      {3, 4.0, L"400%"},      {4, 2.0, L"200%"},  {5, 1.0, L"100%"},
        {6, 0.666667, L"67%"},  {7, 0.5, L"50%"},       {8, 0.333333, L"33%"}, {9, 0.25, L"25%"},
        {10, 0.1, L"10%"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nEntry);
        view.PostMessage(MSG_MENU_COMMAND, c.nEntry, 0, nullptr);
        m_h.Pump();
        EXPECT_DOUBLE_EQ(c.dRatio, view.GetRatio());
        EXPECT_EQ(std::wstring(c.pszText), ZoomText(view));
    }
    // From the menu's 0.666667 a step out lands on 0.5: the neighbouring step 0.66666666666 is the same ratio.
    view.PostMessage(MSG_MENU_COMMAND, 6, 0, nullptr);
    m_h.Pump();
    ClickItem(view, CSEditView::ITEM_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(0.5, view.GetRatio());
    view.PostMessage(MSG_MENU_COMMAND, CSEditView::ZOOM_MENU_BEST_FIT, 0, nullptr);
    m_h.Pump();
    // The width decides: 770 / 2000 = 0.385, while the height would allow 730 / 1500, about 0.487.
    EXPECT_NEAR(770.0 / 2000, view.GetRatio(), 1e-12);
}

TEST_F(EditViewGeometry, ZoomKeepsTheCentrePointOfTheComposite)
{
    CSEditView& view = MakeView(4000, 3000);
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    // Scroll to the middle, then zoom in and out: the image point under the composite's centre stays (within the
    // one pixel that integer placement loses).
    view.CaculateRect(wxPoint(1500, 1000));
    const wxRect rc = view.m_rectPicture;
    const wxPoint ptCentre(rc.x + rc.width / 2, rc.y + rc.height / 2);
    // The reference point is taken once, before the loop, so drift that builds up over the three
    // clicks counts against the tolerance too.
    const wxPoint s = view.ClientToSrc(ptCentre, false);
    for (uint32_t nItem : {CSEditView::ITEM_ZOOM_IN, CSEditView::ITEM_ZOOM_OUT, CSEditView::ITEM_ZOOM_OUT})
    {
        ClickItem(view, nItem);
        const wxRect rcNow = view.m_rectPicture;
        const wxPoint sNow = view.ClientToSrc(wxPoint(rcNow.x + rcNow.width / 2, rcNow.y + rcNow.height / 2), false);
        // The tolerance is two view pixels expressed in image pixels: 1 at ratio 2, 2 at ratio 1
        // and about 3 at the last step, two thirds.
        EXPECT_NEAR(s.x, sNow.x, 2.0 / view.GetRatio());
        EXPECT_NEAR(s.y, sNow.y, 2.0 / view.GetRatio());
    }
}

TEST_F(EditViewGeometry, WheelZoomsUnlessLockedAndTheTrackpadAlways)
{
    CSEditView& view = MakeView(300, 200);
    const wxPoint ptInShow(400, 400);
    // One wheel notch is 120 and moves one step, from 1 to 2.
    view.OnMouseWheel(ptInShow, 120);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    view.SetWheelZoomLock(true);
    view.OnMouseWheel(ptInShow, 120);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio()) << "the lock stops the wheel";
    // A positive amount moves one step up the same ladder, from 2 to 3. It does not scale the
    // ratio by the amount.
    view.OnTrackZoom(ptInShow, 0.5);
    EXPECT_DOUBLE_EQ(3.0, view.GetRatio()) << "but not the trackpad";
    view.OnTrackZoom(ptInShow, 1e-7);
    EXPECT_DOUBLE_EQ(3.0, view.GetRatio()) << "noise";
    // Unlocked first, so the child under the pointer is the one reason left for the next wheel
    // turn to change nothing.
    view.SetWheelZoomLock(false);
    // Over a child (the command panel) the view does not zoom.
    view.OnMouseWheel(wxPoint(5, 5), -120);
    EXPECT_DOUBLE_EQ(3.0, view.GetRatio());
}

// ==================================================================== source size and points

TEST_F(EditViewGeometry, SourceIsLayerZeroEvenWhenTheCanvasDiffers)
{
    CSEditView& view = MakeView(640, 480);
    // Changes the canvas alone; layer 0 keeps its 640 x 480 pixels, and the view must go on using
    // those.
    m_pPage->GetDoc().m_sizeCavas = CSizeI(1000, 900);
    EXPECT_TRUE(view.HasBitmap());
    EXPECT_EQ(640u, view.m_nSrcWidth);
    EXPECT_EQ(480u, view.m_nSrcHeight);
    // Without pixels in layer 0 there is no picture, and the geometry stays as it was.
    m_pPage->GetDoc().GetLayer(0)->m_Bmp.Free();
    const double dRatio = view.GetRatio();
    EXPECT_FALSE(view.HasBitmap());
    // Without a picture the click is ignored, so the ratio stays at the value read just before.
    ClickItem(view, CSEditView::ITEM_ZOOM_IN);
    EXPECT_DOUBLE_EQ(dRatio, view.GetRatio());
}

TEST_F(EditViewGeometry, ClientAndSourcePointsRoundTrip)
{
    CSEditView& view = MakeView(3000, 2000);
    for (double r : {0.25, 0.5, 1.0, 2.0, 8.0})
    {
        SCOPED_TRACE(r);
        // SetRatio() comes before CaculateRect(), because the rectangles are worked out for the
        // ratio in force and the conversions below rely on both.
        view.SetRatio(r);
        view.CaculateRect(wxPoint(700, 500));
        const wxRect rc = view.m_rectPicture;
        // One point is the visible corner and the other lies inside, at half the width but a third
        // of the height, so an error in one axis is not hidden by the other.
        for (const wxPoint& s : {wxPoint(view.m_rectSrcShow.x, view.m_rectSrcShow.y),
                                 wxPoint(view.m_rectSrcShow.x + view.m_rectSrcShow.width / 2,
                                         view.m_rectSrcShow.y + view.m_rectSrcShow.height / 3)})
        {
            const wxPoint c = view.SrcToClient(s);
            // One pixel of slack on each side, as rounding may put a converted point just outside
            // the composite.
            EXPECT_TRUE(wxRect(rc).Inflate(1).Contains(c));
            const wxPoint back = view.ClientToSrc(c, false);
            // Below ratio 1 a view pixel covers 1 / ratio image pixels.
            EXPECT_NEAR(s.x, back.x, std::max(1.0, 1 / r));
            EXPECT_NEAR(s.y, back.y, std::max(1.0, 1 / r));
        }
    }
}

// ==================================================================== scroll bars

TEST_F(EditViewGeometry, ScrollBarsShowWhileThePictureOverflows)
{
    CSEditView& view = MakeView(3000, 2000);
    // At best fit, 770 / 3000, the picture lies within the margins, so neither bar is needed.
    EXPECT_FALSE(view.GetHScrollBar().IsVisible(false)) << "best fit shows it whole";
    EXPECT_FALSE(view.GetVScrollBar().IsVisible(false));
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    ASSERT_TRUE(view.GetHScrollBar().IsVisible(false));
    ASSERT_TRUE(view.GetVScrollBar().IsVisible(false));
    EXPECT_EQ(0, view.GetHScrollBar().GetPos());
    // The bars count in image pixels: the range is the picture's size, and the page is the part
    // visible at ratio 1, 780 across and 740 down.
    EXPECT_EQ(3000, view.GetHScrollBar().GetMax());
    EXPECT_EQ(780, view.GetHScrollBar().GetPage());
    EXPECT_EQ(2000, view.GetVScrollBar().GetMax());
    EXPECT_EQ(740, view.GetVScrollBar().GetPage());
    // A picture only wider than the view: the vertical bar goes.
    m_pPage->Free(true);
    m_pPage.reset();
    // 300 rows fit into the 740 of the show area while 3000 columns do not fit into 780, so the
    // bars have to be shown independently.
    CSEditView& wide = MakeView(3000, 300);
    ClickItem(wide, CSEditView::ITEM_REAL_SIZE);
    EXPECT_TRUE(wide.GetHScrollBar().IsVisible(false));
    EXPECT_FALSE(wide.GetVScrollBar().IsVisible(false));
}

TEST_F(EditViewGeometry, ArrowStepIsSixteenViewPixelsAndNothingAboveRatioSixteen)
{
    struct
    {
        double dRatio;
        // The cast cuts the fraction off: 16 / 10 = 1.6 gives 1 and 16 / 20 = 0.8 gives 0, so at
        // ratio 20 the arrows move nothing.
        int nStep; // (int)(16 / ratio) image pixels
    } const rgCases[] = {{0.25, 64}, {1.0, 16}, {2.0, 8}, {10.0, 1}, {20.0, 0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.dRatio);
        // Large enough that no step meets an edge. At ratio 0.25 the show area spans 780 / 0.25 =
        // 3120 image pixels, and 1000 + 64 + 3120 is still below 6000.
        CSEditView& view = MakeView(6000, 6000);
        view.SetRatio(c.dRatio);
        view.CaculateRect(wxPoint(1000, 1000));
        const wxPoint start = view.m_rectSrcShow.GetTopLeft();
        // Down means right on the horizontal bar and up means towards the top on the vertical one,
        // so the two calls cover both signs.
        Scroll(view, view.GetHScrollBar(), MSG_SCROLL_DOWN);
        EXPECT_EQ(start.x + c.nStep, view.m_rectSrcShow.x);
        Scroll(view, view.GetVScrollBar(), MSG_SCROLL_UP);
        EXPECT_EQ(start.y - c.nStep, view.m_rectSrcShow.y);
        EXPECT_EQ(view.m_rectSrcShow.x, view.GetHScrollBar().GetPos()) << "the bar follows";
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

TEST_F(EditViewGeometry, ScrollBarPositionMovesTheViewInsideThePicture)
{
    CSEditView& view = MakeView(3000, 2000);
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    // The bar is given its new position before the message is sent, because the message itself
    // carries no position.
    view.GetHScrollBar().UpdateScrollBar(1200, 0, 3000, 780);
    Scroll(view, view.GetHScrollBar(), MSG_SCROLL_POSITION);
    EXPECT_EQ(1200, view.m_rectSrcShow.x);
    view.GetVScrollBar().UpdateScrollBar(5000, 0, 2000, 740);
    Scroll(view, view.GetVScrollBar(), MSG_SCROLL_POSITION);
    // 5000 lies beyond the end; the last origin that still fills the show area is 2000 - 740 =
    // 1260.
    EXPECT_EQ(2000 - 740, view.m_rectSrcShow.y) << "pushed back inside the picture";
}

// ==================================================================== auto-scroll and hit test

TEST_F(EditViewGeometry, AutoScrollMovesBySixthsNearTheEdgesAndPauses)
{
    CSEditView& view = MakeView(3000, 2000);
    int nPauses = 0;
    // Replaces the real wait, so the case does not sleep and can count the pauses.
    view.SetPause([&](int nMs) {
        EXPECT_EQ(CSEditView::AUTO_SCROLL_PAUSE_MS, nMs);
        ++nPauses;
    });
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    view.CaculateRect(wxPoint(1000, 600));
    const wxRect S = view.GetRectShow();
    // At ratio 1 the composite fills the 780 x 740 show area, so the steps are 130 across and 123
    // down.
    const int nStepX = view.m_rectPicture.width / 6;
    const int nStepY = view.m_rectPicture.height / 6;
    view.TryMoveViewByOutsidePoint(wxPoint(S.x + 2, S.y + 2));
    // From (1000, 600) the corner moves to (870, 477). Each axis that moved paused once, hence the
    // two pauses.
    EXPECT_EQ(wxPoint(1000 - nStepX, 600 - nStepY), view.m_rectSrcShow.GetTopLeft()) << "left and up at once";
    EXPECT_EQ(2, nPauses);
    view.TryMoveViewByOutsidePoint(wxPoint(S.GetRight() - 1, S.y + S.height / 2));
    // One step right leads back from 870 to 1000. The height is unchanged, as the point lies
    // halfway down.
    EXPECT_EQ(wxPoint(1000, 600 - nStepY), view.m_rectSrcShow.GetTopLeft()) << "right only";
    view.TryMoveViewByOutsidePoint(wxPoint(S.x + S.width / 2, S.y + S.height / 2));
    EXPECT_EQ(3, nPauses) << "the middle moves nothing";
    // At the picture's top-left corner there is nothing further to go.
    view.CaculateRect(wxPoint(0, 0));
    view.TryMoveViewByOutsidePoint(wxPoint(S.x, S.y));
    EXPECT_EQ(wxPoint(0, 0), view.m_rectSrcShow.GetTopLeft());
    // A move that the picture's edge stops does not pause either, so the count stays at 3.
    EXPECT_EQ(3, nPauses);
}

TEST_F(EditViewGeometry, PointsOnShownScrollBarsOnly)
{
    CSEditView& view = MakeView(3000, 2000);
    // Five pixels inside the bottom and right edges of the 800 x 800 view, in the strips that the
    // 780 x 740 show area leaves for the bars.
    const wxPoint ptOnH(100, 800 - 5);
    const wxPoint ptOnV(800 - 5, 200);
    EXPECT_FALSE(view.PtInScrollBar(ptOnH)) << "hidden while the picture fits";
    ClickItem(view, CSEditView::ITEM_REAL_SIZE);
    // The same point that missed before the zoom now hits: the test depends on the bar being
    // shown, not on its place alone.
    EXPECT_TRUE(view.PtInScrollBar(ptOnH));
    EXPECT_TRUE(view.PtInScrollBar(ptOnV));
    EXPECT_FALSE(view.PtInScrollBar(wxPoint(400, 400)));
}
} // namespace
