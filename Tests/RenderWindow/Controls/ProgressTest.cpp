// The busy wheel: ring opacities and their turning gaps, the wheel's square and centre, the wait rectangle, and
// the number (two digits, shown only for 0..99, scaled for small wheels, dropped when hidden).
#include "Lib/RenderWindow/Controls/Progress.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_core.m_bCreated); }

    CControlsCore m_core{800, 1000};
    CSProgress& m_progress = m_core.GetProgress();
};
} // namespace

// Radius 100: the inner ring lies between 37 and 40, the middle one between 50 and 75, the outer one between 80 and
// 100. With the turns at 0 the gaps of all three lie on the horizontal axis.
TEST_F(ProgressTest, RingOpacitiesAndGaps)
{
    struct CASE
    {
        double dx, dy;
        unsigned int nTurnA, nTurnB;
        int nAlpha;
    };
    const CASE rgCases[] = {
        {0, 0, 0, 0, 0},          // centre
        {0, 30, 0, 0, 0},         // inside the inner ring
        {0, 38.5, 0, 0, 192},     // inner ring
        {38.5, 0, 0, 0, 0},       // inner ring's gap
        {0, 38.5, 0, 90, 0},      // the gap turned to the vertical
        {0, 45, 0, 0, 0},         // between inner and middle
        {0, 60, 0, 0, 144},       // middle ring
        {-60, 0, 0, 0, 0},        // middle ring's gap
        {-60, 0, 90, 0, 144},     // the middle gap turned away
        {0, 77, 0, 0, 0},         // between middle and outer
        {0, -90, 0, 0, 96},       // outer ring
        {90, 0, 0, 0, 0},         // outer ring's gap
        {0, 100, 0, 0, 0},        // the edge itself
        {0, 120, 0, 0, 0},        // outside
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " turns " << c.nTurnA << "/" << c.nTurnB);
        EXPECT_EQ(c.nAlpha, CSProgress::GetProgressAlpha(c.dx, c.dy, 100, c.nTurnA, c.nTurnB));
    }
}

TEST_F(ProgressTest, DefaultWaitSquareIsCentredWithItsLastRowAndColumnUntouched)
{
    m_core.BeginWaitCursor(CRectI());
    EXPECT_EQ(1, m_core.GetWaitCursorDepth());
    EXPECT_TRUE(m_progress.IsVisible(false));
    // Canvas 800 x 1000: h = 100, the square (300, 400)-(500, 600) with inclusive edges.
    EXPECT_EQ(wxRect(300, 400, 201, 201), m_progress.m_rectInParent);
    m_core.m_driver.Step();
    const CHalvicImage8& c = m_progress.m_bmpCavas;
    ASSERT_EQ(201u, c.m_nWidth);
    int nLit = 0;
    for (int i = 0; i < 201; i++)
    {
        EXPECT_EQ(0, c.GetPixel(200, i).a) << i;
        EXPECT_EQ(0, c.GetPixel(i, 200).a) << i;
        for (int j = 0; j < 200; j++)
            nLit += c.GetPixel(j, i).a > 0;
    }
    EXPECT_EQ(0, c.GetPixel(100, 100).a) << "the centre is transparent";
    for (int d = 0; d < 37; d++)
        EXPECT_EQ(0, c.GetPixel(100 + d, 100).a) << d;
    EXPECT_GT(nLit, 10000);
    m_core.EndWaitCursor();
    EXPECT_FALSE(m_progress.IsVisible(false));
}

TEST_F(ProgressTest, GivenWaitRectangleIsUsedAsIs)
{
    m_core.BeginWaitCursor(CRectI(10, 20, 64, 48));
    EXPECT_EQ(wxRect(10, 20, 64, 48), m_progress.m_rectInParent);
    m_core.EndWaitCursor();
}

