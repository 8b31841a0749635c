// Popups: the stack, focus and capture around showing and taking down, membership of the top popup, the revived
// popup, the dialog backdrop, and where menus open.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Lib/RenderWindow/Core/MenuPlacement.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

using TestSprites::CFakeDialog;
using TestSprites::CLogPopup;
using TestSprites::CLogSprite;
using TestSprites::CTestCore;

// The popup stack and the top-level list change at different times: RemovePopup takes a popup off
// the stack and moves the focus at once, while the top-level list keeps it, flagged m_bRemoved,
// until the next render pass.
TEST(RenderCorePopup, ShowingAndTakingDownMoveFocusAndClearCaptures)
{
    std::vector<std::string> log;
    // Declared before the sprites, so it is destroyed after them and the window still exists when
    // their destructors run.
    CTestCore core;
    core.SetClientSize(400, 300);
    CLogSprite view("view", &log);
    ASSERT_TRUE(view.Create(nullptr, &core, 0, wxRect(0, 0, 400, 300), 0));
    core.AddTopSprite(&view);
    CLogPopup menu("menu", &log), sub("sub", &log);
    ASSERT_TRUE(menu.Create(nullptr, &core, 0, wxRect(10, 10, 50, 50), 165));
    ASSERT_TRUE(sub.Create(nullptr, &core, 0, wxRect(60, 10, 50, 50), 166));
    // Hidden first, so that finding it visible later shows that Popup itself turns visibility on.
    menu.ShowSprite(false);
    // Gives the window a capture to lose; without it the check for an empty capture list would
    // pass trivially.
    view.SetMouseCapture();

    core.Popup(&menu);
    EXPECT_TRUE(menu.m_bVisible);
    EXPECT_TRUE(core.IsTopSprite(&menu));
    EXPECT_EQ(&menu, core.GetTopPopup());
    EXPECT_EQ(&menu, core.GetFocus());
    EXPECT_EQ(0, core.GetFocusMark().nStrength) << "a popup focused by a click gets an invisible mark";
    EXPECT_TRUE(core.GetMouseCaptures().empty()) << "emptied without notices";
    EXPECT_TRUE(log.empty());

    core.Popup(&sub);
    EXPECT_EQ(&sub, core.GetTopPopup());
    core.RemovePopup(&sub);
    EXPECT_EQ(&menu, core.GetFocus()) << "closing the submenu focuses its menu again";
    EXPECT_TRUE(sub.m_bRemoved);
    core.RemovePopup(&menu);
    // The focus becomes null when the last popup goes; it does not pass to view, although view is
    // still a top-level sprite.
    EXPECT_EQ(nullptr, core.GetFocus());
    EXPECT_TRUE(core.GetPopups().empty());
    core.RenderOneTime(1);
    EXPECT_FALSE(core.IsTopSprite(&menu)) << "the pass drops taken-down popups";
    EXPECT_TRUE(core.IsTopSprite(&view));
}

TEST(RenderCorePopup, RevivedPopupIsModalAgain)
{
    CTestCore core;
    CLogPopup menu("menu", nullptr);
    ASSERT_TRUE(menu.Create(nullptr, &core, 0, wxRect(0, 0, 50, 50), 165));
    core.Popup(&menu);
    core.RemovePopup(&menu);
    // The menu is still on the top-level list with m_bRemoved set, so Popup has to clear the flag
    // and reuse the entry instead of adding a second one.
    core.Popup(&menu); // before any pass purged it
    EXPECT_FALSE(menu.m_bRemoved);
    EXPECT_EQ(&menu, core.GetTopPopup());
    EXPECT_EQ(1u, core.GetTopSprites().size()) << "listed once";
    // A removal flag left over from the first closing would make this pass drop the open menu.
    core.RenderOneTime(1);
    EXPECT_TRUE(core.IsTopSprite(&menu));
    core.RemovePopup(&menu);
}

// A window closed before the menus it showed: a popup taken down (off the top-level list since the pass) and one
// created on the window but never shown both lose their link to it, and their destructors run without reaching it.
TEST(RenderCorePopup, PopupsOffTheListOutliveTheWindowDetached)
{
    CLogSprite child("child", nullptr); // destroyed after its parent, which lets go of it first
    // Declared outside the inner block, so both popups are still alive when core is destroyed at
    // its closing brace.
    CLogPopup takenDown("takenDown", nullptr), neverShown("neverShown", nullptr);
    {
        CTestCore core;
        ASSERT_TRUE(core.SetClientSize(200, 100));
        ASSERT_TRUE(takenDown.Create(nullptr, &core, 0, wxRect(0, 0, 50, 50), 165));
        // The child gets no window of its own, only a parent, so its null GetTopWnd at the end
        // shows that detaching reaches down the tree.
        ASSERT_TRUE(child.Create(&takenDown, nullptr, 0, wxRect(0, 0, 10, 10), 0));
        takenDown.AppendChild(&child);
        ASSERT_TRUE(neverShown.Create(nullptr, &core, 0, wxRect(60, 0, 50, 50), 165));
        core.Popup(&takenDown);
        core.RenderOneTime(1);
        core.RemovePopup(&takenDown);
        // This pass takes the popup off the top-level list, so the window cannot find it there
        // when it is destroyed and must still clear its link.
        core.RenderOneTime(2);
        ASSERT_TRUE(core.GetTopSprites().empty());
    }
    EXPECT_EQ(nullptr, takenDown.GetTopWnd());
    EXPECT_EQ(nullptr, child.GetTopWnd());
    EXPECT_EQ(nullptr, neverShown.GetTopWnd());
}

