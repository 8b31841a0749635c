// Zoom geometry: the ratio ladder, best fit, the shown rectangle kept inside the source, point conversions and
// their round trip, preset ratios keeping the source point under the picture's centre, and wheel and trackpad
// zoom with the button-down rule.
#include "Lib/RenderWindow/View/ZoomableView.h"

#include "Lib/RenderWindow/View/ZoomedPicture.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A view whose picture and zoom permission the test sets, recording the cursor requests.
class CTestView : public CZoomableView
{
public:
    CTestView(int nShowWidth, int nShowHeight, uint32_t nSrcWidth, uint32_t nSrcHeight, double dRatio)
    {
        m_rectShow = wxRect(0, 0, nShowWidth, nShowHeight);
        m_nSrcWidth = nSrcWidth;
        m_nSrcHeight = nSrcHeight;
        m_dRatio = dRatio;
    }
    bool HasBitmap() override { return m_bHasBitmap; }
    bool ZoomCheck() override { return m_bZoomOut; }
    bool OnSetCursor(wxPoint pt) override
    {
        m_rgCursor.push_back(pt);
        return true;
    }
    // Where a derived view would draw the shown part: its zoomed size centred in the show area.
    void PlacePicture()
    {
        const wxSize size = ZoomedPartSize(m_rectSrcShow.width, m_rectSrcShow.height, m_dRatio);
        m_rectPicture = wxRect(m_rectShow.x + (m_rectShow.width - size.x) / 2,
                               m_rectShow.y + (m_rectShow.height - size.y) / 2, size.x, size.y);
    }
    wxPoint PictureCentre() const
    {
        return wxPoint(m_rectPicture.x + m_rectPicture.width / 2, m_rectPicture.y + m_rectPicture.height / 2);
    }

    bool m_bHasBitmap = true;
    bool m_bZoomOut = true;
    std::vector<wxPoint> m_rgCursor;
};
} // namespace

TEST(ZoomableView, ZoomStepsThroughTheLadderFromAnyRatio)
{
    struct
    {
        double dFrom;
        bool bIn;
        double dTo;
        bool bChanged;
    } cases[] = {
        {1.0, true, 2.0, true},
        {1.5, true, 2.0, true},
        {20.0, true, 20.0, false},
        {10.0, true, 20.0, true},
        {1.0, false, 0.66666666666, true},
        {0.12, false, 0.1, true},
        {0.1, false, 0.1, false},
        {0.05, false, 0.05, false}, // below the ladder (a best fit of a huge picture): no smaller step
        {0.05, true, 0.1, true},
        {0.333333333, true, 0.5, true},
        {0.3333, true, 0.333333333, true}, // a free ratio re-enters the ladder at its neighbour
        // Ratios within 1e-5 of a step stand on that step, so the move goes on to the next: the view's presets
        // 0.333333 and 0.666667 (and an exact third) zoom both ways.
        {0.3333333333, false, 0.25, true},
        {0.333333, true, 0.5, true},
        {0.666667, false, 0.5, true},
        {0.666667, true, 1.0, true},
        {1.000001, true, 2.0, true},
        {25.0, false, 20.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dFrom) + (c.bIn ? " in" : " out"));
        CTestView view(800, 600, 4000, 3000, c.dFrom);
        EXPECT_EQ(c.bChanged, view.Zoom(c.bIn, wxPoint(2000, 1500)));
        EXPECT_DOUBLE_EQ(c.dTo, view.GetRatio());
    }
}

TEST(ZoomableView, ZoomOutNeedsZoomCheckAndCentresTheSourcePoint)
{
    CTestView view(800, 600, 4000, 3000, 1.0);
    view.m_bZoomOut = false;
    EXPECT_FALSE(view.Zoom(false, wxPoint(2000, 1500)));
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());

    // In to 2: the shown part is 400 x 300 source pixels with (1000, 1000) at its centre.
    ASSERT_TRUE(view.Zoom(true, wxPoint(1000, 1000)));
    EXPECT_EQ(wxRect(800, 850, 400, 300), view.m_rectSrcShow);
    // Near the corner the part is pushed back inside the source.
    ASSERT_TRUE(view.Zoom(true, wxPoint(3990, 10)));
    EXPECT_DOUBLE_EQ(3.0, view.GetRatio());
    EXPECT_EQ(wxRect(4000 - 266, 0, 266, 200), view.m_rectSrcShow);
}

