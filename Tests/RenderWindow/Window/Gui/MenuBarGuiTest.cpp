// The native menu bar on a real menu bar of the window library: sprite menus converted onto it (ids, labels, check
// and enable states, a title already there kept), hidden and shown around dialogs with the same menus under the same
// titles in the same order, native commands synthesised through the menus turned back into message 11 for the
// menu's owner (an item without a command id and a menu that no longer lives give nothing), update requests answered
// by the sprites, and a native menu opening that closes an open sprite menu. Then the render window itself: it keeps
// its bar beside the frameless window, its timer runs the press a menu hands on, and its menus work by keys alone.
#include "Lib/RenderWindow/Menu/NativeMenuBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/TestRenderWindow.h"

using TestSprites::CLogSprite;


namespace
{
// A message sprite that answers native update requests for one id and records native menu openings.
class CUpdatingSprite : public CLogSprite
{
public:
    CUpdatingSprite(std::string szName, std::vector<std::string>* pLog) : CLogSprite(std::move(szName), pLog) {}
    bool OnUpdateMenu(wxUpdateUIEvent& evt) override
    {
        if (evt.GetId() != m_nAnswerID)
            return CLogSprite::OnUpdateMenu(evt);
        evt.Enable(m_bEnable);
        if (m_bCheckable)
            evt.Check(m_bCheck);
        ++m_nAnswered;
        return true;
    }
    void OnMenuBarPopup(wxMenuEvent& evt) override
    {
        Note("menubarpopup");
        CLogSprite::OnMenuBarPopup(evt);
    }
    int m_nAnswerID = 0;
    bool m_bEnable = true;
    bool m_bCheck = false;
    bool m_bCheckable = true;
    int m_nAnswered = 0;
};

class MenuBarGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool s_bLoaded = g_App.Init(nullptr);
        ASSERT_TRUE(s_bLoaded);
        g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>());
        g_bAnimation = true;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Trevix menu bar test");
        m_pFrame->SetSize(0, 0, 400, 300);
        m_pFrame->Show();
        m_pHost = std::make_unique<CFrameMenuBarHost>(*m_pFrame);
        m_pBar = std::make_unique<CNativeMenuBar>(m_core, *m_pHost);
        ASSERT_TRUE(m_owner.Create(nullptr, &m_core, 1, wxRect(0, 0, 400, 300), 1));
        m_core.AddTopSprite(&m_owner);
        m_core.SetClientSize(400, 300);
        m_core.SortChildByZOrder();

        ASSERT_TRUE(m_file.AddMenuItemI(L"Open", 1001, L"Open & go", nullptr, L"Ctrl+O", nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(m_file.AddMenuItemI(L"Grid", 1002, L"Grid", nullptr, nullptr, nullptr, MENU_ITEM_CHECK));
        m_file.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
        ASSERT_TRUE(m_file.AddMenuItemI(L"Recent", 0, L"Recent", nullptr, nullptr, &m_recent, MENU_ITEM_NORMAL));
        ASSERT_TRUE(m_file.AddMenuItemI(L"Nameless", 0, L"No id", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(m_recent.AddMenuItemI(L"First", 1101, L"first.jpg", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        m_file.CheckItem(1002, true);
        m_file.EnableItem(1001, false);
        ASSERT_TRUE(m_file.Create(nullptr, &m_core, 0, wxRect(0, 0, 10, 10), MENU_Z_ORDER));
        ASSERT_TRUE(m_recent.Create(nullptr, &m_core, 0, wxRect(0, 0, 10, 10), MENU_Z_ORDER + 1));
        ASSERT_TRUE(m_help.AddMenuItemI(L"About", 2001, L"About", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
        ASSERT_TRUE(m_help.Create(nullptr, &m_core, 0, wxRect(0, 0, 10, 10), MENU_Z_ORDER));
    }
    void TearDown() override
    {
        m_pBar.reset();
        m_pHost.reset();
        if (m_pFrame)
        {
            m_pFrame->Destroy();
            CTestRenderWindow::PumpUntil([this] { return !m_pFrame; });
        }
    }
    std::vector<SPRITE_MES> Commands()
    {
        m_core.DeliverPendingMessages();
        std::vector<SPRITE_MES> rg;
        for (const SPRITE_MES& m : m_owner.m_rgMessages)
            if (m.nMessage == MSG_MENU_COMMAND)
                rg.push_back(m);
        return rg;
    }
    std::vector<wxString> Titles() const
    {
        std::vector<wxString> rg;
        wxMenuBar* pBar = m_pFrame->GetMenuBar();
        for (size_t i = 0; pBar && i < pBar->GetMenuCount(); i++)
            rg.push_back(pBar->GetMenuLabelText(i));
        return rg;
    }

    TestSprites::CTestCore m_core;
    std::vector<std::string> m_log;
    CUpdatingSprite m_owner{"owner", &m_log};
    CSMenu m_recent, m_file, m_help;
    wxWeakRef<wxFrame> m_pFrame;
    std::unique_ptr<CFrameMenuBarHost> m_pHost;
    std::unique_ptr<CNativeMenuBar> m_pBar;
};

TEST_F(MenuBarGui, AppendConvertsTheMenuAndKeepsATitleAlreadyThere)
{
    EXPECT_EQ(m_pFrame->GetMenuBar(), nullptr);
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_file, "Photo", &m_owner));
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(Titles(), (std::vector<wxString>{"Photo"}));
    wxMenu* pMenu = pBar->GetMenu(0);
    ASSERT_EQ(pMenu->GetMenuItemCount(), 5u);
    wxMenuItem* pOpen = pBar->FindItem(1001);
    ASSERT_NE(pOpen, nullptr);
    EXPECT_EQ(pOpen->GetItemLabelText(), "Open & go"); // an ampersand shows as itself
    EXPECT_FALSE(pOpen->IsEnabled());
    EXPECT_TRUE(pOpen->GetHelp().empty()); // nothing of the sprite menu is written into the item
    wxMenuItem* pGrid = pBar->FindItem(1002);
    ASSERT_NE(pGrid, nullptr);
    EXPECT_TRUE(pGrid->IsCheckable());
    EXPECT_TRUE(pGrid->IsChecked());
    EXPECT_TRUE(pMenu->FindItemByPosition(2)->IsSeparator());
    // The sub-menu came along; items of command id 0 have fresh ids of the window library.
    wxMenuItem* pRecent = pMenu->FindItemByPosition(3);
    ASSERT_NE(pRecent->GetSubMenu(), nullptr);
    EXPECT_NE(pBar->FindItem(1101), nullptr);
    EXPECT_LT(pRecent->GetId(), 0);
    EXPECT_LT(pMenu->FindItemByPosition(4)->GetId(), 0);
    EXPECT_EQ(m_file.GetOwner(), &m_owner);
    EXPECT_EQ(m_recent.GetOwner(), &m_owner);

    // The same title again: true, and the first menu stays, even for another sprite menu.
    EXPECT_TRUE(m_pBar->AppendToMenuBar(&m_help, "Photo", &m_owner));
    EXPECT_EQ(pBar->GetMenuCount(), 1u);
    EXPECT_EQ(pBar->GetMenu(0), pMenu);
    EXPECT_EQ(pBar->FindItem(2001), nullptr);

    m_pBar->ClearMenuBar();
    EXPECT_EQ(m_pFrame->GetMenuBar(), nullptr);
    m_pBar->ClearMenuBar(); // without a bar: nothing
    EXPECT_FALSE(m_pBar->AppendToMenuBar(nullptr, "Nothing", &m_owner));
}

TEST_F(MenuBarGui, HideAndShowGiveBackTheSameMenusUnderTheSameTitlesInOrder)
{
    m_pBar->HideMenuBar(); // without a bar: nothing
    m_pBar->ShowMenuBar();
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_file, "Photo", &m_owner));
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_help, "Program", &m_owner));
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    const wxMenu* pFirst = pBar->GetMenu(0);
    const wxMenu* pSecond = pBar->GetMenu(1);

    m_pBar->ShowMenuBar(); // without a hide: nothing changes
    EXPECT_EQ(Titles(), (std::vector<wxString>{"Photo", "Program"}));

    m_pBar->HideMenuBar();
    EXPECT_EQ(m_pFrame->GetMenuBar(), pBar); // the bar stays attached, empty
    EXPECT_EQ(pBar->GetMenuCount(), 0u);
    // A dialog opened from the dialog hides and shows once more: the menus wait for the outer show.
    m_pBar->HideMenuBar();
    m_pBar->ShowMenuBar();
    EXPECT_EQ(pBar->GetMenuCount(), 0u);
    m_pBar->ShowMenuBar();
    ASSERT_EQ(Titles(), (std::vector<wxString>{"Photo", "Program"}));
    EXPECT_EQ(pBar->GetMenu(0), pFirst);
    EXPECT_EQ(pBar->GetMenu(1), pSecond);
    EXPECT_FALSE(m_pBar->IsMenuBarHidden());

    // A command while hidden finds nothing on the bar; shown again it works.
    m_pBar->HideMenuBar();
    const_cast<wxMenu*>(pSecond)->SendEvent(2001);
    EXPECT_TRUE(Commands().empty());
    m_pBar->ShowMenuBar();
    const_cast<wxMenu*>(pSecond)->SendEvent(2001);
    ASSERT_EQ(Commands().size(), 1u);
}

