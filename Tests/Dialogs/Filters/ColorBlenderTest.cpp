// The graduated filter's blend bar on the sprite harness, without a display: it starts at 33/33/34 with transparent
// black colours; the first colour fills the columns below the first handle, the 256-step mix the columns up to the
// second, the second colour the rest, with the handles' pictures at the boundaries less 8 and a light-grey frame
// around the bar; the first handle dragged onto the second leaves no mix, a hard edge between the two colours.
#include "Src/Dialogs/Filters/ColorBlender.h"
#include "Src/Dialogs/Filters/Swatch.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr int BAR_W = 200;
constexpr int BAR_H = 24;
const CPixel8 FRAME(230, 230, 230, 255);

class ColorBlender : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_bar.Create(&m_parent, nullptr, 9990, wxRect(10, 20, BAR_W, BAR_H), 2));
        Adopt(m_bar);
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }
    std::unique_ptr<CHalvicImage8> Draw()
    {
        m_bar.SetRedrawFlag();
        return CSpriteHarness::RenderNow(m_bar);
    }

    CColorBlender m_bar;
    const CPixel16 m_red{40000, 2000, 0};
    const CPixel16 m_blue{0, 10000, 60000};
};

TEST_F(ColorBlender, StartsAtAThirdEachWithTransparentBlack)
{
    EXPECT_EQ(33, m_bar.GetRed());
    EXPECT_EQ(33, m_bar.GetGreen());
    EXPECT_EQ(34, m_bar.GetBlue());
    EXPECT_EQ(CPixel16(0, 0, 0, 0), m_bar.GetColour(0));
    EXPECT_EQ(CPixel16(0, 0, 0, 0), m_bar.GetColour(1));
}

TEST_F(ColorBlender, PaintsTheFirstColourTheMixAndTheSecondColourWithHandlesAndAFrame)
{
    m_bar.SetColours(m_red, m_blue);
    auto img = Draw();
    ASSERT_TRUE(img);
    const int x1 = BAR_W * 33 / 100, x2 = BAR_W * 66 / 100;
    EXPECT_EQ(x1, m_bar.GetBoundary(1));
    EXPECT_EQ(x2, m_bar.GetBoundary(2));
    const CPixel8 c1 = OpaqueSRGB8(m_red), c2 = OpaqueSRGB8(m_blue);
    const int y = 2; // inside the frame, above the handles
    for (int x = 1; x < BAR_W - 1; ++x)
    {
        SCOPED_TRACE(x);
        CPixel8 expected = c2;
        if (x < x1)
            expected = c1;
        else if (x < x2)
        {
            const int k = (x - x1) * 256 / (x2 - x1);
            expected = CPixel8(uint8_t(((256 - k) * c1.r + k * c2.r) / 256), uint8_t(((256 - k) * c1.g + k * c2.g) / 256),
                               uint8_t(((256 - k) * c1.b + k * c2.b) / 256), 255);
        }
        ASSERT_EQ(expected, img->GetPixel(x, y));
    }
    // The frame: the outermost rows and columns.
    for (int x = 0; x < BAR_W; ++x)
    {
        ASSERT_EQ(FRAME, img->GetPixel(x, 0)) << x;
        ASSERT_EQ(FRAME, img->GetPixel(x, BAR_H - 1)) << x;
    }
    for (int yy = 0; yy < BAR_H; ++yy)
    {
        ASSERT_EQ(FRAME, img->GetPixel(0, yy)) << yy;
        ASSERT_EQ(FRAME, img->GetPixel(BAR_W - 1, yy)) << yy;
    }
    // Each handle's picture covers its boundary: the 16-pixel picture from the boundary less 8, centred in height.
    const CHalvicImage8& handle = m_bar.GetHandlePicture();
    ASSERT_EQ(16u, handle.m_nWidth);
    for (int b : {x1, x2})
    {
        SCOPED_TRACE(b);
        int nCovered = 0;
        for (int dx = 0; dx < 16; ++dx)
            for (int dy = 0; dy < 16; ++dy)
                if (handle.GetPixel(dx, dy).a == 255)
                {
                    const CPixel8 h = handle.GetPixel(dx, dy);
                    EXPECT_EQ(CPixel8(h.r, h.g, h.b, 255), img->GetPixel(b - 8 + dx, (BAR_H - 16) / 2 + dy));
                    ++nCovered;
                }
        EXPECT_GT(nCovered, 0);
    }
}

TEST_F(ColorBlender, TheFirstHandleDraggedOntoTheSecondLeavesAHardEdge)
{
    m_bar.SetColours(m_red, m_blue);
    Draw();
    const int x1 = m_bar.GetBoundary(1), x2 = m_bar.GetBoundary(2);
    m_h.MouseMove(m_bar, wxPoint(x1, BAR_H / 2));
    m_h.LeftDown(m_bar, wxPoint(x1, BAR_H / 2));
    DragMove(m_bar, wxPoint(x2 + 30, BAR_H / 2));
    m_h.LeftUp(m_bar, wxPoint(x2 + 30, BAR_H / 2));
    m_h.Pump();
    EXPECT_EQ(0, m_bar.GetGreen()) << "the first handle stops at the second";
    EXPECT_EQ(100, m_bar.GetRed() + m_bar.GetBlue());
    auto img = Draw();
    ASSERT_TRUE(img);
    const int b1 = m_bar.GetBoundary(1), b2 = m_bar.GetBoundary(2);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(OpaqueSRGB8(m_red), img->GetPixel(b1 - 9, 2));
    EXPECT_EQ(OpaqueSRGB8(m_blue), img->GetPixel(b1 + 9, 2));
    EXPECT_EQ(OpaqueSRGB8(m_blue), img->GetPixel(b1, 2)) << "the second colour from the boundary on";
}
} // namespace
