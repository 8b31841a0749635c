// The editor's command strip on a real X display: a click through the X server on the "masking" button pops the
// layer category beside it (photographed into the build tree for a person to look at), and a click on its in/out
// item reaches the main window's MaskImage with the current layer's image. The main window is a recording one, since
// the program's own opens no matting page yet. The page's native menu bar is a real bar of the window library: its
// update requests reach the strip and its choices reach the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/EditCommandIds.h"
#include "Src/Trevix/Edit/EditPage.h"
#include "Src/Trevix/MenuImage.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Edit/EditPageFixture.h"

namespace
{
// How long a click through the X server may take to reach the panel before it counts as lost.
constexpr int CLICK_WAIT_MS = 3000;

class AdjustPageXvfb : public ::testing::Test
{
protected:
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
        // Clicks through the X server reach an active window only.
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

    wxWeakRef<CTestRenderWindow> m_pWindow;
    CRecordingEditHost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
};

TEST_F(AdjustPageXvfb, ClickOnMaskingPopsTheLayerMenuAndItsInOutItemReachesMaskImage)
{
    CSAdjustPage& strip = m_pPage->GetAdjustPage();
    CPanelSprite& panel = strip.GetPanel();
    const wxRect rc = panel.GetItem(MENU_CAT_LAYER)->rect;
    // On a busy machine a click through the X server is now and then lost before it reaches the window; it is sent
    // again only while the panel has reported no click at all, so a slow click is never doubled.
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        ClickAt(panel.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
        if (CTestRenderWindow::PumpUntil(
                [&] { return !m_pWindow->Messages().To(&strip, MSG_PANEL_CLICKED).empty(); }, CLICK_WAIT_MS))
            break;
    }
    CSMenu& menu = strip.GetPopupMenu();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
        return m_pWindow->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
    })) << "the click did not pop the layer category: "
        << CMessageTap::Describe(m_pWindow->Messages().To(&strip, MSG_PANEL_CLICKED));
    ASSERT_EQ(6u, menu.GetItemCount());
    EXPECT_EQ(CMD_MASK_BLUE, menu.GetItem(0).nCommandID);
    EXPECT_EQ(panel.ClientToTop(wxPoint(rc.x + rc.width, rc.y)).x, menu.m_rectInParent.x);
    // A few frames with the menu settled, then the picture for a person to look at.
    const uint64_t nFrames = m_pWindow->GetFrameCount();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetFrameCount() > nFrames + 3; }));
    EXPECT_FALSE(m_pWindow->WriteScreen("adjust-page-masking-popup").empty());

    const int i = menu.FindItem(nullptr, CMD_MASK_INOUT);
    ASSERT_GE(i, 0);
    const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
    ClickAt(menu.ClientToTop(wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2)));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_host.CallsOf("mask:").empty(); }))
        << "the in/out item never reached MaskImage";
    EXPECT_EQ(std::vector<std::string>{"mask:1:320x240:-"}, m_host.CallsOf("mask:"));
    EXPECT_EQ(m_pPage->GetDoc().GetCurImage(), m_host.m_pMaskedImage);
}

TEST_F(AdjustPageXvfb, NativeBarAnswersUpdatesThroughTheStripAndDeliversChoicesToThePage)
{
    CNativeMenuBar& bar = m_pWindow->GetNativeMenuBar();
    // One recorded step: undo is off; a second layer turns barrel distortion off.
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"open", false, 0, nullptr, 0));
    const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(40, 40);
    ASSERT_GT(m_pPage->GetDoc().AddImageLayer(pImage.get(), L"second", -1), 0);
    const struct
    {
        uint32_t nID;
        bool bEnabled;
    } rgCases[] = {{CMD_UNDO, false}, {CMD_REDO, false}, {CMD_BARREL, false}};
    for (const auto& c : rgCases)
    {
        wxUpdateUIEvent evt(static_cast<wxWindowID>(c.nID));
        bar.OnUpdateMenu(evt);
        EXPECT_TRUE(evt.GetSetEnabled()) << c.nID << " is on the bar and answered by the strip";
        EXPECT_EQ(c.bEnabled, evt.GetEnabled()) << c.nID;
    }
    wxUpdateUIEvent notOnBar(wxID_HIGHEST + 77);
    bar.OnUpdateMenu(notOnBar);
    EXPECT_FALSE(notOnBar.GetSetEnabled());

    wxCommandEvent choice(wxEVT_MENU, static_cast<int>(CMD_MASK_INOUT));
    bar.OnHelpMenuProcess(choice);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_host.CallsOf("mask:").empty(); }));
    EXPECT_EQ(std::vector<std::string>{"mask:1:40x40:-"}, m_host.CallsOf("mask:")) << "the current (top) layer";
}
} // namespace
