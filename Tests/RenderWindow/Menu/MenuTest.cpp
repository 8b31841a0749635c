// The sprite menu's building rules, layout arithmetic, opening math, fade sequences, drawing and its picture sheet.
#include "Lib/RenderWindow/Menu/Menu.h"

#include <string>

#include "Tests/RenderWindow/Menu/MenuTestEnv.h"

using namespace MenuTestEnv;

namespace
{
class MenuBuild : public MenuFixture
{
};

TEST_F(MenuBuild, SeparatorsDuplicatesAndLookUp)
{
    CSMenu menu;
    EXPECT_TRUE(menu.AddMenuItemI(L"Copy", 1, L"Copy", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    // A null key with id 0 is a separator whatever kind is asked; kind -1 with a key keeps key and id.
    EXPECT_TRUE(menu.AddMenuItemI(nullptr, 0, L"ignored", nullptr, nullptr, nullptr, MENU_ITEM_CHECK));
    EXPECT_TRUE(menu.AddMenuItemI(L"Line", 9, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR));
    // Separators skip the duplicate test.
    EXPECT_TRUE(menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    // Same key, or same non-zero id: refused. No label: refused.
    EXPECT_FALSE(menu.AddMenuItemI(L"Copy", 2, L"Copy again", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_FALSE(menu.AddMenuItemI(L"Cut", 1, L"Cut", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_FALSE(menu.AddMenuItemI(L"Paste", 3, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    // An empty key is no key: it neither matches the separators' empty keys nor blocks an item.
    EXPECT_TRUE(menu.AddMenuItemI(L"", 4, L"Keyless", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_EQ(menu.GetItemCount(), 5u);

    EXPECT_TRUE(menu.GetItem(1).IsSeparator());
    EXPECT_EQ(menu.GetItem(1).nItemHeight, SPRITE_MENU_ITEM::SEPARATOR_HEIGHT);
    EXPECT_TRUE(menu.GetItem(1).szLabel.empty());
    EXPECT_TRUE(menu.GetItem(2).IsSeparator());
    EXPECT_EQ(menu.GetItem(2).szKey, L"Line");
    EXPECT_EQ(menu.GetItem(2).nCommandID, 9u);
    EXPECT_EQ(menu.GetItem(0).nItemHeight, SPRITE_MENU_ITEM::ITEM_HEIGHT);

    EXPECT_EQ(menu.FindItem(L"Copy", 0), 0);
    EXPECT_EQ(menu.FindItem(nullptr, 4), 4);
    EXPECT_EQ(menu.FindItem(L"Line", 0), 2);
    EXPECT_EQ(menu.FindItem(L"", 0), -1);
    EXPECT_EQ(menu.FindItem(nullptr, 0), -1);
    EXPECT_EQ(menu.FindItem(L"Nothing", 77), -1);
}

TEST_F(MenuBuild, FlagsTipsAndTextLimits)
{
    CSMenu menu;
    const std::wstring szLong(100, L'x');
    ASSERT_TRUE(menu.AddMenuItemI(szLong.c_str(), 1, szLong.c_str(), nullptr, L"Ctrl+Shift+Z", nullptr,
                                  MENU_ITEM_CHECK));
    ASSERT_TRUE(menu.AddMenuItemI(L"Two", 2, L"Two", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    const SPRITE_MENU_ITEM& item = menu.GetItem(0);
    EXPECT_EQ(item.szKey.size(), SPRITE_MENU_ITEM::MAX_KEY_CHARS);
    EXPECT_EQ(item.szLabel.size(), SPRITE_MENU_ITEM::MAX_LABEL_CHARS);
    EXPECT_EQ(item.szEndText, L"Ctrl+Shif");

    menu.EnableItem(1, false);
    menu.CheckItem(1, true);
    menu.CheckItem(2, true);
    menu.EnableItem(99, false); // no such id: nothing
    EXPECT_FALSE(menu.GetItem(0).bEnable);
    EXPECT_TRUE(menu.GetItem(0).bChecked);
    EXPECT_TRUE(menu.GetItem(1).bEnable);
    menu.ClearCheck();
    EXPECT_FALSE(menu.GetItem(0).bChecked);
    EXPECT_FALSE(menu.GetItem(1).bChecked);

    menu.SetItemTip(2, std::wstring(600, L't').c_str());
    EXPECT_EQ(menu.GetItem(1).szTip.size(), SPRITE_MENU_ITEM::MAX_TIP_CHARS);
    menu.SetItemTip(2, nullptr);
    EXPECT_TRUE(menu.GetItem(1).szTip.empty());
}

TEST_F(MenuBuild, NamedIconLoadsFromTheFoldersOrNothingIsAdded)
{
    CSMenu menu;
    EXPECT_FALSE(menu.AddMenuItem(L"Open", 1, L"Open", L"no-such-icon.png", nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_EQ(menu.GetItemCount(), 0u);
    ASSERT_TRUE(menu.AddMenuItem(L"Open", 1, L"Open", L"btn.png", nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_TRUE(menu.GetItem(0).imgIcon.m_pBits != nullptr);
    ASSERT_TRUE(menu.AddMenuItem(L"Save", 2, L"Save", L"", nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_TRUE(menu.GetItem(1).imgIcon.m_pBits == nullptr);
}

TEST_F(MenuBuild, ShortcutTextFromTheStringTable)
{
    const std::wstring szCommand = Str("Command");
    ASSERT_FALSE(szCommand.empty());
    EXPECT_EQ(CSMenu::GetTempEndString("Command", L'C'), szCommand + L"+C");
    EXPECT_EQ(CSMenu::GetTempEndString("Command", L' '), szCommand);
    // Each call gives its own text: an earlier result is not overwritten by a later call.
    const std::wstring szFirst = CSMenu::GetTempEndString("Command", L'A');
    CSMenu::GetTempEndString("Command", L'B');
    EXPECT_EQ(szFirst, szCommand + L"+A");
}

TEST_F(MenuBuild, FreeEmptiesTheMenuAndItsSubMenus)
{
    CSMenu menu, sub;
    ASSERT_TRUE(sub.AddMenuItemI(L"Inner", 5, L"Inner", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"More", 0, L"More", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    EXPECT_EQ(sub.GetParentMenu(), &menu);
    ASSERT_TRUE(menu.PrepareItems());
    EXPECT_TRUE(menu.IsPrepared());
    menu.Free(false);
    EXPECT_FALSE(menu.IsPrepared());
    EXPECT_EQ(menu.GetItemCount(), 0u);
    EXPECT_EQ(sub.GetItemCount(), 0u);
    // Rebuilt, it lays out again.
    ASSERT_TRUE(menu.AddMenuItemI(L"Again", 6, L"Again", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.PrepareItems());
    EXPECT_EQ(menu.GetMenuHeight(), 2 + 20);
}

TEST_F(MenuBuild, ASubMenuDestroyedFirstLeavesNoDanglingLink)
{
    CSMenu menu;
    {
        CSMenu sub;
        ASSERT_TRUE(sub.AddMenuItemI(L"Inner", 5, L"Inner", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(menu.AddMenuItemI(L"More", 1, L"More", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    }
    EXPECT_EQ(menu.GetItem(0).pSubMenu, nullptr);
    menu.Free(false); // would reach the destroyed sub-menu otherwise
    EXPECT_EQ(menu.GetItemCount(), 0u);
}

// ---------------------------------------------------------------- layout

class MenuLayout : public MenuFixture
{
};

// Widths: icon column + 5 + label + 8 + (end picture + 50) + 5; heights: 2 + 20 an item + 10 a separator.
TEST_F(MenuLayout, WidthAndHeightArithmetic)
{
    struct CASE
    {
        const char* pszName;
        const wchar_t* pszLabel; // 10 columns a character
        const wchar_t* pszEnd;
        int nIconWidth; // 0: none
        int nColumn;
        int nWidth;
    };
    const CASE cases[] = {
        {"label 40 columns", L"abcd", nullptr, 0, 20, 20 + 5 + 40 + 8 + 5},
        {"end text 30 columns adds 80", L"abcd", L"xyz", 0, 20, 20 + 58 + 30 + 50},
        {"icon 24 columns widens the column to 32", L"abcd", nullptr, 24, 32, 32 + 58},
        {"icon 20 columns keeps the column", L"abcd", nullptr, 20, 20, 20 + 58},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CSMenu menu;
        CHalvicImage8 icon;
        if (c.nIconWidth)
        {
            ASSERT_TRUE(icon.Create(c.nIconWidth, 16));
            std::fill_n(icon.m_pBits, icon.m_nTotalPixel, CPixel8(200, 0, 0, 255));
        }
        ASSERT_TRUE(menu.AddMenuItemI(L"k", 1, c.pszLabel, &icon, c.pszEnd, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(menu.PrepareItems());
        EXPECT_EQ(static_cast<int>(menu.GetItem(0).imgLabel.m_nWidth), 40);
        EXPECT_EQ(menu.GetIconColumnWidth(), c.nColumn);
        EXPECT_EQ(menu.GetMenuWidth(), c.nWidth);
    }

    CSMenu menu;
    AddPattern(menu, "uusu");
    ASSERT_TRUE(menu.PrepareItems());
    EXPECT_EQ(menu.GetMenuHeight(), 2 + 20 + 20 + 10 + 20); // 72
}

TEST_F(MenuLayout, SubMenuArrowTakesTheEndColumn)
{
    CSMenu menu, sub;
    AddPattern(sub, "u");
    ASSERT_TRUE(menu.AddMenuItemI(L"More", 1, L"abcd", nullptr, L"xyz", &sub, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.PrepareItems());
    const CHalvicImage8* pArrow = g_App.m_BasicRes.m_listIcons[IconIndex::MENU_SUBMENU_ARROW];
    ASSERT_TRUE(pArrow && pArrow->m_pBits);
    const CHalvicImage8& end = menu.GetItem(0).bmpEnd;
    ASSERT_EQ(end.m_nWidth, pArrow->m_nWidth); // the arrow replaces the rendered end text
    EXPECT_EQ(menu.GetMenuWidth(), 20 + 5 + 40 + 8 + static_cast<int>(pArrow->m_nWidth) + 50 + 5);
}

// Opening downward at an anchor 100 rows above the canvas bottom with a menu of 202 rows: the range stops 20 rows
// above the bottom and the scroll bar shows. Upward at anchor 50 with a menu of 102 rows: the range starts at row 20
// and the offset 20 - (50 - 102) = 72 keeps the menu's bottom at the anchor.
TEST_F(MenuLayout, OpeningMath)
{
    {
        CSMenu menu;
        AddPattern(menu, "uuuuuuuuuu");
        const int nAnchor = CANVAS_H - 100;
        OpenPlaced(menu, nAnchor, /*bUp=*/false);
        ASSERT_EQ(menu.GetMenuHeight(), 202);
        EXPECT_EQ(menu.GetShowRange().y, nAnchor);
        EXPECT_EQ(menu.GetShowRange().y + menu.GetShowRange().height, CANVAS_H - 20);
        EXPECT_EQ(menu.GetScrollOffset(), 0);
        EXPECT_TRUE(menu.GetScrollBar()->IsVisible(false));
        const auto& last = Bar(menu).m_rgUpdates.back();
        EXPECT_EQ(last.nPos, 0);
        EXPECT_EQ(last.nMax, 202);
        EXPECT_EQ(last.nPage, 80);
        EXPECT_EQ(menu.GetScrollBar()->m_rectInParent, wxRect(menu.GetMenuWidth() - 18, nAnchor + 1, 17, 78));
        EXPECT_EQ(menu.GetItem(0).nTop, nAnchor + 1);
        EXPECT_EQ(menu.GetItem(1).nTop, nAnchor + 21);
        menu.CancelMenu(false);
    }
    {
        CSMenu menu;
        AddPattern(menu, "uuuuu");
        OpenPlaced(menu, 50, /*bUp=*/true);
        ASSERT_EQ(menu.GetMenuHeight(), 102);
        EXPECT_EQ(menu.GetShowRange().y, 20);
        EXPECT_EQ(menu.GetShowRange().y + menu.GetShowRange().height, 50);
        EXPECT_EQ(menu.GetScrollOffset(), 72);
        const SPRITE_MENU_ITEM& last = menu.GetItem(4);
        EXPECT_EQ(last.nTop + last.nItemHeight, 50 - 1); // the body's last row is the anchor's row above
        EXPECT_TRUE(menu.GetScrollBar()->IsVisible(false));
        menu.CancelMenu(false);
    }
    {
        // A menu that fits: no scroll bar, the range is the menu and its border.
        CSMenu menu;
        AddPattern(menu, "uu");
        OpenPlaced(menu, 100, /*bUp=*/false);
        EXPECT_EQ(menu.GetShowRange(), wxRect(0, 100, menu.GetMenuWidth(), 42 + 2));
        EXPECT_FALSE(menu.GetScrollBar()->IsVisible(false));
        menu.CancelMenu(false);
    }
}

TEST_F(MenuLayout, ItemsStartSpreadFromTheAnchorAndGlideIn)
{
    for (const int nItems : {3, 11})
    {
        SCOPED_TRACE(nItems);
        CSMenu menu;
        AddPattern(menu, std::string(nItems, 'u'));
        OpenPlaced(menu, 50, /*bUp=*/false);
        const int nSpread = nItems > 10 ? 2 : 4;
        for (int i = 0; i < nItems; i++)
            EXPECT_EQ(menu.GetItem(i).nDrawTop, 50 + (menu.GetItem(i).nTop - 50) * nSpread);
        Settle(menu);
        for (int i = 0; i < nItems; i++)
            EXPECT_EQ(menu.GetItem(i).nDrawTop, menu.GetItem(i).nTop);
        menu.CancelMenu(false);
    }
}

// ---------------------------------------------------------------- fades

class MenuFade : public MenuFixture
{
};

TEST_F(MenuFade, OpeningAndClosingAlphaSequences)
{
    CSMenu menu;
    AddPattern(menu, "uuu");
    ASSERT_TRUE(PopupMenu(&m_core, &menu, wxPoint(50, 50), true, true, &m_owner));
    EXPECT_EQ(menu.m_nAlpha, 64);
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_OPENING);
    std::vector<int> rgOpen;
    for (int i = 0; i < 5; i++)
    {
        Driver().Step();
        rgOpen.push_back(menu.m_nAlpha);
    }
    EXPECT_EQ(rgOpen, (std::vector<int>{159, 207, 231, 255, 255}));
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_NONE);

    Key(WXK_ESCAPE);
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_CLOSING_CANCELLED);
    std::vector<int> rgClose;
    for (int i = 0; i < 4; i++)
    {
        Driver().Step();
        rgClose.push_back(menu.m_nAlpha);
    }
    EXPECT_EQ(rgClose, (std::vector<int>{191, 127, 63, 0}));
    EXPECT_TRUE(menu.IsVisible(false));
    Driver().Step(); // the fade has ended: message 11001 (cancel) closes the menu
    EXPECT_FALSE(menu.IsVisible(false));
    EXPECT_TRUE(m_core.GetPopups().empty());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuFade, AChoiceClosesAfterItsFadeAndThenReachesTheOwner)
{
    CSMenu menu;
    AddPattern(menu, "uuu");
    OpenAt(menu, wxPoint(50, 50));
    Key(WXK_DOWN);
    Key(WXK_DOWN);
    Key(WXK_RETURN);
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_CLOSING_CHOSEN);
    // The others glide away from the chosen one, eight rows an index.
    EXPECT_EQ(menu.GetItem(0).nTop, menu.GetItemPos(0) - 8);
    EXPECT_EQ(menu.GetItem(2).nTop, menu.GetItemPos(2) + 8);
    Driver().Run(4);
    EXPECT_TRUE(Commands().empty());
    Driver().Run(2);
    m_core.DeliverPendingMessages();
    const std::vector<SPRITE_MES> rg = Commands();
    ASSERT_EQ(rg.size(), 1u);
    EXPECT_EQ(rg[0].wParam, 101u);
    EXPECT_EQ(reinterpret_cast<const SPRITE_MENU_ITEM*>(rg[0].lParam), &menu.GetItem(1));
    EXPECT_EQ(rg[0].pFrom, &menu);
    EXPECT_FALSE(menu.IsVisible(false));
}

TEST_F(MenuFade, OneItemJumps)
{
    CSMenu menu;
    AddPattern(menu, "u");
    ASSERT_TRUE(PopupMenu(&m_core, &menu, wxPoint(50, 50), true, true, &m_owner));
    Driver().Step();
    EXPECT_EQ(menu.m_nAlpha, 255);
    Driver().Step();
    Key(WXK_ESCAPE);
    Driver().Step();
    EXPECT_EQ(menu.m_nAlpha, 0);
}

TEST_F(MenuFade, AnimationsOffFullAlphaAtOnceAndTheChoiceFollowsTheFirstFrame)
{
    g_bAnimation = false;
    CSMenu menu;
    AddPattern(menu, "uu");
    ASSERT_TRUE(PopupMenu(&m_core, &menu, wxPoint(50, 50), true, true, &m_owner));
    Driver().Step();
    EXPECT_EQ(menu.m_nAlpha, 255);
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_NONE);
    Key(WXK_DOWN);
    Key(WXK_RETURN);
    Driver().Step(); // the closing frame posts 11001, which the driver delivers: message 11 is queued
    m_core.DeliverPendingMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 100u);
    EXPECT_FALSE(menu.IsVisible(false));
}

// ---------------------------------------------------------------- drawing

class MenuDrawing : public MenuFixture
{
};

// The separator's line stays inside the drawing rectangle: on the canvas's last row it is drawn, one row lower it is
// not drawn at all, and inside the range it stops short of the body's frame.
TEST_F(MenuDrawing, SeparatorLineStaysInsideTheDrawingRectangle)
{
    CSMenu menu;
    AddPattern(menu, "usu");
    OpenAt(menu, wxPoint(50, 50));
    const SPRITE_MENU_ITEM& sep = menu.GetItem(1);
    const CHalvicImage8& canvas = menu.m_bmpCavas;
    ASSERT_TRUE(canvas.m_pBits);
    const int w = static_cast<int>(canvas.m_nWidth);
    const int h = static_cast<int>(canvas.m_nHeight);
    const int nLineRow = sep.nTop + sep.nItemHeight / 2;
    EXPECT_EQ(canvas.m_pBits[nLineRow * w + 0].a, 255);      // the frame column, not the line
    EXPECT_EQ(canvas.m_pBits[nLineRow * w + w / 2].a, 240);  // the line
    const int nGrey = g_App.m_Skin.m_rgSkinColor[2].GetGray2();
    EXPECT_EQ(canvas.m_pBits[nLineRow * w + w / 2].r, nGrey);

    std::lock_guard<std::recursive_mutex> own(menu.m_csLock);
    menu.DrawItem(sep, h - 1 - sep.nItemHeight / 2, true, 255, false); // line on the last row
    for (int x = 0; x < w; x++)
        ASSERT_EQ(canvas.m_pBits[(h - 1) * w + x].r, nGrey) << x;
    menu.DrawItem(sep, h - sep.nItemHeight / 2, true, 255, false); // line one row below the canvas: nothing
}

TEST_F(MenuDrawing, CheckedDisabledAndHighlightedItems)
{
    CSMenu menu;
    ASSERT_TRUE(menu.AddMenuItemI(L"Grid", 1, L"Grid", nullptr, nullptr, nullptr, MENU_ITEM_CHECK));
    ASSERT_TRUE(menu.AddMenuItemI(L"Off", 2, L"Off", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    menu.CheckItem(1, true);
    menu.EnableItem(2, false);
    OpenAt(menu, wxPoint(50, 50));
    const CHalvicImage8& canvas = menu.m_bmpCavas;
    const int w = static_cast<int>(canvas.m_nWidth);
    auto count = [&](int nTop, int x1, int x2, CPixel8 colour) {
        int n = 0;
        for (int y = nTop; y < nTop + 20; y++)
            for (int x = x1; x < x2; x++)
            {
                const CPixel8& p = canvas.m_pBits[y * w + x];
                n += p.r == colour.r && p.g == colour.g && p.b == colour.b;
            }
        return n;
    };
    const CPixel8 black = g_App.m_Skin.m_rgSkinColor[5];
    const CPixel8 grey = g_App.m_Skin.m_rgSkinColor[2];
    const int C = menu.GetIconColumnWidth();
    EXPECT_GT(count(menu.GetItem(0).nTop, 0, C, black), 0);     // the check mark
    EXPECT_EQ(count(menu.GetItem(1).nTop, 0, C, black), 0);     // no mark on the unchecked item
    EXPECT_GT(count(menu.GetItem(1).nTop, C, w, grey), 0);      // disabled label in grey
    EXPECT_EQ(count(menu.GetItem(1).nTop, C, w, black), 0);

    // The highlight glides to the hovered item and tints it halfway to the highlight colour.
    Key(WXK_DOWN);
    EXPECT_EQ(menu.GetTagTop(), menu.GetItem(0).nTop);
    EXPECT_EQ(menu.GetTagHeight(), 20);
    Driver().Run(6);
    EXPECT_EQ(menu.GetTagDrawTop(), menu.GetTagTop());
    const CPixel8 body = g_App.m_Skin.m_rgSkinColor[0];
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    const CPixel8& px = canvas.m_pBits[(menu.GetItem(0).nTop + 1) * w + w - 3];
    const int v = body.GetGray2();
    EXPECT_EQ(px.r, (v + hl.r) / 2);
    EXPECT_EQ(px.g, (v + hl.g) / 2);
    EXPECT_EQ(px.b, (v + hl.b) / 2);
}

TEST_F(MenuDrawing, TipShowsWhenTheHighlightArrives)
{
    CSMenu menu;
    AddPattern(menu, "uu");
    menu.SetItemTip(101, L"What this does");
    OpenAt(menu, wxPoint(50, 50));
    Key(WXK_DOWN);
    Key(WXK_DOWN);
    EXPECT_FALSE(m_core.GetTip().IsVisible(false));
    Driver().Run(6);
    EXPECT_TRUE(m_core.GetTip().IsVisible(false));
    Key(WXK_UP);
    EXPECT_FALSE(m_core.GetTip().IsVisible(false));
}

// A picture of an open menu with real text, for a person to look at: a sub-menu opened beside it, a checked item, a
// disabled item, separators, shortcut texts, an icon and the highlight on the hovered item.
class MenuSheet : public MenuFixture
{
protected:
    MenuSheet() : MenuFixture(/*bFixedText=*/false) {}
};

TEST_F(MenuSheet, OpenMenuWithSubMenuCheckedDisabledAndSeparator)
{
    CSMenu menu, sub;
    ASSERT_TRUE(sub.AddMenuItemI(L"Recent1", 21, L"holiday.jpg", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(sub.AddMenuItemI(L"Recent2", 22, L"portrait.trx", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    const CHalvicImage8* pIcon = g_App.m_BasicRes.m_listIcons[IconIndex::RADIO_FIRST + 1];
    ASSERT_TRUE(menu.AddMenuItemI(L"Open", 1, L"Open...", pIcon, CSMenu::GetTempEndString("Command", L'O').c_str(),
                                  nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"Recent", 2, L"Open recent", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    ASSERT_TRUE(menu.AddMenuItemI(L"Grid", 3, L"Show grid", nullptr, nullptr, nullptr, MENU_ITEM_CHECK));
    ASSERT_TRUE(menu.AddMenuItemI(L"Paste", 4, L"Paste", nullptr, CSMenu::GetTempEndString("Command", L'V').c_str(),
                                  nullptr, MENU_ITEM_NORMAL));
    menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    ASSERT_TRUE(menu.AddMenuItemI(L"Close", 5, L"Close", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    menu.CheckItem(3, true);
    menu.EnableItem(4, false);
    // A page under the menu, as the window always has one.
    TestSprites::CSolidSprite page(CPixel8(72, 76, 84, 255));
    ASSERT_TRUE(page.Create(nullptr, &m_core, 9, wxRect(4, 34, CANVAS_W - 8, CANVAS_H - 34), 1));
    m_core.AddTopSprite(&page);
    OpenAt(menu, wxPoint(40, 60));
    Mouse(wxEVT_MOTION, ItemPoint(menu, 1)); // hover "Open recent": its sub-menu opens beside it
    ASSERT_EQ(menu.GetOpenSubMenu(), &sub);
    Settle(sub);
    Key(WXK_DOWN);
    Driver().Run(8);

    CHalvicImage8 shot;
    ASSERT_TRUE(Driver().Canvas(&shot));
    const std::string szPath = CFrameDriver::WritePng(shot, "MenuSheet");
    EXPECT_FALSE(szPath.empty());
    // The sub-menu stands right of its parent, not over it.
    EXPECT_GT(sub.m_rectInParent.x, menu.m_rectInParent.x + menu.GetMenuWidth());
    sub.CancelMenu(false);
}
} // namespace
