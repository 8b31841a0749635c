// The picture view on the sprite harness: best fit and the ratio label, the zoom ladder through the toolbar, the
// ratio menu, the navigator's rule, its drawing and its click, dragging with the anchored pixel under the pointer,
// click feedback with clamped coordinates, the 0.1 floor of the notifications, arrow and zoom keys, titles,
// 16-bit pictures, pictures that change size, two views kept in step, cursors, and pictures of the view at best fit
// and at 100 % with the navigator for a person to look at.
#include "Lib/RenderWindow/View/PicView.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/SpriteHarness.h"

namespace
{
constexpr unsigned int VIEW_ID = 5;
constexpr uint32_t MSG_NOTIFY = CSPicView::MSG_PICVIEW_NOTIFY;

// The view as a child of a message-sprite parent that fills the harness window.
class PicViewTest : public ::testing::Test
{
protected:
    explicit PicViewTest(int nWidth = 1000, int nHeight = 700, SpriteText text = SpriteText::Fixed)
        : m_h(nWidth, nHeight, text)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, m_h.GetCanvasSize().x, m_h.GetCanvasSize().y), 50));
        m_h.AddTopSprite(&m_parent);
    }
    // The views go before the parent: they leave its list first.
    void TearDown() override
    {
        for (CSPicView* p : m_rgViews)
            m_parent.RemoveChild(p);
    }

    void MakeView(CSPicView& view, wxRect rect)
    {
        ASSERT_TRUE(view.Create(&m_parent, nullptr, VIEW_ID, rect, 10));
        m_parent.AppendChild(&view);
        m_rgViews.push_back(&view);
    }
    // A view of rect showing the picture fitted best, drawn once so the display rectangle is known, with the
    // messages of getting there forgotten.
    void ShowPicture(CSPicView& view, wxRect rect, CHalvicImage8* pPicture)
    {
        MakeView(view, rect);
        view.SetBitmap(pPicture, nullptr, true);
        Settle();
    }
    // Delivers the posted messages, draws a frame and forgets what was posted.
    void Settle()
    {
        m_h.Pump();
        m_h.RenderFrame();
        m_h.ClearMessages();
    }
    std::string Sent() const { return CMessageTap::Describe(m_h.Messages().To(&m_parent, MSG_NOTIFY)); }
    static std::string Changed(int n)
    {
        std::string sz;
        for (int i = 0; i < n; ++i)
            sz += (i ? " " : "") + std::string("98(0,0)");
        return sz;
    }
    CSButton& ToolButton(CSPicView& view, int nCell)
    {
        auto* p = static_cast<CSButton*>(view.GetToolBar().GetChildById(static_cast<unsigned int>(nCell + 1)));
        EXPECT_NE(nullptr, p);
        return *p;
    }
    // The width the ratio label takes for a text: the text's mask and the padding on both sides.
    static int LabelWidth(const wchar_t* pszText)
    {
        CHalvicImage8 img;
        EXPECT_TRUE(g_App.m_BasicRes.StringToBitmap(pszText, &img, nullptr, 0, 0, nullptr, true));
        return static_cast<int>(img.m_nWidth) + 2 * CSPicView::LABEL_PADDING;
    }

    // The common case: a 2000 x 1000 ramp at ratio 1 in a 500 x 500 view, shown from its top-left corner (492 x 461
    // of it visible, so it pans and has a navigator).
    CSPicView& RealSizeView()
    {
        m_pPicture = TestImages::Ramp8(2000, 1000);
        MakeView(m_view, wxRect(0, 0, 500, 500));
        m_view.SetBitmap(m_pPicture.get(), nullptr, false);
        return m_view;
    }

    CSpriteHarness m_h;
    TestSprites::CLogSprite m_parent{"parent", nullptr};
    std::vector<CSPicView*> m_rgViews;
    std::unique_ptr<CHalvicImage8> m_pPicture;
    CSPicView m_view; // goes before the parent
};

// The parent of the view sees picture points through message 98 with wParam 1.
std::string Clicked(int x, int y)
{
    return "98(1," + std::to_string(x + y * 65536) + ")";
}
} // namespace

// ==================================================================== best fit, ratio label, zoom ladder, menu

TEST_F(PicViewTest, BestFitOfAWidePictureIsTheFitAreaOverItsWidth)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CSPicView view;
    MakeView(view, wxRect(10, 10, 500, 500));
    view.SetBitmap(pPicture.get(), nullptr, true);
    // Picture area 492 x 461, fit area 482 x 451: the width decides.
    EXPECT_EQ(wxRect(4, 35, 492, 461), view.GetRectShow());
    EXPECT_DOUBLE_EQ(482.0 / 2000, view.GetRatio());
    EXPECT_EQ(wxRect(0, 0, 2000, 1000), view.m_rectSrcShow);
    EXPECT_EQ(L"24%", CSPicView::RatioText(view.GetRatio()));
    m_h.Pump();
    EXPECT_EQ(Changed(1), Sent()) << "a best fit notifies the parent";
    m_h.RenderFrame();
    EXPECT_TRUE(view.GetNavRect().IsEmpty()) << "the whole picture is visible: no navigator";
    // The label sits at the top right, its text padded by 10 on both sides.
    const wxRect label = view.GetRatioLabelRect();
    EXPECT_EQ(LabelWidth(L"24%"), label.width);
    EXPECT_EQ(wxRect(500 - label.width - 4, 6, label.width, 24), label);
    // The picture lies centred in the area at its scaled size.
    EXPECT_EQ(wxRect(4 + (492 - 482) / 2, 35 + (461 - 241) / 2, 482, 241), view.m_rectPicture);
    EXPECT_EQ(wxRect(4, 4, 130, 30), view.GetToolBar().m_rectInParent) << "four 30-pixel buttons and the gap";
}