TEST(ZoomableView, CaculateRectKeepsTheShownPartInsideTheSource)
{
    struct
    {
        const char* pszName;
        wxSize source;
        double dRatio;
        wxPoint topLeft;
        wxRect expected;
    } cases[] = {
        {"pushed back from the right", {600, 400}, 2.0, {350, 0}, {200, 0, 400, 300}},
        {"negative corner starts at 0", {600, 400}, 2.0, {-10, -5}, {0, 0, 400, 300}},
        {"source smaller than the view", {300, 200}, 1.0, {0, 0}, {0, 0, 300, 200}},
        {"smaller source from any corner", {300, 200}, 1.0, {50, 70}, {0, 0, 300, 200}},
        {"bottom edge", {600, 400}, 2.0, {0, 390}, {0, 100, 400, 300}},
        {"fractional span truncated", {5000, 5000}, 3.0, {0, 0}, {0, 0, 266, 200}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestView view(800, 600, c.source.x, c.source.y, c.dRatio);
        view.CaculateRect(c.topLeft);
        EXPECT_EQ(c.expected, view.m_rectSrcShow);
    }
    // Without a picture the shown part is left alone.
    CTestView view(800, 600, 600, 400, 2.0);
    view.m_rectSrcShow = wxRect(1, 2, 3, 4);
    view.m_bHasBitmap = false;
    view.CaculateRect(wxPoint(0, 0));
    EXPECT_EQ(wxRect(1, 2, 3, 4), view.m_rectSrcShow);
}

TEST(ZoomableView, FindBestFitFitsTheLongerSideAndNeverEnlarges)
{
    struct
    {
        wxSize source;
        wxSize show;
        double dRatio;
    } cases[] = {
        {{4000, 2000}, {810, 610}, 0.2},        // by width: 800 / 4000
        {{2000, 4000}, {810, 610}, 600.0 / 4000}, // by height
        {{100, 50}, {810, 610}, 1.0},           // small pictures stay at their own size
        {{6000, 4000}, {8, 8}, 1.0 / 6000},     // a show area smaller than its margins still fits
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.source.x) + "x" + std::to_string(c.source.y));
        CTestView view(c.show.x, c.show.y, c.source.x, c.source.y, 5.0);
        view.m_rectSrcShow = wxRect(7, 7, 7, 7);
        ASSERT_TRUE(view.FindBestFit());
        EXPECT_DOUBLE_EQ(c.dRatio, view.GetRatio());
        EXPECT_EQ(0, view.m_rectSrcShow.x);
        EXPECT_EQ(0, view.m_rectSrcShow.y);
    }
    CTestView none(800, 600, 4000, 3000, 1.0);
    none.m_bHasBitmap = false;
    EXPECT_FALSE(none.FindBestFit());
    CTestView empty(800, 600, 0, 0, 1.0);
    EXPECT_FALSE(empty.FindBestFit()) << "a view without a source size has nothing to fit";
}

TEST(ZoomableView, ClientToSrcAndBackFollowTheRoundingRule)
{
    CTestView view(800, 600, 4000, 3000, 2.0);
    view.m_rectPicture = wxRect(10, 20, 800, 600);
    view.m_rectSrcShow = wxRect(100, 50, 400, 300);
    EXPECT_EQ(103, view.ClientToSrc(wxPoint(15, 20), false).x);
    EXPECT_EQ(102, view.ClientToSrc(wxPoint(14, 20), false).x);
    EXPECT_EQ(16, view.SrcToClient(wxPoint(103, 50)).x);
    // Without clamping a point left of the picture truncates toward zero; with clamping it gives (0, 0).
    EXPECT_EQ(wxPoint(99, 50), view.ClientToSrc(wxPoint(7, 20), false));
    EXPECT_EQ(wxPoint(0, 0), view.ClientToSrc(wxPoint(7, 20), true));
    // Clamped into the shown part at the far edge.
    EXPECT_EQ(wxPoint(499, 349), view.ClientToSrc(wxPoint(809, 619), true));
}

TEST(ZoomableView, PointsSurviveTheRoundTripAtEveryStep)
{
    // Enlarged, every source point comes back from its view point; reduced, every view point comes back from its
    // source point (several source pixels then share a view pixel).
    for (double dRatio : CZoomableView::dRatioSet)
    {
        SCOPED_TRACE(dRatio);
        CTestView view(800, 600, 3000, 2000, dRatio);
        view.CaculateRect(wxPoint(1000, 700));
        view.PlacePicture();
        const wxRect& rcSrc = view.m_rectSrcShow;
        const wxRect& rcPic = view.m_rectPicture;
        int nChecked = 0;
        if (dRatio >= 1.0)
        {
            for (int y = rcSrc.y; y < rcSrc.y + rcSrc.height; y += 7)
                for (int x = rcSrc.x; x < rcSrc.x + rcSrc.width; x += 5, ++nChecked)
                    ASSERT_EQ(wxPoint(x, y), view.ClientToSrc(view.SrcToClient(wxPoint(x, y)), false));
        }
        if (dRatio <= 1.0)
        {
            for (int y = rcPic.y; y < rcPic.y + rcPic.height; y += 7)
                for (int x = rcPic.x; x < rcPic.x + rcPic.width; x += 5, ++nChecked)
                    ASSERT_EQ(wxPoint(x, y), view.SrcToClient(view.ClientToSrc(wxPoint(x, y), false)));
        }
        EXPECT_GT(nChecked, 30);
    }
}

