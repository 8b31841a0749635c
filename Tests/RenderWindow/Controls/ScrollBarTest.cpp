// Scroll bar: orientation, hit areas and point-to-value mapping, the thumb's pixels, page clicks, thumb drags with
// their clamps, the arrow auto-repeat on the injected render clock (shared by all bars), the cursor, the hover fade
// and the drawing of pressed arrows and horizontal bars.
#include "Lib/RenderWindow/Controls/ScrollBar.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr int THICK = CSScrollBar::THICKNESS;
// The bar of the worked example: 230 long, so the track is 200 pixels for the range 0..1000.
constexpr int LENGTH = 230;

class ScrollBarTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        CSScrollBar::ResetRepeatClock();
        ASSERT_TRUE(m_bar.Create(&m_parent, nullptr, 5, wxRect(300, 20, THICK, LENGTH), 2));
        Adopt(m_bar);
        m_bar.UpdateScrollBar(/*nPos=*/0, /*nMin=*/0, /*nMax=*/1000, /*nPage=*/100);
        m_h.m_driver.Step();
    }
    // The parent's part after message 8: scroll to the position and hand it back.
    void Acknowledge() { m_bar.UpdateScrollBar(m_bar.GetPos(), 0, 1000, 100); }
    // Frames until the render clock has moved by nMs.
    void RunFor(uint32_t nMs) { m_h.m_driver.Run(static_cast<int>(nMs / CFrameDriver::DEFAULT_FRAME_MS)); }
    // The bar's canvas after a full repaint.
    static void Repaint(CSScrollBar& bar, CHalvicImage8* pCopy)
    {
        bar.SetRedrawFlag();
        bar.OnRender(/*now=*/0);
        ASSERT_TRUE(pCopy->DuplicateFrom(&bar.m_bmpCavas));
    }

    CSScrollBar m_bar;
};
} // namespace

// ==================================================================== geometry

TEST_F(ScrollBarTest, OrientationFollowsTheWidth)
{
    const struct
    {
        int w, h;
        bool bVertical;
    } rgCases[] = {{17, 200, true}, {20, 100, true}, {21, 17, false}, {230, 17, false}};
    for (const auto& c : rgCases)
    {
        CSScrollBar bar;
        ASSERT_TRUE(bar.Create(&m_parent, nullptr, 6, wxRect(0, 0, c.w, c.h), 2));
        EXPECT_EQ(c.bVertical, bar.IsVertical()) << c.w << " x " << c.h;
    }
}

TEST_F(ScrollBarTest, HitAreasAndTheTrackPartAlongTheBar)
{
    // Thumb at 15..35 from the first drawing.
    ASSERT_EQ(15, m_bar.GetThumbStart());
    ASSERT_EQ(35, m_bar.GetThumbEnd());
    const struct
    {
        int y;
        int nArea;
    } rgCases[] = {{0, 1}, {14, 1}, {15, -1}, {100, -1}, {215, -1}, {216, 2}, {229, 2}};
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nArea, m_bar.GetAreaUnderPoint(wxPoint(8, c.y))) << c.y;
}

TEST_F(ScrollBarTest, PointToValueScalesTheTrackAndClampsToIt)
{
    const struct
    {
        int y;
        int nValue;
    } rgCases[] = {{0, 0}, {15, 0}, {16, 5}, {115, 500}, {215, 1000}, {229, 1000}, {-50, 0}};
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nValue, m_bar.PointtoPos(wxPoint(8, c.y))) << c.y;
    // A long range times a long track does not overflow.
    m_bar.UpdateScrollBar(0, 0, 2000000000, 1000);
    EXPECT_EQ(2000000000, m_bar.PointtoPos(wxPoint(8, 215)));
    EXPECT_EQ(1000000000, m_bar.PointtoPos(wxPoint(8, 115)));
}

TEST_F(ScrollBarTest, ABarTooShortForATrackHasOnlyItsMinimum)
{
    CSScrollBar stub;
    ASSERT_TRUE(stub.Create(&m_parent, nullptr, 6, wxRect(0, 0, THICK, 24), 2));
    stub.UpdateScrollBar(3, 3, 50, 10);
    EXPECT_EQ(3, stub.PointtoPos(wxPoint(8, 12)));
    stub.OnRender(/*now=*/0); // no thumb, no division by the empty track
}