TEST(PicView, RatioTextRoundsToWholePerCent)
{
    const struct
    {
        double dRatio;
        const wchar_t* pszText;
    } cases[] = {{0.241, L"24%"}, {0.666667, L"67%"}, {0.333333, L"33%"}, {1.0, L"100%"}, {0.125, L"13%"},
                 {20.0, L"2000%"}, {0.0049, L"0%"}, {0.005, L"1%"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dRatio);
        EXPECT_EQ(c.pszText, CSPicView::RatioText(c.dRatio));
    }
}

TEST_F(PicViewTest, ZoomInButtonWalksTheLadderFromTheBestFitAndStopsAt20)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CSPicView view;
    ShowPicture(view, wxRect(10, 10, 500, 500), pPicture.get());
    const double rgExpected[] = {0.25, 0.333333333, 0.5, 0.66666666666, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
    for (double dExpected : rgExpected)
    {
        SCOPED_TRACE(dExpected);
        m_h.Click(ToolButton(view, CSPicView::CELL_ZOOM_IN));
        m_h.Pump();
        EXPECT_DOUBLE_EQ(dExpected, view.GetRatio());
        EXPECT_EQ(Changed(1), Sent());
        // The visible part always lies inside the picture.
        const wxRect& rc = view.m_rectSrcShow;
        EXPECT_TRUE(rc.x >= 0 && rc.y >= 0 && rc.x + rc.width <= 2000 && rc.y + rc.height <= 1000) << rc.x;
        m_h.RenderFrame();
        m_h.ClearMessages();
    }
    EXPECT_FALSE(view.Zoom(true, wxPoint(1000, 500))) << "20 is the last step";
    m_h.Click(ToolButton(view, CSPicView::CELL_ZOOM_IN));
    m_h.Pump();
    EXPECT_DOUBLE_EQ(20.0, view.GetRatio());
    EXPECT_EQ("", Sent()) << "no change, no message";

    m_h.Click(ToolButton(view, CSPicView::CELL_ZOOM_OUT));
    m_h.Pump();
    EXPECT_DOUBLE_EQ(10.0, view.GetRatio());
    m_h.Click(ToolButton(view, CSPicView::CELL_BEST_FIT));
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.241, view.GetRatio());
    // Real size shows ratio 1 from the picture's top-left corner.
    m_h.Click(ToolButton(view, CSPicView::CELL_REAL_SIZE));
    m_h.Pump();
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
    EXPECT_EQ(wxRect(0, 0, 492, 461), view.m_rectSrcShow);
    EXPECT_EQ(Changed(3), Sent());
}

TEST_F(PicViewTest, ToolbarZoomKeepsThePointUnderTheCentreOfThePicture)
{
    auto pPicture = TestImages::Ramp8(3000, 2000);
    CSPicView view;
    ShowPicture(view, wxRect(0, 0, 600, 500), pPicture.get());
    view.SetRatio(1.0, wxPoint(1200, 900));
    Settle();
    const wxPoint centre(view.m_rectPicture.x + view.m_rectPicture.width / 2,
                         view.m_rectPicture.y + view.m_rectPicture.height / 2);
    const wxPoint before = view.ClientToSrc(centre, true);
    EXPECT_LE(std::abs(before.x - 1200), 1);
    m_h.Click(ToolButton(view, CSPicView::CELL_ZOOM_IN));
    m_h.Pump();
    m_h.RenderFrame();
    ASSERT_DOUBLE_EQ(2.0, view.GetRatio());
    const wxPoint after = view.ClientToSrc(centre, true);
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_LE(std::abs(after.y - before.y), 1);
}

TEST_F(PicViewTest, TheRatioMenuOffersBestFitAndThePresetsAnd67PerCentSetsTwoThirds)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CSPicView view;
    ShowPicture(view, wxRect(10, 10, 500, 500), pPicture.get());
    const wxRect label = view.GetRatioLabelRect();
    ASSERT_FALSE(label.IsEmpty());
    m_h.Click(view, wxPoint(label.x + label.width / 2, label.y + label.height / 2));
    CSMenu& menu = view.GetRatioMenu();
    ASSERT_EQ(&menu, m_h.GetTopPopup()) << "a click on the label opens the ratio menu";
    ASSERT_EQ(11u, menu.GetItemCount());
    EXPECT_EQ(L"Best fit", menu.GetItem(0).szLabel);
    EXPECT_EQ(CSPicView::MENU_BEST_FIT, menu.GetItem(0).nCommandID);
    EXPECT_TRUE(menu.GetItem(1).IsSeparator());
    const wchar_t* rgTexts[] = {L"800%", L"400%", L"200%", L"100%", L"67%", L"50%", L"33%", L"25%", L"10%"};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(rgTexts[i], menu.GetItem(2 + i).szLabel);
        EXPECT_EQ(static_cast<uint32_t>(2 + i), menu.GetItem(2 + i).nCommandID);
    }
    // It opens below the label and to its left: its right edge at the label's right edge.
    const wxPoint corner = view.ClientToTop(wxPoint(label.x + label.width, label.y + label.height));
    EXPECT_TRUE(menu.IsOpenLeftward());
    EXPECT_FALSE(menu.IsOpenUpward());
    EXPECT_EQ(corner.x, menu.m_rectInParent.x + menu.GetMenuWidth());

    // Let the opening fade end, then choose "67%".
    for (int i = 0; i < 20 && menu.GetAnimationState() != CSMenu::ANIM_NONE; ++i)
        m_h.RenderFrame();
    const SPRITE_MENU_ITEM& item = menu.GetItem(6);
    ASSERT_EQ(L"67%", item.szLabel);
    m_h.Click(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
    for (int i = 0; i < 20 && m_h.Messages().To(&view, MSG_MENU_COMMAND).empty(); ++i)
        m_h.RenderFrame();
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.666667, view.GetRatio());
    EXPECT_EQ(Changed(1), Sent());
    m_h.RenderFrame();
    EXPECT_EQ(LabelWidth(L"67%"), view.GetRatioLabelRect().width) << "the label reads 67%";
}

