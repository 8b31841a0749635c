// A matting page in the real render window on an X display: opened over an editor page of the window's tab frame on a
// synthetic photo, as the main window opens one, and given a run's result, it is drawn by the render thread (the
// extraction in the view, the tool page's icons in the side column, the buttons, the page's ground) and answers a
// click through the X server on a show-mode item. The screenshot stays in the build tree (<build>/RenderWindow/mask-page-xvfb*.png) for a person to
// look at.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Mask/MaskPage.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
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

class MaskPageXvfb : public ::testing::Test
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
        m_pPage = std::make_unique<CMaskPage>(L"pageInout");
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
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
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
    SyntheticComposite::COMPOSITE m_comp;
    std::unique_ptr<CSTabFrame> m_pFrame;
    std::unique_ptr<CEditPageStandIn> m_pEditPage;
    std::unique_ptr<CMaskPage> m_pPage;
};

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