// ==================================================================== thumb

TEST_F(ScrollBarTest, ThumbCoversItsRowsInsideTwoPixelMarginsAndLeavesAlpha)
{
    CHalvicImage8 plain, thumb;
    m_bar.UpdateScrollBar(0, 0, 0, 100); // no range: no thumb
    Repaint(m_bar, &plain);
    m_bar.UpdateScrollBar(0, 0, 1000, 100);
    Repaint(m_bar, &thumb);
    EXPECT_EQ(15, m_bar.GetThumbStart());
    EXPECT_EQ(35, m_bar.GetThumbEnd());
    for (int y = 0; y < LENGTH; y++)
        for (int x = 0; x < THICK; x++)
        {
            const CPixel8 a = plain.GetPixel(x, y), b = thumb.GetPixel(x, y);
            if (y >= 15 && y < 35 && x >= 2 && x <= THICK - 3)
                ASSERT_EQ(CPixel8(235, 235, 235, a.a), b) << x << "," << y;
            else
                ASSERT_EQ(a, b) << x << "," << y;
        }
}

TEST_F(ScrollBarTest, ThumbBoundsFollowThePositionAndClampToTheTrack)
{
    const struct
    {
        int nPos, nPage;
        int nStart, nEnd;
    } rgCases[] = {
        {500, 100, 115, 135}, {900, 100, 195, 215}, {-50, 100, 15, 25},
        {950, 100, 205, 215}, {2000, 100, 415, 215}, // beyond the end: the end stops at the track's end
    };
    for (const auto& c : rgCases)
    {
        m_bar.UpdateScrollBar(c.nPos, 0, 1000, c.nPage);
        m_bar.OnRender(/*now=*/0);
        EXPECT_EQ(c.nStart, m_bar.GetThumbStart()) << c.nPos;
        EXPECT_EQ(c.nEnd, m_bar.GetThumbEnd()) << c.nPos;
    }
}

// ==================================================================== page clicks and drags

TEST_F(ScrollBarTest, PageClicksMoveByAPageWithinTheRangeAndPost8)
{
    m_h.Click(m_bar, wxPoint(8, 100)); // after the thumb
    EXPECT_EQ(100, m_bar.GetPos());
    Acknowledge();
    m_h.m_driver.Step(); // thumb at 35..55
    m_h.Click(m_bar, wxPoint(8, 20)); // before it
    EXPECT_EQ(0, m_bar.GetPos());
    m_h.Click(m_bar, wxPoint(8, 20)); // before it again: stays at the minimum, still posts
    EXPECT_EQ(0, m_bar.GetPos());
    EXPECT_EQ("8(0,0) 8(0,0) 8(0,0)", Sent(MSG_SCROLL_POSITION));
    EXPECT_EQ(3u, m_h.Messages().To(&m_parent).size());
}

TEST_F(ScrollBarTest, APageClickAtTheEndStaysThereAndStillPosts8)
{
    // The parent scrolled to the end; the bar has not drawn since, so the track still ends after the old thumb.
    m_bar.UpdateScrollBar(900, 0, 1000, 100);
    m_h.Click(m_bar, wxPoint(8, 100));
    EXPECT_EQ(900, m_bar.GetPos());
    EXPECT_EQ("8(0,0)", Sent(MSG_SCROLL_POSITION));
}

TEST_F(ScrollBarTest, DraggingTheThumbMovesByTheValueUnderThePointerWithinTheRange)
{
    m_h.MouseMove(m_bar, wxPoint(8, 20));
    m_h.LeftDown(m_bar, wxPoint(8, 20));
    EXPECT_TRUE(m_bar.IsInDrag());
    const struct
    {
        int y;
        int nPos;
        size_t nPosted; // 8s so far
    } rgSteps[] = {
        {60, 200, 1},  // 40 pixels of a 200-pixel track
        {60, 200, 1},  // no change, nothing posted
        {300, 900, 2}, // past the end (and outside the bar): maximum - page
        {400, 900, 2},
        {-100, 0, 3},  // past the start
        {25, 25, 4},   // back to 5 pixels after the grab point
    };
    for (const auto& s : rgSteps)
    {
        SCOPED_TRACE(s.y);
        DragMove(m_bar, wxPoint(8, s.y));
        EXPECT_EQ(s.nPos, m_bar.GetPos());
        EXPECT_EQ(s.nPosted, m_h.Messages().Count(MSG_SCROLL_POSITION));
    }
    // A move without the button ends the drag; the release does too.
    m_h.MouseMove(m_bar, wxPoint(8, 60));
    EXPECT_FALSE(m_bar.IsInDrag());
    EXPECT_EQ(25, m_bar.GetPos());
    m_h.LeftDown(m_bar, wxPoint(8, 20));
    ASSERT_TRUE(m_bar.IsInDrag());
    m_h.LeftUp(m_bar, wxPoint(8, 20));
    EXPECT_FALSE(m_bar.IsInDrag());
}