TEST_F(PicViewTest, RatioMenuCommandsSetTheirRatiosAndUnknownIdsDoNothing)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CSPicView view;
    ShowPicture(view, wxRect(10, 10, 500, 500), pPicture.get());
    for (int i = 0; i < CSPicView::RATIO_PRESET_COUNT; ++i)
    {
        view.PostMessage(MSG_MENU_COMMAND, CSPicView::MENU_FIRST_PRESET + i, 0, nullptr);
        m_h.Pump();
        EXPECT_DOUBLE_EQ(CSPicView::RATIO_PRESETS[i], view.GetRatio());
    }
    view.PostMessage(MSG_MENU_COMMAND, CSPicView::MENU_BEST_FIT, 0, nullptr);
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.241, view.GetRatio());
    m_h.ClearMessages();
    for (uint64_t nOther : {0ull, 11ull, 99ull})
        view.PostMessage(MSG_MENU_COMMAND, nOther, 0, nullptr);
    view.PostMessage(MSG_BUTTON_CLICKED, 65536 + 3, 0, nullptr); // the strip's unused cell
    view.PostMessage(MSG_BUTTON_CLICKED, 2 * 65536 + 1, 0, nullptr); // a bar of another id
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.241, view.GetRatio());
    EXPECT_EQ("", Sent());
}

// ==================================================================== notifications below 0.1

TEST_F(PicViewTest, NothingIsPostedWhileTheRatioIsBelowOneTenth)
{
    // 10000 pixels wide in a 500-pixel view: best fit 482 / 10000.
    auto pPicture = TestImages::Ramp8(10000, 1000);
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pPicture.get(), nullptr, true);
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.0482, view.GetRatio());
    EXPECT_EQ("", Sent());
    view.NotifyStatusChanged();
    EXPECT_TRUE(view.FindBestFit());
    m_h.Focus(&view, true);
    m_h.Key(WXK_RIGHT);
    m_h.Pump();
    EXPECT_EQ("", Sent());
    // One step in reaches 0.1, which notifies.
    EXPECT_TRUE(view.Zoom(true, wxPoint(5000, 500)));
    m_h.Pump();
    EXPECT_DOUBLE_EQ(0.1, view.GetRatio());
    EXPECT_EQ(Changed(1), Sent());
}

// ==================================================================== the navigator

TEST_F(PicViewTest, TheNavigatorShowsOnlyWhenLessThanHalfIsVisibleInAnAreaOfAtLeast300)
{
    const struct
    {
        const char* pszName;
        wxSize picture;
        wxSize view;
        bool bNavigator;
    } cases[] = {
        // At ratio 1 a 500 x 500 view shows 492 x 461 picture pixels.
        {"most of the picture hidden", {2000, 1000}, {500, 500}, true},
        {"exactly half visible", {984, 461}, {500, 500}, false},
        {"just under half visible", {985, 461}, {500, 500}, true},
        {"whole picture visible", {400, 300}, {500, 500}, false},
        {"area 300 x 300 is enough", {2000, 1000}, {308, 339}, true},
        {"area 299 wide is too narrow", {2000, 1000}, {307, 500}, false},
        {"area 299 high is too low", {2000, 1000}, {500, 338}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        auto pPicture = TestImages::Ramp8(c.picture.x, c.picture.y);
        auto pView = std::make_unique<CSPicView>();
        MakeView(*pView, wxRect(wxPoint(0, 0), c.view));
        pView->SetBitmap(pPicture.get(), nullptr, false);
        Settle();
        EXPECT_DOUBLE_EQ(1.0, pView->GetRatio());
        EXPECT_EQ(c.bNavigator, !pView->GetNavRect().IsEmpty());
        m_parent.RemoveChild(pView.get());
        m_rgViews.pop_back();
    }
}

TEST_F(PicViewTest, TheNavigatorFrameMarkerAndCentreArePaintedOverThePicture)
{
    auto pPicture = TestImages::Flat8(2000, 1000, CPixel8(128, 128, 128, 255));
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pPicture.get(), nullptr, false);
    auto pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    // 150 x 75 for a 2 : 1 picture, one pixel inside the area's top right corner (last column 495, top row 35);
    // corners inclusive, so one pixel more each way.
    const wxRect nav = view.GetNavRect();
    ASSERT_EQ(wxRect(344, 36, 151, 76), nav);
    auto at = [&](int x, int y) { return pCanvas->GetPixel(x, y); };
    // The frame is lightened to (c + 512) / 3 and not covered by the thumbnail.
    for (const wxPoint& p : {wxPoint(344, 50), wxPoint(494, 50), wxPoint(400, 36), wxPoint(400, 111)})
    {
        SCOPED_TRACE(p.x * 1000 + p.y);
        EXPECT_EQ(213, at(p.x, p.y).r);
        EXPECT_EQ(213, at(p.x, p.y).b);
    }
    // Marker: the visible 492 x 461 scaled by 151 / 2000 and 76 / 1000 from the navigator's corner: columns
    // 344 .. 344 + 491 * 151 / 2000 = 381, rows 36 .. 36 + 460 * 76 / 1000 = 70; its centre is black.
    EXPECT_EQ(CPixel8(0, 0, 0, 255), at(344 + 38 / 2, 36 + 35 / 2));
    // Inside the marker the picture is lifted half-way to white, elsewhere darkened to half; the thumbnail (grey
    // 128) then covers both at half strength (effective alpha 127 of 255), rounding within 2 levels.
    EXPECT_NEAR((127 * 128 + 128 * 191) / 255, at(370, 60).g, 2);
    EXPECT_NEAR((127 * 128 + 128 * 64) / 255, at(420, 90).g, 2);
    // Outside the navigator the picture is untouched.
    EXPECT_EQ(128, at(300, 200).g);
    EXPECT_EQ(128, at(343, 50).g);
}

