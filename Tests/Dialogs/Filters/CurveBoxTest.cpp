// The curve editor control: the curve through its points (all 0 with fewer than two, the identity from the two end
// points, exactly through every point, clamped, straight segments without smoothing or with two points, the Hermite
// values of an independent double reference), the 8-bit rebuild, dragging (neighbours kept 100 levels apart, end
// points sliding along the edges), adding and deleting points with the mouse and the 10005 the box posts for each
// finished change, the hover tolerance, the histogram and its drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
// A box of the in/out page's size: its curve area is (12, 7, 141, 140).
constexpr int BOX_W = 161;
constexpr int BOX_H = 160;
constexpr int AREA_L = 12;
constexpr int AREA_T = 7;
constexpr int AREA_W = 141;
constexpr int AREA_H = 140;
constexpr int MAX = 65535;

using POINT = CCurveBox::_CTRL_POINT_;

POINT Point(int x, int y, int nKind)
{
    POINT p;
    p.x = x;
    p.y = y;
    p.nKind = nKind;
    return p;
}

// The pixel where a level pair is drawn in 16-bit mode.
wxPoint PixelOf(int x, int y)
{
    return wxPoint(AREA_L + int(int64_t(AREA_W) * x / MAX), AREA_T + AREA_H - int(int64_t(AREA_H) * y / MAX));
}

// The curve through the points as the standard cubic Hermite spline, written from its textbook basis functions
// (h00, h10, h01, h11 over the unit interval, slopes scaled by the interval's length) with the slopes the box uses:
// central differences inside, a three-point one-sided estimate at the ends. Entries rounded to the nearest level.
std::vector<uint16_t> HermiteReference(const std::vector<POINT>& pts)
{
    const size_t n = pts.size();
    std::vector<double> m(n);
    auto slope = [&](size_t a, size_t b) { return double(pts[b].y - pts[a].y) / double(pts[b].x - pts[a].x); };
    m[0] = 1.5 * slope(0, 1) - 0.5 * slope(0, 2);
    m[n - 1] = 1.5 * slope(n - 2, n - 1) - 0.5 * slope(n - 3, n - 1);
    for (size_t j = 1; j + 1 < n; ++j)
        m[j] = slope(j - 1, j + 1);
    std::vector<uint16_t> curve(65536, 0);
    for (int x = pts[n - 1].x; x <= MAX; ++x)
        curve[size_t(x)] = uint16_t(pts[n - 1].y);
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const double h = pts[k + 1].x - pts[k].x;
        for (int x = pts[k].x; x < pts[k + 1].x; ++x)
        {
            const double t = (x - pts[k].x) / h;
            const double h00 = 2 * t * t * t - 3 * t * t + 1;
            const double h10 = t * t * t - 2 * t * t + t;
            const double h01 = -2 * t * t * t + 3 * t * t;
            const double h11 = t * t * t - t * t;
            const double v = h00 * pts[k].y + h10 * h * m[k] + h01 * pts[k + 1].y + h11 * h * m[k + 1];
            curve[size_t(x)] = uint16_t(std::lround(std::clamp(v, 0.0, double(MAX))));
        }
    }
    return curve;
}

class CurveBoxTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_box.Create(&m_parent, nullptr, 1007, wxRect(20, 20, BOX_W, BOX_H), 2));
        Adopt(m_box);
        SetPoints({Point(0, 0, CCurveBox::POINT_END), Point(MAX, MAX, CCurveBox::POINT_END)});
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }

    void SetPoints(const std::vector<POINT>& pts)
    {
        m_box.m_rgPoints = pts;
        m_box.UpdateCurve(true);
    }
    std::vector<std::pair<int, int>> Points() const
    {
        std::vector<std::pair<int, int>> out;
        for (const POINT& p : m_box.m_rgPoints)
            out.emplace_back(p.x, p.y);
        return out;
    }
    // Hover, press, move with the button held, release.
    void Drag(wxPoint ptFrom, wxPoint ptTo)
    {
        m_h.MouseMove(m_box, ptFrom);
        m_h.LeftDown(m_box, ptFrom);
        DragMove(m_box, ptTo);
        m_h.LeftUp(m_box, ptTo);
        m_h.Pump();
    }
    // Hover, press and release on the same pixel.
    void ClickAt(wxPoint pt)
    {
        m_h.MouseMove(m_box, pt);
        m_h.LeftDown(m_box, pt);
        m_h.LeftUp(m_box, pt);
        m_h.Pump();
    }
    void RightClickAt(wxPoint pt)
    {
        m_h.MouseMove(m_box, pt);
        m_h.RightDown(m_box, pt);
        m_h.RightUp(m_box, pt);
        m_h.Pump();
    }

    CCurveBox m_box;
};
} // namespace

