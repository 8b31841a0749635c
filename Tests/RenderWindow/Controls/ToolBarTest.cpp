// Toolbar: item limits and cut texts, the buttons made from the strip (skin folder first, basic folder second),
// indexes outside the strip refused, the square layout as a row or a column, and clicks relayed with the bar's id,
// by mouse and by keyboard.
#include "Lib/RenderWindow/Controls/ToolBar.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr unsigned int BAR_ID = 7;
using ControlTest::CTestSkinFolder;

class ToolBarTest : public ControlTest::CControlFixture
{
protected:
    // A bar of three items (icons 0, 3 and 2; the second with a gap before it) on the test strip.
    void MakeBar(CSToolBar& bar, wxRect rect)
    {
        bar.AddItem(0, L"In", L"Zoom in", false, false);
        bar.AddItem(3, nullptr, L"Best fit", false, true);
        bar.AddItem(2, nullptr, nullptr, true, false);
        ASSERT_TRUE(bar.Create(&m_parent, nullptr, BAR_ID, rect, 2, CTestSkinFolder::TOOL_STRIP));
        Adopt(bar);
        bar.MoveSprite(rect);
    }
    CSButton* Button(CSToolBar& bar, unsigned int nID) { return static_cast<CSButton*>(bar.GetChildById(nID)); }

    CTestSkinFolder m_skin;
};
} // namespace

TEST_F(ToolBarTest, TheThirtyThirdItemIsIgnoredAndLongTextsAreCut)
{
    CSToolBar bar;
    for (int i = 0; i < 33; i++)
        bar.AddItem(i % 4, L"A name far too long", L"tip", false, false);
    ASSERT_EQ(static_cast<size_t>(CSToolBar::MAX_ITEMS), bar.GetItems().size());
    EXPECT_EQ(std::wstring(L"A name far to.."), bar.GetItems()[0].szName);
    const std::wstring szLong(200, L'x');
    CSToolBar other;
    other.AddItem(0, nullptr, szLong.c_str(), false, false);
    EXPECT_EQ(L"", std::wstring(other.GetItems()[0].szName));
    EXPECT_EQ(szLong.substr(0, 125) + L"..", std::wstring(other.GetItems()[0].szTip));
}

TEST_F(ToolBarTest, CreateMakesOneButtonPerItemWithTheIconCaptionTipAndAutoCheck)
{
    CSToolBar bar;
    MakeBar(bar, wxRect(10, 10, 200, 28));
    ASSERT_EQ(3u, bar.m_rgpChilds.size());
    ASSERT_EQ(CTestSkinFolder::CELLS, bar.GetIcons().Size());
    for (unsigned int nID : {1u, 4u, 3u})
    {
        CSButton* pButton = Button(bar, nID);
        ASSERT_NE(nullptr, pButton) << nID;
        EXPECT_TRUE(pButton->m_bAutoDelete);
    }
    EXPECT_EQ(L"In", std::wstring(Button(bar, 1)->GetText()));
    EXPECT_EQ(L"Zoom in", Button(bar, 1)->GetTip());
    EXPECT_EQ(L"", std::wstring(Button(bar, 4)->GetText()));
    EXPECT_EQ(L"Best fit", Button(bar, 4)->GetTip());
    EXPECT_EQ(L"", Button(bar, 3)->GetTip());
    // The auto-check button toggles on each click; the others do not.
    m_h.Click(*Button(bar, 3));
    m_h.Click(*Button(bar, 4));
    EXPECT_TRUE(Button(bar, 3)->IsChecked());
    EXPECT_FALSE(Button(bar, 4)->IsChecked());
}

TEST_F(ToolBarTest, AStripFoundOnlyInTheBasicFolderIsUsedAndAMissingStripFails)
{
    CSToolBar basic;
    basic.AddItem(1, nullptr, nullptr, false, false);
    // "digi.png" lies in the basic folder only: 220 pixels give seven 28-pixel cells.
    ASSERT_TRUE(basic.Create(&m_parent, nullptr, 1, wxRect(0, 0, 100, 28), 2, L"digi.png"));
    EXPECT_EQ(7, basic.GetIcons().Size());
    CSToolBar missing;
    missing.AddItem(0, nullptr, nullptr, false, false);
    EXPECT_FALSE(missing.Create(&m_parent, nullptr, 2, wxRect(0, 0, 100, 28), 2, L"no-such-strip.png"));
    EXPECT_TRUE(missing.m_rgpChilds.empty());
}

