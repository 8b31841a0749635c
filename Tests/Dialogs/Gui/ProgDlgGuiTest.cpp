// The progress box on a real X display: a job on the real worker inverts the edited document's layer while the box
// shows its bar at 50 % over a picture view of the layer, then the selection (the left half of the canvas) limits
// the change. Screenshots for a person to look at: <build>/RenderWindow/progress-box-running.png (the box over the
// picture, bar half full) and progress-box-result.png (the left half inverted, the right half as it was).
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
constexpr int PHOTO_WIDTH = 640;
constexpr int PHOTO_HEIGHT = 400;

// Inverts the top half of the destination, reports 50 %, waits at the gate, then inverts the rest.
class CHalfwayInvert : public CInvertJob
{
public:
    explicit CHalfwayInvert(CJobGate& gate) : m_gate(gate) {}
    bool DoAlgorithm() override
    {
        if (!m_pSrcImage || !m_pDstImage || m_pDstImage->m_nTotalPixel != m_pSrcImage->m_nTotalPixel)
            return false;
        const uint32_t nHalf = m_pSrcImage->m_nTotalPixel / 2;
        Invert(0, nHalf);
        SetProgress(50);
        m_gate.Pass();
        if (AssertAbort())
            return false;
        Invert(nHalf, m_pSrcImage->m_nTotalPixel);
        return true;
    }

private:
    void Invert(uint32_t nFrom, uint32_t nTo)
    {
        for (uint32_t i = nFrom; i < nTo; i++)
        {
            const CPixel16 s = m_pSrcImage->m_pBits[i];
            m_pDstImage->m_pBits[i] = CPixel16(static_cast<uint16_t>(65535 - s.r), static_cast<uint16_t>(65535 - s.g),
                                               static_cast<uint16_t>(65535 - s.b), s.a);
        }
    }
    CJobGate& m_gate;
};

class ProgDlgGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    // Repaints the sprite, waits until a frame composed after now has been painted, then writes the screen.
    void Shoot(CMessageSprite& sprite, const std::string& szName)
    {
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        const uint64_t nPaints = m_pWindow->GetPaintCount();
        sprite.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
        EXPECT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }));
        EXPECT_FALSE(m_pWindow->WriteScreen(szName).empty());
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
};
} // namespace

TEST_F(ProgDlgGui, TheBoxShowsItsBarOverTheCanvasAndOnlyTheSelectedHalfChanges)
{
    COVDoc doc;
    {
        auto pPhoto = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
        ASSERT_TRUE(pPhoto);
        ASSERT_EQ(1, doc.AddImageLayer(pPhoto.get(), L"photo", -1));
    }
    ASSERT_TRUE(doc.m_chSelection.Create(PHOTO_WIDTH, PHOTO_HEIGHT));
    for (int y = 0; y < PHOTO_HEIGHT; y++)
        std::memset(doc.m_chSelection.GetBuffer(0, y), 255, PHOTO_WIDTH / 2);
    for (int y = 0; y < PHOTO_HEIGHT; y++)
        std::memset(doc.m_chSelection.GetBuffer(PHOTO_WIDTH / 2, y), 0, PHOTO_WIDTH - PHOTO_WIDTH / 2);
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));

    CTestDialogHost host;
    host.m_pDoc = &doc;
    auto pView = std::make_unique<CSPicView>();
    ASSERT_TRUE(pView->Create(nullptr, m_pWindow, 900, wxRect(20, 60, 900, 600), 5));
    m_pWindow->AddTopSprite(pView.get());
    pView->SetBitmap(doc.GetCurImage(), L"Photo", true);

    const size_t nTopSprites = m_pWindow->GetTopSprites().size();
    bool bOk = false;
    {
        CTestAlgorithmWorker worker(/*nHelpers=*/2, m_pWindow);
        ASSERT_TRUE(worker.Started());
        CJobGate gate;
        CHalfwayInvert job(gate);
        m_pWindow->ExpectModal([&](CPopupSprite& popup) {
            gate.WaitEntered(1);
            CAlgorithmDialog& box = static_cast<CAlgorithmDialog&>(popup);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return popup.m_nAlpha == 255 && box.GetProgress() == 50; }));
            Shoot(popup, "progress-box-running");
            // The job goes on; its end closes the box (waited for here, where the test's pumping delivers it).
            gate.Open();
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return box.GetEndCode() != 0; }));
        });
        bOk = ProgressBox(CAlgorithmJob(job), L"Inverting the selection", nullptr);
        EXPECT_FALSE(worker.Worker().IsBusy());
    }
    EXPECT_TRUE(bOk);

    // The result: the left half inverted, the right half bit for bit as it was.
    const CHalvicImage16& result = *doc.GetCurImage();
    for (int y = 0; y < PHOTO_HEIGHT; y += 7)
        for (int x = 0; x < PHOTO_WIDTH; x += 5)
        {
            const CPixel16 o = original.GetPixel(x, y);
            const CPixel16 r = result.GetPixel(x, y);
            if (x < PHOTO_WIDTH / 2)
                ASSERT_EQ(65535 - o.g, r.g) << x << "," << y;
            else
                ASSERT_EQ(o, r) << x << "," << y;
        }
    // The fade over the closed box ends first, so the picture shows the result alone.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetTopSprites().size() == nTopSprites; }));
    pView->SetBitmap(doc.GetCurImage(), L"Photo", true);
    Shoot(*pView, "progress-box-result");

    m_pWindow->RemoveMe(pView.get());
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pWindow->IsTopSprite(pView.get()); }));
    pView.reset();
}
