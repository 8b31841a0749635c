// A matting page in the real render window on an X display: opened over an editor page of the window's tab frame on a
// synthetic photo, as the main window opens one, and given a run's result, it is drawn by the render thread (the
// extraction in the view, the tool page's icons in the side column, the buttons, the page's ground) and answers a
// click through the X server on a show-mode item. The screenshot stays in the build tree
// (<build>/RenderWindow/mask-page-xvfb*.png) for a person to look at.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Mask/Pages/MaskPage.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
using MaskPageXvfb = CMaskPageXvfbStage<CMaskPage>;

TEST_F(MaskPageXvfb, OpensOverTheEditorPageAndIsDrawnByTheRenderThread)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
    EXPECT_EQ(m_pPage.get(), m_pFrame->GetCurPage());
    EXPECT_FALSE(m_pEditPage->IsVisible(false)) << "the editor page is behind the matting page";
    // A run's result: the object's colour with its alpha. The return button wakes up.
    CMaskDoc& doc = m_pPage->GetDoc();
    for (uint32_t y = 0; y < PHOTO_HEIGHT; ++y)
        for (uint32_t x = 0; x < PHOTO_WIDTH; ++x)
        {
            CPixel16 px = *m_comp.pFore->GetBuffer(int(x), int(y));
            px.a = m_comp.pAlpha->Get(int(x), int(y));
            *doc.m_imgWork.GetBuffer(int(x), int(y)) = px;
        }
    doc.SetContentChangedFlag();
    m_pPage->GetToolPage().UpdateInterface();
    EXPECT_TRUE(m_pPage->GetReturnButton().IsEnable());
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("mask-page-xvfb").empty());

    // The extraction in the view: its picture rectangle is far from flat.
    CMaskView& view = m_pPage->GetView();
    EXPECT_EQ(1.0, view.GetRatio()) << "the photo fits at 100 %";
    const wxRect rcPicture = view.ClientToTop(view.m_rectPicture);
    EXPECT_EQ(wxSize(int(PHOTO_WIDTH), int(PHOTO_HEIGHT)), rcPicture.GetSize());
    EXPECT_GE(GreySpread(screen, rcPicture), 60) << "the photo is drawn where the view put it";
    // The tool page's icons in the side column.
    CPanelSprite& panel = m_pPage->GetToolPage().GetPanel();
    ASSERT_TRUE(panel.IsVisible(true)) << "the side column opened the tool page";
    EXPECT_GE(GreySpread(screen, panel.ClientToTop(wxRect(0, 0, 175, 105))), 60);
    // The return button under the column.
    EXPECT_GE(GreySpread(screen, m_pPage->GetReturnButton().ClientToTop(wxRect(0, 0, 154, 80))), 20);

    // A click through the X server on the black-and-white item switches the view's show mode.
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    const wxRect rcItem = panel.GetItem(CMaskToolPage::ITEM_SHOW_BW)->rect;
    const wxPoint ptItem = panel.ClientToTop(wxPoint(rcItem.x + rcItem.width / 2, rcItem.y + rcItem.height / 2));
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(ptItem)));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetShowMode() == 2; }));
    EXPECT_TRUE(panel.GetItem(CMaskToolPage::ITEM_SHOW_BW)->bChecked);
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("mask-page-xvfb-black-white").empty());
}
} // namespace
