// The mask view sprite: creation and layout of the top bar, scroll bars and overlay, the zoom roads of the top bar and
// the ratio menu, scroll-bar messages, the composition it draws (W2's compositor, with the page's in/out layers), the
// composition request 10003, and the render hook blending the picture onto the view's canvas.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Mask/View/MaskViewFixture.h"

namespace
{
class MaskView : public MaskViewFixture
{
protected:
    void SetUp() override { SetUpView(); }

    // What the top bar's zoom label says.
    std::wstring ZoomLabel() const
    {
        const auto pItem = const_cast<CMaskView&>(m_view).GetTopBar().GetItem(CMaskView::ITEM_ZOOM_LABEL);
        return pItem ? std::wstring(pItem->szText) : std::wstring();
    }
    void Post(uint32_t nMessage, uint64_t wParam, CMessageSprite* pFrom)
    {
        m_view.PostMessage(nMessage, wParam, 0, pFrom);
        m_h.Pump();
    }
    // The composition the view should show: the compositor run on the same input.
    MASK_VIEW_INPUT Input() const
    {
        MASK_VIEW_INPUT in;
        in.pWorking = &m_doc.m_imgWork;
        in.pOriginal = &m_doc.m_imgSource;
        const wxRect& r = m_view.m_rectSrcShow;
        in.rcShown = CRectI(r.x, r.y, r.width, r.height);
        in.dRatio = m_view.GetRatio();
        in.rcDisplay = CRectI(SHOW_X, SHOW_Y, SHOW_WIDTH, SHOW_HEIGHT);
        in.nShowMode = m_view.GetShowMode();
        in.nOrgOpacity = m_view.GetOrgOpacity();
        return in;
    }
    // The in/out page's input with its layers, trimap, marks and inside outline shown.
    MASK_VIEW_INPUT InOutInput() const
    {
        MASK_VIEW_INPUT in = Input();
        in.bInOut = true;
        in.pInside = m_doc.GetChannel(MASK_CHANNEL_INSIDE);
        in.pOuter = m_doc.GetChannel(MASK_CHANNEL_OUTER);
        in.pMarks = m_doc.GetChannel(MASK_CHANNEL_STROKE);
        in.bShowTrimap = in.bShowMarks = in.bShowInsideOutline = true;
        return in;
    }
};

class MaskViewTransparent : public MaskView
{
protected:
    void SetUp() override { SetUpView(400, 300, /*bTransparent=*/true); }
};
} // namespace

TEST(MaskViewCreate, FailsWithoutADocument)
{
    CSpriteHarness h;
    ASSERT_TRUE(h.IsReady());
    CMaskView view;
    EXPECT_FALSE(view.Create(nullptr, &h, 3, wxRect(0, 0, 600, 480), 10));
}

