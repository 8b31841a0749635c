// The editor's command strip on a headless window: six buttons on an editor page and three on a plug-in page at
// their places, the panel clear of the bottom rows, a released button putting the tool down and popping its category
// at the button's top-right, the menu button popping the full edit menu with every category's menu, a release for a
// button the panel lacks popping nothing, and the background picture drawn (photographed into the build tree).
#include "Src/Trevix/Edit/Panels/AdjustPage.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// Sends button releases to the command strip, as clicks on its panel or as posted messages, and
// checks which menu the window then shows on top. The strip has two menus: a popup menu filled for
// the category of the released button, and an edit menu holding the categories as sub-menus.
// MakePage has to come first in each test, because Strip and Panel go through m_pPage unchecked.
// Releases arrive as posted messages, so menus are read only after a Pump, and a menu that opened
// is cancelled before the next release.
class AdjustPage : public EditPageFixture
{
protected:
    CSAdjustPage& Strip() { return m_pPage->GetAdjustPage(); }
    CPanelSprite& Panel() { return Strip().GetPanel(); }

    static std::vector<uint32_t> Ids(const CSMenu& menu)
    {
        // A separator shows up as 0 in this list, as at index 3 of the edit menu.
        std::vector<uint32_t> rg;
        for (size_t i = 0; i < menu.GetItemCount(); i++)
            rg.push_back(menu.GetItem(i).nCommandID);
        return rg;
    }
};

TEST_F(AdjustPage, ButtonsStandAtTheirPlacesOnEditorAndPlugInPages)
{
    struct BUTTON
    {
        uint32_t nID;
        int y;
        int nHeight;
        uint8_t nKind;
        const char* pszLabel;
    };
    // Each button starts where the one above ends: 0 + 40 = 40, 40 + 100 = 140 and so on. The
    // plug-in page lacks 1001, 26 and 1, so its first button moves up to 0.
    const struct
    {
        bool bPlugin;
        std::vector<BUTTON> rgButtons;
    } rgCases[] = {
        {false,
         {{1001, 0, 40, 2, "menu"},
          {26, 40, 100, 1, "masking"},
          {1, 140, 100, 1, "transform"},
          {2, 240, 100, 1, "exposure"},
          {3, 340, 100, 1, "color"},
          {4, 440, 100, 1, "enhancement"}}},
        {true, {{2, 0, 100, 1, "exposure"}, {3, 100, 100, 1, "color"}, {4, 200, 100, 1, "enhancement"}}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.bPlugin ? "plug-in page" : "editor page");
        // Frees the page of the round before, which MakePage then replaces; in the first round
        // m_pPage is null and nothing happens.
        TearDown();
        ASSERT_TRUE(MakePage(1200, 800, 64, 48, c.bPlugin));
        // Has to stop the test on a mismatch, since the loop below indexes the panel by the
        // expected count.
        ASSERT_EQ(static_cast<int>(c.rgButtons.size()), Panel().GetItemCount());
        for (size_t i = 0; i < c.rgButtons.size(); i++)
        {
            const BUTTON& b = c.rgButtons[i];
            const std::shared_ptr<_PANEL_ITEM_> pItem = Panel().GetItemAt(static_cast<int>(i));
            ASSERT_TRUE(pItem);
            SCOPED_TRACE(b.pszLabel);
            EXPECT_EQ(b.nID, pItem->nID);
            EXPECT_EQ(wxRect(25, b.y, 125, b.nHeight), pItem->rect);
            EXPECT_EQ(b.nKind, pItem->nKind);
            // Without this check a label missing on both sides would pass the next comparison as
            // two equal empty strings.
            EXPECT_FALSE(std::wstring(Str(b.pszLabel)).empty()) << "the label is in the shipped table";
            EXPECT_EQ(std::wstring(Str(b.pszLabel)), std::wstring(pItem->szText));
            EXPECT_EQ(b.nID == 1001, pItem->bChecked.load()) << "only the menu button is checked";
            EXPECT_EQ(b.nID != 1001, pItem->szTip[0] != 0) << "category buttons carry tips";
            EXPECT_TRUE(pItem->imgIcon.m_pBits) << "every button has its picture";
        }
    }
}