TEST_F(ScrollBarTest, WithoutAMessageSpriteParentClicksStillMoveButNothingIsPosted)
{
    CSScrollBar orphan;
    ASSERT_TRUE(orphan.Create(nullptr, &m_h, 6, wxRect(0, 0, THICK, LENGTH), 2));
    orphan.UpdateScrollBar(0, 0, 1000, 100);
    orphan.OnRender(/*now=*/0);
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    orphan.OnLButtonDown(wxPoint(8, 100), evt);
    EXPECT_EQ(100, orphan.GetPos());
    orphan.OnLButtonDown(wxPoint(8, 5), evt); // an arrow
    orphan.OnRender(m_h.m_driver.Now());
    EXPECT_EQ(0u, m_h.Messages().Count());
}

// ==================================================================== arrows

TEST_F(ScrollBarTest, AHeldArrowRepeatsAtMostEvery200MsUntilThePointerMovesOntoTheTrack)
{
    m_h.MouseMove(m_bar, wxPoint(8, 5));
    m_h.LeftDown(m_bar, wxPoint(8, 5));
    EXPECT_EQ(CSScrollBar::AREA_FIRST_ARROW, m_bar.GetPressedArea());
    EXPECT_EQ(0u, m_h.Messages().Count()); // the press itself posts nothing
    // One second of 50 ms frames: the first frame repeats, then every fifth (250 ms is the first gap above 200).
    std::vector<uint32_t> rgTimes;
    for (int i = 0; i < 20; i++)
    {
        const size_t n = m_h.Messages().Count(MSG_SCROLL_UP);
        const uint32_t now = m_h.m_driver.Now();
        m_h.m_driver.Step();
        if (m_h.Messages().Count(MSG_SCROLL_UP) > n)
            rgTimes.push_back(now);
    }
    ASSERT_EQ(4u, rgTimes.size());
    EXPECT_EQ(250u, rgTimes[1] - rgTimes[0]);
    EXPECT_EQ(250u, rgTimes[3] - rgTimes[2]);
    EXPECT_EQ("6(0,0) 6(0,0) 6(0,0) 6(0,0)", SentAll());

    // Onto the track with the button still down: the repeat stops.
    DragMove(m_bar, wxPoint(8, 100));
    m_h.MouseMove(m_bar, wxPoint(8, 100));
    EXPECT_EQ(CSScrollBar::AREA_NONE, m_bar.GetPressedArea());
    RunFor(1000);
    EXPECT_EQ(4u, m_h.Messages().Count());
}

TEST_F(ScrollBarTest, TheSecondArrowPosts7AndTheReleaseStopsIt)
{
    m_h.MouseMove(m_bar, wxPoint(8, 225));
    m_h.LeftDown(m_bar, wxPoint(8, 225));
    RunFor(300);
    m_h.LeftUp(m_bar, wxPoint(8, 225));
    RunFor(1000);
    EXPECT_EQ("7(0,0) 7(0,0)", SentAll());
}

TEST_F(ScrollBarTest, AllBarsShareOneRepeatClock)
{
    CSScrollBar other;
    ASSERT_TRUE(other.Create(&m_parent, nullptr, 6, wxRect(400, 20, THICK, LENGTH), 2));
    Adopt(other);
    m_h.MouseMove(m_bar, wxPoint(8, 5));
    m_h.LeftDown(m_bar, wxPoint(8, 5));
    m_h.m_driver.Step(); // this bar repeats
    m_h.LeftUp(m_bar, wxPoint(8, 5));
    m_h.MouseMove(other, wxPoint(8, 225));
    m_h.LeftDown(other, wxPoint(8, 225));
    // The other bar waits until 200 ms have passed since the first one's message.
    std::string szSeen;
    for (int i = 0; i < 5; i++)
    {
        m_h.m_driver.Step();
        szSeen += std::to_string(m_h.Messages().Count(MSG_SCROLL_DOWN));
    }
    EXPECT_EQ("00001", szSeen);
    m_h.LeftUp(other, wxPoint(8, 225));
}