TEST_F(PicViewTest, ANavigatorClickCentresTheViewOnThatPointAndItsLeftEdgeScrollsLeft)
{
    CSPicView& view = RealSizeView();
    view.SetClickFeedbackMode(true);
    Settle();
    const wxRect nav = view.GetNavRect();
    ASSERT_FALSE(nav.IsEmpty());
    // Navigator point (75, 38) is picture point ((75 * 2000 + 75) / 151, (38 * 1000 + 38) / 76) = (993, 500).
    m_h.Click(view, wxPoint(nav.x + 75, nav.y + 38));
    m_h.Pump();
    EXPECT_EQ(wxRect(993 - 246, 500 - 230, 492, 461), view.m_rectSrcShow);
    EXPECT_EQ(Changed(1), Sent()) << "a navigator click moves the view and is no picked point";
    Settle();
    // The navigator keeps its place; a click on its left edge brings the picture's left edge into view.
    ASSERT_EQ(nav, view.GetNavRect());
    m_h.Click(view, wxPoint(nav.x, nav.y + 38));
    EXPECT_EQ(0, view.m_rectSrcShow.x);
    Settle();
    m_h.Click(view, wxPoint(nav.x + nav.width - 1, nav.y + nav.height - 1));
    EXPECT_EQ(2000, view.m_rectSrcShow.x + view.m_rectSrcShow.width);
    EXPECT_EQ(1000, view.m_rectSrcShow.y + view.m_rectSrcShow.height);
}

// ==================================================================== dragging and clicks

TEST_F(PicViewTest, DraggingKeepsTheAnchoredPixelUnderThePointer)
{
    for (double dRatio : {1.0, 2.0, 3.0, 0.5, 0.666667})
    {
        SCOPED_TRACE(dRatio);
        auto pPicture = TestImages::Ramp8(3000, 2400);
        CSPicView view;
        MakeView(view, wxRect(0, 0, 600, 500));
        view.SetBitmap(pPicture.get(), nullptr, true);
        view.SetRatio(dRatio, wxPoint(1500, 1200));
        Settle();
        const wxPoint press(300, 250);
        const wxPoint anchor = view.ClientToSrc(press, true);
        m_h.MouseMove(view, press);
        m_h.LeftDown(view, press);
        ASSERT_TRUE(view.IsDragging());
        for (const wxPoint& p : {wxPoint(290, 245), wxPoint(200, 170), wxPoint(451, 402), wxPoint(17, 333)})
        {
            m_h.MouseMove(view, p);
            EXPECT_EQ(anchor, view.ClientToSrc(p, false)) << p.x << "," << p.y;
            m_h.RenderFrame();
        }
        m_h.Pump();
        EXPECT_EQ(Changed(4), Sent()) << "every move while dragging notifies";
        m_h.ClearMessages();
        m_h.LeftUp(view, wxPoint(17, 333));
        m_h.Pump();
        EXPECT_EQ("98(10,0)", Sent());
        EXPECT_FALSE(view.IsDragging());
        EXPECT_TRUE(m_h.GetMouseCaptures().empty());
        m_h.ClearMessages();
        m_parent.RemoveChild(&view);
        m_rgViews.pop_back();
    }
}

TEST_F(PicViewTest, AWhollyVisiblePictureNeverStartsADrag)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CSPicView view;
    ShowPicture(view, wxRect(0, 0, 500, 500), pPicture.get());
    const wxRect src = view.m_rectSrcShow;
    const wxPoint p = view.m_rectPicture.GetTopLeft() + wxPoint(50, 50);
    m_h.LeftDown(view, p);
    EXPECT_FALSE(view.IsDragging());
    m_h.MouseMove(view, p + wxPoint(60, 40));
    m_h.LeftUp(view, p + wxPoint(60, 40));
    m_h.Pump();
    EXPECT_EQ("", Sent());
    EXPECT_EQ(src, view.m_rectSrcShow);
}