// ==================================================================== the curve through the points

TEST_F(CurveBoxTest, FewerThanTwoPointsGiveAnAllZeroCurve)
{
    for (size_t n : {size_t(0), size_t(1)})
    {
        SCOPED_TRACE(n);
        std::vector<POINT> pts;
        if (n == 1)
            pts.push_back(Point(30000, 40000, CCurveBox::POINT_FREE));
        SetPoints(pts);
        EXPECT_TRUE(std::all_of(m_box.m_rgCurve.begin(), m_box.m_rgCurve.end(), [](uint16_t v) { return v == 0; }));
    }
}

TEST_F(CurveBoxTest, TheTwoEndPointsGiveTheIdentityWithAndWithoutSmoothing)
{
    for (bool bSmooth : {true, false})
    {
        SCOPED_TRACE(bSmooth);
        m_box.m_bSmooth = bSmooth;
        SetPoints({Point(0, 0, CCurveBox::POINT_END), Point(MAX, MAX, CCurveBox::POINT_END)});
        ASSERT_EQ(65536u, m_box.m_rgCurve.size());
        for (int i = 0; i <= MAX; ++i)
            ASSERT_EQ(i, m_box.m_rgCurve[size_t(i)]) << i;
    }
}

TEST_F(CurveBoxTest, ASmoothCurvePassesThroughItsPointsAndEqualsTheHermiteReference)
{
    // An S-curve, a steep rise that overshoots the top (clamped) and a falling curve that undershoots 0.
    const std::vector<std::vector<POINT>> rgCases = {
        {Point(0, 0, 3), Point(16000, 9000, 4), Point(48000, 58000, 4), Point(MAX, MAX, 3)},
        {Point(0, 0, 3), Point(20000, 64000, 4), Point(26000, 65535, 4), Point(MAX, 30000, 3)},
        {Point(0, MAX, 3), Point(9000, 2000, 4), Point(12000, 0, 4), Point(40000, 20000, 4), Point(MAX, 0, 3)},
    };
    for (size_t c = 0; c < rgCases.size(); ++c)
    {
        SCOPED_TRACE(c);
        SetPoints(rgCases[c]);
        const std::vector<uint16_t> ref = HermiteReference(rgCases[c]);
        int nMaxDiff = 0;
        for (int i = 0; i <= MAX; ++i)
            nMaxDiff = std::max(nMaxDiff, std::abs(int(ref[size_t(i)]) - int(m_box.m_rgCurve[size_t(i)])));
        // Both round the same double value; only a value within rounding noise of a half level could differ.
        EXPECT_LE(nMaxDiff, 1);
        for (const POINT& p : rgCases[c])
            EXPECT_EQ(p.y, m_box.m_rgCurve[size_t(p.x)]) << "through the point at " << p.x;
    }
    // The overshooting case really leaves the range and is held at its ends.
    SetPoints(rgCases[1]);
    EXPECT_EQ(MAX, *std::max_element(m_box.m_rgCurve.begin() + 20000, m_box.m_rgCurve.begin() + 26000));
    SetPoints(rgCases[2]);
    EXPECT_EQ(0, *std::min_element(m_box.m_rgCurve.begin() + 9000, m_box.m_rgCurve.begin() + 40000));
}

