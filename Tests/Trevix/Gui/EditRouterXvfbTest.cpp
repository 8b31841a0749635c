// The command router on a real X display: a click through the X server on the command strip's colour button pops the
// colour category with its commands that wait for their dialogs greyed (photographed into the build tree for a person
// to look at), and a click on "menuAbout" in the help category reaches the main window, whose About popup opens on
// the window. The main window is a recording one whose About is the program's own About popup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/AboutSprite.h"
#include "Src/Trevix/Edit/EditCommandIds.h"
#include "Src/Trevix/Edit/EditCommandRoutes.h"
#include "Src/Trevix/Edit/EditPage.h"
#include "Src/Trevix/MenuImage.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Edit/EditPageFixture.h"

namespace
{
// A recording main window whose About pops the About popup over the window.
class CAboutEditHost : public CRecordingEditHost
{
public:
    void ShowAbout() override
    {
        CRecordingEditHost::ShowAbout();
        CAboutSprite about;
        if (m_pWindow && about.Create(nullptr, m_pWindow, CAboutSprite::ID, CAboutSprite::INITIAL_RECT,
                                      CAboutSprite::Z_ORDER))
            about.Popup();
    }
    CTestRenderWindow* m_pWindow = nullptr;
};

class EditRouterXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        m_host.m_pWindow = m_pWindow.get();
        ASSERT_TRUE(g_MenuImage.Create(g_App.m_BasicRes.GetSkinPath(L"menuicon.png").c_str(), MENU_ICON_CELL));
        m_pPage = std::make_unique<CSEditPage>(L"photo.jpg", &m_host);
        const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(320, 240);
        ASSERT_EQ(1, m_pPage->GetDoc().AddImageLayer(pImage.get(), L"background", -1));
        const wxSize size = m_pWindow->GetClientSize();
        ASSERT_TRUE(m_pPage->Create(nullptr, m_pWindow.get(), 1000, wxRect(0, 40, size.x, size.y - 40), 2));
        m_pPage->MoveSprite(0, 40, size.x, size.y - 40);
        m_pWindow->AddTopSprite(m_pPage.get());
        m_pWindow->Raise();
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }))
            << "the window never became active";
    }
    void TearDown() override
    {
        if (m_pWindow && m_pPage)
        {
            m_pWindow->RemoveMe(m_pPage.get());
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pWindow->IsTopSprite(m_pPage.get()); }));
        }
        if (m_pPage)
            m_pPage->Free(true);
        m_pPage.reset();
        g_MenuImage.Free();
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pWindow; }));
        }
    }

    void ClickAt(wxPoint ptCanvas)
    {
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(ptCanvas)));
        ASSERT_TRUE(sim.MouseClick());
    }
    bool WaitForMenu(CSMenu& menu)
    {
        return CTestRenderWindow::PumpUntil([&] {
            return m_pWindow->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
        });
    }
    void ClickItem(CSMenu& menu, uint32_t nCommand)
    {
        const int i = menu.FindItem(nullptr, nCommand);
        ASSERT_GE(i, 0) << nCommand;
        const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
        ClickAt(menu.ClientToTop(wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2)));
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    CAboutEditHost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
};

TEST_F(EditRouterXvfb, ColourMenuPopsWithItsUnbuiltCommandsGreyed)
{
    CSAdjustPage& strip = m_pPage->GetAdjustPage();
    CPanelSprite& panel = strip.GetPanel();
    const wxRect rc = panel.GetItem(MENU_CAT_COLOR)->rect;
    ClickAt(panel.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    CSMenu& menu = strip.GetPopupMenu();
    ASSERT_TRUE(WaitForMenu(menu)) << "the click did not pop the colour category";
    size_t nCommands = 0;
    for (size_t i = 0; i < menu.GetItemCount(); i++)
    {
        const SPRITE_MENU_ITEM& item = menu.GetItem(i);
        if (item.IsSeparator())
            continue;
        ++nCommands;
        EXPECT_EQ(CEditCommandRoutes::IsBuilt(item.nCommandID), item.bEnable) << item.nCommandID;
    }
    EXPECT_EQ(9u, nCommands);
    EXPECT_FALSE(menu.GetItem(static_cast<size_t>(menu.FindItem(nullptr, CMD_WHITE_BALANCE))).bEnable);
    const uint64_t nFrames = m_pWindow->GetFrameCount();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetFrameCount() > nFrames + 3; }));
    EXPECT_FALSE(m_pWindow->WriteScreen("edit-router-colour-menu").empty());

    // A greyed item clicked does nothing.
    m_host.m_rgCalls.clear();
    m_pWindow->ClearMessages();
    ClickItem(menu, CMD_WHITE_BALANCE);
    const uint64_t nAfter = m_pWindow->GetFrameCount();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetFrameCount() > nAfter + 3; }));
    EXPECT_TRUE(m_pWindow->Messages().To(m_pPage.get(), MSG_MENU_COMMAND).empty());
    EXPECT_TRUE(m_host.m_rgCalls.empty());
}

TEST_F(EditRouterXvfb, ClickOnAboutInTheHelpMenuOpensAbout)
{
    CSAdjustPage& strip = m_pPage->GetAdjustPage();
    CSMenu& menu = strip.GetPopupMenu();
    PrepareMenu(&menu, MENU_CAT_HELP, nullptr, &m_pPage->GetDoc());
    const wxRect rcPage = m_pPage->m_rectInParent;
    ASSERT_TRUE(PopupMenu(m_pWindow.get(), &menu, wxPoint(rcPage.x + 200, rcPage.y + 20), /*bDown=*/true,
                          /*bRight=*/true, m_pPage.get()));
    ASSERT_TRUE(WaitForMenu(menu)) << "the help category did not pop";
    bool bAboutShown = false;
    m_pWindow->ExpectModal([&](CPopupSprite& popup) {
        bAboutShown = dynamic_cast<CAboutSprite*>(&popup) != nullptr;
        popup.RequestClose();
    });
    ClickItem(menu, CMD_ABOUT);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_host.CallsOf("about").empty(); }))
        << "the About item never reached the main window";
    EXPECT_TRUE(bAboutShown) << "the About popup ran its loop";
    EXPECT_EQ(std::vector<std::string>{"about"}, m_host.CallsOf("about"));
}
} // namespace