TEST_F(MenuBarGui, NativeCommandReachesTheOwnerAsAMenuChoice)
{
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_file, "Photo", &m_owner));
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    wxMenu* pMenu = pBar->GetMenu(0);
    // The window library's own path for a chosen item: the menu sends the command event.
    pMenu->SendEvent(1002, 0);
    pMenu->FindItemByPosition(3)->GetSubMenu()->SendEvent(1101);
    // An item whose sprite command id was 0 finds no sprite item.
    pMenu->SendEvent(pMenu->FindItemByPosition(4)->GetId());
    const std::vector<SPRITE_MES> rg = Commands();
    ASSERT_EQ(rg.size(), 2u);
    EXPECT_EQ(rg[0].wParam, 1002u);
    EXPECT_EQ(rg[0].pFrom, &m_file);
    EXPECT_EQ(reinterpret_cast<const SPRITE_MENU_ITEM*>(rg[0].lParam), &m_file.GetItem(1));
    EXPECT_EQ(rg[1].wParam, 1101u);
    EXPECT_EQ(rg[1].pFrom, &m_recent);
}

TEST_F(MenuBarGui, CommandOfAMenuThatNoLongerLivesIsDropped)
{
    auto pGone = std::make_unique<CSMenu>();
    ASSERT_TRUE(pGone->AddMenuItemI(L"Gone", 3001, L"Gone", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(pGone->Create(nullptr, &m_core, 0, wxRect(0, 0, 10, 10), MENU_Z_ORDER));
    ASSERT_TRUE(m_pBar->AppendToMenuBar(pGone.get(), "Gone", &m_owner));
    wxMenu* pMenu = m_pFrame->GetMenuBar()->GetMenu(0);
    pGone.reset();
    // A new menu may take the old one's address; the registry id tells them apart.
    auto pNew = std::make_unique<CSMenu>();
    ASSERT_TRUE(pNew->AddMenuItemI(L"New", 3001, L"New", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(pNew->Create(nullptr, &m_core, 0, wxRect(0, 0, 10, 10), MENU_Z_ORDER));
    pNew->SetOwner(&m_owner);
    pMenu->SendEvent(3001);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuBarGui, UpdateRequestsAreAnsweredByTheSprites)
{
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_file, "Photo", &m_owner));
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    m_owner.m_nAnswerID = 1002;
    m_owner.m_bEnable = false;
    m_owner.m_bCheck = false;
    pBar->UpdateMenus(); // what the window library does before a menu of the bar opens
    EXPECT_GE(m_owner.m_nAnswered, 1);
    EXPECT_FALSE(pBar->IsEnabled(1002));
    EXPECT_FALSE(pBar->IsChecked(1002));
    m_owner.m_bEnable = true;
    m_owner.m_bCheck = true;
    pBar->UpdateMenus();
    EXPECT_TRUE(pBar->IsEnabled(1002));
    EXPECT_TRUE(pBar->IsChecked(1002));

    // A bar kept beside a frameless window: its menus ask the same sprites.
    CDetachedMenuBarHost detached;
    {
        CNativeMenuBar bar(m_core, detached);
        ASSERT_TRUE(bar.AppendToMenuBar(&m_help, "Program", &m_owner));
        m_owner.m_nAnswerID = 2001;
        m_owner.m_bEnable = false;
        m_owner.m_bCheckable = false;
        detached.GetBar()->GetMenu(0)->UpdateUI();
        EXPECT_FALSE(detached.GetBar()->IsEnabled(2001));
        detached.GetBar()->GetMenu(0)->SendEvent(2001);
    }
    EXPECT_EQ(detached.GetBar(), nullptr); // cleared with the menu bar object
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 2001u);
}

TEST_F(MenuBarGui, ANativeMenuOpeningClosesAnOpenSpriteMenuOrTellsTheCapture)
{
    ASSERT_TRUE(m_pBar->AppendToMenuBar(&m_file, "Photo", &m_owner));
    ASSERT_TRUE(PopupMenu(&m_core, &m_help, wxPoint(20, 20), true, true, &m_owner));
    ASSERT_TRUE(m_help.IsVisible(false));
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, m_pFrame->GetMenuBar()->GetMenu(0));
    m_pFrame->GetEventHandler()->ProcessEvent(open);
    EXPECT_FALSE(m_help.IsVisible(false));
    EXPECT_TRUE(m_core.GetPopups().empty());
    EXPECT_TRUE(m_log.empty());

    // With a sprite holding the mouse capture, that sprite hears of it, not the one under the mouse.
    std::vector<std::string> log;
    CUpdatingSprite capture("capture", &log);
    ASSERT_TRUE(capture.Create(nullptr, &m_core, 2, wxRect(300, 200, 50, 50), 2));
    m_core.AddTopSprite(&capture);
    m_core.SortChildByZOrder();
    capture.SetMouseCapture();
    m_core.SetMousePosition(wxPoint(10, 10));
    m_pFrame->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ(log, (std::vector<std::string>{"capture:menubarpopup"}));
    EXPECT_TRUE(m_log.empty());
    capture.ReleaseMouseCapture();
    m_pFrame->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ(m_log, (std::vector<std::string>{"owner:menubarpopup"}));
}