TEST_F(CurveBoxTest, WithoutSmoothingOrWithTwoPointsTheSegmentsAreStraight)
{
    const struct
    {
        const char* pszWhat;
        bool bSmooth;
        std::vector<POINT> pts;
    } rgCases[] = {
        {"smoothing off", false, {Point(0, 0, 3), Point(20000, 50000, 4), Point(40000, 10000, 4), Point(MAX, MAX, 3)}},
        {"two points", true, {Point(10000, 60000, 3), Point(50000, 5000, 3)}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_box.m_bSmooth = c.bSmooth;
        SetPoints(c.pts);
        for (size_t k = 0; k + 1 < c.pts.size(); ++k)
            for (int x = c.pts[k].x; x < c.pts[k + 1].x; x += 997)
            {
                const double t = double(x - c.pts[k].x) / (c.pts[k + 1].x - c.pts[k].x);
                ASSERT_EQ(int(c.pts[k].y * (1 - t) + c.pts[k + 1].y * t + 0.5), m_box.m_rgCurve[size_t(x)]) << x;
            }
        // Below the first point 0, from the last point on its level.
        EXPECT_EQ(0, m_box.m_rgCurve[size_t(std::max(0, c.pts.front().x - 1))] * (c.pts.front().x > 0));
        EXPECT_EQ(c.pts.back().y, m_box.m_rgCurve[MAX]);
    }
    EXPECT_EQ(0, m_box.m_rgCurve[9999]);
    EXPECT_EQ(5000, m_box.m_rgCurve[50000]);
}

TEST_F(CurveBoxTest, TheEightBitRebuildGoesThroughTheSRGBScale)
{
    m_box.SetWorkingMode(CCurveBox::BIT_MODE_8, CCurveBox::RANGE_8, 0, MAX);
    // The end points give a curve slightly above the identity: levels go to the scale times 256 and back over 255.
    EXPECT_EQ(1007, m_box.m_rgCurve[1000]);
    EXPECT_EQ(33056, m_box.m_rgCurve[32768]);
    for (int i = 65000; i <= MAX; ++i)
        ASSERT_EQ(MAX, m_box.m_rgCurve[size_t(i)]) << i;
    for (int i = 1; i <= MAX; ++i)
        ASSERT_GE(m_box.m_rgCurve[size_t(i)], m_box.m_rgCurve[size_t(i - 1)]) << "rising at " << i;

    // Without smoothing two points on one 8-bit level make a vertical step there, and the curve keeps the later
    // point's level beyond it.
    m_box.m_bSmooth = false;
    const int nLow = g_sRGB[128];
    const int nHigh = nLow + 50; // the same 8-bit level
    ASSERT_EQ(g_sRGBTab[nLow], g_sRGBTab[nHigh]);
    SetPoints({Point(0, 0, 3), Point(nLow, 10000, 4), Point(nHigh, 50000, 4), Point(MAX, 50000, 3)});
    const int nLevelAbove = g_sRGB[140];
    // The later point's level as the 8-bit scale holds it, read back.
    const int nHeld = int(MAX * CColorSpace::GammaToLine(g_sRGBTab[50000] / 255.0) + 0.5);
    EXPECT_EQ(nHeld, m_box.m_rgCurve[size_t(nLevelAbove)]);
    EXPECT_EQ(nHeld, m_box.m_rgCurve[size_t(nHigh)]);
    EXPECT_LT(m_box.m_rgCurve[size_t(g_sRGB[120])], 10000) << "below the step the ramp to the first point";
}

// ==================================================================== dragging

TEST_F(CurveBoxTest, ADraggedPointKeepsAHundredLevelsFromItsNeighbours)
{
    SetPoints({Point(0, 0, 3), Point(20000, 20000, 4), Point(40000, 40000, 4), Point(MAX, MAX, 3)});
    // Far past the right neighbour: stops 100 levels before it.
    Drag(PixelOf(20000, 20000), PixelOf(60000, 30000));
    EXPECT_EQ(39900, m_box.m_rgPoints[1].x);
    EXPECT_EQ(std::make_pair(40000, 40000), Points()[2]);
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED)) << "one message at the end of the drag";
    // Left of the box: 100 levels after the left neighbour, and the output is clamped to the top.
    m_h.ClearMessages();
    const wxPoint ptNow = PixelOf(m_box.m_rgPoints[1].x, m_box.m_rgPoints[1].y);
    Drag(ptNow, wxPoint(-30, -30));
    EXPECT_EQ(std::make_pair(100, MAX), Points()[1]);
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED));

    // The rule holds for AdjustPoint called directly too; a fixed point does not move.
    m_box.m_rgPoints[2].nKind = CCurveBox::POINT_FIXED;
    m_box.AdjustPoint(2, PixelOf(0, 0));
    EXPECT_EQ(std::make_pair(40000, 40000), Points()[2]);
    m_box.m_rgPoints[2].nKind = CCurveBox::POINT_HORIZONTAL;
    m_box.AdjustPoint(2, PixelOf(50000, 0));
    EXPECT_EQ(40000, Points()[2].second) << "a horizontal point keeps its level";
    EXPECT_NEAR(50000, Points()[2].first, 470); // one pixel of the area is 465 levels
}

