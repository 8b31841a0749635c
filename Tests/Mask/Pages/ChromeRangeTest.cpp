// The hue band of the colour-key page, drawn into its canvas on the headless window: flat grey without a usable
// colour, the tag columns and markers where the widths put them, the key response black at the sample's hue and
// brighter away from it (faster on the narrower side), the clear last column and band row; dragging the tags (the
// clamps, the half a tag cannot cross, the right tag winning where both overlap), the one change message per drag
// and only to a message-sprite parent, and a grey sample or a disabled control leaving everything inert.
#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "Src/Mask/Pages/ChromeRange.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
// The parameter page's control: 175 x 25, so the band is 13 rows high, its last row 12, the markers from row 10.
constexpr int W = 175;
constexpr int H = 25;
constexpr int CENTRE = W / 2;
constexpr int LAST_BAND_ROW = H - 13;
constexpr int LOWER_ROW = 8; // a row of the lower band, above the markers
constexpr int UPPER_ROW = 2;
// A green backdrop and a grey one (16-bit working RGB).
const CPixel16 GREEN(/*nR=*/6000, /*nG=*/40000, /*nB=*/8000, 65535);
const CPixel16 GREY(/*nR=*/30000, /*nG=*/30000, /*nB=*/30000, 65535);

int Brightness(const CPixel8& px)
{
    return std::max({int(px.r), int(px.g), int(px.b)});
}

class ChromeRangeTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_range.Create(&m_parent, nullptr, 1001, wxRect(60, 27, W, H), 2));
        Adopt(m_range);
        Draw();
        m_h.ClearMessages();
    }

    // One frame: the canvas and the tag rectangles as the render thread leaves them.
    void Draw()
    {
        m_range.SetRedrawFlag();
        m_h.m_driver.Step();
    }
    const CHalvicImage8& Canvas() const { return m_range.m_bmpCavas; }
    wxPoint TagCentre(int nWhich)
    {
        const wxRect rc = m_range.GetTagRect(nWhich);
        return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2);
    }
    // Hovers the tag, presses, moves to each x (on the band's height) and releases at the last.
    void DragTag(int nWhich, std::initializer_list<int> rgX)
    {
        const wxPoint pt = TagCentre(nWhich);
        m_h.MouseMove(m_range, pt);
        m_h.LeftDown(m_range, pt);
        int x = pt.x;
        for (int xTo : rgX)
        {
            x = xTo;
            DragMove(m_range, wxPoint(x, pt.y));
        }
        m_h.LeftUp(m_range, wxPoint(x, pt.y));
        m_h.Pump();
    }

    CSChromeRange m_range;
};
} // namespace

// ==================================================================== drawing

TEST_F(ChromeRangeTest, WithoutAUsableColourTheBandIsFlatGreyWithoutTags)
{
    for (const CPixel16& colour : {CPixel16(0, 0, 0, 0), GREY})
    {
        SCOPED_TRACE(colour.r);
        m_range.SetSampleColor(colour);
        Draw();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const CPixel8 want = y <= LAST_BAND_ROW ? CPixel8(200, 200, 200, 255) : CPixel8(0, 0, 0, 0);
                ASSERT_EQ(want, Canvas().GetPixel(x, y)) << x << "," << y;
            }
        EXPECT_TRUE(m_range.GetTagRect(CSChromeRange::TAG_LEFT).IsEmpty());
        EXPECT_TRUE(m_range.GetTagRect(CSChromeRange::TAG_RIGHT).IsEmpty());
    }
}

TEST_F(ChromeRangeTest, TagsStandWhereTheInitialWidthsPutThem)
{
    EXPECT_EQ(5000, m_range.GetLeftValue());
    EXPECT_EQ(3333, m_range.GetRightValue());
    EXPECT_EQ(44, m_range.GetTagPos(CSChromeRange::TAG_LEFT)) << "87 - 43";
    EXPECT_EQ(116, m_range.GetTagPos(CSChromeRange::TAG_RIGHT)) << "87 + 29";
    m_range.SetSampleColor(GREEN);
    Draw();
    // The tag columns are black down to where the markers are drawn over them (from row H - 15).
    for (int x : {44, 116})
        for (int y = 0; y < H - 15; ++y)
            ASSERT_EQ(CPixel8(0, 0, 0, 255), Canvas().GetPixel(x, y)) << x << "," << y;
    EXPECT_EQ(wxRect(38, 8, 13, 16), m_range.GetTagRect(CSChromeRange::TAG_LEFT));
    EXPECT_EQ(wxRect(110, 8, 13, 16), m_range.GetTagRect(CSChromeRange::TAG_RIGHT));
    // The markers sit under the tag columns, in the rows under the band.
    auto inkUnder = [&](int x0) {
        int n = 0;
        for (int y = LAST_BAND_ROW + 1; y < H; ++y)
            for (int x = x0; x < x0 + 12; ++x)
                n += Canvas().GetPixel(x, y).a > 0;
        return n;
    };
    EXPECT_GT(inkUnder(38), 0);
    EXPECT_GT(inkUnder(110), 0);
    EXPECT_EQ(0, inkUnder(70)) << "nothing between the markers";
}

