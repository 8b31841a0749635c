// The toning dialog's weight bar on the sprite harness, without a display: the three parts and the two handles as
// drawn; a boundary dragged past the other stops at it and the weights sum to 100 after every drag, green taking
// the rest; a press within reach of both boundaries takes boundary 1; a drag posts 10003 once, at its release, and a
// lost capture ends it without one; the normalisation of the weights, a sum of 0 giving back 31, 60 and 9.
#include "Src/Dialogs/Filters/RGBBlender.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr int BAR_W = 200;
constexpr int BAR_H = 24;

class RGBBlenderTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_bar.Create(&m_parent, nullptr, 9991, wxRect(20, 30, BAR_W, BAR_H), 2));
        Adopt(m_bar);
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }
    // Hover, press, move through the points with the button held, release at the last, and draw.
    void Drag(int xFrom, const std::vector<int>& rgTo)
    {
        const int y = BAR_H / 2;
        m_h.MouseMove(m_bar, wxPoint(xFrom, y));
        m_h.LeftDown(m_bar, wxPoint(xFrom, y));
        for (int x : rgTo)
            DragMove(m_bar, wxPoint(x, y));
        m_h.LeftUp(m_bar, wxPoint(rgTo.empty() ? xFrom : rgTo.back(), y));
        m_h.Pump();
        m_h.m_driver.Step();
    }
    int Sum() const { return m_bar.GetRed() + m_bar.GetGreen() + m_bar.GetBlue(); }

    CRGBBlender m_bar;
};

TEST_F(RGBBlenderTest, DrawsItsThreePartsAtTheWeightsWithAHandleOnEachBoundary)
{
    EXPECT_EQ(31, m_bar.GetRed());
    EXPECT_EQ(60, m_bar.GetGreen());
    EXPECT_EQ(9, m_bar.GetBlue());
    EXPECT_EQ(31 * BAR_W / 100, m_bar.GetBoundary(1));
    EXPECT_EQ(91 * BAR_W / 100, m_bar.GetBoundary(2));
    ASSERT_EQ(16u, m_bar.GetHandlePicture().m_nWidth);
    ASSERT_EQ(16u, m_bar.GetHandlePicture().m_nHeight);
    m_bar.SetRedrawFlag();
    auto img = CSpriteHarness::RenderNow(m_bar);
    ASSERT_TRUE(img);
    const int y = 1; // above the handles
    EXPECT_EQ(CPixel8(90, 0, 0, 255), img->GetPixel(m_bar.GetBoundary(1) - 9, y));
    EXPECT_EQ(CPixel8(0, 90, 0, 255), img->GetPixel(m_bar.GetBoundary(1) + 9, y));
    EXPECT_EQ(CPixel8(0, 0, 90, 255), img->GetPixel(m_bar.GetBoundary(2) + 9, y));
    // The handle's light grip covers its boundary.
    const CPixel8 grip = img->GetPixel(m_bar.GetBoundary(1), BAR_H / 2 - 4);
    EXPECT_GT(grip.r, 200);
    EXPECT_GT(grip.g, 200);
    EXPECT_FALSE(CSpriteHarness::WritePng(*img, "RGBBlenderBar").empty());
}

TEST_F(RGBBlenderTest, ABoundaryStopsAtTheOtherAndTheWeightsAlwaysSumTo100)
{
    const struct
    {
        const char* pszWhat;
        int nHandle;
        std::vector<int> rgTo;
        int nRed, nGreen, nBlue;
    } rgCases[] = {
        {"boundary 1 to 40", 1, {50, 40}, 20, 71, 9},
        {"boundary 1 past boundary 2 stops at it", 1, {300}, 91, 0, 9},
        {"boundary 2 past boundary 1 stops at it", 2, {150, -40}, 31, 0, 69},
        {"boundary 2 beyond the end", 2, {BAR_W + 30}, 31, 69, 0},
        {"boundary 1 before the start", 1, {-10}, 0, 91, 9},
        {"boundary 2 to an odd pixel: blue truncated", 2, {151}, 31, 45, 24},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_bar.SetWeights(31, 60, 9);
        m_h.m_driver.Step();
        Drag(m_bar.GetBoundary(c.nHandle), c.rgTo);
        EXPECT_EQ(c.nRed, m_bar.GetRed());
        EXPECT_EQ(c.nGreen, m_bar.GetGreen());
        EXPECT_EQ(c.nBlue, m_bar.GetBlue());
        EXPECT_EQ(100, Sum());
        EXPECT_LE(m_bar.GetBoundary(1), m_bar.GetBoundary(2));
    }
}