TEST_F(PicViewTest, ClickFeedbackReportsThePixelUnderTheReleaseClampedToThePicture)
{
    // 200 x 150 at ratio 2, wholly visible (no drag moves it): 400 x 300 centred in the 492 x 461 area.
    auto pPicture = TestImages::Ramp8(200, 150);
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pPicture.get(), nullptr, false);
    view.SetRatio(2.0);
    Settle();
    ASSERT_EQ(wxRect(50, 115, 400, 300), view.m_rectPicture);
    const struct
    {
        const char* pszName;
        wxPoint press;
        wxPoint release;
        std::string szExpected;
    } cases[] = {
        {"same point", {150, 215}, {150, 215}, Clicked(50, 50)},
        {"4 pixels away is still a click, at the release", {150, 215}, {154, 211}, Clicked(52, 48)},
        {"5 pixels away is no click", {150, 215}, {155, 215}, ""},
        {"released past the right edge", {448, 215}, {452, 215}, Clicked(199, 50)},
        {"released above the top edge", {150, 116}, {150, 113}, Clicked(50, 0)},
        {"released past the bottom right corner", {449, 414}, {453, 418}, Clicked(199, 149)},
        {"pressed beside the picture", {40, 215}, {40, 215}, ""},
    };
    view.SetClickFeedbackMode(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_h.MouseMove(view, c.press);
        m_h.LeftDown(view, c.press);
        m_h.MouseMove(view, c.release);
        m_h.LeftUp(view, c.release);
        m_h.Pump();
        EXPECT_EQ(c.szExpected, Sent());
        m_h.ClearMessages();
    }
    // Without click feedback a click reports nothing.
    view.SetClickFeedbackMode(false);
    m_h.Click(view, wxPoint(150, 215));
    m_h.Pump();
    EXPECT_EQ("", Sent());
}

TEST_F(PicViewTest, ADragReportsItsEndAndItsReleaseIsNoClick)
{
    CSPicView& view = RealSizeView();
    view.SetClickFeedbackMode(true);
    view.CaculateRect(wxPoint(500, 300)); // room to pan every way
    Settle();
    m_h.LeftDown(view, wxPoint(200, 200));
    m_h.MouseMove(view, wxPoint(205, 200));
    m_h.LeftUp(view, wxPoint(205, 200));
    m_h.Pump();
    EXPECT_EQ("98(0,0) 98(10,0)", Sent());
    m_h.ClearMessages();
    // A press and release on the same pixel of a pannable picture is a click: the pixel stays under the pointer.
    const wxPoint under = view.ClientToSrc(wxPoint(300, 300), true);
    m_h.LeftDown(view, wxPoint(300, 300));
    m_h.MouseMove(view, wxPoint(302, 297));
    m_h.LeftUp(view, wxPoint(302, 297));
    m_h.Pump();
    EXPECT_EQ("98(0,0) " + Clicked(under.x, under.y), Sent());
}

TEST_F(PicViewTest, LosingTheCaptureEndsTheDrag)
{
    CSPicView& view = RealSizeView();
    Settle();
    m_h.LeftDown(view, wxPoint(200, 200));
    ASSERT_TRUE(view.IsDragging());
    view.OnLossMouseCapture();
    EXPECT_FALSE(view.IsDragging());
    const wxRect src = view.m_rectSrcShow;
    m_h.MouseMove(view, wxPoint(100, 100));
    EXPECT_EQ(src, view.m_rectSrcShow);
}

// ==================================================================== wheel and keys

TEST_F(PicViewTest, TheWheelZoomsAboutThePointerButNotDuringADrag)
{
    CSPicView& view = RealSizeView();
    view.CaculateRect(wxPoint(500, 300));
    Settle();
    const wxPoint p(150, 120);
    const wxPoint under = view.ClientToSrc(p, true);
    m_h.Wheel(view, p, 120);
    m_h.Pump();
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    EXPECT_EQ(Changed(1), Sent());
    // The pointed-at point is now the centre of the visible part.
    const wxRect& rc = view.m_rectSrcShow;
    EXPECT_LE(std::abs(rc.x + rc.width / 2 - under.x), 1);
    EXPECT_LE(std::abs(rc.y + rc.height / 2 - under.y), 1);
    Settle();
    m_h.LeftDown(view, p);
    ASSERT_TRUE(view.IsDragging());
    m_h.Wheel(view, p, -120);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    m_h.LeftUp(view, p);
}