TEST_F(CurveBoxTest, EndPointsSlideAlongTheEdges)
{
    // The first end point right of the diagonal goes onto the bottom edge, and the curve is 0 below its x.
    m_box.AdjustPoint(0, PixelOf(20000, 5000));
    const int x0 = m_box.m_rgPoints[0].x;
    EXPECT_NEAR(20000, x0, 470);
    EXPECT_EQ(0, m_box.m_rgPoints[0].y);
    EXPECT_EQ(0, m_box.m_rgCurve[size_t(x0 - 1)]);
    // Left of the diagonal it goes onto the left edge.
    m_box.AdjustPoint(0, PixelOf(5000, 20000));
    EXPECT_EQ(0, m_box.m_rgPoints[0].x);
    EXPECT_NEAR(20000, m_box.m_rgPoints[0].y, 470);

    // The last end point above the diagonal goes onto the top edge, and the curve is 65535 from its x on.
    m_box.AdjustPoint(1, PixelOf(40000, 60000));
    const int x1 = m_box.m_rgPoints[1].x;
    EXPECT_NEAR(40000, x1, 470);
    EXPECT_EQ(MAX, m_box.m_rgPoints[1].y);
    EXPECT_EQ(MAX, m_box.m_rgCurve[size_t(x1)]);
    EXPECT_EQ(MAX, m_box.m_rgCurve[MAX]);
    // Below the diagonal it goes onto the right edge.
    m_box.AdjustPoint(1, PixelOf(60000, 30000));
    EXPECT_EQ(MAX, m_box.m_rgPoints[1].x);
    EXPECT_NEAR(30000, m_box.m_rgPoints[1].y, 470);
}

TEST_F(CurveBoxTest, ALostCaptureEndsTheDragAndPostsTheChange)
{
    SetPoints({Point(0, 0, 3), Point(30000, 30000, 4), Point(MAX, MAX, 3)});
    const wxPoint pt = PixelOf(30000, 30000);
    m_h.MouseMove(m_box, pt);
    m_h.LeftDown(m_box, pt);
    ASSERT_TRUE(m_box.IsDragging());
    DragMove(m_box, PixelOf(30000, 50000));
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_CURVE_CHANGED)) << "nothing while dragging";
    m_box.OnLossMouseCapture();
    m_h.Pump();
    EXPECT_FALSE(m_box.IsDragging());
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED));
    EXPECT_NEAR(50000, m_box.m_rgPoints[1].y, 470);
    // Without a drag a lost capture says nothing.
    m_box.OnLossMouseCapture();
    m_h.Pump();
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED));
}

// ==================================================================== adding and deleting points