// ---------------------------------------------------------------- the render window

class MenuRenderWindowGui : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            CTestRenderWindow::PumpUntil([this] { return !m_pWindow; });
        }
    }
    CRenderWindow* OpenWindow()
    {
        auto* pWindow = new CRenderWindow(nullptr, "Trevix menu test");
        m_pWindow = pWindow;
        if (!pWindow->Create())
            return nullptr;
        pWindow->SetDisplayScale(1.0);
        pWindow->SetSize(0, 0, CRenderWindow::MIN_WIDTH, CRenderWindow::MIN_HEIGHT);
        pWindow->Show();
        pWindow->OnInitDialog();
        pWindow->SetReady();
        wxTheApp->Yield(true);
        pWindow->CRenderCore::OnActivate(true);
        return pWindow;
    }
    // Closes the window and waits until it is gone. Tests whose sprites live on the stack call it before they end,
    // so the render thread never draws a sprite that is being destroyed.
    bool CloseWindow()
    {
        m_pWindow->Close(true);
        return CTestRenderWindow::PumpUntil([this] { return !m_pWindow; });
    }
    // A menu's animation state as the render thread leaves it (it advances the animation under the render lock).
    static uint32_t AnimationState(CRenderWindow* pWindow, const CSMenu& menu)
    {
        CRenderLock lock(pWindow);
        return menu.GetAnimationState();
    }
    wxWeakRef<CRenderWindow> m_pWindow;
};