TEST(ZoomableView, SetRatioKeepsTheSourcePointUnderThePictureCentre)
{
    // Scrolled views too: the point under the centre must not move when a preset ratio is chosen.
    struct
    {
        double dFrom;
        wxPoint topLeft;
        double dTo;
    } cases[] = {
        {1.0, {1000, 1000}, 4.0}, {1.0, {0, 0}, 2.0},     {0.5, {500, 300}, 0.25},
        {2.0, {1500, 1200}, 0.66666666666}, {4.0, {2200, 900}, 8.0}, {0.1, {0, 0}, 0.333333},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dFrom) + " -> " + std::to_string(c.dTo));
        CTestView view(800, 600, 4000, 3000, c.dFrom);
        view.CaculateRect(c.topLeft);
        view.PlacePicture();
        const wxPoint before = view.ClientToSrc(view.PictureCentre(), false);
        ASSERT_TRUE(view.SetRatio(c.dTo));
        EXPECT_DOUBLE_EQ(c.dTo, view.GetRatio());
        view.PlacePicture();
        const wxPoint after = view.ClientToSrc(view.PictureCentre(), false);
        // Unless the edge of the source stops the shown part, the point stays within one source pixel (the
        // halves of the spans are truncated).
        const wxRect& rc = view.m_rectSrcShow;
        const bool bAtEdge = rc.x == 0 || rc.y == 0 || rc.x + rc.width == 4000 || rc.y + rc.height == 3000;
        if (!bAtEdge)
        {
            EXPECT_LE(std::abs(after.x - before.x), 1) << before.x << " -> " << after.x;
            EXPECT_LE(std::abs(after.y - before.y), 1) << before.y << " -> " << after.y;
        }
    }
    CTestView view(800, 600, 4000, 3000, 2.0);
    EXPECT_FALSE(view.SetRatio(2.000001)) << "within 1e-5 is the same ratio";
    EXPECT_FALSE(view.SetRatio(0.0));
    EXPECT_FALSE(view.SetRatio(-1.0));
    EXPECT_FALSE(view.SetRatio(std::nan("")));
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
}

TEST(ZoomableView, WheelZoomsAboutThePointerUnlessAButtonIsHeld)
{
    CTestView view(800, 600, 4000, 3000, 1.0);
    view.CaculateRect(wxPoint(1000, 1000));
    view.PlacePicture();
    // One step a turn, whatever its size, about the source point under the pointer.
    view.OnMouseWheel(wxPoint(100, 100), 360);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    EXPECT_EQ(wxRect(1100 - 200, 1100 - 150, 400, 300), view.m_rectSrcShow);
    ASSERT_EQ(1u, view.m_rgCursor.size());
    EXPECT_EQ(wxPoint(100, 100), view.m_rgCursor[0]);

    view.OnMouseWheel(wxPoint(100, 100), 0);
    view.OnMouseWheel(wxPoint(900, 100), -120); // outside the show area
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    view.m_bButtonDown = true;
    view.OnMouseWheel(wxPoint(100, 100), -120);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio()) << "a held button blocks the wheel";
    view.OnTrackZoom(wxPoint(100, 100), -0.2);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio()) << "the trackpad ignores the button";
    view.OnTrackZoom(wxPoint(100, 100), 1e-7);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
    EXPECT_EQ(2u, view.m_rgCursor.size());
}

TEST(ZoomableView, WheelOutsideThePictureZoomsAboutTheSourceCorner)
{
    // A small picture centred in a large view: the point (10, 10) is in the show area but not on the picture.
    CTestView view(800, 600, 300, 200, 1.0);
    view.CaculateRect(wxPoint(0, 0));
    view.PlacePicture();
    ASSERT_FALSE(view.m_rectPicture.Contains(wxPoint(10, 10)));
    view.OnMouseWheel(wxPoint(10, 10), 120);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    EXPECT_EQ(wxRect(0, 0, 300, 200), view.m_rectSrcShow);
}

TEST(ZoomableView, WheelThroughTheRenderCoreReachesTheView)
{
    TestSprites::CTestCore core;
    core.SetClientSize(800, 600);
    CTestView view(800, 600, 4000, 3000, 1.0);
    ASSERT_TRUE(view.Create(nullptr, &core, 1, wxRect(0, 0, 800, 600), 10));
    core.AddTopSprite(&view);
    core.SortChildByZOrder();
    view.CaculateRect(wxPoint(0, 0));
    view.PlacePicture();
    wxMouseEvent move = TestSprites::Mouse(wxEVT_MOTION, 400, 300);
    core.OnMouseEvent(move);
    wxMouseEvent wheel = TestSprites::Mouse(wxEVT_MOUSEWHEEL, 400, 300);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    core.OnMouseWheel(wheel);
    EXPECT_DOUBLE_EQ(2.0, view.GetRatio());
    core.OnTrackZoom(wxPoint(400, 300), -0.3);
    EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
}