TEST_F(CurveBoxTest, AClickOnTheCurveAddsAPointWithoutPostingAndAFarReleaseAddsNothing)
{
    ClickAt(PixelOf(30000, 30000));
    ASSERT_EQ(3u, m_box.m_rgPoints.size());
    const POINT& added = m_box.m_rgPoints[1];
    EXPECT_EQ(CCurveBox::POINT_FREE, added.nKind);
    EXPECT_EQ(m_box.GetValueX(PixelOf(30000, 30000).x), added.x);
    EXPECT_EQ(added.x, added.y) << "at the curve's level there (the identity)";
    EXPECT_EQ("", Sent(MSG_CURVE_CHANGED));

    // A release 4 pixels away is no click.
    const wxPoint pt = PixelOf(50000, 50000);
    m_h.MouseMove(m_box, pt);
    m_h.LeftDown(m_box, pt);
    m_h.LeftUp(m_box, pt + wxPoint(4, 0));
    EXPECT_EQ(3u, m_box.m_rgPoints.size());
    // Off the curve, nothing either.
    ClickAt(PixelOf(50000, 20000));
    EXPECT_EQ(3u, m_box.m_rgPoints.size());
}

TEST_F(CurveBoxTest, PointsAreAddedInXOrderAndNotBeyondTen)
{
    // Clicks on the identity in scrambled order, 14 pixels apart (markers take 9 pixels on either side).
    for (int nOffset : {70, 28, 112, 42, 98, 14, 126, 56, 84})
    {
        const int v = m_box.GetValueX(AREA_L + nOffset);
        ClickAt(wxPoint(AREA_L + nOffset, PixelOf(v, m_box.m_rgCurve[size_t(v)]).y));
    }
    ASSERT_EQ(size_t(CCurveBox::MAX_POINTS), m_box.m_rgPoints.size()) << "the ninth click found ten points";
    EXPECT_EQ(MAX, m_box.m_rgPoints.back().x) << "the end point stays last";
    for (size_t i = 1; i < m_box.m_rgPoints.size(); ++i)
        EXPECT_GE(m_box.m_rgPoints[i].x - m_box.m_rgPoints[i - 1].x, CCurveBox::MIN_POINT_GAP) << i;
    EXPECT_EQ(m_box.GetValueX(AREA_L + 14), m_box.m_rgPoints[1].x);
    EXPECT_EQ(m_box.GetValueX(AREA_L + 126), m_box.m_rgPoints[8].x);
    EXPECT_EQ("", Sent(MSG_CURVE_CHANGED));
}

TEST_F(CurveBoxTest, ARightClickDeletesAnInnerPointButNeverTheFirstOrAnEndPoint)
{
    SetPoints({Point(0, 0, 4), Point(20000, 30000, 4), Point(40000, 40000, 1), Point(MAX, MAX, 3)});
    RightClickAt(PixelOf(0, 0));
    EXPECT_EQ(4u, m_box.m_rgPoints.size()) << "the first point stays, whatever its kind";
    RightClickAt(PixelOf(MAX, MAX));
    EXPECT_EQ(4u, m_box.m_rgPoints.size()) << "an end point stays";
    EXPECT_EQ("", Sent(MSG_CURVE_CHANGED));

    RightClickAt(PixelOf(20000, 30000));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {40000, 40000}, {MAX, MAX}}), Points());
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED));
    EXPECT_EQ(20000, m_box.m_rgCurve[20000]) << "the curve is rebuilt without the point";
    RightClickAt(PixelOf(40000, 40000));
    EXPECT_EQ(2u, m_box.m_rgPoints.size());
    EXPECT_EQ("10005(0,0) 10005(0,0)", Sent(MSG_CURVE_CHANGED));
}