TEST_F(AdjustPage, PanelLeavesTheBottomRowsToTheBackground)
{
    ASSERT_TRUE(MakePage(1200, 700, 64, 48));
    EXPECT_EQ(wxRect(0, 0, 180, 700), Strip().m_rectInParent);
    // The panel ends 30 rows above the strip's lower edge: 700 - 30 = 670.
    EXPECT_EQ(wxRect(0, 0, 180, 670), Panel().m_rectInParent);
    // 20 - 30 would be -10; the height has to stop at 0 and not go negative.
    m_pPage->MoveSprite(0, 0, 1000, 20);
    EXPECT_EQ(wxRect(0, 0, 180, 0), Panel().m_rectInParent) << "a page lower than the margin leaves no panel";
}

TEST_F(AdjustPage, ReleasePutsTheToolDownAndPopsTheCategoryAtTheButtonsTopRight)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    const struct
    {
        uint32_t nButton;
        uint32_t nFirstItem;
    } rgCases[] = {{3, CMD_AUTO_WB}, {26, CMD_MASK_BLUE}, {1, CMD_ROTATE_RIGHT}, {4, CMD_NOISE_REDUCTION}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nButton);
        // Cleared in each round, so the list below must hold exactly one reset for this release.
        m_host.m_rgCalls.clear();
        ReleaseStripButton(*m_pPage, c.nButton);
        EXPECT_EQ(std::vector<std::string>{"reset-tool"}, m_host.CallsOf("reset-tool"));
        CSMenu& menu = Strip().GetPopupMenu();
        // The same menu object serves each round, so being on top is checked before its items are
        // taken as the result of this release.
        ASSERT_EQ(&menu, m_h.GetTopPopup());
        ASSERT_GT(menu.GetItemCount(), 0u);
        EXPECT_EQ(c.nFirstItem, menu.GetItem(0).nCommandID);
        // The page is the owner, so a chosen command goes to the page and not to the strip.
        EXPECT_EQ(m_pPage.get(), menu.GetOwner());
        // The item's rectangle is in the panel's coordinates. For button 3 it is (25, 340) with a
        // width of 125, so the corner is (150, 340) in the panel before ClientToTop turns it into
        // window coordinates.
        const wxRect rc = Panel().GetItem(c.nButton)->rect;
        const wxPoint ptCorner = Panel().ClientToTop(wxPoint(rc.x + rc.width, rc.y));
        EXPECT_EQ(ptCorner.x, menu.m_rectInParent.x) << "the menu starts at the button's right edge";
        EXPECT_FALSE(menu.IsOpenLeftward());
        EXPECT_FALSE(menu.IsOpenUpward());
        EXPECT_EQ(ptCorner.y, menu.GetShowRange().y) << "and runs down from its top";
        EXPECT_EQ(CPanelSprite::NONE, Panel().GetPressed());
        // Closed and pumped here so that the next round cannot find this menu still on top.
        menu.CancelMenu(false);
        m_h.Pump();
    }
}