TEST_F(MaskView, LaysOutItsChildren)
{
    EXPECT_EQ(&m_view.GetTopBar(), m_view.GetChildById(CMaskView::TOP_BAR_ID));
    EXPECT_EQ(&m_view.GetVScrollBar(), m_view.GetChildById(CMaskView::VSCROLL_ID));
    EXPECT_EQ(&m_view.GetHScrollBar(), m_view.GetChildById(CMaskView::HSCROLL_ID));
    EXPECT_EQ(&m_view.GetOverlay(), m_view.GetChildById(CMaskView::OVERLAY_ID));
    EXPECT_EQ(nullptr, m_view.GetChildById(CMaskView::RATIO_MENU_ID)) << "the ratio menu opens on the window";
    EXPECT_EQ(wxRect(0, 0, 600, 40), m_view.GetTopBar().m_rectInParent);
    // The display area keeps 20 pixels right and below for the scroll bars; the overlay covers it.
    EXPECT_EQ(wxRect(SHOW_X, SHOW_Y, SHOW_WIDTH, SHOW_HEIGHT), m_view.GetRectShow());
    EXPECT_EQ(m_view.GetRectShow(), m_view.GetOverlay().m_rectInParent);
    EXPECT_EQ(wxRect(0, 463, 583, 17), m_view.GetHScrollBar().m_rectInParent);
    EXPECT_EQ(wxRect(583, 40, 17, 423), m_view.GetVScrollBar().m_rectInParent);
    // The top bar: four zoom buttons with their tips, and the zoom percentage at the right.
    struct
    {
        uint32_t nID;
        wxRect rect;
        const char* pszTip;
    } const rgItems[] = {
        {CMaskView::ITEM_ZOOM_IN, wxRect(0, 0, 40, 39), "zoomin_panel"},
        {CMaskView::ITEM_ZOOM_OUT, wxRect(40, 0, 40, 39), "zoomout_panel"},
        {CMaskView::ITEM_REAL_SIZE, wxRect(80, 0, 40, 39), "realsize"},
        {CMaskView::ITEM_BEST_FIT, wxRect(120, 0, 40, 39), "bestfit"},
        {CMaskView::ITEM_ZOOM_LABEL, wxRect(521, 1, 78, 38), nullptr},
    };
    ASSERT_EQ(5, m_view.GetTopBar().GetItemCount());
    for (const auto& item : rgItems)
    {
        SCOPED_TRACE(item.nID);
        const auto p = m_view.GetTopBar().GetItem(item.nID);
        ASSERT_TRUE(p);
        EXPECT_EQ(item.rect, p->rect);
        EXPECT_EQ(std::wstring(item.pszTip ? Str(item.pszTip) : L""), std::wstring(p->szTip));
        EXPECT_EQ(item.pszTip != nullptr, p->imgIcon.m_pBits != nullptr);
    }
    EXPECT_EQ(CPixel16(0, 0, 0, 0), m_view.GetBackgroundColour()) << "no setting: black";
}

TEST_F(MaskView, ALayoutShowsTheTopLeftCornerAtTheSameRatio)
{
    ShowAt(2.0, wxPoint(60, 50));
    m_view.MoveSprite(0, 0, 500, 400);
    EXPECT_EQ(2.0, m_view.GetRatio());
    EXPECT_EQ(wxPoint(0, 0), m_view.m_rectSrcShow.GetTopLeft());
    EXPECT_EQ(wxRect(0, 40, 480, 340), m_view.GetRectShow());
}

TEST_F(MaskView, ZoomLabelAndScrollBarsFollowTheZoom)
{
    ShowAt(2.0, wxPoint(30, 20));
    EXPECT_EQ(L"200%", ZoomLabel());
    ASSERT_TRUE(m_view.GetHScrollBar().IsVisible(false));
    ASSERT_TRUE(m_view.GetVScrollBar().IsVisible(false));
    EXPECT_EQ(30, m_view.GetHScrollBar().GetPos());
    EXPECT_EQ(400, m_view.GetHScrollBar().GetMax());
    EXPECT_EQ(290, m_view.GetHScrollBar().GetPage());
    EXPECT_EQ(20, m_view.GetVScrollBar().GetPos());
    EXPECT_EQ(300, m_view.GetVScrollBar().GetMax());
    EXPECT_EQ(210, m_view.GetVScrollBar().GetPage());
    m_view.FindBestFit();
    EXPECT_FALSE(m_view.GetHScrollBar().IsVisible(false));
    EXPECT_FALSE(m_view.GetVScrollBar().IsVisible(false));
    EXPECT_EQ(L"100%", ZoomLabel()) << "a small photo is never enlarged to fit";
    for (const auto& [dRatio, pszLabel] : {std::pair{0.666667, L"67%"}, std::pair{2.0 / 3, L"67%"},
                                           std::pair{0.333333, L"33%"}, std::pair{0.1, L"10%"},
                                           std::pair{20.0, L"2000%"}})
    {
        ShowAt(dRatio);
        EXPECT_EQ(pszLabel, ZoomLabel()) << dRatio;
    }
}

