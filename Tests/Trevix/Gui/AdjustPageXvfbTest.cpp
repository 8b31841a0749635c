// The editor's command strip on a real X display: a click through the X server on the "masking" button pops the
// layer category beside it (photographed into the build tree for a person to look at), and a click on its in/out
// item reaches the main window's MaskImage with the current layer's image. The main window is a recording one, since
// the program's own opens no matting page yet. The page's native menu bar is a real bar of the window library: its
// update requests reach the strip and its choices reach the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Gui/EditPageXvfbStage.h"

namespace
{
using AdjustPageXvfb = CEditPageXvfbStage<CRecordingEditHost>;

TEST_F(AdjustPageXvfb, ClickOnMaskingPopsTheLayerMenuAndItsInOutItemReachesMaskImage)
{
    CSAdjustPage& strip = m_pPage->GetAdjustPage();
    CPanelSprite& panel = strip.GetPanel();
    const wxRect rc = panel.GetItem(MENU_CAT_LAYER)->rect;
    ClickStripButton(MENU_CAT_LAYER);
    CSMenu& menu = strip.GetPopupMenu();
    ASSERT_TRUE(WaitForMenu(menu)) << "the click did not pop the layer category: "
        << CMessageTap::Describe(m_pWindow->Messages().To(&strip, MSG_PANEL_CLICKED));
    ASSERT_EQ(6u, menu.GetItemCount());
    EXPECT_EQ(CMD_MASK_BLUE, menu.GetItem(0).nCommandID);
    EXPECT_EQ(panel.ClientToTop(wxPoint(rc.x + rc.width, rc.y)).x, menu.m_rectInParent.x);
    // A few frames with the menu settled, then the picture for a person to look at.
    ASSERT_TRUE(m_pWindow->WaitForRepaints(3));
    EXPECT_FALSE(m_pWindow->WriteScreen("adjust-page-masking-popup").empty());

    ClickItem(menu, CMD_MASK_INOUT);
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
