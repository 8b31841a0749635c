// The tooltip: escapes and line splitting, the padding and pointer geometry, keeping the tip inside the canvas,
// the picture cache keyed by text and pointer, opaque tips, picture tips and over-long texts.
#include "Lib/RenderWindow/Controls/Text/Tip.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
// The canvas size the edge cases count from: a tip past the right or bottom edge is expected to
// end exactly at 640 or 480.
constexpr int W = 640;
constexpr int H = 480;

// The fixed-width text backend, counting the lines it draws.
class CCountingRasterizer : public CFixedTextRasterizer
{
public:
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override
    {
        // Counted before forwarding to the base class, which still does the drawing, so text keeps
        // its normal size and pixels while the count goes up once per call.
        m_nDrawn++;
        return CFixedTextRasterizer::DrawText(font, szText, nTop, pMask);
    }
    int m_nDrawn = 0;
};

class TipTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a core that was not
    // created.
    void SetUp() override { ASSERT_TRUE(m_core.m_bCreated); }

    // The text picture a plain single-line text gives on its own.
    static wxSize LineSize(const wchar_t* pszText)
    {
        // The size is measured through the same call, with the tip's own wrap width, so expected
        // sizes follow the text backend instead of being fixed numbers.
        CHalvicImage8 img;
        EXPECT_TRUE(g_App.m_BasicRes.MultiLineStringToBitmap(&img, pszText, CSTip::WRAP_WIDTH, nullptr, 0));
        return wxSize(static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight));
    }
    // The first canvas row of the tip holding a text pixel (skin colour 4, white).
    int FirstTextRow()
    {
        // The canvas is read only after a driver step. The match must be exact white, so edge
        // pixels blended with the background do not count; FirstCoveredRow likewise asks for full
        // coverage, which makes the two rows comparable.
        m_core.m_driver.Step();
        const CHalvicImage8& c = m_tip.m_bmpCavas;
        for (uint32_t y = 0; y < c.m_nHeight; y++)
            for (uint32_t x = 0; x < c.m_nWidth; x++)
                if (c.GetPixel(x, y) == CPixel8(255, 255, 255, 255))
                    return static_cast<int>(y);
        // With no text pixel in either picture the tests still fail: 4 + -1 is 3, which is not -1.
        return -1;
    }
    // The first row of the text picture with coverage.
    int FirstCoveredRow() const
    {
        const CHalvicImage8& t = m_tip.GetTextPicture();
        for (uint32_t y = 0; y < t.m_nHeight; y++)
            for (uint32_t x = 0; x < t.m_nWidth; x++)
                if (t.GetPixel(x, y).r == 255)
                    return static_cast<int>(y);
        return -1;
    }

    // m_core must stay declared before m_tip, because members are initialised in declaration order
    // and the reference is taken from the core.
    CControlsCore m_core{W, H};
    CSTip& m_tip = m_core.GetTip();
};
} // namespace

TEST_F(TipTest, EscapesAndLineBreaks)
{
    struct CASE
    {
        const wchar_t* pszText;
        const wchar_t* pszExpanded;
        int nLines;
    };
    // In these literals a double backslash is one character of input. So backslash-n becomes a
    // line break, an unknown escape becomes one space, a lone backslash at the end is dropped and
    // a pair gives a single one. Real CR and LF characters stay in the text, but the blank line
    // between the words adds no height: 2 lines, not 3.
    const CASE rgCases[] = {
        {L"one\\ntwo", L"one\ntwo", 2},
        {L"a\\qb", L"a b", 1},
        {L"end\\", L"end", 1},
        {L"back\\\\slash", L"back\\slash", 1},
        {L"two\r\n\r\nwords", L"two\r\n\r\nwords", 2},
    };
    const int nLine = LineSize(L"x").y;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.pszExpanded, c.pszExpanded + wcslen(c.pszExpanded)));
        ASSERT_TRUE(m_core.ShowTipAt(10, 10, c.pszText, false, false, false));
        EXPECT_EQ(std::wstring(c.pszExpanded), m_tip.GetText());
        // Height is an exact multiple of one line, so no spacing is added between lines.
        EXPECT_EQ(static_cast<uint32_t>(c.nLines * nLine), m_tip.GetTextPicture().m_nHeight);
    }
}