TEST_F(MaskView, TopBarItemsZoom)
{
    m_view.FindBestFit();
    Post(MSG_PANEL_CLICKED, CMaskView::ITEM_ZOOM_IN, &m_view.GetTopBar());
    EXPECT_EQ(2.0, m_view.GetRatio());
    Post(MSG_PANEL_CLICKED, CMaskView::ITEM_ZOOM_OUT, &m_view.GetTopBar());
    EXPECT_EQ(1.0, m_view.GetRatio());
    ShowAt(3.0, wxPoint(100, 80));
    Post(MSG_PANEL_CLICKED, CMaskView::ITEM_REAL_SIZE, &m_view.GetTopBar());
    EXPECT_EQ(1.0, m_view.GetRatio());
    EXPECT_EQ(wxPoint(0, 0), m_view.m_rectSrcShow.GetTopLeft()) << "real size shows the top-left corner";
    ShowAt(3.0, wxPoint(100, 80));
    Post(MSG_PANEL_CLICKED, CMaskView::ITEM_BEST_FIT, &m_view.GetTopBar());
    EXPECT_EQ(1.0, m_view.GetRatio());
    EXPECT_EQ(wxRect(0, 0, 400, 300), m_view.m_rectSrcShow);
    // The zoom percentage opens the ratio menu.
    Post(MSG_PANEL_CLICKED, CMaskView::ITEM_ZOOM_LABEL, &m_view.GetTopBar());
    EXPECT_EQ(&m_view.GetRatioMenu(), m_h.GetTopPopup());
}

TEST_F(MaskView, RatioMenuEntries)
{
    m_view.PopupRatioMenu();
    const CSMenu& menu = m_view.GetRatioMenu();
    ASSERT_EQ(11u, menu.GetItemCount());
    EXPECT_EQ(L"F", menu.GetItem(0).szKey);
    EXPECT_EQ(CMaskView::RATIO_MENU_BEST_FIT, menu.GetItem(0).nCommandID);
    EXPECT_EQ(std::wstring(Str("bestfit")), menu.GetItem(0).szLabel);
    EXPECT_TRUE(menu.GetItem(1).IsSeparator());
    struct
    {
        uint32_t nCommand;
        const wchar_t* pszLabel;
        double dRatio; // compared exactly: 0.666667 and 0.333333 are these decimals
    } const rgEntries[] = {
        {2, L"800%", 8}, {3, L"400%", 4}, {4, L"200%", 2}, {5, L"100%", 1}, {6, L"67%", 0.666667},
        {7, L"50%", 0.5}, {8, L"33%", 0.333333}, {9, L"25%", 0.25}, {10, L"10%", 0.1},
    };
    for (size_t i = 0; i < std::size(rgEntries); ++i)
    {
        const auto& e = rgEntries[i];
        SCOPED_TRACE(e.nCommand);
        EXPECT_EQ(e.nCommand, menu.GetItem(i + 2).nCommandID);
        EXPECT_EQ(e.pszLabel, menu.GetItem(i + 2).szLabel);
        ShowAt(1.5);
        Post(MSG_MENU_COMMAND, e.nCommand, &m_view.GetRatioMenu());
        EXPECT_EQ(e.dRatio, m_view.GetRatio());
    }
    ShowAt(5.0);
    Post(MSG_MENU_COMMAND, CMaskView::RATIO_MENU_BEST_FIT, &m_view.GetRatioMenu());
    EXPECT_EQ(1.0, m_view.GetRatio());
    // Building the menu again gives the same entries, not twice as many.
    m_view.PopupRatioMenu();
    EXPECT_EQ(11u, m_view.GetRatioMenu().GetItemCount());
}

TEST_F(MaskView, ScrollBarsMoveTheShownPart)
{
    ShowAt(2.0, wxPoint(50, 40));
    // An arrow step is 16 view pixels: 8 source pixels at ratio 2.
    Post(MSG_SCROLL_UP, 0, &m_view.GetHScrollBar());
    EXPECT_EQ(wxPoint(42, 40), m_view.m_rectSrcShow.GetTopLeft());
    Post(MSG_SCROLL_DOWN, 0, &m_view.GetVScrollBar());
    EXPECT_EQ(wxPoint(42, 48), m_view.m_rectSrcShow.GetTopLeft());
    m_view.GetHScrollBar().UpdateScrollBar(77, 0, 400, 290);
    Post(MSG_SCROLL_POSITION, 0, &m_view.GetHScrollBar());
    EXPECT_EQ(wxPoint(77, 48), m_view.m_rectSrcShow.GetTopLeft());
    // Kept inside the photo.
    m_view.GetVScrollBar().UpdateScrollBar(290, 0, 300, 210);
    Post(MSG_SCROLL_POSITION, 0, &m_view.GetVScrollBar());
    EXPECT_EQ(90, m_view.m_rectSrcShow.y);
}

