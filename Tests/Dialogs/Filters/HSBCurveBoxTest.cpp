// The curve box of the hue, saturation and brightness curves, read from its canvas without a display: the hue strip
// under the curve area is HSL(hue, 65535, 20000) column by column; eleven vertical and three horizontal grid lines,
// the even ones solid grey 100, the odd ones dashed grey 70; the two other channels' curves in grey behind the box's
// own; each channel's points in the colours they stand for, framed in light grey; dragging point 0 moves point 12 to
// its level at once and the reverse, and the box posts 10005 at the release; a click on the curve adds no point and
// the right button removes none and posts nothing.
#include "Src/Dialogs/Filters/HSBCurveBox.h"

#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/Swatch.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr int BOX_W = 240;
constexpr int BOX_H = 240;
// The curve area: (7, 7, W - 15, H - 25).
constexpr int AREA_L = 7;
constexpr int AREA_T = 7;
constexpr int AREA_W = BOX_W - 15;
constexpr int AREA_H = BOX_H - 25;
constexpr int AREA_B = AREA_T + AREA_H;
constexpr int MAX = 65535;
constexpr size_t LEVELS = 65536;

using POINT = CCurveBox::_CTRL_POINT_;

// The pixel where a point of levels (x, y) stands.
wxPoint PixelOf(int x, int y)
{
    return wxPoint(AREA_L + int(int64_t(AREA_W) * x / MAX), AREA_B - int(int64_t(AREA_H) * y / MAX));
}

CPixel8 Grey8(uint8_t v)
{
    return CPixel8(v, v, v, 255);
}

class HSBCurveBox : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        m_rgCurves.assign(3 * LEVELS, 32768);
        ASSERT_TRUE(m_box.Create(&m_parent, nullptr, 9990, wxRect(20, 20, BOX_W, BOX_H), 2));
        Adopt(m_box);
        m_box.SetWorkingMode(CCurveBox::BIT_MODE_16, CCurveBox::RANGE_16, 0, MAX);
        m_box.m_pCompanion = m_rgCurves.data();
        m_box.m_nChannel = CHSBCurveBox::CHANNEL_SATURATION;
        SetLevels(std::vector<int>(13, 32768));
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }
    // The 13 kind-2 points at the hue columns with these levels.
    void SetLevels(const std::vector<int>& rgY)
    {
        m_box.m_rgPoints.clear();
        for (int j = 0; j < 13; ++j)
        {
            POINT p;
            p.x = j == 12 ? MAX : j * 65536 / 12;
            p.y = rgY[size_t(j)];
            p.nKind = CCurveBox::POINT_VERTICAL;
            m_box.m_rgPoints.push_back(p);
        }
        m_box.UpdateCurve(true);
    }
    std::unique_ptr<CHalvicImage8> Draw()
    {
        m_box.SetRedrawFlag();
        return CSpriteHarness::RenderNow(m_box);
    }
    void Drag(wxPoint ptFrom, wxPoint ptTo)
    {
        m_h.MouseMove(m_box, ptFrom);
        m_h.LeftDown(m_box, ptFrom);
        DragMove(m_box, ptTo);
        m_h.LeftUp(m_box, ptTo);
        m_h.Pump();
    }

    std::vector<uint16_t> m_rgCurves;
    CHSBCurveBox m_box;
};

TEST_F(HSBCurveBox, TheHueStripUnderTheAreaIsEveryHueAtFullSaturation)
{
    EXPECT_EQ(wxRect(AREA_L, AREA_T, AREA_W, AREA_H), m_box.GetCurveArea());
    auto img = Draw();
    ASSERT_TRUE(img);
    for (int x = AREA_L; x < AREA_L + AREA_W; ++x)
    {
        const CPixel8 expected = HSLToOpaqueSRGB8((x - AREA_L) * MAX / AREA_W, MAX, 20000);
        for (int y = AREA_B + 1; y <= AREA_B + 10; ++y)
            ASSERT_EQ(expected, img->GetPixel(x, y)) << x << "," << y;
    }
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[5], img->GetPixel(AREA_L + 3, AREA_B + 11)) << "below the strip";
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[1], img->GetPixel(5, 50)) << "the frame";
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[1], img->GetPixel(BOX_W - 6, 50)) << "the frame's right side";
}

TEST_F(HSBCurveBox, ElevenColumnsAndThreeLevelsOfGridEvenOnesSolidOddOnesDashed)
{
    auto img = Draw();
    ASSERT_TRUE(img);
    // A row just under the top: only the vertical lines cross it (the curves and points lie on the middle level).
    const int yRow = AREA_T + 1;
    std::vector<int> rgLines;
    for (int x = AREA_L; x < AREA_L + AREA_W; ++x)
        if (img->GetPixel(x, yRow) != g_App.m_Skin.m_rgSkinColor[5])
            rgLines.push_back(x);
    ASSERT_EQ(11u, rgLines.size());
    for (int j = 1; j <= 11; ++j)
    {
        SCOPED_TRACE(j);
        const int x = AREA_L + j * AREA_W / 12;
        EXPECT_EQ(x, rgLines[size_t(j - 1)]);
        // Rows 0..3 of a dashed line carry its grey, rows 4..7 black.
        EXPECT_EQ(Grey8(j % 2 ? 70 : 100), img->GetPixel(x, AREA_T + 2));
        EXPECT_EQ(j % 2 ? Grey8(0) : Grey8(100), img->GetPixel(x, AREA_T + 5));
    }
    // The horizontal lines at a quarter and three quarters are dashed, the middle one (the neutral level) solid.
    const int xFree = AREA_L + 2;
    for (int k : {1, 3})
    {
        const int y = AREA_T + k * AREA_H / 4;
        EXPECT_EQ(Grey8(70), img->GetPixel(xFree, y)) << k;
        EXPECT_EQ(Grey8(0), img->GetPixel(AREA_L + 5, y)) << k;
    }
}

