// The command router on a real X display: a click through the X server on the command strip's colour button pops the
// colour category with its commands that wait for their dialogs greyed (photographed into the build tree for a person
// to look at), and a click on "menuAbout" in the help category reaches the main window, whose About popup opens on
// the window. The main window is a recording one whose About is the program's own About popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Src/Dialogs/General/AboutSprite.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Tests/Trevix/Edit/Commands/TestEditDialog.h"
#include "Tests/Trevix/Gui/EditPageXvfbStage.h"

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

class EditRouterXvfb : public CEditPageXvfbStage<CAboutEditHost>
{
protected:
    void SetUp() override
    {
        CEditPageXvfbStage::SetUp();
        m_host.m_pWindow = m_pWindow.get();
    }
};

TEST_F(EditRouterXvfb, ColourMenuPopsWithItsUnbuiltCommandsGreyed)
{
    const CTestEditDialog::CWithoutDialog unbuilt(CMD_COLOR_ENHANCE);
    ASSERT_TRUE(unbuilt.IsReplaced());
    CSAdjustPage& strip = m_pPage->GetAdjustPage();
    ClickStripButton(MENU_CAT_COLOR);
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
    EXPECT_FALSE(menu.GetItem(static_cast<size_t>(menu.FindItem(nullptr, CMD_COLOR_ENHANCE))).bEnable);
    ASSERT_TRUE(m_pWindow->WaitForRepaints(3));
    EXPECT_FALSE(m_pWindow->WriteScreen("edit-router-colour-menu").empty());

    // A greyed item clicked does nothing.
    m_host.m_rgCalls.clear();
    m_pWindow->ClearMessages();
    ClickItem(menu, CMD_COLOR_ENHANCE);
    ASSERT_TRUE(m_pWindow->WaitForRepaints(3));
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