TEST_F(PicViewTest, ArrowKeysPanFiftyDisplayPixelsAndStayInsideThePicture)
{
    CSPicView& view = RealSizeView();
    view.SetRatio(2.0, wxPoint(1000, 500));
    Settle();
    m_h.Click(view, wxPoint(250, 250)); // the click gives the view the keyboard focus
    ASSERT_EQ(&view, m_h.GetFocus());
    m_h.ClearMessages();
    const wxRect start = view.m_rectSrcShow;
    m_h.Key(WXK_RIGHT);
    EXPECT_EQ(start.x + 25, view.m_rectSrcShow.x) << "50 display pixels at ratio 2";
    m_h.Key(WXK_DOWN);
    EXPECT_EQ(start.y + 25, view.m_rectSrcShow.y);
    m_h.Key(WXK_LEFT);
    m_h.Key(WXK_UP);
    EXPECT_EQ(start, view.m_rectSrcShow);
    m_h.Pump();
    EXPECT_EQ(Changed(4), Sent());
    for (int i = 0; i < 100; ++i)
        m_h.Key(WXK_LEFT);
    for (int i = 0; i < 100; ++i)
        m_h.Key(WXK_DOWN);
    EXPECT_EQ(0, view.m_rectSrcShow.x);
    EXPECT_EQ(1000, view.m_rectSrcShow.y + view.m_rectSrcShow.height);
    EXPECT_EQ(start.width, view.m_rectSrcShow.width);
    // Other keys do nothing.
    m_h.ClearMessages();
    m_h.Key('A');
    m_h.Key(WXK_NUMPAD_ADD); // without Ctrl
    m_h.Pump();
    EXPECT_EQ("", Sent());
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    // Ctrl with the keypad's plus and minus zooms about the centre.
    m_h.Key(WXK_NUMPAD_ADD, false, false, /*bCtrl=*/true);
    EXPECT_DOUBLE_EQ(3.0, view.GetRatio());
    m_h.Key(WXK_NUMPAD_SUBTRACT, false, false, /*bCtrl=*/true);
    m_h.Key(WXK_NUMPAD_SUBTRACT, false, false, /*bCtrl=*/true);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
}

// ==================================================================== pictures and titles

TEST_F(PicViewTest, ANewTitleReplacesTheDrawnOne)
{
    auto pPicture = TestImages::Ramp8(800, 600);
    CSPicView first, second;
    MakeView(first, wxRect(0, 0, 500, 400));
    MakeView(second, wxRect(0, 0, 500, 400));
    first.SetBitmap(pPicture.get(), L"A first and longer title", true);
    auto pBefore = CSpriteHarness::RenderNow(first);
    first.SetBitmap(pPicture.get(), L"Second", true);
    second.SetBitmap(pPicture.get(), L"Second", true);
    auto pAfter = CSpriteHarness::RenderNow(first);
    auto pFresh = CSpriteHarness::RenderNow(second);
    ASSERT_TRUE(pBefore && pAfter && pFresh);
    EXPECT_TRUE(TestImages::ImagesNear(*pFresh, *pAfter, 0)) << "nothing of the first title is left";
    EXPECT_FALSE(TestImages::ImagesNear(*pBefore, *pAfter, 0));
    // Centred between the toolbar and the label room: x = 130 + (A - width) / 2 + 8 with A = 500 - 130 - 70.
    const wxRect title = first.GetTitleRect();
    EXPECT_EQ(130 + (300 - title.width) / 2 + 8, title.x);
    EXPECT_EQ((35 - title.height) / 2, title.y);
    EXPECT_EQ(std::wstring(L"Second"), first.GetTitle());
    // A title longer than its field is cut; none at all draws nothing.
    const std::wstring szLong(100, L'x');
    first.SetBitmap(pPicture.get(), szLong.c_str(), true);
    EXPECT_EQ(szLong.substr(0, CSPicView::TITLE_CHARS - 3) + L"..", first.GetTitle());
    first.SetBitmap(pPicture.get(), nullptr, true);
    CSpriteHarness::RenderNow(first);
    EXPECT_TRUE(first.GetTitleRect().IsEmpty());
}

TEST_F(PicViewTest, ASixteenBitPictureShowsAsItsDisplayConversion)
{
    auto p16 = TestImages::Noise16(700, 500, /*nSeed=*/3);
    CHalvicImage8 img8;
    ASSERT_TRUE(p16->To8Bit(&img8, COLOR_SPACE_SRGB));
    // Sampling one pixel, showing the 16-bit picture is the same as showing its conversion.
    for (double dRatio : {1.0, 2.0})
    {
        SCOPED_TRACE(dRatio);
        CSPicView deep, plain;
        MakeView(deep, wxRect(0, 0, 500, 400));
        MakeView(plain, wxRect(0, 0, 500, 400));
        deep.SetBitmap(p16.get(), nullptr, false);
        plain.SetBitmap(&img8, nullptr, false);
        EXPECT_EQ(nullptr, deep.GetBitmap8());
        EXPECT_EQ(p16.get(), deep.GetBitmap16());
        deep.SetRatio(dRatio, wxPoint(350, 250));
        plain.SetRatio(dRatio, wxPoint(350, 250));
        auto pDeep = CSpriteHarness::RenderNow(deep);
        auto pPlain = CSpriteHarness::RenderNow(plain);
        ASSERT_TRUE(pDeep && pPlain);
        EXPECT_EQ(plain.m_rectPicture, deep.m_rectPicture);
        EXPECT_EQ(plain.GetNavRect(), deep.GetNavRect());
        EXPECT_EQ(dRatio > 1, !deep.GetNavRect().IsEmpty());
        // The navigator's thumbnail averages 2 x 2 samples: left out here, compared below.
        const wxRect nav = deep.GetNavRect();
        for (int y = nav.y; y < nav.y + nav.height; ++y)
            for (int x = nav.x; x < nav.x + nav.width; ++x)
                pDeep->PutPixel(x, y, pPlain->GetPixel(x, y));
        EXPECT_TRUE(TestImages::ImagesNear(*pPlain, *pDeep, 0));
        m_parent.RemoveChild(&deep);
        m_parent.RemoveChild(&plain);
        m_rgViews.clear();
    }
    // Reduced, the 2 x 2 mean is taken in linear light before the conversion.
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 400));
    view.SetBitmap(p16.get(), nullptr, false);
    view.SetRatio(0.5);
    auto pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    const wxRect& rcSrc = view.m_rectSrcShow;
    const wxRect& rcPic = view.m_rectPicture;
    CHalvicImage8 expected, shown;
    ASSERT_TRUE(FastSubSampleResize16(p16.get(), &expected, rcPic.width, rcPic.height, 2,
                                      CRectI(rcSrc.x, rcSrc.y, rcSrc.width, rcSrc.height), COLOR_SPACE_SRGB));
    ASSERT_TRUE(shown.Create(rcPic.width, rcPic.height));
    for (int y = 0; y < rcPic.height; ++y)
        for (int x = 0; x < rcPic.width; ++x)
            shown.PutPixel(x, y, pCanvas->GetPixel(rcPic.x + x, rcPic.y + y));
    EXPECT_TRUE(TestImages::ImagesNear(expected, shown, 0));
    // An 8-bit picture replaces the 16-bit one; dropping a kind not shown keeps the other.
    view.SetBitmap(&img8, nullptr, true);
    EXPECT_EQ(&img8, view.GetBitmap8());
    EXPECT_EQ(nullptr, view.GetBitmap16());
    view.SetBitmap(static_cast<CHalvicImage16*>(nullptr), nullptr, true);
    EXPECT_EQ(&img8, view.GetBitmap8());
    view.SetBitmap(static_cast<CHalvicImage8*>(nullptr), nullptr, true);
    EXPECT_FALSE(view.HasBitmap());
}