TEST_F(ChromeRangeTest, TheLowerBandIsBlackAtTheSampleHueAndBrightensFasterOnTheNarrowerSide)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    EXPECT_EQ(CPixel8(0, 0, 0, 255), Canvas().GetPixel(CENTRE, LOWER_ROW));
    // The upper band at the centre shows the sample's own hue: green leads.
    const CPixel8 top = Canvas().GetPixel(CENTRE, UPPER_ROW);
    EXPECT_GT(top.g, top.r);
    EXPECT_GT(top.g, top.b);
    // Away from the centre the response falls, so the lower band brightens on each side; the right width (3333) is the
    // smaller, so at the same distance the right side is at least as bright and clearly brighter half-way out.
    int nPrevLeft = 0;
    int nPrevRight = 0;
    for (int d = 1; d < CENTRE - 1; ++d)
    {
        if (CENTRE - d == 44 || CENTRE + d == 116)
            continue; // tag columns
        SCOPED_TRACE(d);
        const int nLeft = Brightness(Canvas().GetPixel(CENTRE - d, LOWER_ROW));
        const int nRight = Brightness(Canvas().GetPixel(CENTRE + d, LOWER_ROW));
        EXPECT_GE(nLeft, nPrevLeft);
        EXPECT_GE(nRight, nPrevRight);
        EXPECT_GE(nRight, nLeft);
        nPrevLeft = nLeft;
        nPrevRight = nRight;
    }
    EXPECT_GT(Brightness(Canvas().GetPixel(CENTRE + 25, LOWER_ROW)),
              Brightness(Canvas().GetPixel(CENTRE - 25, LOWER_ROW)) + 20);
    // At the ends the response has almost vanished: the hue shows in full colour.
    EXPECT_GT(Brightness(Canvas().GetPixel(1, LOWER_ROW)), 200);
    EXPECT_GT(Brightness(Canvas().GetPixel(W - 2, LOWER_ROW)), 200);
    // The response at a distance of one width is the base to the power -1/2.
    // (e itself would give 0.606531.)
    EXPECT_NEAR(0.606467, CSChromeRange::Response(0.5, 0.5), 1e-5);
}

TEST_F(ChromeRangeTest, TheLastColumnAndTheLastBandRowStayClear)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    for (int y = 0; y < H; ++y)
        EXPECT_EQ(0, Canvas().GetPixel(W - 1, y).a) << y;
    for (int x = 0; x < W; ++x)
    {
        const bool bBesideMarkers = x < 38 - 1 || (x > 50 && x < 110 - 1) || x > 122;
        EXPECT_TRUE(!bBesideMarkers || Canvas().GetPixel(x, LAST_BAND_ROW).a == 0) << x;
    }
    EXPECT_EQ(255, Canvas().GetPixel(W - 2, LAST_BAND_ROW - 1).a);
}

// ==================================================================== dragging

TEST_F(ChromeRangeTest, DraggingTheLeftTagClampsAndCannotCrossTheCentre)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    const struct
    {
        int x;
        int nWant; // the left width after a drag ending there
    } rgCases[] = {
        {CENTRE + 30, 5000}, // the right half: unchanged
        {CENTRE, 5000},      // the centre column: unchanged
        {0, 10000},          // the far left: 87 x 10000 / 87
        {CENTRE - 1, 500},   // next to the centre: 114, clamped
        {CENTRE - 40, 4597}, // 40 x 10000 / 87
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.x);
        DragTag(CSChromeRange::TAG_LEFT, {c.x});
        EXPECT_EQ(c.nWant, m_range.GetLeftValue());
        EXPECT_EQ(3333, m_range.GetRightValue());
        EXPECT_FALSE(m_range.IsDragging());
        Draw();
    }
}

TEST_F(ChromeRangeTest, DraggingTheRightTagMirrorsTheLeft)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    const struct
    {
        int x;
        int nWant;
    } rgCases[] = {{CENTRE - 30, 3333}, {CENTRE, 3333}, {W - 1, 10000}, {CENTRE + 1, 500}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.x);
        DragTag(CSChromeRange::TAG_RIGHT, {c.x});
        EXPECT_EQ(c.nWant, m_range.GetRightValue());
        EXPECT_EQ(5000, m_range.GetLeftValue());
        Draw();
    }
}

