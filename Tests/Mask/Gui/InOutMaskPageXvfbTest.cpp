// The in/out page in the real render window on an X display, on the program's main road: opened over an editor page
// on a synthetic composite whose trimap lies in channels 0 and 1, Space pressed through the X server runs the real
// matting on the real worker, and the render thread draws the extracted object, the parameter page with its
// extraction button and the return button. The screenshots stay in the build tree
// (<build>/RenderWindow/inout-page-xvfb*.png) for a person to look at.
#include <memory>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
constexpr int BAND_RADIUS = 4;

// The stage with the in/out page, the real worker reporting to the window, and the composite's trimap.
class InOutMaskPageXvfb : public CMaskPageWorkerStage<CInOutMaskPage>
{
protected:
    void SetUp() override
    {
        CMaskPageWorkerStage::SetUp();
        if (HasFatalFailure())
            return;
        m_pTrimap = SyntheticComposite::MakeTrimap(*m_comp.pAlpha, BAND_RADIUS);
        ASSERT_TRUE(m_pTrimap);
    }

    std::unique_ptr<CChannel8> m_pTrimap;
};

TEST_F(InOutMaskPageXvfb, SpaceThroughTheXServerExtractsTheMarkedObjectAndTheWindowShowsIt)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
    CMaskDoc& doc = m_pPage->GetDoc();
    auto pInside = std::make_shared<CChannel8>();
    auto pOuter = std::make_shared<CChannel8>();
    ASSERT_TRUE(SplitTrimap(*m_pTrimap, pInside.get(), pOuter.get()));
    doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = pInside;
    doc.m_rgpChannels[MASK_CHANNEL_OUTER] = pOuter;
    doc.SetContentChangedFlag();
    m_pPage->GetParamPage().UpdateInterface();
    CSButton& btnApply = m_pPage->GetParamPage().GetApplyButton();
    ASSERT_TRUE(btnApply.IsEnable());
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-page-xvfb-marked").empty());
    EXPECT_TRUE(btnApply.IsVisible(true)) << "the side column shows the parameter page";
    EXPECT_GE(GreySpread(screen, btnApply.ClientToTop(wxRect(0, 0, 210, 40))), 20);

    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Char(WXK_SPACE));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->IsRunBusy(); }));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pPage->IsRunBusy(); }));

    // The result is the engine's, recorded as the one step; the object is drawn over the view's checkerboard.
    EXPECT_EQ(1, m_pPage->GetHistory().GetTotalStep());
    EXPECT_TRUE(m_pPage->GetReturnButton().IsEnable());
    EXPECT_FALSE(m_pPage->GetParamPage().m_bShowInside) << "the marks are hidden to show the result";
    uint32_t nPartial = 0;
    for (uint32_t i = 0; i < doc.m_imgWork.m_nTotalPixel; ++i)
        nPartial += doc.m_imgWork.m_pBits[i].a != 0 && doc.m_imgWork.m_pBits[i].a != 65535;
    EXPECT_GT(nPartial, 0u);
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-page-xvfb-extracted").empty());
    CMaskView& view = m_pPage->GetView();
    const wxRect rcPicture = view.ClientToTop(view.m_rectPicture);
    EXPECT_EQ(wxSize(int(PHOTO_WIDTH), int(PHOTO_HEIGHT)), rcPicture.GetSize());
    EXPECT_GE(GreySpread(screen, rcPicture), 60);
    EXPECT_EQ(std::wstring(Str("maskinoutapply")), btnApply.GetText());
}
} // namespace