TEST_F(PicViewTest, APictureThatChangedSizeIsNoticedAtTheNextDraw)
{
    CHalvicImage8 picture;
    ASSERT_TRUE(picture.Create(2000, 1000));
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(&picture, nullptr, false);
    view.CaculateRect(wxPoint(1500, 500));
    Settle();
    ASSERT_EQ(wxRect(1500, 500, 492, 461), view.m_rectSrcShow);
    // The caller makes the picture smaller behind the view's back and asks for a redraw.
    ASSERT_TRUE(picture.Create(600, 400));
    view.SetRedrawFlag();
    m_h.RenderFrame();
    EXPECT_EQ(600u, view.m_nSrcWidth);
    EXPECT_EQ(wxRect(600 - 492, 0, 492, 400), view.m_rectSrcShow);
    EXPECT_EQ(1u, m_h.Messages().To(&view, MSG_REPAINT_TREE).size()) << "the view asks for its own redraw";
    m_h.Pump();
    m_h.RenderFrame();
    EXPECT_EQ(wxRect(4 + (492 - 492) / 2, 35 + (461 - 400) / 2, 492, 400), view.m_rectPicture);
}

TEST_F(PicViewTest, WithoutAPictureTheViewDrawsNothingButItsBackgroundAndIgnoresInput)
{
    auto pPicture = TestImages::Ramp8(2000, 1000);
    CHalvicImage8 empty;
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pPicture.get(), L"Title", false);
    Settle();
    view.SetBitmap(&empty, L"Title", true);
    EXPECT_FALSE(view.HasBitmap());
    EXPECT_EQ(nullptr, view.GetBitmap8());
    view.SetBitmap(static_cast<CHalvicImage8*>(nullptr), nullptr, true);
    auto pCanvas = CSpriteHarness::RenderNow(view);
    ASSERT_TRUE(pCanvas);
    EXPECT_TRUE(view.GetRatioLabelRect().IsEmpty()) << "no label without a picture";
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[5], pCanvas->GetPixel(250, 250));
    m_h.ClearMessages();
    view.SetClickFeedbackMode(true);
    m_h.Click(view, wxPoint(250, 250));
    m_h.Key(WXK_RIGHT);
    m_h.Pump();
    EXPECT_EQ("", Sent());
    EXPECT_FALSE(view.FindBestFit());
    EXPECT_EQ(wxRect(), view.GetFocusRectangle()) << "the whole view";
}

TEST_F(PicViewTest, ShownAtRatioOneANewSmallerPictureKeepsTheCornerInsideIt)
{
    auto pLarge = TestImages::Ramp8(3000, 2000);
    auto pSmall = TestImages::Ramp8(700, 600);
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pLarge.get(), nullptr, false);
    view.CaculateRect(wxPoint(2000, 1500));
    view.SetBitmap(pSmall.get(), nullptr, false);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
    EXPECT_EQ(wxRect(700 - 492, 600 - 461, 492, 461), view.m_rectSrcShow);
}

TEST_F(PicViewTest, FocusRectangleIsThePictureAreaOnTheCanvas)
{
    auto pPicture = TestImages::Ramp8(800, 600);
    CSPicView view;
    MakeView(view, wxRect(30, 40, 500, 400));
    EXPECT_EQ(wxRect(), view.GetFocusRectangle()) << "without a picture the whole view";
    view.SetBitmap(pPicture.get(), nullptr, true);
    EXPECT_EQ(wxRect(34, 75, 492, 361), view.GetFocusRectangle());
    EXPECT_TRUE(view.AcceptFocus());
    EXPECT_FALSE(view.ShowFocus());
}

