// The hue-range control: its start state and the hue band it paints (red at the offset), where the marks and the
// offset marker stand, single marks clamped against their neighbours and the scale's ends, the offset marker, the
// whole range dragged by whole pixels and stopped at the band's ends, presses that start nothing, the cursor over each
// part, exactly one 102 per completed drag and none for SetLocate, and a disabled control that ignores the mouse.
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/RangeSelector.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
// 272 x 40 gives a band (8, 8, 256, 24): its bottom row is 31, so marks' hit rectangles start at row 24.
constexpr int CONTROL_W = 272;
constexpr int CONTROL_H = 40;
constexpr int BAND_L = 8;
constexpr int BAND_W = 256;
constexpr int MARK_ROW = 31;
constexpr int BAND_ROW = 15;

int MarkX(int nMark)
{
    return static_cast<int>(int64_t(nMark) * BAND_W / 65535) + BAND_L;
}

class RangeSelectorTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_range.Create(&m_parent, nullptr, 42, wxRect(30, 50, CONTROL_W, CONTROL_H), 2));
        Adopt(m_range);
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }

    std::vector<int> Marks() const
    {
        const int32_t* p = m_range.GetLocate();
        return {p[0], p[1], p[2], p[3]};
    }
    // The centre of a part's hit rectangle (its picture's point).
    wxPoint Handle(int nPart) const
    {
        const wxRect rc = m_range.GetHitRect(nPart);
        return wxPoint(rc.x + CRangeSelector::HANDLE_HALF, rc.y + CRangeSelector::HANDLE_HALF);
    }
    // Hover, press, move through the points with the button held, release at the last.
    void Drag(wxPoint ptFrom, const std::vector<wxPoint>& rgTo)
    {
        m_h.MouseMove(m_range, ptFrom);
        m_h.LeftDown(m_range, ptFrom);
        for (const wxPoint& pt : rgTo)
            DragMove(m_range, pt);
        m_h.LeftUp(m_range, rgTo.empty() ? ptFrom : rgTo.back());
        m_h.Pump();
    }

    CRangeSelector m_range;
};

bool IsReddish(const CPixel8& px)
{
    return px.r > 200 && px.g < 60 && px.b < 60;
}
bool IsCyanish(const CPixel8& px)
{
    return px.r < 60 && px.g > 200 && px.b > 200;
}
} // namespace

TEST_F(RangeSelectorTest, StartsWithItsDefaultMarksAndTheBandRedAtItsLeftEnd)
{
    EXPECT_EQ((std::vector<int>{35000, 39000, 43000, 46000}), Marks());
    EXPECT_EQ(0, m_range.GetOffset());
    EXPECT_EQ(wxRect(BAND_L, 8, BAND_W, 24), m_range.GetBandRect());
    auto img = CSpriteHarness::RenderNow(m_range);
    ASSERT_TRUE(img);
    EXPECT_TRUE(IsReddish(img->GetPixel(BAND_L, BAND_ROW)));
    EXPECT_TRUE(IsCyanish(img->GetPixel(BAND_L + BAND_W / 2, BAND_ROW)));
    EXPECT_EQ(255, img->GetPixel(BAND_L, BAND_ROW).a);
    // Outside the outline nothing is painted but the marker pictures.
    EXPECT_EQ(0, img->GetPixel(2, BAND_ROW).a);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wxRect(MarkX(Marks()[i]) - 7, MARK_ROW - 7, 12, 12), m_range.GetHitRect(i)) << i;
    EXPECT_EQ(wxRect(BAND_L - 7, 1, 12, 12), m_range.GetHitRect(CRangeSelector::PART_OFFSET));

    // DefaultPosition brings the marks back and leaves the offset.
    m_range.SetLocate(1, 2, 3, 4, 500);
    m_range.DefaultPosition();
    EXPECT_EQ((std::vector<int>{35000, 39000, 43000, 46000}), Marks());
    EXPECT_EQ(500, m_range.GetOffset());
}