TEST_F(TipTest, PlainTipPadsItsTextByEightAndCentresIt)
{
    const wxSize text = LineSize(L"Plain tip");
    ASSERT_TRUE(m_core.ShowTipAt(100, 50, L"Plain tip", false, false, false));
    EXPECT_TRUE(m_tip.IsVisible(false));
    // The 8 extra pixels are 4 on each side, which is why the first text row of the canvas is 4
    // below the first covered row of the text picture.
    EXPECT_EQ(wxRect(100, 50, text.x + 8, text.y + 8), m_tip.m_rectInParent);
    EXPECT_EQ(4 + FirstCoveredRow(), FirstTextRow());
}

TEST_F(TipTest, PointerTipIsFourteenHigherWithTheTextNineBelowItsTop)
{
    const wxSize text = LineSize(L"Pointer");
    ASSERT_TRUE(m_core.ShowTipAt(100, 50, L"Pointer", true, false, false));
    // The point lies on the top edge, 13 pixels in from the left.
    EXPECT_EQ(wxRect(87, 50, text.x + 8, text.y + 14), m_tip.m_rectInParent);
    EXPECT_EQ(9 + FirstCoveredRow(), FirstTextRow());
}

TEST_F(TipTest, LeftOfPointAndKeptInsideOnTheRightAndBottomOnly)
{
    const wxSize text = LineSize(L"Edge");
    const int w = text.x + 8, h = text.y + 8;
    struct CASE
    {
        const char* pszName;
        wxPoint pt;
        bool bLeft;
        wxPoint ptExpected;
    };
    // With bLeft the tip ends at the point, so x is 300 - w. At x = 635 even the padding alone
    // would pass 640, so the tip moves back to 640 - w, and y = 477 becomes 480 - h in the same
    // way. Negative positions are kept as given.
    const CASE rgCases[] = {
        {"left of the point", {300, 200}, true, {300 - w, 200}},
        {"past the right edge", {W - 5, 200}, false, {W - w, 200}},
        {"past the bottom", {300, H - 3}, false, {300, H - h}},
        {"left of the window stays", {-30, 200}, false, {-30, 200}},
        {"above the window stays", {300, -20}, false, {300, -20}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // Text and pointer setting are the same in each case, so the position has to be worked out
        // anew even when the text picture is not.
        ASSERT_TRUE(m_core.ShowTipAt(c.pt.x, c.pt.y, L"Edge", false, false, c.bLeft));
        EXPECT_EQ(wxRect(c.ptExpected, wxSize(w, h)), m_tip.m_rectInParent);
    }
}

TEST_F(TipTest, SameTextRendersOnceAndAnotherPointerSettingRendersAgain)
{
    auto pCounter = std::make_shared<CCountingRasterizer>();
    g_App.m_BasicRes.SetTextRasterizer(pCounter);
    ASSERT_TRUE(m_core.ShowTipAt(10, 10, L"Cached", false, false, false));
    const int nFirst = pCounter->m_nDrawn;
    // Without this check a backend that was never called would pass the equality below with 0 on
    // both sides.
    ASSERT_GT(nFirst, 0);
    // Emptying the shared text cache means an unchanged count can only come from the picture the
    // tip itself has kept.
    g_App.m_BasicRes.ClearTextCache();
    ASSERT_TRUE(m_core.ShowTipAt(50, 50, L"Cached", false, false, false));
    EXPECT_EQ(nFirst, pCounter->m_nDrawn);
    // The other background needs the tip sized and painted for it: the pointer setting is part of the key.
    ASSERT_TRUE(m_core.ShowTipAt(50, 50, L"Cached", true, false, false));
    EXPECT_GT(pCounter->m_nDrawn, nFirst);
    EXPECT_TRUE(m_tip.HasPointer());
    // LineSize uses the same counting backend, so it is called only after the counts have been
    // compared.
    EXPECT_EQ(LineSize(L"Cached").y + 14, m_tip.m_rectInParent.height);
}

TEST_F(TipTest, EmptyTextShowsThePreviousText)
{
    ASSERT_TRUE(m_core.ShowTipAt(10, 10, L"Before", false, false, false));
    const wxSize before = m_tip.m_rectInParent.GetSize();
    // An empty text is not an error: the call succeeds, and the tip shows at the size it had for
    // the previous text.
    ASSERT_TRUE(m_core.ShowTipAt(10, 10, L"", false, false, false));
    EXPECT_EQ(before, m_tip.m_rectInParent.GetSize());
    EXPECT_TRUE(m_tip.IsVisible(false));
}

TEST_F(TipTest, OpaqueTipFillsItsInnerArea)
{
    ASSERT_TRUE(m_core.ShowTipAt(10, 10, L"Opaque", false, true, false));
    m_core.m_driver.Step();
    const CHalvicImage8& c = m_tip.m_bmpCavas;
    // The outer two pixels on each side are left out. Writing y + 2 < height rather than y <
    // height - 2 keeps the unsigned arithmetic from wrapping on a very small canvas.
    for (uint32_t y = 2; y + 2 < c.m_nHeight; y++)
        for (uint32_t x = 2; x + 2 < c.m_nWidth; x++)
            ASSERT_EQ(255, c.GetPixel(x, y).a) << x << "," << y;
}

TEST_F(TipTest, PictureTipTakesThePicturesSize)
{
    CHalvicImage8 pic;
    ASSERT_TRUE(pic.Create(30, 20));
    std::fill_n(pic.m_pBits, pic.m_nTotalPixel, CPixel8(10, 200, 30, 255));
    // 630 + 30 would pass the right edge at 640, so x becomes 610. The size is the picture's own,
    // with no padding.
    ASSERT_TRUE(m_core.ShowTipAt(W - 10, 5, &pic));
    EXPECT_EQ(wxRect(W - 30, 5, 30, 20), m_tip.m_rectInParent);
    m_core.m_driver.Step();
    // (29, 19) is the last pixel of a 30 x 20 picture, so the copy has to reach the far corner.
    EXPECT_EQ(CPixel8(10, 200, 30, 255), m_tip.m_bmpCavas.GetPixel(29, 19));
    EXPECT_TRUE(m_tip.GetTextPicture().m_pBits == nullptr);
}

TEST_F(TipTest, OverlongTextIsCutWithTwoDots)
{
    const std::wstring szLong(1100, L'w');
    ASSERT_TRUE(m_core.ShowTipAt(0, 0, szLong.c_str(), false, false, false));
    // 1021 characters and two dots make 1023, which with a terminating null fills 1024.
    EXPECT_EQ(std::wstring(1021, L'w') + L"..", m_tip.GetText());
}

TEST_F(TipTest, HideTipAndTheVisibleRectangle)
{
    wxRect rect;
    EXPECT_FALSE(m_core.GetVisibleTipRect(&rect));
    ASSERT_TRUE(m_core.ShowTipAt(30, 40, L"Shown", false, false, false));
    ASSERT_TRUE(m_core.GetVisibleTipRect(&rect));
    EXPECT_EQ(m_tip.m_rectInParent, rect);
    m_core.HideTip();
    EXPECT_FALSE(m_core.GetVisibleTipRect(&rect));
}

TEST_F(TipTest, TipIsNeverPickedByMouseRouting)
{
    ASSERT_TRUE(m_core.ShowTipAt(30, 40, L"Not a target", false, false, false));
    m_core.m_driver.Step();
    EXPECT_EQ(0u, m_tip.m_nClassID);
    // The point (35, 45) is 5 pixels inside the tip's top-left corner at (30, 40), and the padding
    // alone makes the tip 8 pixels wide and high, so the point surely lies on it.
    EXPECT_NE(static_cast<CMessageSprite*>(&m_tip), m_core.GetSpriteUnderCursor(wxPoint(35, 45)));
}