TEST_F(ProgressTest, TheWheelTurnsWithTheRenderClock)
{
    m_core.BeginWaitCursor(CRectI(0, 0, 100, 100));
    m_core.m_driver.SetNow(0);
    m_core.m_driver.Step();
    CHalvicImage8 first;
    ASSERT_TRUE(first.DuplicateFrom(&m_progress.m_bmpCavas));
    m_core.m_driver.SetNow(1000);
    m_core.m_driver.Step();
    int nDiffer = 0;
    for (uint32_t n = 0; n < first.m_nTotalPixel; n++)
        nDiffer += first.m_pBits[n] != m_progress.m_bmpCavas.m_pBits[n];
    EXPECT_GT(nDiffer, 100);
}

TEST_F(ProgressTest, NumberOnlyForZeroToNinetyNine)
{
    m_core.BeginWaitCursor(CRectI(0, 0, 200, 200));
    struct CASE
    {
        int nValue;
        bool bShown;
    };
    for (const CASE& c : {CASE{42, true}, CASE{100, false}, CASE{0, true}, CASE{-1, false}, CASE{99, true}})
    {
        SCOPED_TRACE(c.nValue);
        m_progress.SetProgress(c.nValue);
        EXPECT_EQ(c.nValue, m_progress.GetProgress());
        const CHalvicImage8& n = m_progress.GetNumberPicture();
        EXPECT_EQ(c.bShown, n.m_pBits != nullptr);
        if (c.bShown)
        {
            EXPECT_EQ(42u, n.m_nWidth);
            EXPECT_EQ(27u, n.m_nHeight);
        }
    }
}

TEST_F(ProgressTest, SmallWheelGetsAScaledNumber)
{
    m_core.BeginWaitCursor(CRectI(0, 0, 100, 100));
    m_progress.SetProgress(7);
    EXPECT_EQ(32u, m_progress.GetNumberPicture().m_nWidth);
    EXPECT_EQ(16u, m_progress.GetNumberPicture().m_nHeight);
}

TEST_F(ProgressTest, NumberIsDrawnInTheMiddleOfTheWheel)
{
    m_core.BeginWaitCursor(CRectI(0, 0, 200, 200));
    m_core.m_driver.Step();
    CHalvicImage8 without;
    ASSERT_TRUE(without.DuplicateFrom(&m_progress.m_bmpCavas));
    m_core.m_driver.Advance(static_cast<uint32_t>(-CFrameDriver::DEFAULT_FRAME_MS)); // the same wheel position
    m_progress.SetProgress(42);
    m_core.m_driver.Step();
    // Only the number's box, (79, 86)-(121, 113), differs.
    int nInside = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++)
        {
            const bool bDiffer = without.GetPixel(x, y) != m_progress.m_bmpCavas.GetPixel(x, y);
            const bool bInBox = x >= 79 && x < 121 && y >= 86 && y < 113;
            if (!bInBox)
            {
                ASSERT_FALSE(bDiffer) << x << "," << y;
            }
            nInside += bDiffer;
        }
    EXPECT_GT(nInside, 100);
}

TEST_F(ProgressTest, HiddenWheelIgnoresValuesAndDropsItsNumber)
{
    m_progress.SetProgress(5);
    EXPECT_EQ(-1, m_progress.GetProgress()) << "ignored while hidden";
    m_core.BeginWaitCursor(CRectI());
    m_progress.SetProgress(5);
    ASSERT_TRUE(m_progress.GetNumberPicture().m_pBits);
    m_core.EndWaitCursor();
    EXPECT_FALSE(m_progress.GetNumberPicture().m_pBits);
    // The value survives hiding: giving the same one again shows no number until it changes.
    m_core.BeginWaitCursor(CRectI());
    m_progress.SetProgress(5);
    EXPECT_FALSE(m_progress.GetNumberPicture().m_pBits);
    m_progress.SetProgress(6);
    EXPECT_TRUE(m_progress.GetNumberPicture().m_pBits);
}
