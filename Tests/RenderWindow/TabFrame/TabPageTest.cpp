// The tab page: its name field, the title picture built from "icon:[file]text" names (icon, gap, text rows, failures)
// and the default hooks. The fixed-width text makes every character a 7 x 13 cell.
#include "Lib/RenderWindow/TabFrame/TabPage.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CTabHarness;

namespace
{
constexpr int CELL_W = 7;
// Basic pictures used as icons: one lower than a text line, one higher.
const wchar_t* const LOW_ICON = L"kbd.png";
const wchar_t* const HIGH_ICON = L"expand.png";

// A file that does not load gives a size of 0 x 0. SetUp rejects that through its height checks,
// so a missing picture fails there and not in the middle of a test.
wxSize PictureSize(const wchar_t* pszFile)
{
    CHalvicImage8 img;
    if (!img.LoadFile(g_App.m_BasicRes.GetResourcePath(pszFile).c_str()))
        return wxSize();
    return wxSize(img.m_nWidth, img.m_nHeight);
}

class TabPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        m_sizeLow = PictureSize(LOW_ICON);
        m_sizeHigh = PictureSize(HIGH_ICON);
        // The height of a title's text line (the stand-in's cell at the title's size and weight).
        CHalvicImage8 line;
        // Titles are measured against a drawn letter, not a fixed 13, so the tests follow the font
        // size the page uses.
        ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(L"X", &line, nullptr, CSTabPage::TITLE_FONT_SIZE, 0, nullptr, true));
        m_nTextH = static_cast<int>(line.m_nHeight);
        ASSERT_GT(m_sizeLow.y, 0);
        // If the heights were equal, the loop over the rows below the low icon would run zero
        // times and prove nothing.
        ASSERT_LT(m_sizeLow.y, m_nTextH) << "the low icon must be lower than a text line";
        // The high icon must set the height of its title picture, otherwise row m_nTextH, which
        // the icon test reads, would not exist.
        ASSERT_GT(m_sizeHigh.y, m_nTextH);
    }
    // The page stands alone on the harness, without a parent or a tab frame. The result is that of
    // Create, which is false when the name gives no title picture.
    bool Make(CSTabPage& page) { return page.Create(nullptr, &m_h, 1, wxRect(0, 0, 50, 50), 1); }

    CTabHarness m_h;
    wxSize m_sizeLow;
    wxSize m_sizeHigh;
    int m_nTextH = 0;
};

TEST_F(TabPageTest, LongNamesAreCutAndThePageCountsAsAButtonKind)
{
    // Forty characters come back as the first 29 and two dots, 31 in all.
    CSTabPage page(L"0123456789012345678901234567890123456789");
    EXPECT_EQ(std::wstring(L"01234567890123456789012345678.."), page.GetName());
    page.SetName(L"012345678901234567890123456789"); // 30 characters fit
    EXPECT_EQ(std::wstring(L"012345678901234567890123456789"), page.GetName());
    EXPECT_TRUE(page.m_nClassID & SPRITE_KIND_BUTTON);
    EXPECT_TRUE(page.m_nClassID & SPRITE_KIND_MESSAGE);
}

TEST_F(TabPageTest, TextTitleIsTheTextInTheFirstGrey)
{
    CSTabPage page(L"Album");
    ASSERT_TRUE(Make(page));
    const CHalvicImage8& img = page.GetTitlePicture();
    ASSERT_EQ(5u * CELL_W, img.m_nWidth);
    ASSERT_EQ(static_cast<uint32_t>(m_nTextH), img.m_nHeight);
    CPixel8 px = g_App.m_Skin.m_rgSkinColor[0];
    // The comparison includes alpha, so the skin colour's own alpha is replaced by that of a fully
    // covered text pixel.
    px.a = 255; // a covered cell
    EXPECT_EQ(px, img.GetPixel(3, m_nTextH / 2));
}