TEST_F(RangeSelectorTest, TheOffsetTurnsTheHueCircleAlongTheBand)
{
    m_range.SetLocate(35000, 39000, 43000, 46000, 32768);
    m_range.SetRedrawFlag();
    auto img = CSpriteHarness::RenderNow(m_range);
    ASSERT_TRUE(img);
    EXPECT_TRUE(IsCyanish(img->GetPixel(BAND_L, BAND_ROW)));
    EXPECT_TRUE(IsReddish(img->GetPixel(BAND_L + BAND_W / 2, BAND_ROW)));
    EXPECT_EQ(wxRect(BAND_L + BAND_W / 2 - 7, 1, 12, 12), m_range.GetHitRect(CRangeSelector::PART_OFFSET));
    // The colour of a position is the hue (position - offset) wrapped; a disabled control's is see-through.
    EXPECT_TRUE(IsReddish(m_range.GetPixelColorByPos(32768)));
    m_range.Enable(false);
    EXPECT_EQ(20000 >> 8, m_range.GetPixelColorByPos(32768).a);
}

TEST_F(RangeSelectorTest, AMarkIsClampedByItsNeighboursAndTheScaleEnds)
{
    const struct
    {
        int nMark;
        int nToX;
        int nExpected;
    } rgCases[] = {
        {1, MarkX(43000) + 30, 43000},          // past mark 2: stops there
        {2, MarkX(39000) - 30, 39000},          // before mark 1: stops there
        {0, 0, 0},                              // left of the band: 0
        {3, CONTROL_W + 40, 65535},             // right of the control: the scale's end
        {1, BAND_L + 128 + 30, int(int64_t(128 + 30) * 65535 / BAND_W)}, // between its neighbours: where the pointer is
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nMark);
        m_range.DefaultPosition();
        m_h.ClearMessages();
        std::vector<int> expected = Marks();
        expected[c.nMark] = c.nExpected;
        Drag(Handle(c.nMark), {wxPoint(c.nToX, MARK_ROW)});
        EXPECT_EQ(expected, Marks());
        EXPECT_EQ("102(42,0)", Sent(MSG_RANGE_CHANGED));
    }
}

TEST_F(RangeSelectorTest, TheOffsetMarkerFollowsThePointerWithinTheScale)
{
    Drag(Handle(CRangeSelector::PART_OFFSET), {wxPoint(BAND_L + 64, 5)});
    EXPECT_EQ(64 * 65536 / BAND_W, m_range.GetOffset());
    Drag(Handle(CRangeSelector::PART_OFFSET), {wxPoint(CONTROL_W + 50, 5)});
    EXPECT_EQ(65535, m_range.GetOffset());
    Drag(Handle(CRangeSelector::PART_OFFSET), {wxPoint(-20, 5)});
    EXPECT_EQ(0, m_range.GetOffset());
    EXPECT_EQ((std::vector<int>{35000, 39000, 43000, 46000}), Marks());
}

TEST_F(RangeSelectorTest, TheWholeRangeMovesByWholePixelsAndStopsAtTheBandsEnds)
{
    auto handleXs = [&] {
        std::vector<int> rg;
        for (int i = 0; i < 4; ++i)
            rg.push_back(m_range.GetHitRect(i).x);
        return rg;
    };
    const std::vector<int> before = handleXs();
    const wxPoint ptGrab(MarkX(41000), BAND_ROW); // on the band between marks 0 and 3, on no mark
    m_h.MouseMove(m_range, ptGrab);
    EXPECT_EQ(CRangeSelector::PART_RANGE, m_range.GetHoveredPart());
    // A few steps to the right, then far beyond the band's end.
    Drag(ptGrab, {ptGrab + wxPoint(5, 0), ptGrab + wxPoint(17, 3), ptGrab + wxPoint(23, 0)});
    std::vector<int> after = handleXs();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i] + 23, after[i]) << i;
    EXPECT_EQ("102(42,0)", Sent(MSG_RANGE_CHANGED));

    m_h.ClearMessages();
    const wxPoint ptGrab2(MarkX(Marks()[1]) + 2, BAND_ROW);
    Drag(ptGrab2, {ptGrab2 + wxPoint(400, 0)});
    after = handleXs();
    EXPECT_EQ(BAND_L + BAND_W - 1 - 7, after[3]) << "mark 3 stops at the band's last pixel";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i] - before[0], after[i] - after[0]) << "pixel distances kept, mark " << i;
    EXPECT_LE(Marks()[3], 65535);

    const wxPoint ptGrab3(MarkX(Marks()[1]) + 2, BAND_ROW);
    Drag(ptGrab3, {ptGrab3 + wxPoint(-600, 0)});
    after = handleXs();
    EXPECT_EQ(BAND_L - 7, after[0]);
    EXPECT_EQ(0, Marks()[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i] - before[0], after[i] - after[0]) << "pixel distances kept, mark " << i;
    EXPECT_EQ("102(42,0) 102(42,0)", Sent(MSG_RANGE_CHANGED));
}