TEST_F(MaskViewTransparent, DrawsTheCompositionInEachShowMode)
{
    for (int nMode = MV_SM_NORMAL; nMode <= MV_SM_COLOR; ++nMode)
    {
        SCOPED_TRACE(nMode);
        ShowAt(nMode == MV_SM_BW ? 0.5 : 1.5, wxPoint(10, 10));
        m_view.SetShowMode(nMode);
        CMaskViewCompositor expected;
        ASSERT_TRUE(expected.UpdateView(Input()));
        EXPECT_TRUE(TestImages::ImagesNear(expected.GetPicture(), m_view.GetDisplayImage(), 0));
        const CRectI rc = expected.GetImageRect();
        EXPECT_EQ(wxRect(rc.x, rc.y, rc.width, rc.height), m_view.m_rectPicture);
        // The render hook blends the picture onto the views' grey at the image rectangle.
        auto pCanvas = CSpriteHarness::RenderNow(m_view);
        ASSERT_TRUE(pCanvas);
        CHalvicImage8 drawn;
        ASSERT_TRUE(drawn.Create(rc.width, rc.height));
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x)
                drawn.PutPixel(x, y, pCanvas->GetPixel(rc.x + x, rc.y + y));
        // Modes 1, 2 and 4 make every pixel opaque; mode 3 below opacity 128 too.
        EXPECT_TRUE(TestImages::ImagesNear(expected.GetPicture(), drawn, 0, /*bAlpha=*/false));
    }
}

TEST_F(MaskView, TheViewsGreyLiesAroundThePicture)
{
    m_view.FindBestFit();
    auto pCanvas = CSpriteHarness::RenderNow(m_view);
    ASSERT_TRUE(pCanvas);
    const CPixel8 grey = g_App.m_Skin.m_rgSkinColor[5];
    const wxRect& rc = m_view.m_rectPicture;
    ASSERT_GT(rc.x, SHOW_X) << "the 400 x 300 photo at 100 % is centred in the display area";
    const CPixel8 px = pCanvas->GetPixel(rc.x - 1, rc.y + 10);
    EXPECT_EQ(grey.r, px.r);
    EXPECT_EQ(grey.g, px.g);
    EXPECT_EQ(grey.b, px.b);
}

TEST_F(MaskView, TheInOutPagesLayersAreComposed)
{
    ASSERT_TRUE(m_doc.PrepareMask(MASK_INOUT_CHANNELS));
    for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
    {
        m_doc.m_rgpChannels[static_cast<size_t>(i)] = std::make_shared<CChannel8>();
        ASSERT_TRUE(m_doc.GetChannel(i)->Create(400, 300));
    }
    // Inside in the left third, unknown in the middle, outside at the right; a stroke across.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
        {
            m_doc.GetChannel(MASK_CHANNEL_INSIDE)->Set(x, y, x < 133 ? 255 : 0);
            m_doc.GetChannel(MASK_CHANNEL_OUTER)->Set(x, y, x < 266 ? 255 : 0);
            m_doc.GetChannel(MASK_CHANNEL_STROKE)->Set(x, y, y == 150 ? 3 : 0);
        }
    m_page.m_bInOut = true;
    m_page.m_switches.bShowTrimap = true;
    m_page.m_switches.bShowMarks = true;
    m_page.m_switches.bShowInsideOutline = true;
    m_view.FindBestFit();
    CMaskViewCompositor expected;
    ASSERT_TRUE(expected.UpdateView(InOutInput()));
    EXPECT_TRUE(TestImages::ImagesNear(expected.GetPicture(), m_view.GetDisplayImage(), 0));
    ASSERT_TRUE(m_view.GetOutlineMap().m_pBits);
    EXPECT_EQ(expected.GetOutlineMap().m_nWidth, m_view.GetOutlineMap().m_nWidth);
    // A page that is not an in/out page (the colour-key page) shows no layers and no outline.
    m_page.m_bInOut = false;
    m_view.UpdateView();
    EXPECT_EQ(nullptr, m_view.GetOutlineMap().m_pBits);
}