TEST_F(AdjustPage, MenuButtonPopsTheFullEditMenuWithEveryCategory)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // A selection: the selection category is complete and the enhancement sub-menus stay as they are.
    ASSERT_TRUE(m_pPage->GetDoc().m_chSelection.Create(64, 48));
    std::fill_n(m_pPage->GetDoc().m_chSelection.m_pBits, m_pPage->GetDoc().m_chSelection.m_nbyteSize, 255);
    ReleaseStripButton(*m_pPage, CSAdjustPage::MENU_BUTTON_ID);
    CSMenu& edit = Strip().GetEditMenu();
    ASSERT_EQ(&edit, m_h.GetTopPopup());
    EXPECT_EQ((std::vector<uint32_t>{20, 21, 7, 0, 18001, 26, 1, 2, 3, 4, 6, 18002, 0, 21001}), Ids(edit));
    EXPECT_EQ(L"C", edit.GetItem(13).szKey);
    for (size_t i = 0; i < edit.GetItemCount(); i++)
        EXPECT_TRUE(edit.GetItem(i).IsSeparator() || !edit.GetItem(i).szLabel.empty()) << "item " << i;
    EXPECT_TRUE(edit.GetItem(3).IsSeparator());
    // Each category item opens that category's menu.
    const struct
    {
        // The position in the id list checked above: index 9 is item 4, whose menu has 21 entries.
        // Indexes 3, 4, 11, 12 and 13 are left out of this table.
        size_t nIndex;
        uint32_t nFirst;
        size_t nCount;
    } rgCategories[] = {{0, CMD_SAVE, 2},     {1, CMD_UNDO, 6},         {2, CMD_HELP, 10},
                        {5, CMD_MASK_BLUE, 6}, {6, CMD_ROTATE_RIGHT, 14}, {7, CMD_AUTO_LEVEL, 14},
                        {8, CMD_AUTO_WB, 11},  {9, CMD_NOISE_REDUCTION, 21}, {10, CMD_SELECT_ALL, 11}};
    for (const auto& c : rgCategories)
    {
        SCOPED_TRACE(c.nIndex);
        const CSMenu* pSub = edit.GetItem(c.nIndex).pSubMenu;
        // Stops the test on null, which also makes the unchecked uses of items 9 and 10 below
        // valid.
        ASSERT_TRUE(pSub);
        EXPECT_EQ(c.nCount, pSub->GetItemCount());
        EXPECT_EQ(c.nFirst, pSub->GetItem(0).nCommandID);
    }
    const CSMenu* pEnhancement = edit.GetItem(9).pSubMenu;
    // Goes one level deeper, to the sub-menu at index 14 of the enhancement menu; the index shifts
    // if an entry is added before it.
    const CSMenu* pStyle = pEnhancement->GetItem(14).pSubMenu;
    ASSERT_TRUE(pStyle);
    EXPECT_EQ((std::vector<uint32_t>{CMD_ADD_NOISE, CMD_PAINT_STYLE}), Ids(*pStyle));
    const CSMenu* pModify = edit.GetItem(10).pSubMenu->GetItem(4).pSubMenu;
    ASSERT_TRUE(pModify);
    EXPECT_EQ((std::vector<uint32_t>{CMD_SELECTION_EXPAND, CMD_SELECTION_SHRINK, CMD_SELECTION_EDGE}), Ids(*pModify));
    edit.CancelMenu(false);
    m_h.Pump();
}

TEST_F(AdjustPage, ReleaseOfAButtonThePanelLacksBuildsTheMenuButPopsNothing)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48, /*bPlugin=*/true));
    // Posted by hand, because ReleaseStripButton fails the test when the panel has no such button.
    Strip().PostMessage(MSG_PANEL_CLICKED, MENU_CAT_LAYER, 0, &Panel());
    m_h.Pump();
    EXPECT_EQ(nullptr, m_h.GetTopPopup());
    // The six items show that the menu was filled although it did not open, so an empty menu is
    // not the reason that nothing popped.
    EXPECT_EQ(6u, Strip().GetPopupMenu().GetItemCount());
    Strip().PostMessage(MSG_PANEL_CLICKED, CSAdjustPage::MENU_BUTTON_ID, 0, &Panel());
    m_h.Pump();
    EXPECT_EQ(nullptr, m_h.GetTopPopup()) << "a plug-in page has no menu button";
}

TEST_F(AdjustPage, DrawsTheBackgroundPictureWithItsCornersWhole)
{
    ASSERT_TRUE(MakePage(1200, 700, 64, 48));
    CHalvicImage8 film;
    ASSERT_TRUE(film.LoadFile(g_App.m_BasicRes.GetSkinPath(L"film.png").c_str()));
    const std::unique_ptr<CHalvicImage8> pShot = CSpriteHarness::RenderNow(Strip(), CPixel8(255, 0, 255, 255));
    ASSERT_TRUE(pShot);
    CSpriteHarness::WritePng(*pShot, "adjust-page");
    // The bottom rows hold only the picture: its lower-left corner, copied unchanged.
    const int yShot = static_cast<int>(pShot->m_nHeight) - 10;
    const int yFilm = static_cast<int>(film.m_nHeight) - 10;
    // The columns stay within the left 80 pixels, the part that must arrive unscaled.
    for (int x : {0, 5, 40, 79})
    {
        const CPixel8 a = pShot->GetPixel(x, yShot);
        const CPixel8 b = film.GetPixel(x, yFilm);
        EXPECT_EQ(b.r, a.r) << x;
        EXPECT_EQ(b.g, a.g) << x;
        EXPECT_EQ(b.b, a.b) << x;
    }
}
} // namespace
