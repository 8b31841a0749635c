// The colour-key page in the real render window on an X display: opened over an editor page on a green-screen
// composite, the picker chosen and the backdrop clicked through the X server, the real colour key run on the real
// worker, and the side page with the hue band of the picked colour drawn by the render thread, compared with goldens.
// The screenshots stay in the build tree (<build>/RenderWindow/chromakey-page-xvfb*.png) for a person to look at.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Tests/Common/ButtonLabelFit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
// Controls drawn by the same code on the same fonts; the margin covers blending steps of the display path.
constexpr int TOLERANCE = 2;
// The side page's rows from the sliders' captions down.
constexpr int SETTINGS_TOP = 56;

class ChromakeyPageXvfb : public CMaskPageWorkerStage<CBlueMaskPage>
{
protected:
    void SetUp() override
    {
        CMaskPageWorkerStage::SetUp();
        if (HasFatalFailure())
            return;
        m_screen = ScreenComposite::Make(PHOTO_WIDTH, PHOTO_HEIGHT, SEED, ScreenComposite::SCREEN::GREEN);
        ASSERT_TRUE(m_screen.pImage);
    }

    // The part of the screen a sprite covers (from the client row nTop down), opaque.
    static std::unique_ptr<CHalvicImage8> Cut(const CHalvicImage8& screen, const CSprite& sprite, int nTop = 0)
    {
        const wxSize size = sprite.m_rectInParent.GetSize();
        const wxRect rc = sprite.ClientToTop(wxRect(0, nTop, size.x, size.y - nTop));
        auto pArea = std::make_unique<CHalvicImage8>();
        CHalvicImage8& area = *pArea;
        EXPECT_TRUE(area.Create(rc.width, rc.height));
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x)
            {
                CPixel8 px = screen.GetPixel(rc.x + x, rc.y + y);
                px.a = 255;
                area.PutPixel(x, y, px);
            }
        return pArea;
    }
    // Settles until the side page looks the same in two frames in a row (the controls' hover and fade animations have
    // run out); false when it does not come to rest within the rounds or a frame does not come.
    bool SettleStill(CHalvicImage8* pScreen)
    {
        constexpr int MAX_ROUNDS = 100;
        std::unique_ptr<CHalvicImage8> pLast;
        for (int nRound = 0; nRound < MAX_ROUNDS; ++nRound)
        {
            if (!Settle(pScreen))
                return false;
            auto pNow = Cut(*pScreen, m_pPage->GetParamPage());
            if (pLast && std::equal(pNow->m_pBits, pNow->m_pBits + pNow->m_nTotalPixel, pLast->m_pBits))
                return true;
            pLast = std::move(pNow);
        }
        return false;
    }
    // A click through the X server at a window point of the sprite.
    bool ClickAt(const CSprite& sprite, wxPoint pt)
    {
        const wxPoint ptScreen = m_pWindow->ClientToScreen(sprite.ClientToTop(pt));
        wxUIActionSimulator sim;
        return sim.MouseMove(ptScreen) && CTestRenderWindow::PumpUntil([] { return true; }) && sim.MouseClick();
    }

    SyntheticComposite::COMPOSITE m_screen;
};

TEST_F(ChromakeyPageXvfb, APickThroughTheXServerKeysTheBackdropAndTheSidePageShowsTheHueBand)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_screen.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
    CBlueMaskParamPage& param = m_pPage->GetParamPage();
    CHalvicImage8 screen;
    ASSERT_TRUE(SettleStill(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("chromakey-page-xvfb-opened").empty());
    EXPECT_TRUE(param.GetHueRange().IsVisible(true)) << "the side column shows the parameter page";
    EXPECT_TRUE(Golden::MatchesPng("Mask/ChromakeyBandGrey.png", *Cut(screen, param.GetHueRange()), TOLERANCE));

    // The picker's button, then the backdrop near the top edge of the photo.
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    ASSERT_TRUE(ClickAt(param.GetPickerButton(), wxPoint(20, 20)));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->GetView().GetTool() == &param.GetPicker(); }));
    const wxPoint ptBackdrop(int(PHOTO_WIDTH) / 2, 6);
    CMaskView& view = m_pPage->GetView();
    ASSERT_TRUE(ClickAt(view, view.SrcToClient(ptBackdrop)));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pPage->GetSamples().empty(); }));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pPage->IsRunBusy(); }));
    EXPECT_EQ(ptBackdrop, m_pPage->GetSamples()[0].pt);
    EXPECT_EQ(nullptr, view.GetTool()) << "the pick put the picker down";
    EXPECT_FALSE(param.GetPickerButton().IsChecked());

    // The key's result is the one step; the backdrop is keyed out and the object kept.
    EXPECT_EQ(1, m_pPage->GetHistory().GetTotalStep());
    EXPECT_TRUE(m_pPage->GetReturnButton().IsEnable());
    EXPECT_TRUE(param.GetBatchButton().IsEnable());
    EXPECT_TRUE(ButtonLabelFit::LabelFits(param.GetApplyButton())) << "the apply button's label after a run";
    const CHalvicImage16& work = m_pPage->GetDoc().m_imgWork;
    EXPECT_LT(work.GetPixel(ptBackdrop.x, ptBackdrop.y).a, 2000);
    ASSERT_TRUE(SettleStill(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("chromakey-page-xvfb-keyed").empty());
    EXPECT_TRUE(Golden::MatchesPng("Mask/ChromakeyBandGreen.png", *Cut(screen, param.GetHueRange()), TOLERANCE));
    // The settings under the picker row (the picker button's hover look fades with the window's clock).
    EXPECT_TRUE(Golden::MatchesPng("Mask/ChromakeySidePage.png", *Cut(screen, param, SETTINGS_TOP), TOLERANCE));
}
} // namespace
