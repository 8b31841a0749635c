// An editor page on a 320 x 240 ramp in the real render window on an X display, shared by the window tests of the
// editor's command strip: the menu icons loaded, the page below a 40-pixel strip, the window raised and active (clicks
// through the X server reach an active window only), and clicks sent through the X server. THost is the recording
// main window the page talks to. The page leaves the window before it closes. Main thread only.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MenuImage.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

template <class THost>
class CEditPageXvfbStage : public ::testing::Test
{
protected:
    // How long a click through the X server may take to reach a panel before it counts as lost.
    static constexpr int CLICK_WAIT_MS = 3000;

    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        ASSERT_TRUE(g_MenuImage.Create(g_App.m_BasicRes.GetSkinPath(L"menuicon.png").c_str(), MENU_ICON_CELL));
        m_pPage = std::make_unique<CSEditPage>(L"photo.jpg", &m_host);
        const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(320, 240);
        ASSERT_EQ(1, m_pPage->GetDoc().AddImageLayer(pImage.get(), L"background", -1));
        const wxSize size = m_pWindow->GetClientSize();
        ASSERT_TRUE(m_pPage->Create(nullptr, m_pWindow.get(), 1000, wxRect(0, 40, size.x, size.y - 40), 2));
        m_pPage->MoveSprite(0, 40, size.x, size.y - 40);
        m_pWindow->AddTopSprite(m_pPage.get());
        m_pPage->AfterChangeToCurPage();
        m_pWindow->Raise();
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }))
            << "the window never became active";
    }
    void TearDown() override
    {
        if (m_pWindow && m_pPage)
        {
            m_pWindow->ClearMenuBar();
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

    // Moves the pointer through the X server to a canvas point of the window and clicks there.
    void ClickAt(wxPoint ptCanvas)
    {
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(ptCanvas)));
        ASSERT_TRUE(sim.MouseClick());
    }
    // Clicks the middle of a command strip button. On a busy machine a click through the X server is now and then
    // lost before it reaches the window; it is sent again only while the strip has reported no click at all, so a
    // slow click is never doubled.
    void ClickStripButton(uint32_t nItem)
    {
        CSAdjustPage& strip = m_pPage->GetAdjustPage();
        CPanelSprite& panel = strip.GetPanel();
        const wxRect rc = panel.GetItem(nItem)->rect;
        for (int nTry = 0; nTry < 3; ++nTry)
        {
            ClickAt(panel.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
            if (CTestRenderWindow::PumpUntil(
                    [&] { return !m_pWindow->Messages().To(&strip, MSG_PANEL_CLICKED).empty(); }, CLICK_WAIT_MS))
                return;
        }
    }
    // Waits until the menu is the top popup and has finished opening.
    bool WaitForMenu(CSMenu& menu)
    {
        return CTestRenderWindow::PumpUntil([&] {
            return m_pWindow->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
        });
    }
    // Clicks the middle of a menu's item.
    void ClickItem(CSMenu& menu, uint32_t nCommand)
    {
        const int i = menu.FindItem(nullptr, nCommand);
        ASSERT_GE(i, 0) << nCommand;
        const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
        ClickAt(menu.ClientToTop(wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2)));
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    THost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
};
