// The text tool's layout with the fixed-width text stand-in (every character a 7 x 13 cell, drawn 15 rows high with
// the renderer's margin): the line table with and without a final break, boxes and line spacing, alignment (the odd
// pixel, a lone character), the caret by click and by line, the composite and its alpha, underline and the sizes
// smoothing renders at.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Text/TextLayout.h"

namespace
{
// The stand-in's cell, and the glyph it gives without smoothing (one row of margin above and below).
constexpr int CELL_W = 7;
constexpr int GLYPH_H = 15;
constexpr int SIZE = 20;

TEXT_SET Settings(int nAlignment = 0, int nLinespace = 20)
{
    TEXT_SET set;
    std::wcscpy(set.szFont, L"DejaVu Sans");
    set.nSize = SIZE;
    set.nAlignment = uint8_t(nAlignment);
    set.nLinespace = nLinespace;
    set.bAntialias = 0;
    set.color = CPixel16(1000, 2000, 3000, 65535);
    return set;
}

class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>()); }
    void TearDown() override { g_App.m_BasicRes.SetTextRasterizer(nullptr); }

    // The characters of the text with their glyphs, laid out.
    void LayOut(const std::wstring& szText, const TEXT_SET& set)
    {
        m_rgChars.clear();
        for (wchar_t c : szText)
            m_rgChars.push_back(std::make_shared<TEXT_CHAR>(uint32_t(c)));
        TEXT_FONT font;
        ASSERT_TRUE(TextLayout::CreateFont(&font, set));
        TextLayout::RenderGlyphs(m_rgChars, font, set, /*bAll=*/true);
        TextLayout::LayOut(m_rgChars, set, &m_rgLines, &m_size);
    }
    const wxRect& Box(int i) const { return m_rgChars[size_t(i)]->rc; }
    std::vector<std::pair<int, int>> Lines() const
    {
        std::vector<std::pair<int, int>> rg;
        for (const TEXT_LINE& line : m_rgLines)
            rg.emplace_back(line.nFirst, line.nLast);
        return rg;
    }

    TextChars m_rgChars;
    std::vector<TEXT_LINE> m_rgLines;
    wxSize m_size;
};
} // namespace

TEST_F(TextLayoutTest, LineTableEndsAtTheLastCharacterOrAtAFinalBreak)
{
    struct CASE
    {
        const wchar_t* pszText;
        std::vector<std::pair<int, int>> rgLines;
    };
    const CASE rgCases[] = {
        {L"", {}},
        {L"ab", {{0, 1}}},
        {L"ab\ncd", {{0, 2}, {3, 4}}},
        // A final break is a line of its own: the break itself.
        {L"ab\n", {{0, 2}, {2, 2}}},
        {L"a\r\rb", {{0, 1}, {2, 2}, {3, 3}}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pszText)));
        LayOut(c.pszText, Settings());
        EXPECT_EQ(c.rgLines, Lines());
    }
}

TEST_F(TextLayoutTest, BoxesFollowTheGlyphsAndTheLineSpacing)
{
    LayOut(L"ab\ncd", Settings(/*nAlignment=*/0, /*nLinespace=*/20));
    EXPECT_EQ(wxRect(0, 0, CELL_W, GLYPH_H), Box(0));
    EXPECT_EQ(wxRect(CELL_W, 0, CELL_W, GLYPH_H), Box(1));
    // The break: no width, the text size high; the next line starts 15 + 15 * 20 / 100 rows down.
    EXPECT_EQ(wxRect(2 * CELL_W, 0, 0, SIZE), Box(2));
    EXPECT_EQ(wxRect(0, 18, CELL_W, GLYPH_H), Box(3));
    // Width of the widest line; height the break's line of the text size below the second line's top.
    EXPECT_EQ(wxSize(2 * CELL_W, 18 + SIZE), m_size);
}

