// An open menu answering keys, mnemonics, the pointer and the wheel: the keyboard table, cascading sub-menus, the
// press outside that closes the cascade and reaches what lies under it later (by the render clock, no sleep), the
// scroll bar's messages, and a whole keyboard-only round through a cascade.
#include "Lib/RenderWindow/Menu/Menu.h"

#include <string>

#include "Tests/RenderWindow/Menu/MenuTestEnv.h"

using namespace MenuTestEnv;

namespace
{
class MenuKeys : public MenuFixture
{
};

// Up and Down wrap only from the ends; separators and disabled items are stepped over; a run of unusable items up to
// an end leaves nothing hovered.
TEST_F(MenuKeys, KeyboardTable)
{
    struct CASE
    {
        const char* pszPattern; // u usable, d disabled, s separator
        int nStart;             // hovered before the key (-1: nothing)
        int nKey;
        int nExpected;
    };
    const CASE cases[] = {
        {"uuu", -1, WXK_DOWN, 0},  {"uuu", -1, WXK_UP, 2},   {"uud", -1, WXK_UP, 1},
        {"uuu", 0, WXK_UP, 2},     {"uuu", 2, WXK_DOWN, 0},  {"usdu", 0, WXK_DOWN, 3},
        {"usdu", 3, WXK_UP, 0},    {"uusd", 1, WXK_DOWN, -1}, {"dsuu", 2, WXK_UP, -1},
        {"sd", -1, WXK_DOWN, -1},  {"dsuu", 3, WXK_HOME, 2}, {"uuds", 0, WXK_END, 1},
        {"uuu", 1, WXK_DOWN, 2},   {"uuu", 1, WXK_UP, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszPattern) + " from " + std::to_string(c.nStart) + " key " +
                     std::to_string(c.nKey));
        CSMenu menu;
        AddPattern(menu, c.pszPattern);
        OpenAt(menu, wxPoint(50, 50));
        if (c.nStart >= 0)
            menu.SetTagPos(c.nStart);
        Key(c.nKey);
        EXPECT_EQ(menu.GetHoverIndex(), c.nExpected);
        if (c.nExpected < 0)
        {
            EXPECT_EQ(menu.GetTagTop(), CSMenu::TAG_OFF);
        }
        menu.CancelMenu(false);
    }
}