TEST_F(ChromeRangeTest, OneChangeMessagePerDragCarriesBothWidths)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    DragTag(CSChromeRange::TAG_LEFT, {60, 40, 20, 0});
    const auto rgSent = m_h.Messages().To(&m_parent, MSG_HUE_RANGE_CHANGED);
    ASSERT_EQ(1u, rgSent.size());
    EXPECT_EQ(10000u, rgSent[0].wParam);
    EXPECT_EQ(3333, rgSent[0].lParam);
    EXPECT_EQ(&m_range, rgSent[0].pFrom);
    // A move without a press changes nothing and tells nobody.
    m_h.ClearMessages();
    Draw();
    m_h.MouseMove(m_range, TagCentre(CSChromeRange::TAG_RIGHT));
    m_h.MouseMove(m_range, wxPoint(W - 1, 10));
    m_h.Pump();
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_HUE_RANGE_CHANGED));
    EXPECT_EQ(3333, m_range.GetRightValue());
}

TEST_F(ChromeRangeTest, TheRightTagWinsWhereBothOverlap)
{
    m_range.SetSampleColor(GREEN);
    Draw();
    DragTag(CSChromeRange::TAG_LEFT, {CENTRE - 1});
    Draw();
    DragTag(CSChromeRange::TAG_RIGHT, {CENTRE + 1});
    Draw();
    const wxRect rcLeft = m_range.GetTagRect(CSChromeRange::TAG_LEFT);
    const wxRect rcRight = m_range.GetTagRect(CSChromeRange::TAG_RIGHT);
    ASSERT_TRUE(rcLeft.Intersects(rcRight));
    const wxPoint ptBoth(rcRight.x + 1, rcRight.y + 4);
    ASSERT_TRUE(rcLeft.Contains(ptBoth));
    m_h.MouseMove(m_range, ptBoth);
    EXPECT_EQ(CSChromeRange::TAG_RIGHT, m_range.GetHoverTag());
    m_h.MouseMove(m_range, wxPoint(rcLeft.x + 1, rcLeft.y + 4));
    EXPECT_EQ(CSChromeRange::TAG_LEFT, m_range.GetHoverTag());
    m_h.MouseMove(m_range, wxPoint(5, 2));
    EXPECT_EQ(CSChromeRange::TAG_NONE, m_range.GetHoverTag());
}

TEST_F(ChromeRangeTest, AGreySampleOrADisabledControlLeavesTheTagsInert)
{
    // Tags drawn with a usable colour, then the colour turned grey: the old rectangles no longer react.
    m_range.SetSampleColor(GREEN);
    Draw();
    const wxPoint ptTag = TagCentre(CSChromeRange::TAG_LEFT);
    m_range.SetSampleColor(GREY);
    Draw();
    DragTag(CSChromeRange::TAG_LEFT, {0});
    EXPECT_EQ(CSChromeRange::TAG_NONE, m_range.GetHoverTag());
    EXPECT_EQ(5000, m_range.GetLeftValue());
    // Usable again but disabled, as the colour-key page keeps it: it only shows.
    m_range.SetSampleColor(GREEN);
    Draw();
    m_range.Enable(false);
    wxMouseEvent evt(wxEVT_MOTION);
    m_range.OnMouseMove(ptTag, evt);
    EXPECT_EQ(CSChromeRange::TAG_NONE, m_range.GetHoverTag());
    DragTag(CSChromeRange::TAG_LEFT, {0});
    EXPECT_EQ(5000, m_range.GetLeftValue());
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_HUE_RANGE_CHANGED));
}

TEST_F(ChromeRangeTest, AParentThatIsNoMessageSpriteHearsNothing)
{
    CSprite plain;
    ASSERT_TRUE(plain.Create(&m_parent, nullptr, 77, wxRect(0, 200, 300, 60), 2));
    Adopt(plain);
    CSChromeRange range;
    ASSERT_TRUE(range.Create(&plain, nullptr, 1001, wxRect(10, 10, W, H), 2));
    struct CHILD_GUARD
    {
        CSprite& parent;
        CSprite& child;
        ~CHILD_GUARD() { parent.RemoveChild(&child); }
    } guard{plain, range};
    plain.AppendChild(&range);
    range.SetSampleColor(GREEN);
    range.SetRedrawFlag();
    m_h.m_driver.Step();
    // Input does not travel through a plain sprite: the handlers are called as the window would call them.
    const wxRect rc = range.GetTagRect(CSChromeRange::TAG_LEFT);
    const wxPoint pt(rc.x + rc.width / 2, rc.y + rc.height / 2);
    wxMouseEvent evt(wxEVT_MOTION);
    range.OnMouseMove(pt, evt);
    range.OnLButtonDown(pt, evt);
    range.OnMouseMove(wxPoint(0, pt.y), evt);
    range.OnLButtonUp(wxPoint(0, pt.y), evt);
    m_h.Pump();
    EXPECT_EQ(10000, range.GetLeftValue()) << "the drag itself works";
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_HUE_RANGE_CHANGED));
}