TEST_F(RangeSelectorTest, APressOutsideTheRangeOrOffTheBandStartsNothing)
{
    for (const wxPoint& pt : {wxPoint(BAND_L + 10, BAND_ROW), wxPoint(CONTROL_W - 12, BAND_ROW), wxPoint(2, CONTROL_H - 2)})
    {
        SCOPED_TRACE(testing::Message() << pt.x << "," << pt.y);
        m_h.MouseMove(m_range, pt);
        EXPECT_EQ(CRangeSelector::PART_NONE, m_range.GetHoveredPart());
        Drag(pt, {pt + wxPoint(30, 0)});
        EXPECT_EQ((std::vector<int>{35000, 39000, 43000, 46000}), Marks());
        EXPECT_EQ(0, m_range.GetOffset());
    }
    EXPECT_EQ("", Sent(MSG_RANGE_CHANGED));
}

TEST_F(RangeSelectorTest, EachCompletedDragPostsOne102AndNothingElseDoes)
{
    const wxPoint pt = Handle(0);
    m_h.MouseMove(m_range, pt);
    m_h.LeftDown(m_range, pt);
    for (int dx = 1; dx <= 6; ++dx)
        DragMove(m_range, pt + wxPoint(-dx, 0));
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_RANGE_CHANGED)) << "nothing while dragging";
    m_h.LeftUp(m_range, pt + wxPoint(-6, 0));
    m_h.Pump();
    EXPECT_EQ("102(42,0)", Sent(MSG_RANGE_CHANGED));
    // A press and release without a move is a drag too.
    Drag(Handle(2), {});
    EXPECT_EQ("102(42,0) 102(42,0)", Sent(MSG_RANGE_CHANGED));
    m_range.SetLocate(100, 200, 300, 400, 7);
    m_range.DefaultPosition();
    m_h.Pump();
    EXPECT_EQ("102(42,0) 102(42,0)", Sent(MSG_RANGE_CHANGED));
    // A drag whose capture is lost ends without a message.
    m_h.MouseMove(m_range, Handle(1));
    m_h.LeftDown(m_range, Handle(1));
    m_range.OnLossMouseCapture();
    EXPECT_EQ(CRangeSelector::PART_NONE, m_range.GetDraggedPart());
    m_h.Pump();
    EXPECT_EQ("102(42,0) 102(42,0)", Sent(MSG_RANGE_CHANGED));
}

TEST_F(RangeSelectorTest, TheCursorShowsWhatAPressWouldDrag)
{
    const struct
    {
        wxPoint pt;
        int nPart;
        wxStockCursor nCursor;
    } rgCases[] = {
        {Handle(1), 1, wxCURSOR_HAND},
        {Handle(CRangeSelector::PART_OFFSET), CRangeSelector::PART_OFFSET, wxCURSOR_HAND},
        {wxPoint(MarkX(41000), BAND_ROW), CRangeSelector::PART_RANGE, wxCURSOR_SIZEWE},
        {wxPoint(BAND_L + 3, BAND_ROW), CRangeSelector::PART_NONE, wxCURSOR_ARROW},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nPart);
        m_h.MouseMove(m_range, c.pt);
        EXPECT_TRUE(m_range.OnSetCursor(c.pt));
        EXPECT_EQ(c.nPart, m_range.GetHoveredPart());
        EXPECT_EQ(c.nCursor, m_h.GetStandardCursor());
    }
}

TEST_F(RangeSelectorTest, ADisabledControlIgnoresTheMouseAndDrawsAtHalfStrength)
{
    // The hue pixels of the control's own canvas.
    ASSERT_TRUE(CSpriteHarness::RenderNow(m_range));
    EXPECT_EQ(255, m_range.m_bmpCavas.GetPixel(BAND_L + 5, BAND_ROW).a);
    m_range.Enable(false);
    ASSERT_TRUE(CSpriteHarness::RenderNow(m_range));
    EXPECT_EQ(20000 >> 8, m_range.m_bmpCavas.GetPixel(BAND_L + 5, BAND_ROW).a);
    Drag(Handle(1), {Handle(1) + wxPoint(8, 0)});
    EXPECT_EQ((std::vector<int>{35000, 39000, 43000, 46000}), Marks());
    EXPECT_EQ("", Sent(MSG_RANGE_CHANGED));
}