TEST_F(ScrollBarTest, ThePressedArrowIsLightenedHalfwayToTheThumbGrey)
{
    CHalvicImage8 plain, pressed;
    Repaint(m_bar, &plain);
    m_h.MouseMove(m_bar, wxPoint(8, 225));
    m_h.LeftDown(m_bar, wxPoint(8, 225));
    Repaint(m_bar, &pressed);
    for (int y = 0; y < LENGTH; y++)
        for (int x = 0; x < THICK; x++)
        {
            const CPixel8 a = plain.GetPixel(x, y), b = pressed.GetPixel(x, y);
            if (y >= LENGTH - 15 && a.a != 0)
                ASSERT_EQ(CPixel8((a.r + 235) / 2, (a.g + 235) / 2, (a.b + 235) / 2, 255), b) << x << "," << y;
            else
                ASSERT_EQ(a, b) << x << "," << y;
        }
    m_h.LeftUp(m_bar, wxPoint(8, 225));
}

TEST_F(ScrollBarTest, HorizontalBarIsTheVerticalPictureTurnedClockwise)
{
    CSScrollBar across;
    ASSERT_TRUE(across.Create(&m_parent, nullptr, 6, wxRect(0, 300, LENGTH, THICK), 2));
    Adopt(across);
    CHalvicImage8 vertical, horizontal;
    m_bar.UpdateScrollBar(0, 0, 0, 0);
    across.UpdateScrollBar(0, 0, 0, 0);
    Repaint(m_bar, &vertical);
    Repaint(across, &horizontal);
    for (int y = 0; y < THICK; y++)
        for (int x = 0; x < LENGTH; x++)
            ASSERT_EQ(vertical.GetPixel(y, LENGTH - 1 - x), horizontal.GetPixel(x, y)) << x << "," << y;

    // Its thumb runs along x, and the left arrow steps back.
    across.UpdateScrollBar(500, 0, 1000, 100);
    across.OnRender(/*now=*/0);
    EXPECT_EQ(115, across.GetThumbStart());
    EXPECT_EQ(CPixel8(235, 235, 235, across.m_bmpCavas.GetPixel(120, 2).a), across.m_bmpCavas.GetPixel(120, 2));
    m_h.MouseMove(across, wxPoint(5, 8));
    m_h.LeftDown(across, wxPoint(5, 8));
    m_h.m_driver.Step();
    m_h.LeftUp(across, wxPoint(5, 8));
    EXPECT_EQ("6(0,0)", SentAll());
}

// ==================================================================== pointer

TEST_F(ScrollBarTest, HandCursorOverTheArrowsArrowCursorOnTheTrack)
{
    const struct
    {
        int y;
        wxStockCursor nCursor;
    } rgCases[] = {{5, wxCURSOR_HAND}, {100, wxCURSOR_ARROW}, {225, wxCURSOR_HAND}, {150, wxCURSOR_ARROW}};
    for (const auto& c : rgCases)
    {
        m_h.MouseMove(m_bar, wxPoint(8, c.y));
        EXPECT_EQ(c.nCursor, m_h.GetStandardCursor()) << c.y;
    }
}

TEST_F(ScrollBarTest, DimWhileThePointerIsElsewhereBrightOverIt)
{
    m_h.m_driver.Run(3);
    EXPECT_EQ(CSScrollBar::IDLE_ALPHA, m_bar.m_nAlpha.load());
    m_h.MouseMove(m_bar, wxPoint(8, 100));
    m_h.m_driver.Run(12);
    EXPECT_GE(m_bar.m_nAlpha.load(), 250);
    m_h.MouseMove(m_bar, wxPoint(-30, 100));
    m_h.m_driver.Run(12);
    EXPECT_LE(m_bar.m_nAlpha.load(), CSScrollBar::IDLE_ALPHA + 2);
}