TEST_F(CurveBoxTest, TheHoverToleranceIsFinerInTheShadowsOfEightBitEditing)
{
    // 16-bit: 2000 levels around the curve everywhere (a row is 468 levels). 8-bit: a row is 1.8 steps of the scale,
    // about 800 levels near 40000 and 180 near 4000, where only 400 levels count.
    const struct
    {
        int nBitMode;
        int nLevel;     // where along the identity
        int nRowsAbove; // rows above the curve
        int nExpected;
    } rgCases[] = {
        {CCurveBox::BIT_MODE_16, 10000, 3, CCurveBox::HOVER_ON_CURVE},
        {CCurveBox::BIT_MODE_16, 10000, 6, CCurveBox::HOVER_NONE},
        {CCurveBox::BIT_MODE_16, 4000, 3, CCurveBox::HOVER_ON_CURVE},
        {CCurveBox::BIT_MODE_8, 40000, 2, CCurveBox::HOVER_ON_CURVE},
        {CCurveBox::BIT_MODE_8, 4000, 0, CCurveBox::HOVER_ON_CURVE},
        {CCurveBox::BIT_MODE_8, 4000, 3, CCurveBox::HOVER_NONE},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nBitMode << " " << c.nLevel << " " << c.nRowsAbove);
        m_box.SetWorkingMode(c.nBitMode, c.nBitMode == 1 ? 1 : 2, 0, MAX);
        // Find the pixel of the curve at that level on the mode's scale.
        const int x8 = c.nBitMode == 1 ? g_sRGBTab[c.nLevel] : 0;
        const int px = c.nBitMode == 1 ? AREA_L + AREA_W * x8 / 255 + 1 : PixelOf(c.nLevel, 0).x + 1;
        int nRow = AREA_T + AREA_H;
        const int v = m_box.GetValueX(px);
        const int nCurve = m_box.m_rgCurve[size_t(c.nBitMode == 1 ? g_sRGB[v] : v)];
        while (nRow > AREA_T)
        {
            const int y = m_box.GetValueY(nRow);
            if ((c.nBitMode == 1 ? int(g_sRGB[y]) : y) >= nCurve)
                break;
            --nRow;
        }
        m_h.MouseMove(m_box, wxPoint(px, nRow - c.nRowsAbove));
        EXPECT_EQ(c.nExpected, m_box.GetHover());
    }
}

// ==================================================================== histogram and drawing

TEST_F(CurveBoxTest, TheHistogramCountsGreyAndEachColourAndIsDrawnBehindTheCurve)
{
    CHalvicImage16 src;
    ASSERT_TRUE(src.Create(100, 50));
    for (uint32_t i = 0; i < src.m_nTotalPixel; ++i)
        src.m_pBits[i] = i < 3000 ? CPixel16(/*nR=*/16000, /*nG=*/32000, /*nB=*/48000) : CPixel16(0, 0, 0);
    m_box.m_pSource = &src;
    m_box.UpdateHistogram();
    EXPECT_EQ(3000u, m_box.GetHistogram(1)[16000 / 16]);
    EXPECT_EQ(3000u, m_box.GetHistogram(2)[32000 / 16]);
    EXPECT_EQ(3000u, m_box.GetHistogram(3)[48000 / 16]);
    EXPECT_EQ(3000u, m_box.GetHistogram(0)[(3 * 16000 + 6 * 32000 + 48000) / 10 / 16]);
    EXPECT_EQ(2000u, m_box.GetHistogram(0)[0]);

    m_box.m_clrHistogram = CPixel8(200, 0, 200, 255);
    m_box.SetRedrawFlag();
    auto img = CSpriteHarness::RenderNow(m_box);
    ASSERT_TRUE(img);
    const auto isBar = [](const CPixel8& p) { return p.r == 200 && p.g == 0 && p.b == 200; };
    const wxRect rcBars = ControlTest::BoundingBox(*img, isBar);
    EXPECT_FALSE(rcBars.IsEmpty());
    EXPECT_LE(rcBars.x + rcBars.width, AREA_L + AREA_W);
    EXPECT_EQ(AREA_T + AREA_H, rcBars.y + rcBars.height) << "bars stand on the area's bottom";
    CSpriteHarness::WritePng(*img, "CurveBoxHistogram");

    // A source of fewer pixels than a tenth of the width would give a scale of 0: no bars at all.
    CHalvicImage16 tiny;
    ASSERT_TRUE(tiny.Create(2, 2));
    std::fill_n(tiny.m_pBits, tiny.m_nTotalPixel, CPixel16(30000, 30000, 30000));
    m_box.m_pSource = &tiny;
    m_box.UpdateHistogram();
    m_box.SetRedrawFlag();
    img = CSpriteHarness::RenderNow(m_box);
    ASSERT_TRUE(img);
    EXPECT_TRUE(ControlTest::BoundingBox(*img, isBar).IsEmpty());
    m_box.m_pSource = nullptr;
}