TEST_F(ToolBarTest, AnIconIndexOutsideTheStripIsRefused)
{
    CSToolBar bar;
    bar.AddItem(1, nullptr, nullptr, false, false);
    bar.AddItem(CTestSkinFolder::CELLS, nullptr, nullptr, false, true); // one past the last cell
    bar.AddItem(-1, nullptr, nullptr, false, false);
    bar.AddItem(3, nullptr, nullptr, false, false);
    ASSERT_TRUE(bar.Create(&m_parent, nullptr, BAR_ID, wxRect(0, 0, 200, 28), 2, CTestSkinFolder::TOOL_STRIP));
    Adopt(bar);
    ASSERT_EQ(2u, bar.GetItems().size());
    EXPECT_NE(nullptr, bar.GetChildById(2));
    EXPECT_NE(nullptr, bar.GetChildById(4));
    EXPECT_EQ(nullptr, bar.GetChildById(CTestSkinFolder::CELLS + 1));
    EXPECT_EQ(nullptr, bar.GetChildById(0));
    // The layout has no hole where the refused items were.
    bar.MoveSprite(0, 0, 200, 28);
    EXPECT_EQ(56, bar.GetTotalLength());
    EXPECT_EQ(56, bar.GetTotalSize(28));
}

TEST_F(ToolBarTest, ARowAndAColumnOfSquaresWithTheGap)
{
    const struct
    {
        wxRect rect;
        wxRect rgButtons[3];
        int nTotal;
    } rgCases[] = {
        {wxRect(10, 10, 200, 28), {wxRect(0, 0, 28, 28), wxRect(38, 0, 28, 28), wxRect(66, 0, 28, 28)}, 94},
        {wxRect(10, 10, 28, 200), {wxRect(0, 0, 28, 28), wxRect(0, 38, 28, 28), wxRect(0, 66, 28, 28)}, 94},
        // A square bar is a column.
        {wxRect(10, 10, 30, 30), {wxRect(0, 0, 30, 30), wxRect(0, 40, 30, 30), wxRect(0, 70, 30, 30)}, 100},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.width << " x " << c.rect.height);
        CSToolBar bar;
        MakeBar(bar, c.rect);
        EXPECT_EQ(c.rect, bar.m_rectInParent);
        const unsigned int rgIDs[3] = {1, 4, 3};
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.rgButtons[i], bar.GetChildById(rgIDs[i])->m_rectInParent) << i;
        EXPECT_EQ(c.nTotal, bar.GetTotalLength());
        EXPECT_EQ(c.nTotal, bar.GetTotalSize(std::min(c.rect.width, c.rect.height)));
        m_parent.RemoveChild(&bar);
        m_rgAdopted.pop_back();
    }
}

TEST_F(ToolBarTest, AButtonClickReachesTheParentWithTheBarIdInTheHighHalf)
{
    CSToolBar bar;
    MakeBar(bar, wxRect(10, 10, 200, 28));
    m_h.Click(*Button(bar, 4));
    m_h.Pump();
    EXPECT_EQ("1(458756,0)", Sent(MSG_BUTTON_CLICKED)); // 7 x 65536 + 4
    EXPECT_EQ(&bar, m_h.Messages().To(&m_parent)[0].pFrom);
    // The same by keyboard: Tab to the first button, Return presses it.
    m_h.ClearMessages();
    m_h.Focus(Button(bar, 1), true);
    m_h.Key(WXK_RETURN);
    m_h.Pump();
    EXPECT_EQ("1(458753,0)", Sent(MSG_BUTTON_CLICKED));
}

TEST_F(ToolBarTest, FreeDropsItemsIconsAndButtons)
{
    CSToolBar bar;
    MakeBar(bar, wxRect(10, 10, 200, 28));
    m_parent.RemoveChild(&bar);
    m_rgAdopted.clear();
    bar.Free(true);
    EXPECT_TRUE(bar.GetItems().empty());
    EXPECT_EQ(0, bar.GetIcons().Size());
    EXPECT_TRUE(bar.m_rgpChilds.empty());
}
