// Static text: the separator lines of thin controls, where and in what colour the text block is drawn, wrapping
// once when the text is set, the data-exchange texts, and a control that takes no input.
#include "Lib/RenderWindow/Controls/Text/StaticText.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
// Width of one character cell, so a line of n characters is expected to render n * CHAR_W pixels
// wide.
constexpr int CHAR_W = CFixedTextRasterizer::DEFAULT_CELL_WIDTH;

// Make builds controls of different sizes and texts under the parent that the base fixture
// supplies, and a test may hold several of them at once.
class StaticTextTest : public ControlTest::CControlFixture
{
protected:
    // A control of the size, adopted by the parent and drawn once.
    CSStaticText& Make(int w, int h, const wchar_t* pszText)
    {
        // Each control sits in its own allocation, so a reference returned earlier stays valid
        // when a later Make grows the vector.
        m_rgpTexts.push_back(std::make_unique<CSStaticText>());
        CSStaticText& text = *m_rgpTexts.back();
        // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and
        // Make has to return a reference.
        EXPECT_TRUE(text.Create(&m_parent, nullptr, 0, wxRect(10, 10, w, h), 2, pszText, 0, 0));
        Adopt(text);
        text.OnRender(/*now=*/0);
        return text;
    }
    // Owns the controls until the test ends. As a member of the derived fixture it is destroyed
    // before m_parent, which belongs to a base.
    std::vector<std::unique_ptr<CSStaticText>> m_rgpTexts;
};

bool IsClear(const CPixel8& px)
{
    return px == CPixel8(0, 0, 0, 0);
}
} // namespace

TEST_F(StaticTextTest, ThinControlsDrawTwoGreySeparatorLinesAndNoText)
{
    // Lines are drawn in (80, 80, 80) at full strength; the line primitive lands within 1 of it.
    const struct
    {
        int w, h;
        bool bHorizontal;
        // One line at thickness 1, two from 2 pixels up. The 4 x 4 case pins the tie: a height of
        // 4 gives horizontal lines even when the width is just as small.
        int nLines; // rows (or columns) 0 .. nLines - 1 drawn, the rest clear
    } rgCases[] = {
        {100, 1, true, 1}, {100, 3, true, 2}, {100, 4, true, 2}, {4, 4, true, 2},
        {3, 20, false, 2}, {1, 20, false, 1}, {4, 40, false, 2},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CSStaticText& text = Make(c.w, c.h, L"Never shown");
        const CHalvicImage8& canvas = text.m_bmpCavas;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
            {
                // Position across the thickness of the control: the row for horizontal lines, the
                // column for vertical ones. In the 3 x 20 case columns 0 and 1 must be grey and
                // column 2 clear.
                const int nAcross = c.bHorizontal ? y : x;
                const CPixel8 px = canvas.GetPixel(x, y);
                if (nAcross < c.nLines)
                {
                    EXPECT_NEAR(80, px.r, 1) << x << "," << y;
                    EXPECT_EQ(px.r, px.g);
                    EXPECT_EQ(px.r, px.b);
                    EXPECT_GE(px.a, 254) << x << "," << y;
                }
                else
                {
                    EXPECT_TRUE(IsClear(px)) << x << "," << y;
                }
            }
    }
}

TEST_F(StaticTextTest, TextIsDrawnLeftAlignedAndCentredVerticallyInTheThirdGrey)
{
    CSStaticText& text = Make(200, 40, L"Radius");
    const CHalvicImage8& canvas = text.m_bmpCavas;
    const CHalvicImage8& picture = text.GetTextPicture();
    ASSERT_EQ(6 * CHAR_W, static_cast<int>(picture.m_nWidth));
    const CPixel8 grey = g_App.m_Skin.m_rgSkinColor[2];
    // Integer division puts the odd pixel below the text: a picture 13 high gives (40 - 13) / 2 =
    // 13, with 13 rows above and 14 below.
    const int y0 = (40 - static_cast<int>(picture.m_nHeight)) / 2;
    int nCovered = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 200; x++)
        {
            const bool bInPicture = x < static_cast<int>(picture.m_nWidth) && y >= y0 &&
                                    y < y0 + static_cast<int>(picture.m_nHeight);
            // The red channel of the text picture serves as coverage. Outside the picture it
            // counts as 0, so the same check demands a clear canvas there.
            const int nCover = bInPicture ? picture.GetPixel(x, y - y0).r : 0;
            const CPixel8 px = canvas.GetPixel(x, y);
            if (nCover == 255)
            {
                ASSERT_EQ(CPixel8(grey.r, grey.g, grey.b, 255), px) << x << "," << y;
                nCovered++;
            }
            else if (nCover == 0)
            {
                ASSERT_TRUE(IsClear(px)) << x << "," << y;
            }
        }
    // Guards against a blank picture, which would pass the loop above: six full character cells
    // must have been found at full coverage.
    EXPECT_EQ(6 * CHAR_W * CFixedTextRasterizer::DEFAULT_CELL_HEIGHT, nCovered);
}

TEST_F(StaticTextTest, ABlockTallerThanTheControlStartsAtItsTop)
{
    // Three lines of 13 pixels in a control 20 high: the first line is whole, the rest is cut by the canvas.
    const int LINE_H = ControlTest::LineHeight();
    CSStaticText& text = Make(42, 20, L"abcd efgh ijkl");
    ASSERT_EQ(3 * LINE_H, static_cast<int>(text.GetTextPicture().m_nHeight));
    // Canvas alpha must equal picture coverage at the same row, so the offset is 0. Plain centring
    // of 39 rows in 20 would give a negative start and cut the first line.
    const CHalvicImage8& picture = text.GetTextPicture();
    for (int y = 0; y < 20; y++)
        EXPECT_EQ(picture.GetPixel(0, y).r, text.m_bmpCavas.GetPixel(0, y).a) << y;
}