TEST_F(TabPageTest, IconTitleHasIconGapAndTextEachFromTheTop)
{
    CSTabPage low(std::wstring(L"icon:[").append(LOW_ICON).append(L"]Layers").c_str());
    ASSERT_TRUE(Make(low));
    const CHalvicImage8& img = low.GetTitlePicture();
    // "Layers" has 6 characters, so 42 pixels of text follow the icon and the gap.
    const int nTextLeft = m_sizeLow.x + CSTabPage::TITLE_ICON_GAP;
    EXPECT_EQ(static_cast<uint32_t>(nTextLeft + 6 * CELL_W), img.m_nWidth);
    EXPECT_EQ(static_cast<uint32_t>(m_nTextH), img.m_nHeight);
    CHalvicImage8 icon;
    ASSERT_TRUE(icon.LoadFile(g_App.m_BasicRes.GetResourcePath(LOW_ICON).c_str()));
    // The differing pixels are counted so that a wrong copy gives one failure, not one for each
    // pixel.
    int nDiffer = 0;
    for (int y = 0; y < m_sizeLow.y; y++)
        for (int x = 0; x < m_sizeLow.x; x++)
            nDiffer += img.GetPixel(x, y) != icon.GetPixel(x, y);
    EXPECT_EQ(0, nDiffer) << "the icon is copied as it is";
    for (int y = m_sizeLow.y; y < m_nTextH; y++)
        EXPECT_EQ(CPixel8(0, 0, 0, 0), img.GetPixel(0, y)) << "below the lower icon: transparent, row " << y;
    for (int x = m_sizeLow.x; x < nTextLeft; x++)
        EXPECT_EQ(CPixel8(0, 0, 0, 0), img.GetPixel(x, 2)) << "the gap, column " << x;
    EXPECT_EQ(255, img.GetPixel(nTextLeft + 1, m_nTextH / 2).a) << "the text starts after the gap";

    CSTabPage high(std::wstring(L"icon:[").append(HIGH_ICON).append(L"]Go").c_str());
    ASSERT_TRUE(Make(high));
    EXPECT_EQ(static_cast<uint32_t>(m_sizeHigh.y), high.GetTitlePicture().m_nHeight);
    // The probe is the text's first column and the first row under the text, which exists because
    // this icon is taller than a line.
    EXPECT_EQ(0, high.GetTitlePicture().GetPixel(m_sizeHigh.x + CSTabPage::TITLE_ICON_GAP, m_nTextH).a)
        << "below the lower text: transparent";
}

TEST_F(TabPageTest, TitleNamesThatFailOrGiveOnlyAnIcon)
{
    struct CASE
    {
        std::wstring szName;
        bool bCreates;
        int nWidth; // of the title picture, when it is made
    };
    const std::wstring szIcon(LOW_ICON);
    const CASE rgCases[] = {
        {L"icon:[" + szIcon + L"]", true, m_sizeLow.x},                    // icon only
        {L"icon:[" + szIcon + L"Layers", false, 0},                        // no "]"
        {L"icon:[no-such-picture.png]Layers", false, 0},                   // loads from neither folder
        {L"icon:[../basic/" + szIcon + L"]Layers", false, 0},              // not a plain file name
        {L"icon:[/etc/" + szIcon + L"]Layers", false, 0},
        {L"", false, 0},                                                   // neither icon nor text
        {L"icon:[]", false, 0},
        {L"Icon:[" + szIcon + L"]x", true, (8 + static_cast<int>(szIcon.size())) * CELL_W}, // the prefix is exact
    };
    for (const CASE& c : rgCases)
    {
        // The name is narrowed character by character, which is right only while the cases stay
        // plain ASCII.
        SCOPED_TRACE(std::string(c.szName.begin(), c.szName.end()));
        CSTabPage page(c.szName.c_str());
        EXPECT_EQ(c.bCreates, Make(page));
        if (c.bCreates)
        {
            EXPECT_EQ(static_cast<uint32_t>(c.nWidth), page.GetTitlePicture().m_nWidth);
        }
    }
}

TEST_F(TabPageTest, LongTextIsCutToTheTitleWidth)
{
    // Uncut, these 32 characters would take 224 pixels. Only the upper bound is checked, so the
    // place of the cut stays free.
    CSTabPage page(L"A title far too long for one tab");
    ASSERT_TRUE(Make(page));
    EXPECT_LE(page.GetTitlePicture().m_nWidth, static_cast<uint32_t>(CSTabPage::TITLE_MAX_WIDTH));
}

TEST_F(TabPageTest, DefaultHooksAcceptAndClearTheMenuBar)
{
    CSTabPage page(L"Page");
    ASSERT_TRUE(Make(page));
    EXPECT_TRUE(page.RecoverMemory());
    page.SaveMemory();
    page.AfterChangeToCurPage();
    // The count is read after creation and all three hooks, so it also shows that the other two
    // clear nothing.
    EXPECT_EQ(1, m_h.m_nMenuBarClears);
    // The page object outlives Free; only then can its title picture be seen to have lost its
    // pixels.
    page.Free(true);
    EXPECT_EQ(nullptr, page.GetTitlePicture().m_pBits);
}
} // namespace
