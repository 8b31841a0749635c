// The real render window on an X display with a matting page of type TPage ready to open in it, shared by the
// window tests of the matting pages: the window with a tab frame and an editor page in it, a synthetic photo, the
// undo file in the test's folder, a wait until the render thread has drawn and the window painted, and the spread
// of grey levels that tells a drawn area from a flat one. The pages leave the window and go before it closes, as
// the main window closes its pages first. Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"
#include "Tests/Support/TestRenderWindow.h"

namespace MaskPageXvfbKit
{
constexpr uint32_t PHOTO_WIDTH = 480;
constexpr uint32_t PHOTO_HEIGHT = 360;
constexpr uint32_t SEED = 11;
const wxSize WINDOW_SIZE(1100, 760);

// The editor page the matting page is opened from: a flat page of the editor's kind.
class CEditPageStandIn : public CSTabPage
{
public:
    CEditPageStandIn() : CSTabPage(L"photo.jpg") { m_nClassID |= SPRITE_KIND_EDIT_PAGE; }
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(90, 92, 96, 255));
        UpdateRectangle(wxRect(), true);
        return true;
    }
};

inline bool ReturnNothing(void* /*pPage*/)
{
    return false;
}

// The spread of grey levels of the screen inside a rectangle (window coordinates): 0 for a flat area.
inline int GreySpread(const CHalvicImage8& screen, const wxRect& rc)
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

template <class TPage>
class CMaskPageXvfbStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTempFileNamer(&m_namer);
        m_pWindow = CTestRenderWindow::Open(WINDOW_SIZE);
        ASSERT_TRUE(m_pWindow);
        m_comp = SyntheticComposite::Make(PHOTO_WIDTH, PHOTO_HEIGHT, SEED);
        ASSERT_TRUE(m_comp.pImage);
        m_pFrame = std::make_unique<CSTabFrame>();
        m_pEditPage = std::make_unique<CEditPageStandIn>();
        m_pPage = std::make_unique<TPage>(Str("pageInout"));
        ASSERT_TRUE(m_pFrame->Create(nullptr, m_pWindow, 1, wxRect(wxPoint(0, 0), WINDOW_SIZE), 20));
        m_pWindow->AddTopSprite(m_pFrame.get());
        ASSERT_GE(m_pFrame->AddPage(m_pEditPage.get()), 0);
    }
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
            OnPagesGone();
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
        SetTempFileNamer(nullptr);
    }
    // The pages are gone and the window is about to close: what the test added on the window goes now.
    virtual void OnPagesGone() {}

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
    SyntheticComposite::COMPOSITE m_comp;
    std::unique_ptr<CSTabFrame> m_pFrame;
    std::unique_ptr<CEditPageStandIn> m_pEditPage;
    std::unique_ptr<TPage> m_pPage;
};

// The stage with the real worker reporting to the window, for the pages that run matting: it starts once the window
// is open and stops before the window closes.
template <class TPage>
class CMaskPageWorkerStage : public CMaskPageXvfbStage<TPage>
{
protected:
    void SetUp() override
    {
        CMaskPageXvfbStage<TPage>::SetUp();
        if (this->HasFatalFailure())
            return;
        m_pWorker = std::make_unique<CTestAlgorithmWorker>(HELPERS_AUTOMATIC, this->m_pWindow.get());
        ASSERT_TRUE(m_pWorker->Started());
        CAlgorithmDialog::SetWorker(&m_pWorker->Worker());
    }
    void OnPagesGone() override
    {
        CAlgorithmDialog::SetWorker(nullptr);
        m_pWorker.reset();
    }
    void TearDown() override
    {
        CMaskPageXvfbStage<TPage>::TearDown();
        CAlgorithmDialog::SetWorker(nullptr);
    }

    std::unique_ptr<CTestAlgorithmWorker> m_pWorker;
};
} // namespace MaskPageXvfbKit