TEST_F(MenuKeys, ReturnWithNothingHoveredDoesNothingAndEscapeCancels)
{
    CSMenu menu;
    AddPattern(menu, "uu");
    OpenAt(menu, wxPoint(50, 50));
    Key(WXK_RETURN);
    Driver().Run(8);
    EXPECT_TRUE(menu.IsVisible(false));
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_NONE);
    Key(WXK_ESCAPE);
    Key(WXK_RETURN); // a key during the closing fade does not turn the cancel into a choice
    Driver().Run(8);
    m_core.DeliverPendingMessages();
    EXPECT_FALSE(menu.IsVisible(false));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuKeys, MnemonicsChooseTheFirstMatchingUsableItem)
{
    struct CASE
    {
        const char* pszName;
        int nKey;
        bool bCopyDisabled;
        uint64_t nExpected; // 0: nothing chosen
    };
    const CASE cases[] = {
        {"Copy and Cut both answer C: the first", 'C', false, 1},
        {"a lower-case code works too", 'c', false, 1},
        {"a disabled first match is passed over", 'C', true, 2},
        {"a letter nobody answers chooses nothing", 'Q', false, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_owner.m_rgMessages.clear();
        CSMenu menu;
        ASSERT_TRUE(menu.AddMenuItemI(L"Copy", 1, L"Copy", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(menu.AddMenuItemI(L"Cut", 2, L"Cut", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(menu.AddMenuItemI(L"Paste", 3, L"Paste", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        menu.EnableItem(1, !c.bCopyDisabled);
        OpenAt(menu, wxPoint(50, 50));
        Key(c.nKey);
        Driver().Run(8);
        m_core.DeliverPendingMessages();
        const std::vector<SPRITE_MES> rg = Commands();
        if (c.nExpected == 0)
        {
            EXPECT_TRUE(rg.empty());
            menu.CancelMenu(false);
            continue;
        }
        ASSERT_EQ(rg.size(), 1u);
        EXPECT_EQ(rg[0].wParam, c.nExpected);
    }
    EXPECT_EQ(CharUp('z'), 'Z');
    EXPECT_EQ(CharUp('Z'), 'Z');
    EXPECT_EQ(CharUp('{'), '{');
    EXPECT_EQ(CharUp(0xE9), 0xE9);
}

TEST_F(MenuKeys, ALetterTheSubMenuDoesNotAnswerIsTriedOnTheParent)
{
    CSMenu menu, sub;
    ASSERT_TRUE(sub.AddMenuItemI(L"Alpha", 11, L"Alpha", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"More", 1, L"More", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"Zoom", 2, L"Zoom", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    OpenAt(menu, wxPoint(50, 50));
    Key(WXK_DOWN);
    Key(WXK_RIGHT);
    ASSERT_EQ(m_core.GetTopPopup(), &sub);
    Key('Z');
    Driver().Run(10);
    m_core.DeliverPendingMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 2u);
    EXPECT_FALSE(menu.IsVisible(false));
    EXPECT_FALSE(sub.IsVisible(false));
    EXPECT_TRUE(m_core.GetPopups().empty());
}

// Every menu of a cascade opens, moves and chooses by keys alone, reached through the window's keyboard routing.
TEST_F(MenuKeys, KeyboardOnlyRoundThroughACascade)
{
    CSMenu menu, sub, subsub;
    AddPattern(subsub, "uu", 300);
    ASSERT_TRUE(sub.AddMenuItemI(L"Deeper", 201, L"Deeper", nullptr, nullptr, &subsub, MENU_ITEM_NORMAL));
    AddPattern(sub, "su", 210);
    ASSERT_TRUE(menu.AddMenuItemI(L"First", 1, L"First", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"More", 2, L"More", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"Last", 3, L"Last", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    OpenAt(menu, wxPoint(50, 50));
    ASSERT_EQ(m_core.GetFocus(), &menu);

    // Down passes over "More" without opening it, and on to "Last".
    Key(WXK_DOWN);
    Key(WXK_DOWN);
    EXPECT_EQ(menu.GetHoverIndex(), 1);
    EXPECT_EQ(menu.GetOpenSubMenu(), nullptr);
    Key(WXK_DOWN);
    EXPECT_EQ(menu.GetHoverIndex(), 2);
    Key(WXK_UP);
    // Right opens the sub-menu with its first item hovered and the keys go there.
    Key(WXK_RIGHT);
    ASSERT_EQ(menu.GetOpenSubMenu(), &sub);
    EXPECT_EQ(m_core.GetFocus(), &sub);
    EXPECT_EQ(sub.GetHoverIndex(), 0);
    // Return on an item with a sub-menu opens it too.
    Key(WXK_RETURN);
    ASSERT_EQ(sub.GetOpenSubMenu(), &subsub);
    EXPECT_EQ(subsub.GetHoverIndex(), 0);
    // Left goes back one level; the parent keeps its hover.
    Key(WXK_LEFT);
    EXPECT_FALSE(subsub.IsVisible(false));
    EXPECT_EQ(m_core.GetFocus(), &sub);
    Key(WXK_LEFT);
    EXPECT_FALSE(sub.IsVisible(false));
    EXPECT_EQ(m_core.GetFocus(), &menu);
    EXPECT_EQ(menu.GetHoverIndex(), 1);
    // In again, down past the separator, and choose.
    Key(WXK_RIGHT);
    Key(WXK_DOWN);
    EXPECT_EQ(sub.GetHoverIndex(), 2);
    Key(WXK_RETURN);
    Driver().Run(10);
    m_core.DeliverPendingMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 211u);
    EXPECT_EQ(Commands()[0].pFrom, &sub);
    EXPECT_TRUE(m_core.GetPopups().empty());
    EXPECT_FALSE(menu.IsVisible(false));
}

// The choice travels by the owner's registry id: an owner gone before the fade ends receives nothing, and nothing
// touches it.
TEST_F(MenuKeys, AChoiceForAnOwnerThatIsGoneIsDropped)
{
    CSMenu menu;
    AddPattern(menu, "u");
    auto pOwner = std::make_unique<TestSprites::CLogSprite>("gone", nullptr);
    ASSERT_TRUE(pOwner->Create(nullptr, &m_core, 8, wxRect(0, 0, 10, 10), 1));
    ASSERT_TRUE(PopupMenu(&m_core, &menu, wxPoint(50, 50), true, true, pOwner.get()));
    Settle(menu);
    Key(WXK_DOWN);
    Key(WXK_RETURN);
    pOwner.reset();
    Driver().Run(10); // the message 11 is posted and dropped at delivery (AddressSanitizer would see a touch)
    m_core.DeliverPendingMessages();
    EXPECT_FALSE(menu.IsVisible(false));
}

// Keys moving onto an item scrolled out of a tall menu scroll it into view.
TEST_F(MenuKeys, KeysScrollTheHoveredItemIntoView)
{
    CSMenu menu;
    AddPattern(menu, std::string(30, 'u'));
    OpenAt(menu, wxPoint(50, 100));
    const wxRect range = menu.GetShowRange();
    ASSERT_LT(range.height, menu.GetMenuHeight());
    Key(WXK_END);
    const SPRITE_MENU_ITEM& last = menu.GetItem(29);
    EXPECT_EQ(menu.GetHoverIndex(), 29);
    EXPECT_LE(last.nTop + last.nItemHeight, range.y + range.height - 1);
    EXPECT_GE(last.nTop, range.y + 1);
    EXPECT_EQ(menu.GetScrollOffset(), menu.GetMenuHeight() - range.height);
    Key(WXK_HOME);
    EXPECT_EQ(menu.GetScrollOffset(), 0);
    EXPECT_EQ(menu.GetTagTop(), menu.GetItem(0).nTop);
    menu.CancelMenu(false);
}

// ---------------------------------------------------------------- pointer

class MenuPointer : public MenuFixture
{
};

TEST_F(MenuPointer, HoverOpensASubMenuWhichStaysForANeighbourAndClosesTwoItemsAway)
{
    CSMenu menu, sub;
    AddPattern(sub, "uu", 50);
    ASSERT_TRUE(menu.AddMenuItemI(L"A", 1, L"A", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"B", 2, L"B", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"C", 3, L"C", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"D", 4, L"D", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    OpenAt(menu, wxPoint(50, 50));

    Mouse(wxEVT_MOTION, ItemPoint(menu, 1));
    ASSERT_EQ(menu.GetOpenSubMenu(), &sub);
    EXPECT_EQ(m_core.GetTopPopup(), &sub);
    EXPECT_EQ(sub.GetParentMenu(), &menu);
    EXPECT_EQ(sub.GetOwner(), &m_owner);
    // Beside the parent's right edge, at the item's row.
    EXPECT_EQ(sub.m_rectInParent.x, menu.m_rectInParent.x + menu.GetMenuWidth() + 1);
    EXPECT_EQ(sub.GetShowRange().y, menu.GetItem(1).nTop);
    Settle(sub);

    // The pointer goes to the top popup (the sub-menu), which hands a point outside it to its parent.
    Mouse(wxEVT_MOTION, ItemPoint(menu, 2));
    EXPECT_EQ(menu.GetHoverIndex(), 2);
    EXPECT_EQ(menu.GetOpenSubMenu(), &sub);
    EXPECT_TRUE(sub.IsVisible(false));
    Mouse(wxEVT_MOTION, ItemPoint(menu, 3));
    EXPECT_EQ(menu.GetHoverIndex(), 3);
    EXPECT_EQ(menu.GetOpenSubMenu(), nullptr);
    EXPECT_FALSE(sub.IsVisible(false));
    EXPECT_EQ(m_core.GetTopPopup(), &menu);
    EXPECT_EQ(m_core.GetFocus(), &menu);
    menu.CancelMenu(false);
}

TEST_F(MenuPointer, ChoosingAnItemWithASubMenuOpensItAndPostsNothing)
{
    CSMenu menu, sub;
    AddPattern(sub, "u", 50);
    ASSERT_TRUE(menu.AddMenuItemI(L"B", 2, L"B", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    OpenAt(menu, wxPoint(50, 50));
    Mouse(wxEVT_LEFT_DOWN, ItemPoint(menu, 0));
    EXPECT_EQ(menu.GetOpenSubMenu(), &sub);
    EXPECT_EQ(menu.GetAnimationState(), CSMenu::ANIM_NONE);
    Driver().Run(10);
    m_core.DeliverPendingMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(menu.IsVisible(false));
    // A press on the sub-menu's item chooses it; the whole cascade closes.
    Mouse(wxEVT_LEFT_DOWN, ItemPoint(sub, 0));
    Driver().Run(10);
    m_core.DeliverPendingMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 50u);
    EXPECT_FALSE(menu.IsVisible(false));
}

TEST_F(MenuPointer, PressOnTheFirstRowOfAnItemOrADisabledItemChoosesNothing)
{
    CSMenu menu;
    AddPattern(menu, "ud");
    OpenAt(menu, wxPoint(50, 50));
    // An item's first row belongs to no item.
    Mouse(wxEVT_LEFT_DOWN, menu.ClientToTop(wxPoint(30, menu.GetItem(0).nTop)));
    Mouse(wxEVT_LEFT_DOWN, ItemPoint(menu, 1));
    Driver().Run(8);
    m_core.DeliverPendingMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(menu.IsVisible(false));
    menu.CancelMenu(false);
}

// The press outside closes the cascade at once; 500 ms of render clock later the same press reaches the sprite
// under it, through a deferred call instead of a blocking wait.
TEST_F(MenuPointer, OutsidePressClosesAtOnceAndReachesTheSpriteUnderItLater)
{
    CSMenu menu, sub;
    AddPattern(sub, "u", 50);
    ASSERT_TRUE(menu.AddMenuItemI(L"B", 2, L"B", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));
    OpenAt(menu, wxPoint(50, 50));
    Mouse(wxEVT_MOTION, ItemPoint(menu, 0));
    ASSERT_TRUE(sub.IsVisible(false));
    m_log.clear();

    const wxPoint ptOutside(400, 300);
    Mouse(wxEVT_LEFT_DOWN, ptOutside);
    EXPECT_FALSE(menu.IsVisible(false));
    EXPECT_FALSE(sub.IsVisible(false));
    EXPECT_TRUE(m_core.GetPopups().empty());
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_core.GetPendingCallCount(), 1u);

    Driver().Advance(499);
    EXPECT_EQ(m_core.RunDueCalls(), 0u);
    EXPECT_TRUE(m_log.empty());
    Driver().Advance(1);
    EXPECT_EQ(m_core.RunDueCalls(), 1u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"owner:move@400,300", "owner:ldown@400,300"}));
}

TEST_F(MenuPointer, RightPressOutsideIsHandedOnAsARightPressAfter50Ms)
{
    CSMenu menu;
    AddPattern(menu, "uu");
    OpenAt(menu, wxPoint(50, 50));
    m_log.clear();
    // A right press on the menu itself does nothing.
    Mouse(wxEVT_RIGHT_DOWN, ItemPoint(menu, 0));
    EXPECT_TRUE(menu.IsVisible(false));
    EXPECT_EQ(m_core.GetPendingCallCount(), 0u);

    Mouse(wxEVT_RIGHT_DOWN, wxPoint(300, 200));
    EXPECT_FALSE(menu.IsVisible(false));
    Driver().Advance(49);
    EXPECT_EQ(m_core.RunDueCalls(), 0u);
    Driver().Advance(1);
    EXPECT_EQ(m_core.RunDueCalls(), 1u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"owner:move@300,200", "owner:rdown@300,200"}));
}

TEST_F(MenuPointer, HandCursorOverUsableItemsOnly)
{
    CSMenu menu;
    AddPattern(menu, "uds");
    OpenAt(menu, wxPoint(50, 50));
    const struct
    {
        int nItem;
        wxStockCursor nCursor;
    } cases[] = {{0, wxCURSOR_HAND}, {1, wxCURSOR_ARROW}, {2, wxCURSOR_ARROW}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nItem);
        m_core.SetMousePosition(ItemPoint(menu, c.nItem));
        EXPECT_TRUE(m_core.OnSetCursor());
        EXPECT_EQ(m_core.GetStandardCursor(), c.nCursor);
    }
    menu.CancelMenu(false);
}

TEST_F(MenuPointer, LossOfCaptureAndANativeMenuOpeningCancelAtOnce)
{
    for (int nWay = 0; nWay < 2; nWay++)
    {
        SCOPED_TRACE(nWay);
        CSMenu menu;
        AddPattern(menu, "uu");
        OpenAt(menu, wxPoint(50, 50));
        if (nWay == 0)
        {
            menu.OnLossMouseCapture();
        }
        else
        {
            wxMenuEvent evt(wxEVT_MENU_OPEN);
            menu.OnMenuBarPopup(evt);
        }
        EXPECT_FALSE(menu.IsVisible(false));
        EXPECT_TRUE(m_core.GetPopups().empty());
    }
}

// ---------------------------------------------------------------- scrolling

class MenuScroll : public MenuFixture
{
};

TEST_F(MenuScroll, ScrollBarMessagesMoveTheOffset)
{
    CSMenu menu;
    AddPattern(menu, std::string(30, 'u'));
    OpenAt(menu, wxPoint(50, 100));
    const int nMax = menu.GetMenuHeight() - menu.GetShowRange().height;
    ASSERT_GT(nMax, 20);
    CStandInScrollBar& bar = Bar(menu);
    ASSERT_TRUE(bar.IsVisible(false));

    struct STEP
    {
        const char* pszName;
        std::function<void()> act;
        int nOffset;
    };
    const STEP steps[] = {
        {"6 at the top stays", [&] { bar.PressArrowUp(); }, 0},
        {"7 steps down 4", [&] { bar.PressArrowDown(); }, 4},
        {"7 again", [&] { bar.PressArrowDown(); }, 8},
        {"6 steps up 4", [&] { bar.PressArrowUp(); }, 4},
        {"8 takes the bar's position", [&] { bar.DragTo(40); }, 40},
        {"6 stops at 0", [&] { bar.DragTo(2), m_core.DeliverPendingMessages(), bar.PressArrowUp(); }, 0},
        {"7 stops before the end", [&] { bar.DragTo(nMax - 2), m_core.DeliverPendingMessages(), bar.PressArrowDown(); },
         nMax - 2},
    };
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.pszName);
        step.act();
        m_core.DeliverPendingMessages();
        EXPECT_EQ(menu.GetScrollOffset(), step.nOffset);
        EXPECT_EQ(bar.m_rgUpdates.back().nPos, step.nOffset);
        EXPECT_EQ(menu.GetItem(0).nTop, menu.GetShowRange().y + 1 - step.nOffset);
    }
    menu.CancelMenu(false);
}

TEST_F(MenuScroll, WheelScrollsWithinTheMenu)
{
    CSMenu menu;
    AddPattern(menu, std::string(30, 'u'));
    OpenAt(menu, wxPoint(50, 100));
    const int nMax = menu.GetMenuHeight() - menu.GetShowRange().height;
    menu.OnMouseWheel(wxPoint(), -120);
    EXPECT_EQ(menu.GetScrollOffset(), 20);
    for (int i = 0; i < 100; i++)
        menu.OnMouseWheel(wxPoint(), -120);
    EXPECT_EQ(menu.GetScrollOffset(), nMax);
    menu.OnMouseWheel(wxPoint(), 120);
    EXPECT_EQ(menu.GetScrollOffset(), nMax - 20);
    for (int i = 0; i < 100; i++)
        menu.OnMouseWheel(wxPoint(), 120);
    EXPECT_EQ(menu.GetScrollOffset(), 0);
    menu.CancelMenu(false);

    CSMenu small;
    AddPattern(small, "uu");
    OpenAt(small, wxPoint(50, 100));
    small.OnMouseWheel(wxPoint(), -120);
    EXPECT_EQ(small.GetScrollOffset(), 0);
    small.CancelMenu(false);
}

// ---------------------------------------------------------------- placement and deferred calls

class MenuPlacementTest : public MenuFixture
{
};

TEST_F(MenuPlacementTest, PopupServicePlacesAndStacksTheMenu)
{
    CSMenu menu;
    AddPattern(menu, std::string(10, 'u')); // 202 rows
    ASSERT_TRUE(PopupMenu(&m_core, &menu, wxPoint(600, 400), true, true, &m_owner));
    EXPECT_TRUE(menu.IsOpenUpward());  // 80 rows below, 400 above
    EXPECT_TRUE(menu.IsOpenLeftward()); // 40 columns to the right
    EXPECT_EQ(menu.m_rectInParent, wxRect(600 - menu.GetMenuWidth(), 0, menu.GetMenuWidth(), CANVAS_H));
    EXPECT_EQ(m_core.GetTopPopup(), &menu);
    EXPECT_EQ(m_core.GetFocus(), &menu);
    EXPECT_EQ(static_cast<int>(menu.m_nZOrder), MENU_Z_ORDER);
    menu.CancelMenu(false);
    EXPECT_EQ(m_core.GetFocus(), nullptr);

    // A text backend that cannot draw: the items cannot be prepared and nothing opens.
    class CNoText : public ITextRasterizer
    {
    public:
        bool MeasureText(const TEXT_FONT&, const std::wstring&, int&, int&) override { return false; }
        bool DrawText(const TEXT_FONT&, const std::wstring&, int, CHalvicImage8*) override { return false; }
    };
    CSMenu empty;
    g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CNoText>());
    ASSERT_TRUE(empty.AddMenuItemI(L"x", 1, L"x", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    EXPECT_FALSE(PopupMenu(&m_core, &empty, wxPoint(10, 10), true, true, &m_owner));
    EXPECT_TRUE(m_core.GetPopups().empty());
}

TEST_F(MenuPlacementTest, DeferredCallsRunWhenDueEarliestFirst)
{
    std::vector<int> rg;
    m_core.CallLater(30, [&] { rg.push_back(30); });
    m_core.CallLater(10, [&] { rg.push_back(10); });
    m_core.CallLater(20, [&] { rg.push_back(20); });
    EXPECT_EQ(m_core.GetNextCallDelay(), 10);
    Driver().Advance(25);
    EXPECT_EQ(m_core.RunDueCalls(), 2u);
    EXPECT_EQ(rg, (std::vector<int>{10, 20}));
    EXPECT_EQ(m_core.GetNextCallDelay(), 5);
    Driver().Advance(5);
    EXPECT_EQ(m_core.RunDueCalls(), 1u);
    // The clock wraps: a call due past the wrap still waits its time.
    Driver().SetNow(0xFFFFFFF0u);
    m_core.CallLater(40, [&] { rg.push_back(40); });
    Driver().Advance(30);
    EXPECT_EQ(m_core.RunDueCalls(), 0u);
    Driver().Advance(10);
    EXPECT_EQ(m_core.RunDueCalls(), 1u);
    EXPECT_EQ(rg, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(m_core.GetNextCallDelay(), -1);
}
} // namespace
