// The in/out page in the real render window on an X display, on the program's main road: opened over an editor page
// on a synthetic composite whose trimap lies in channels 0 and 1, Space pressed through the X server runs the real
// matting on the real worker, and the render thread draws the extracted object, the parameter page with its
// extraction button and the return button. The screenshots stay in the build tree
// (<build>/RenderWindow/inout-page-xvfb*.png) for a person to look at.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Dialogs/AlgorithmDialog.h"
#include "Src/Mask/InOutMaskPage.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
constexpr uint32_t PHOTO_WIDTH = 480;
constexpr uint32_t PHOTO_HEIGHT = 360;
constexpr uint32_t SEED = 11;
constexpr int BAND_RADIUS = 4;
const wxSize WINDOW_SIZE(1100, 760);

class CEditPageStandIn : public CSTabPage
{
public:
    CEditPageStandIn() : CSTabPage(L"photo.jpg") { m_nClassID |= SPRITE_KIND_EDIT_PAGE; }
};

bool ReturnNothing(void* /*pPage*/)
{
    return false;
}

// The spread of grey levels of the screen inside a rectangle (window coordinates): 0 for a flat area.
int GreySpread(const CHalvicImage8& screen, const wxRect& rc)
{
    int nMin = 255;
    int nMax = 0;
    for (int y = std::max(rc.y, 0); y < std::min(rc.y + rc.height, int(screen.m_nHeight)); ++y)
        for (int x = std::max(rc.x, 0); x < std::min(rc.x + rc.width, int(screen.m_nWidth)); ++x)
        {
            const int g = screen.GetPixel(x, y).GetGray2();
            nMin = std::min(nMin, g);
            nMax = std::max(nMax, g);
        }
    return nMax - nMin;
}

class InOutMaskPageXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTempFileNamer(&m_namer);
        m_pWindow = CTestRenderWindow::Open(WINDOW_SIZE);
        ASSERT_TRUE(m_pWindow);
        m_pWorker = std::make_unique<CTestAlgorithmWorker>(HELPERS_AUTOMATIC, m_pWindow.get());
        ASSERT_TRUE(m_pWorker->Started());
        CAlgorithmDialog::SetWorker(&m_pWorker->Worker());
        m_comp = SyntheticComposite::Make(PHOTO_WIDTH, PHOTO_HEIGHT, SEED);
        ASSERT_TRUE(m_comp.pImage);
        m_pTrimap = SyntheticComposite::MakeTrimap(*m_comp.pAlpha, BAND_RADIUS);
        ASSERT_TRUE(m_pTrimap);
        m_pFrame = std::make_unique<CSTabFrame>();
        m_pEditPage = std::make_unique<CEditPageStandIn>();
        m_pPage = std::make_unique<CInOutMaskPage>(Str("pageInout"));
        ASSERT_TRUE(m_pFrame->Create(nullptr, m_pWindow, 1, wxRect(wxPoint(0, 0), WINDOW_SIZE), 20));
        m_pWindow->AddTopSprite(m_pFrame.get());
        ASSERT_GE(m_pFrame->AddPage(m_pEditPage.get()), 0);
    }
    // The pages leave the window and go before it closes, as the main window closes its pages first.
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pPage->OnClose();
            if (m_pFrame->FindPageAt(m_pPage.get()) >= 0)
                m_pFrame->RemovePage(m_pPage.get());
            m_pFrame->RemovePage(m_pEditPage.get());
            m_pWindow->RemoveMe(m_pFrame.get());
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pWindow->IsTopSprite(m_pFrame.get()); }));
            m_pPage.reset();
            m_pEditPage.reset();
            m_pFrame.reset();
            CAlgorithmDialog::SetWorker(nullptr);
            m_pWorker.reset();
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
        CAlgorithmDialog::SetWorker(nullptr);
        SetTempFileNamer(nullptr);
    }

    // Waits until the render thread drew the window as it is now and it was painted; the screen.
    bool Settle(CHalvicImage8* pScreen)
    {
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            const uint64_t nFrames = m_pWindow->GetFrameCount();
            const uint64_t nPaints = m_pWindow->GetPaintCount();
            m_pPage->SetRedrawFlag();
            if (!CTestRenderWindow::PumpUntil(
                    [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }))
                return false;
        }
        return m_pWindow->CopyScreen(pScreen);
    }

    CTempDir m_dir;
    HistoryTest::CFolderNamer m_namer{m_dir.Path()};
    wxWeakRef<CTestRenderWindow> m_pWindow;
    std::unique_ptr<CTestAlgorithmWorker> m_pWorker;
    SyntheticComposite::COMPOSITE m_comp;
    std::unique_ptr<CChannel8> m_pTrimap;
    std::unique_ptr<CSTabFrame> m_pFrame;
    std::unique_ptr<CEditPageStandIn> m_pEditPage;
    std::unique_ptr<CInOutMaskPage> m_pPage;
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