TEST_F(MaskView, CompositionRequests)
{
    m_view.FindBestFit();
    Settle();
    // The document's content-changed flag: the render hook clears it and asks the main thread for a composition.
    m_doc.m_bContentChanged = true;
    m_h.RenderFrame();
    EXPECT_FALSE(m_doc.m_bContentChanged);
    EXPECT_EQ(1u, m_h.Messages().To(&m_view, CMaskView::MSG_UPDATE_VIEW).size());
    m_h.ClearMessages();
    // A new opacity asks once; the same one again asks nothing.
    m_view.SetOrgOpacity(128);
    m_view.SetOrgOpacity(128);
    EXPECT_EQ(1u, m_h.Messages().To(&m_view, CMaskView::MSG_UPDATE_VIEW).size());
    // The request composes: a working image changed in place shows after it.
    for (int x = 0; x < 400; ++x)
        m_doc.m_imgWork.GetBuffer(x, 0)->r = 0;
    const CPixel8 before = m_view.GetDisplayImage().GetPixel(399, 0);
    m_h.Pump();
    EXPECT_NE(before.r, m_view.GetDisplayImage().GetPixel(399, 0).r);
}

TEST_F(MaskView, PlacedChangesShowAsAWholeCompositionWould)
{
    // A stroke's frames: the alpha and the in/out layers change in a box told to the document, the render hook asks
    // for a composition, and the view, scanning and composing only the box again, shows the picture and outline a
    // compositor composing the whole photo shows. The original is weighted in, so a missed or stale transparency
    // changes the picture everywhere.
    ASSERT_TRUE(m_doc.PrepareMask(MASK_INOUT_CHANNELS));
    for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
    {
        m_doc.m_rgpChannels[static_cast<size_t>(i)] = std::make_shared<CChannel8>();
        ASSERT_TRUE(m_doc.GetChannel(i)->Create(400, 300));
        std::memset(m_doc.GetChannel(i)->m_pBits, 0, m_doc.GetChannel(i)->m_nbyteSize);
    }
    m_page.m_bInOut = true;
    m_page.m_switches.bShowTrimap = true;
    m_page.m_switches.bShowMarks = true;
    m_page.m_switches.bShowInsideOutline = true;
    m_view.FindBestFit();
    m_view.SetOrgOpacity(200);
    Settle();
    struct STEP
    {
        CRectI rc;
        uint16_t nAlpha;
        uint8_t nInside; // also the stroke label: 0 none, 3 keep
    };
    const STEP rgSteps[] = {
        {CRectI(10, 20, 30, 5), 1000, 255},
        {CRectI(300, 200, 50, 50), 30000, 0},
        {CRectI(10, 20, 30, 5), 65535, 0},     // one transparent box left
        {CRectI(300, 200, 50, 50), 65535, 255}, // none left: the original fades out
    };
    for (const STEP& step : rgSteps)
    {
        SCOPED_TRACE(step.rc.x);
        for (int y = step.rc.y; y < step.rc.Bottom(); ++y)
            for (int x = step.rc.x; x < step.rc.Right(); ++x)
            {
                m_doc.m_imgWork.GetBuffer(x, y)->a = step.nAlpha;
                m_doc.GetChannel(MASK_CHANNEL_INSIDE)->Set(x, y, step.nInside);
                m_doc.GetChannel(MASK_CHANNEL_STROKE)->Set(x, y, step.nInside == 0 ? 0 : 3);
            }
        m_doc.SetContentChangedFlag(step.rc);
        m_h.RenderFrame();
        m_h.Pump();
        CMaskViewCompositor expected;
        ASSERT_TRUE(expected.UpdateView(InOutInput()));
        EXPECT_TRUE(TestImages::ImagesNear(expected.GetPicture(), m_view.GetDisplayImage(), 0));
        ASSERT_TRUE(m_view.GetOutlineMap().m_pBits);
        EXPECT_TRUE(TestChannels::ChannelsNear(expected.GetOutlineMap(), m_view.GetOutlineMap(), 0));
    }
}
