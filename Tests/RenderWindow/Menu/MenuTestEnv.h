// The fixture of the menu tests: a headless window core with its window-level sprites and a frame driver, the text
// drawn in fixed cells of 10 x 13 pixels (a label of n characters is exactly 10 n columns wide), an owner sprite that
// covers the canvas and records what reaches it, and a stand-in for the scroll bar that records what the menu hands
// it and posts 6, 7 and 8 like the real one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

namespace MenuTestEnv
{
constexpr int CANVAS_W = 640;
constexpr int CANVAS_H = 480;
constexpr int MENU_CELL_W = 10;
constexpr int MENU_CELL_H = 13;
// The owner's control id.
constexpr unsigned OWNER_ID = 7;

// The scroll bar as the menu sees it, recording each UpdateScrollBar and posting as the real bar does.
class CStandInScrollBar : public CMenuScrollBar
{
public:
    struct STATE
    {
        int nPos, nMin, nMax, nPage;
    };
    void UpdateScrollBar(int nPos, int nMin, int nMax, int nPage) override
    {
        m_rgUpdates.push_back({nPos, nMin, nMax, nPage});
        CMenuScrollBar::UpdateScrollBar(nPos, nMin, nMax, nPage);
    }
    // What the real bar does when an arrow is held (6, 7) or the thumb is dragged to a position (8).
    void PressArrowUp() { NotifyParent(MSG_SCROLL_UP); }
    void PressArrowDown() { NotifyParent(MSG_SCROLL_DOWN); }
    void DragTo(int nPos)
    {
        CMenuScrollBar::UpdateScrollBar(nPos, GetMin(), GetMax(), GetPage());
        NotifyParent(MSG_SCROLL_POSITION);
    }
    std::vector<STATE> m_rgUpdates;
};

// Pattern letters of TEST menus: 'u' a usable item, 'd' a disabled one, 's' a separator.
inline void AddPattern(CSMenu& menu, const std::string& szPattern, uint32_t nFirstID = 100)
{
    for (size_t i = 0; i < szPattern.size(); i++)
    {
        const uint32_t nID = nFirstID + static_cast<uint32_t>(i);
        if (szPattern[i] == 's')
        {
            menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
            continue;
        }
        const std::wstring szKey = L"item" + std::to_wstring(i);
        ASSERT_TRUE(menu.AddMenuItemI(szKey.c_str(), nID, L"Item", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        if (szPattern[i] == 'd')
            menu.EnableItem(nID, false);
    }
}

class MenuFixture : public ::testing::Test
{
protected:
    explicit MenuFixture(bool bFixedText = true) : m_core(CANVAS_W, CANVAS_H, bFixedText), m_bFixedText(bFixedText) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_core.m_bCreated);
        if (m_bFixedText)
            g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(MENU_CELL_W, MENU_CELL_H));
        g_bAnimation = true;
        CSMenu::SetScrollBarFactory([] { return std::make_unique<CStandInScrollBar>(); });
        ASSERT_TRUE(m_owner.Create(nullptr, &m_core, OWNER_ID, wxRect(0, 0, CANVAS_W, CANVAS_H), 1));
        m_core.AddTopSprite(&m_owner);
        m_core.SortChildByZOrder();
    }
    void TearDown() override
    {
        CSMenu::SetScrollBarFactory(nullptr);
        g_bAnimation = true;
    }

    CFrameDriver& Driver() { return m_core.m_driver; }
    // Frames until the menu's animation has ended (at most 20).
    void Settle(CSMenu& menu)
    {
        for (int i = 0; i < 20 && menu.GetAnimationState() != CSMenu::ANIM_NONE; i++)
            Driver().Step();
        Driver().Step();
    }
    // Opens the menu through the popup service and lets the opening fade end.
    void OpenAt(CSMenu& menu, wxPoint pt, bool bDown = true, bool bRight = true)
    {
        ASSERT_TRUE(PopupMenu(&m_core, &menu, pt, bDown, bRight, &m_owner));
        Settle(menu);
    }
    // Opens the menu at an anchor in the given direction whatever the room, as the popup service would have chosen.
    void OpenPlaced(CSMenu& menu, int nAnchorY, bool bUp, int x = 100)
    {
        menu.SetOwner(&m_owner);
        ASSERT_TRUE(menu.PrepareItems());
        const wxRect rect(x, 0, menu.GetMenuWidth(), CANVAS_H);
        if (menu.m_nMemID == 0)
        {
            ASSERT_TRUE(menu.Create(nullptr, &m_core, 0, rect, MENU_Z_ORDER));
        }
        menu.MoveSprite(rect);
        menu.SetPlacement(nAnchorY, bUp, false);
        m_core.Popup(&menu);
    }
    void Key(int nKeyCode)
    {
        wxKeyEvent evt = TestSprites::Key(wxEVT_KEY_DOWN, nKeyCode);
        m_core.OnKeyDown(evt);
        Driver().Advance(100); // past the duplicate-key filter
    }
    // A mouse event at a canvas point (scale 1: window pixels are canvas pixels).
    void Mouse(wxEventType type, wxPoint pt)
    {
        wxMouseEvent evt = TestSprites::Mouse(type, pt.x, pt.y);
        if (type == wxEVT_LEFT_DOWN)
            evt.m_leftDown = true;
        m_core.SetMousePosition(pt);
        m_core.OnMouseEvent(evt);
    }
    // The canvas point in the middle of item i of an open menu.
    wxPoint ItemPoint(const CSMenu& menu, int i) const
    {
        const SPRITE_MENU_ITEM& item = menu.GetItem(i);
        return menu.ClientToTop(wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
    }
    // The menu-command messages the owner received so far.
    std::vector<SPRITE_MES> Commands() const
    {
        std::vector<SPRITE_MES> rg;
        for (const SPRITE_MES& m : m_owner.m_rgMessages)
            if (m.nMessage == MSG_MENU_COMMAND)
                rg.push_back(m);
        return rg;
    }
    static CStandInScrollBar& Bar(CSMenu& menu) { return static_cast<CStandInScrollBar&>(*menu.GetScrollBar()); }

    ControlsTestEnv::CControlsCore m_core;
    bool m_bFixedText;
    std::vector<std::string> m_log;
    TestSprites::CLogSprite m_owner{"owner", &m_log, true};
};
} // namespace MenuTestEnv