TEST_F(RGBBlenderTest, APressWithinReachOfBothBoundariesTakesBoundary1)
{
    m_bar.SetWeights(50, 2, 48);
    m_h.m_driver.Step();
    ASSERT_EQ(100, m_bar.GetBoundary(1));
    ASSERT_EQ(104, m_bar.GetBoundary(2));
    m_h.MouseMove(m_bar, wxPoint(102, BAR_H / 2));
    EXPECT_EQ(1, m_bar.GetActiveHandle());
    m_h.MouseMove(m_bar, wxPoint(110, BAR_H / 2));
    EXPECT_EQ(2, m_bar.GetActiveHandle());
    m_h.MouseMove(m_bar, wxPoint(150, BAR_H / 2));
    EXPECT_EQ(CRGBBlender::NO_HANDLE, m_bar.GetActiveHandle());
    // A press away from both starts no drag.
    m_h.LeftDown(m_bar, wxPoint(150, BAR_H / 2));
    EXPECT_FALSE(m_bar.IsDragging());
    m_h.LeftUp(m_bar, wxPoint(150, BAR_H / 2));
    Drag(102, {60});
    EXPECT_EQ(30, m_bar.GetRed()) << "boundary 1 moved";
    EXPECT_EQ(48, m_bar.GetBlue());
}

TEST_F(RGBBlenderTest, ADragPostsOneMessageAtItsReleaseAndALostCaptureNone)
{
    const int x = m_bar.GetBoundary(1), y = BAR_H / 2;
    m_h.MouseMove(m_bar, wxPoint(x, y));
    m_h.LeftDown(m_bar, wxPoint(x, y));
    for (int dx = 1; dx <= 8; ++dx)
        DragMove(m_bar, wxPoint(x + 3 * dx, y));
    m_h.Pump();
    EXPECT_EQ("", Sent(CRGBBlender::MSG_BLEND_CHANGED)) << "nothing while dragging";
    m_h.LeftUp(m_bar, wxPoint(x + 24, y));
    m_h.Pump();
    EXPECT_EQ("10003(0,0)", Sent(CRGBBlender::MSG_BLEND_CHANGED));
    m_h.m_driver.Step();
    // A lost capture ends the drag without a message.
    m_h.MouseMove(m_bar, wxPoint(m_bar.GetBoundary(2), y));
    m_h.LeftDown(m_bar, wxPoint(m_bar.GetBoundary(2), y));
    ASSERT_TRUE(m_bar.IsDragging());
    m_bar.OnLossMouseCapture();
    EXPECT_FALSE(m_bar.IsDragging());
    m_h.Pump();
    EXPECT_EQ("10003(0,0)", Sent(CRGBBlender::MSG_BLEND_CHANGED));
}

TEST(RGBBlenderUniform, ScalesRedAndGreenAndGivesBlueTheRest)
{
    const struct
    {
        int r, g, b;
        int nRed, nGreen, nBlue;
    } rgCases[] = {
        {31, 60, 9, 31, 60, 9},   // a sum of 100 stays
        {0, 0, 0, 31, 60, 9},     // nothing to scale by: the start weights
        {-10, 5, 5, 31, 60, 9},   // nor below 0
        {60, 60, 30, 40, 40, 20}, // 150
        {10, 10, 10, 33, 33, 34},
        {0, 100, 50, 0, 66, 34},
        {100, 0, 0, 100, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        CRGBBlender bar;
        bar.SetWeights(c.r, c.g, c.b);
        EXPECT_EQ(c.nRed, bar.GetRed()) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.nGreen, bar.GetGreen()) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.nBlue, bar.GetBlue()) << c.r << " " << c.g << " " << c.b;
    }
}
} // namespace