TEST_F(TextLayoutTest, NegativeSpacingOverlapsLinesByATenth)
{
    LayOut(L"a\nb", Settings(0, /*nLinespace=*/-10));
    // 15 - 15 / 10 (truncated toward zero): the second line starts one row into the first.
    EXPECT_EQ(GLYPH_H - 1, Box(2).y);
    EXPECT_LT(Box(2).y, Box(0).y + Box(0).height);
}

TEST_F(TextLayoutTest, EmptyTextIsAnEightPixelTransparentImage)
{
    LayOut(L"", Settings());
    EXPECT_EQ(wxSize(TextLayout::EMPTY_SIDE, TextLayout::EMPTY_SIDE), m_size);
    CHalvicImage16 img;
    ASSERT_TRUE(TextLayout::Compose(m_rgChars, Settings(), m_size, &img));
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        ASSERT_EQ(CPixel16(0, 0, 0, 0), img.m_pBits[i]);
}

TEST_F(TextLayoutTest, CentreAlignmentLeavesTheOddPixelOnTheRight)
{
    // Lines 14 and 7 wide: the short one moves (14 - 7) / 2 = 3, leaving 4 pixels on its right.
    LayOut(L"ab\nc", Settings(/*nAlignment=*/1));
    EXPECT_EQ(0, Box(0).x);
    EXPECT_EQ(3, Box(3).x);
    EXPECT_EQ(4, m_size.x - (Box(3).x + Box(3).width));
    LayOut(L"ab\nc", Settings(/*nAlignment=*/2));
    EXPECT_EQ(m_size.x - CELL_W, Box(3).x);
}

TEST_F(TextLayoutTest, OneCharacterTextIsNeverShifted)
{
    for (int nAlignment : {1, 2})
    {
        SCOPED_TRACE(nAlignment);
        // The image is 8 wide, the character 7: aligned it would move.
        LayOut(L"a", Settings(nAlignment));
        EXPECT_EQ(0, Box(0).x);
    }
}

TEST_F(TextLayoutTest, CaretByClickTakesTheLineBandAndTheCharacterEdges)
{
    // Lines: "abc\n" at rows 0.., "de" at rows 18..; characters 7 wide, a click counts 5 pixels to the left.
    LayOut(L"abc\nde", Settings());
    struct CASE
    {
        wxPoint q;
        int nPos;
    };
    const CASE rgCases[] = {
        {{-3, 5}, 0},   // left of the text: the line's start
        {{0, -4}, 0},   // above the text: the first line
        {{3, 5}, 1},    // past the middle of "a" moves into "b"'s reach
        {{10, 5}, 2},
        {{40, 5}, 3},   // right of the first line: its break
        {{-1, 20}, 4},  // left of the second line
        {{3, 20}, 5},
        // Right of a last line that ends without a break: before the text's last character.
        {{60, 20}, 5},
        {{60, 200}, 5}, // below every band: the last line
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.q.x) + "," + ::testing::PrintToString(c.q.y));
        EXPECT_EQ(c.nPos, TextLayout::CaretAtPoint(m_rgChars, m_rgLines, c.q, SIZE));
    }
    EXPECT_EQ(-1, TextLayout::CaretAtPoint(TextChars(), {}, wxPoint(0, 0), SIZE));
}

TEST_F(TextLayoutTest, UpAndDownKeepTheColumnAndStopAtTheText)
{
    LayOut(L"abcd\nef\nghij", Settings());
    struct CASE
    {
        int nPos;
        int nDirection;
        int nResult;
    };
    const CASE rgCases[] = {
        {3, +1, 7},   // column 3 of "abcd" -> "ef\n" ends at its break (index 7)
        {6, +1, 9},   // column 1 of "ef" -> "h"
        {9, -1, 6},
        {1, -1, 1},   // no line above
        {10, +1, 10}, // no line below
        {12, -1, 12}, // after the last character: nothing
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nPos);
        EXPECT_EQ(c.nResult, TextLayout::CaretOnOtherLine(m_rgLines, c.nPos, c.nDirection));
    }
}