TEST_F(MenuRenderWindowGui, TheBarStaysBesideTheFramelessWindowAndWorks)
{
    CRenderWindow* pWindow = OpenWindow();
    ASSERT_TRUE(pWindow);
    std::vector<std::string> log;
    CLogSprite owner("owner", &log);
    ASSERT_TRUE(owner.Create(nullptr, pWindow, 1, wxRect(0, 0, 400, 300), 1));
    pWindow->AddTopSprite(&owner);
    CSMenu menu;
    ASSERT_TRUE(menu.AddMenuItemI(L"Open", 1001, L"Open", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(pWindow->AppendToMenuBar(&menu, Str("menuPhoto"), &owner));
    EXPECT_EQ(pWindow->GetMenuBar(), nullptr); // not attached: the window draws its own chrome
    pWindow->HideMenuBar();
    pWindow->ShowMenuBar();
    ASSERT_NE(pWindow->GetNativeMenuBar().IsMenuBarHidden(), true);
    wxMenuEvent open(wxEVT_MENU_OPEN);
    pWindow->GetEventHandler()->ProcessEvent(open); // nothing open: nothing happens
    pWindow->ClearMenuBar();
    EXPECT_TRUE(CloseWindow());
}

// Through the real window: keys alone open a cascade, move and choose; a press outside an open menu closes it and
// reaches the sprite under it when the window's timer runs the deferred call.
TEST_F(MenuRenderWindowGui, KeysAloneChooseAndAnOutsidePressIsHandedOnByTheTimer)
{
    CRenderWindow* pWindow = OpenWindow();
    ASSERT_TRUE(pWindow);
    std::vector<std::string> log;
    CLogSprite owner("owner", &log, true);
    ASSERT_TRUE(owner.Create(nullptr, pWindow, 1, wxRect(0, 0, 600, 500), 1));
    pWindow->AddTopSprite(&owner);
    CSMenu menu, sub;
    ASSERT_TRUE(sub.AddMenuItemI(L"Inner", 11, L"Inner", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"First", 1, L"First", nullptr, nullptr, nullptr, MENU_ITEM_NORMAL));
    ASSERT_TRUE(menu.AddMenuItemI(L"More", 2, L"More", nullptr, nullptr, &sub, MENU_ITEM_NORMAL));

    auto key = [&](int nKey) {
        wxKeyEvent evt(wxEVT_KEY_DOWN);
        evt.m_keyCode = nKey;
        pWindow->GetEventHandler()->ProcessEvent(evt);
        wxMilliSleep(20); // past the duplicate-key filter of the window's clock
    };
    auto commands = [&] {
        std::vector<uint64_t> rg;
        for (const SPRITE_MES& m : owner.m_rgMessages)
            if (m.nMessage == MSG_MENU_COMMAND)
                rg.push_back(m.wParam);
        return rg;
    };
    ASSERT_TRUE(PopupMenu(pWindow, &menu, wxPoint(50, 50), true, true, &owner));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return AnimationState(pWindow, menu) == CSMenu::ANIM_NONE; }));
    key(WXK_DOWN);
    key(WXK_DOWN);
    key(WXK_RIGHT);
    ASSERT_EQ(pWindow->GetFocus(), &sub);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return AnimationState(pWindow, sub) == CSMenu::ANIM_NONE; }));
    key(WXK_RETURN);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !commands().empty(); }));
    EXPECT_EQ(commands(), (std::vector<uint64_t>{11}));
    EXPECT_TRUE(pWindow->GetPopups().empty());

    ASSERT_TRUE(PopupMenu(pWindow, &menu, wxPoint(50, 50), true, true, &owner));
    log.clear();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = 500;
    press.m_y = 400;
    press.m_leftDown = true;
    pWindow->GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(menu.IsVisible(false));
    EXPECT_EQ(pWindow->GetPendingCallCount(), 1u);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetPendingCallCount() == 0; }));
    // Only what reached the press's point: the X server may report the real pointer meanwhile.
    std::vector<std::string> rgAt;
    for (const std::string& sz : log)
        if (sz.find("@500,400") != std::string::npos)
            rgAt.push_back(sz);
    EXPECT_EQ(rgAt, (std::vector<std::string>{"owner:move@500,400", "owner:ldown@500,400"}));
    EXPECT_TRUE(CloseWindow());
}
} // namespace