TEST_F(StaticTextTest, EmptyOrUnsetTextOnlyClearsTheCanvas)
{
    // The cast gives both list elements one type; a bare nullptr beside L"" would not deduce. Both
    // must read back as an empty string.
    for (const wchar_t* psz : {static_cast<const wchar_t*>(nullptr), L""})
    {
        CSStaticText& text = Make(60, 20, psz);
        EXPECT_EQ(L"", text.GetText());
        // Make has already rendered once, so the canvas is dirtied first; only a clear done by the
        // next OnRender can pass.
        std::fill_n(text.m_bmpCavas.m_pBits, text.m_bmpCavas.m_nTotalPixel, CPixel8(9, 9, 9, 9));
        text.OnRender(/*now=*/0);
        for (uint32_t i = 0; i < text.m_bmpCavas.m_nTotalPixel; i++)
            ASSERT_TRUE(IsClear(text.m_bmpCavas.m_pBits[i]));
    }
}

TEST_F(StaticTextTest, TextWrapsAtTheWidthWhenSetNotWhenResized)
{
    const int LINE_H = ControlTest::LineHeight();
    CSStaticText& text = Make(100, 60, L"abcde fghij klmno");
    EXPECT_EQ(2 * LINE_H, static_cast<int>(text.GetTextPicture().m_nHeight));
    // At 60 pixels the text would need three lines, yet the picture keeps the two it was wrapped
    // to at 100.
    text.MoveSprite(10, 10, 60, 60);
    EXPECT_EQ(2 * LINE_H, static_cast<int>(text.GetTextPicture().m_nHeight));
    // Lowered so that the check below sees the flag raised by SetText and not one left from
    // creation or the resize.
    text.m_bRedraw = false;
    // The same string again: SetText must wrap anew at the current width even though the text has
    // not changed.
    ASSERT_TRUE(text.SetText(L"abcde fghij klmno"));
    EXPECT_EQ(3 * LINE_H, static_cast<int>(text.GetTextPicture().m_nHeight));
    EXPECT_TRUE(text.m_bRedraw);
    // Line breaks in the text start new lines.
    ASSERT_TRUE(text.SetText(L"a\nb\nc\nd"));
    EXPECT_EQ(4 * LINE_H, static_cast<int>(text.GetTextPicture().m_nHeight));
}

TEST_F(StaticTextTest, TheFontSizeIsKeptForEveryRendering)
{
    // Cells that follow the point size show which size each rendering used.
    g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(CHAR_W, CFixedTextRasterizer::DEFAULT_CELL_HEIGHT, true));
    CSStaticText caption, plain;
    ASSERT_TRUE(caption.Create(&m_parent, nullptr, 0, wxRect(0, 0, 400, 60), 2, L"Title", 0, /*nFontSize=*/24));
    ASSERT_TRUE(plain.Create(&m_parent, nullptr, 0, wxRect(0, 0, 400, 60), 2, L"Title", 0, /*nFontSize=*/0));
    const uint32_t nLarge = caption.GetTextPicture().m_nHeight;
    EXPECT_GT(nLarge, plain.GetTextPicture().m_nHeight);
    // SetText takes no size, so an equal height afterwards shows that the 24 given to Create was
    // kept and used again.
    ASSERT_TRUE(caption.SetText(L"Other"));
    EXPECT_EQ(nLarge, caption.GetTextPicture().m_nHeight);
    EXPECT_EQ(24, caption.GetFontSize());
    // g_App is shared beyond this test, so the rasterizer installed above must not stay in it.
    ASSERT_TRUE(TestResources::Init(SpriteText::Fixed));
}

TEST_F(StaticTextTest, GetValueStringIsCutToTheBufferAndSetValueSetsTheText)
{
    CSStaticText& text = Make(200, 20, L"Feather");
    // The length counts the terminator. "Feather" has 7 letters and fits whole from 8 up; 7 leaves
    // room for 6 letters, and 1 only for the terminator.
    const struct
    {
        int nLength;
        const wchar_t* pszExpected;
    } rgCases[] = {{64, L"Feather"}, {8, L"Feather"}, {7, L"Feathe"}, {4, L"Fea"}, {1, L""}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nLength);
        wchar_t sz[64];
        // With no zero in the buffer beforehand, the terminator that ends the compared string has
        // to come from GetValueString.
        std::fill_n(sz, 64, L'#');
        text.GetValueString(sz, c.nLength, /*nOption=*/0);
        EXPECT_EQ(std::wstring(c.pszExpected), std::wstring(sz));
    }
    text.SetValue(L"Radius");
    EXPECT_EQ(L"Radius", text.GetText());
    EXPECT_EQ(6 * CHAR_W, static_cast<int>(text.GetTextPicture().m_nWidth));
    wchar_t sz[8];
    CSStaticText& unset = Make(50, 20, nullptr);
    unset.GetValueString(sz, 8, 0);
    // The buffer was never initialised, so a control without text must still write the terminator.
    EXPECT_EQ(L'\0', sz[0]);
}

TEST_F(StaticTextTest, TakesNoFocusAndPostsNothing)
{
    CSStaticText& text = Make(200, 20, L"Label");
    EXPECT_FALSE(text.AcceptFocus());
    m_h.Click(text);
    // Focus is checked after every Tab, not just at the end, so a control that held it briefly
    // during the cycle would be caught.
    for (int i = 0; i < 10; i++)
    {
        m_h.Key(WXK_TAB);
        EXPECT_NE(&text, m_h.GetFocus());
    }
    for (const SPRITE_MES& m : m_h.Messages().All())
        EXPECT_NE(&text, m.pFrom) << m.nMessage;
}