TEST_F(TextLayoutTest, CaretAfterAFinalBreakStandsOnTheNextLineByAlignment)
{
    for (int nAlignment : {0, 1, 2})
    {
        SCOPED_TRACE(nAlignment);
        const TEXT_SET set = Settings(nAlignment);
        LayOut(L"abc\n", set);
        const wxRect rc = TextLayout::CaretBox(m_rgChars, 4, set, m_size.x);
        const int nHalf = SIZE / 2;
        const int nLeft[] = {0, (m_size.x - nHalf) / 2, m_size.x - nHalf};
        EXPECT_EQ(wxRect(nLeft[nAlignment], SIZE + SIZE * 20 / 100, nHalf, SIZE), rc);
    }
    LayOut(L"ab", Settings());
    // After a printable last character: its box moved by its width; on a break: half the size wide.
    EXPECT_EQ(wxRect(2 * CELL_W, 0, CELL_W, GLYPH_H), TextLayout::CaretBox(m_rgChars, 2, Settings(), m_size.x));
    LayOut(L"a\nb", Settings());
    EXPECT_EQ(SIZE / 2, TextLayout::CaretBox(m_rgChars, 1, Settings(), m_size.x).width);
}

TEST_F(TextLayoutTest, CompositeColoursCoveredPixelsWithTheCoverageAsAlpha)
{
    const TEXT_SET set = Settings();
    LayOut(L"a b", set);
    CHalvicImage16 img;
    ASSERT_TRUE(TextLayout::Compose(m_rgChars, set, m_size, &img));
    ASSERT_EQ(uint32_t(3 * CELL_W), img.m_nWidth);
    // The stand-in covers the cell's 13 rows below one row of margin; a blank covers nothing.
    EXPECT_EQ(CPixel16(0, 0, 0, 0), *img.GetBuffer(2, 0));
    EXPECT_EQ(set.color, *img.GetBuffer(2, 5));
    EXPECT_EQ(CPixel16(0, 0, 0, 0), *img.GetBuffer(CELL_W + 2, 5));
    EXPECT_EQ(set.color, *img.GetBuffer(2 * CELL_W + 2, 5));
}

TEST_F(TextLayoutTest, UnderlineFillsTheGlyphsBottomSixteenth)
{
    TEXT_SET set = Settings();
    set.bUnderline = 1;
    LayOut(L"a ", set);
    // Even the blank gets its line; 15 rows / 16 gives the one-row minimum.
    const CHalvicImage8& blank = m_rgChars[1]->bmpGlyph;
    EXPECT_EQ(255, blank.GetPixel(0, GLYPH_H - 1).g);
    EXPECT_EQ(0, blank.GetPixel(0, GLYPH_H - 2).g);
}

TEST_F(TextLayoutTest, SmoothingRendersSmallSizesLargerAndShrinksThemBack)
{
    struct CASE
    {
        int nSize;
        bool bSmooth;
        int nPoints;
    };
    const CASE rgCases[] = {{20, true, 80}, {24, true, 96}, {25, true, 50}, {49, true, 98},
                            {50, true, 50}, {20, false, 20}, {100, true, 100}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nSize);
        TEXT_SET set = Settings();
        set.nSize = c.nSize;
        set.bAntialias = c.bSmooth ? 1 : 0;
        TEXT_FONT font;
        ASSERT_TRUE(TextLayout::CreateFont(&font, set));
        EXPECT_EQ(c.nPoints, font.nPointSize);
    }
    // With cells following the size, a 20-point glyph rendered at 80 comes back a quarter as large.
    g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(11, 11, /*bScaleWithSize=*/true));
    TEXT_SET set = Settings();
    set.bAntialias = 1;
    LayOut(L"a", set);
    // 78 points drawn (the renderer's two-point reduction): 78 x 78 cells plus two rows of margin, then / 4.
    EXPECT_EQ(78 / 4, int(m_rgChars[0]->bmpGlyph.m_nWidth));
    EXPECT_EQ(80 / 4, int(m_rgChars[0]->bmpGlyph.m_nHeight));
}