TEST_F(HSBCurveBox, TheOtherChannelsCurvesAreGreyBehindTheBoxsOwn)
{
    // The hue curve high, the lightness curve low; the box shows saturation, neutral.
    std::fill(m_rgCurves.begin(), m_rgCurves.begin() + LEVELS, uint16_t(60000));
    std::fill(m_rgCurves.begin() + 2 * LEVELS, m_rgCurves.end(), uint16_t(10000));
    auto img = Draw();
    ASSERT_TRUE(img);
    const int x = AREA_L + AREA_W / 24; // between the first points and off the grid
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[2], img->GetPixel(x, AREA_B - int(int64_t(AREA_H) * 60000 / MAX)));
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[2], img->GetPixel(x, AREA_B - int(int64_t(AREA_H) * 10000 / MAX)));
    EXPECT_EQ(g_App.m_Skin.m_rgSkinColor[0], img->GetPixel(x, AREA_B - int(int64_t(AREA_H) * 32768 / MAX)));
}

TEST_F(HSBCurveBox, EachChannelsPointsShowTheColoursTheyStandFor)
{
    const std::vector<int> rgY = {20000, 30000, 40000, 50000, 60000, 25000, 35000, 45000, 55000, 65000, 15000, 5000,
                                  20000};
    struct CASE
    {
        int nChannel;
        CPixel8 (*colour)(int x, int y);
    };
    const CASE cases[] = {
        {CHSBCurveBox::CHANNEL_HUE, [](int x, int y) { return HSLToOpaqueSRGB8((x + y + 32768) % 65536, MAX, 32768); }},
        {CHSBCurveBox::CHANNEL_SATURATION, [](int x, int y) { return HSLToOpaqueSRGB8(x, y, 32768); }},
        {CHSBCurveBox::CHANNEL_LIGHTNESS, [](int x, int y) { return HSLToOpaqueSRGB8(x, MAX, y / 3); }},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nChannel);
        m_box.m_nChannel = c.nChannel;
        SetLevels(rgY);
        auto img = Draw();
        ASSERT_TRUE(img);
        for (int i = 0; i < 13; ++i)
        {
            SCOPED_TRACE(i);
            const POINT& p = m_box.m_rgPoints[size_t(i)];
            const wxPoint pt = PixelOf(p.x, p.y);
            const int r = i % 2 == 0 ? 4 : 3;
            // Inside the square the point's colour (off its centre, where the curve may pass under it), its frame
            // light grey, and the pointer takes it within its 7 x 7 square.
            if (i > 0 && i < 12)
                EXPECT_EQ(c.colour(p.x, p.y), img->GetPixel(pt.x - r + 1, pt.y - r + 1));
            EXPECT_EQ(Grey8(230), img->GetPixel(pt.x, pt.y - r));
            EXPECT_EQ(wxRect(pt.x - 3, pt.y - 3, 7, 7), p.rcHit);
        }
    }
}

TEST_F(HSBCurveBox, DraggingOneEndMovesTheOtherToItsLevelAtOnce)
{
    const wxPoint ptFirst = PixelOf(0, 32768);
    m_h.MouseMove(m_box, ptFirst);
    EXPECT_EQ(0, m_box.GetHover());
    m_h.LeftDown(m_box, ptFirst);
    DragMove(m_box, PixelOf(0, 50000));
    // During the drag, before the release.
    EXPECT_EQ(m_box.m_rgPoints[0].y, m_box.m_rgPoints[12].y);
    EXPECT_NEAR(50000, m_box.m_rgPoints[0].y, MAX / AREA_H + 1);
    EXPECT_EQ(m_box.m_rgCurve[0], m_box.m_rgCurve[MAX]) << "both ends of the curve on one level";
    m_h.LeftUp(m_box, PixelOf(0, 50000));
    m_h.Pump();
    EXPECT_EQ("10005(0,0)", Sent(MSG_CURVE_CHANGED));
    // And the reverse.
    Drag(PixelOf(MAX, m_box.m_rgPoints[12].y), PixelOf(MAX, 10000));
    EXPECT_EQ(m_box.m_rgPoints[12].y, m_box.m_rgPoints[0].y);
    EXPECT_NEAR(10000, m_box.m_rgPoints[0].y, MAX / AREA_H + 1);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(32768, m_box.m_rgPoints[size_t(i)].y) << i;
}

TEST_F(HSBCurveBox, AClickOnTheCurveAddsNothingAndTheRightButtonRemovesNothing)
{
    const wxPoint ptCurve = PixelOf(65536 / 24, 32768); // between points 0 and 1
    m_h.MouseMove(m_box, ptCurve);
    m_h.LeftDown(m_box, ptCurve);
    m_h.LeftUp(m_box, ptCurve);
    m_h.Pump();
    EXPECT_EQ(13u, m_box.m_rgPoints.size());
    const wxPoint ptPoint = PixelOf(m_box.m_rgPoints[3].x, 32768);
    m_h.MouseMove(m_box, ptPoint);
    EXPECT_EQ(3, m_box.GetHover());
    m_h.RightDown(m_box, ptPoint);
    m_h.RightUp(m_box, ptPoint);
    m_h.Pump();
    EXPECT_EQ(13u, m_box.m_rgPoints.size());
    EXPECT_EQ("", Sent(MSG_CURVE_CHANGED));
}
} // namespace