TEST(RenderCorePopup, BelongToPopupAsksForTheTopPopupOnly)
{
    CTestCore core;
    CFakeDialog lower("lower", nullptr), upper("upper", nullptr);
    CLogSprite inLower("inLower", nullptr), inUpper("inUpper", nullptr), deep("deep", nullptr);
    ASSERT_TRUE(lower.Create(nullptr, &core, 0, wxRect(0, 0, 100, 100), 160));
    ASSERT_TRUE(upper.Create(nullptr, &core, 0, wxRect(0, 0, 100, 100), 161));
    ASSERT_TRUE(inLower.Create(&lower, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(inUpper.Create(&upper, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    // Two levels below the popup: deep leads to inUpper, then to upper, so the lookup has to climb
    // the whole parent chain.
    ASSERT_TRUE(deep.Create(&inUpper, nullptr, 0, wxRect(0, 0, 5, 5), 0));
    EXPECT_FALSE(core.BelongToPopup(&inUpper)) << "no popup open";
    core.Popup(&lower);
    core.Popup(&upper);
    EXPECT_TRUE(core.BelongToPopup(&upper));
    EXPECT_TRUE(core.BelongToPopup(&deep));
    // lower is still open, but upper covers it on the stack, so sprites inside lower count as
    // outside.
    EXPECT_FALSE(core.BelongToPopup(&inLower));
    EXPECT_FALSE(core.BelongToPopup(nullptr));
    core.RemovePopup(&upper);
    core.RemovePopup(&lower);
}

TEST(RenderCorePopup, BackdropFollowsDialogsThatAskForIt)
{
    CTestCore core;
    CFakeDialog plain("plain", nullptr), dimmed("dimmed", nullptr);
    dimmed.m_bBackdrop = true;
    ASSERT_TRUE(plain.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 160));
    ASSERT_TRUE(dimmed.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 161));
    core.Popup(&plain);
    EXPECT_FALSE(core.m_bBackdrop);
    core.Popup(&dimmed);
    EXPECT_TRUE(core.m_bBackdrop);
    core.RemovePopup(&dimmed);
    // The dialog that asked for the backdrop is gone and plain never asked, yet the backdrop stays
    // until the stack is empty.
    EXPECT_TRUE(core.m_bBackdrop) << "a popup remains";
    core.RemovePopup(&plain);
    EXPECT_FALSE(core.m_bBackdrop);
}

TEST(MenuPlacement, OpensWhereItFits)
{
    struct CASE
    {
        const char* szName;
        wxPoint pt;
        wxSize menu;
        // The directions asked for; the next line holds the directions expected after a possible
        // flip.
        bool bDown, bRight;
        bool bUp, bLeft;
        // Expected left edge: pt.x when opening right, pt.x minus the menu width when opening
        // left, as in 900 - 200 = 700.
        int nX;
    };
    // Canvas 1000 x 800.
    const CASE cases[] = {
        {"down asked, no room below", wxPoint(100, 700), wxSize(200, 300), true, true, true, false, 100},
        {"down asked, room below", wxPoint(100, 300), wxSize(200, 300), true, true, false, false, 100},
        {"down asked, little room either way", wxPoint(100, 390), wxSize(200, 500), true, true, false, false, 100},
        {"up asked, no room above", wxPoint(100, 200), wxSize(200, 300), false, true, false, false, 100},
        {"up asked, room above", wxPoint(100, 300), wxSize(200, 300), false, true, true, false, 100},
        {"right asked, no room right", wxPoint(900, 300), wxSize(200, 300), true, true, false, true, 700},
        {"left asked, room left", wxPoint(300, 300), wxSize(200, 300), true, false, false, true, 100},
        {"left asked, no room left", wxPoint(100, 300), wxSize(200, 300), true, false, false, false, 100},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A side is swapped only if the menu does not fit there and does fit on the other. At y
        // 700 a height of 300 would end at 1000, past 800, so it opens up; at y 390 a height of
        // 500 fits neither way, so the direction asked for stays. An exact fit counts: at y 300 a
        // height of 300 still opens up.
        const MENU_PLACEMENT place = PlaceMenu(wxSize(1000, 800), c.pt, c.menu, c.bDown, c.bRight);
        EXPECT_EQ(c.bUp, place.bUp);
        EXPECT_EQ(c.bLeft, place.bLeft);
        EXPECT_EQ(wxRect(c.nX, 0, c.menu.x, 800), place.rect) << "the sprite spans the canvas height";
    }
}