TEST_F(PicViewTest, MovingTheViewLaysItOutAgainAndKeepsTheVisibleCorner)
{
    auto pPicture = TestImages::Ramp8(3000, 2000);
    CSPicView view;
    MakeView(view, wxRect(0, 0, 500, 500));
    view.SetBitmap(pPicture.get(), nullptr, false);
    view.CaculateRect(wxPoint(1000, 800));
    view.MoveSprite(20, 20, 800, 600);
    EXPECT_EQ(wxRect(4, 35, 792, 561), view.GetRectShow());
    EXPECT_EQ(wxRect(1000, 800, 792, 561), view.m_rectSrcShow);
    EXPECT_EQ(wxRect(4, 4, 130, 30), view.GetToolBar().m_rectInParent);
    // A view smaller than its margins still draws without harm.
    view.MoveSprite(0, 0, 6, 20);
    EXPECT_TRUE(view.FindBestFit());
    EXPECT_GT(view.GetRatio(), 0);
    EXPECT_TRUE(CSpriteHarness::RenderNow(view));
}

TEST_F(PicViewTest, ASecondViewTakesOverTheRatioAndCornerWithoutNotifying)
{
    auto pPicture = TestImages::Ramp8(3000, 2000);
    CSPicView before, after;
    MakeView(before, wxRect(0, 0, 500, 500));
    MakeView(after, wxRect(500, 0, 500, 500));
    before.SetBitmap(pPicture.get(), nullptr, true);
    after.SetBitmap(pPicture.get(), nullptr, true);
    after.SetRatio(2.0, wxPoint(1700, 900));
    m_h.Pump();
    m_h.ClearMessages();
    before.CopyStatusFromOtherView(&after);
    EXPECT_DOUBLE_EQ(2.0, before.GetRatio());
    EXPECT_EQ(after.m_rectSrcShow, before.m_rectSrcShow);
    before.CopyStatusFromOtherView(&before);
    before.CopyStatusFromOtherView(nullptr);
    EXPECT_DOUBLE_EQ(2.0, before.GetRatio());
    m_h.Pump();
    EXPECT_EQ("", Sent());
}

TEST_F(PicViewTest, CreationFailsWithoutTheToolbarStrip)
{
    // Skin and basic folders that hold no pictures.
    CTempDir empty;
    CHalvicSkin skin = g_App.m_Skin;
    skin.m_szSkinFolder = std::wstring(empty.Path().begin(), empty.Path().end()) + L"/";
    skin.m_szBasicFolder = skin.m_szSkinFolder;
    g_App.m_BasicRes.SetSkin(&skin);
    CSPicView view;
    const bool bCreated = view.Create(&m_parent, nullptr, VIEW_ID, wxRect(0, 0, 500, 500), 10);
    g_App.m_BasicRes.SetSkin(nullptr);
    EXPECT_FALSE(bCreated);
    EXPECT_EQ(0u, view.m_nMemID) << "a view that failed is not entered as live";
}

// ==================================================================== cursors

TEST_F(PicViewTest, CursorsOverNavigatorPictureAndLabel)
{
    CSPicView& view = RealSizeView();
    Settle();
    const wxRect nav = view.GetNavRect();
    const wxRect label = view.GetRatioLabelRect();
    ASSERT_FALSE(nav.IsEmpty() || label.IsEmpty());
    EXPECT_TRUE(view.OnSetCursor(wxPoint(nav.x + 5, nav.y + 5)));
    EXPECT_EQ(wxCURSOR_CROSS, m_h.GetStandardCursor());
    // Over a pannable picture the move cursor; the headless window builds none, so the stock hand stands in.
    EXPECT_TRUE(view.OnSetCursor(wxPoint(100, 300)));
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
    EXPECT_EQ(nullptr, m_h.GetCustomCursor());
    EXPECT_TRUE(view.OnSetCursor(wxPoint(label.x + 2, label.y + 2)));
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
    // Elsewhere the arrow; over a wholly visible picture too.
    view.OnSetCursor(wxPoint(2, 200));
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor());
    view.FindBestFit();
    Settle();
    view.OnSetCursor(wxPoint(250, 250));
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor());
}

// ==================================================================== pictures for a person

class PicViewPictureTest : public PicViewTest
{
protected:
    PicViewPictureTest() : PicViewTest(640, 480, SpriteText::Real) {}
};

TEST_F(PicViewPictureTest, BestFitAndRealSizeWithTheNavigator)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    CHalvicImage8 photo;
    const std::string szPath = TestEnv::CorpusDir() + "/jpeg/wuffs/harvesters.jpeg";
    ASSERT_TRUE(photo.LoadFile(std::wstring(szPath.begin(), szPath.end()).c_str())) << szPath;
    CSPicView view;
    MakeView(view, wxRect(0, 0, 640, 480));
    view.SetBitmap(&photo, L"The harvesters", true);
    Settle();
    auto pFit = m_h.RenderFrame();
    ASSERT_TRUE(pFit);
    EXPECT_TRUE(view.GetNavRect().IsEmpty());
    EXPECT_FALSE(CSpriteHarness::WritePng(*pFit, "picview-bestfit").empty());

    m_h.Click(ToolButton(view, CSPicView::CELL_REAL_SIZE));
    m_h.Pump();
    view.CaculateRect(wxPoint(300, 250));
    m_h.RenderFrame();
    auto pReal = m_h.RenderFrame();
    ASSERT_TRUE(pReal);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
    EXPECT_FALSE(view.GetNavRect().IsEmpty());
    EXPECT_FALSE(CSpriteHarness::WritePng(*pReal, "picview-100-navigator").empty());
}
