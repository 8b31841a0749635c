// The mask view in the real render window on an X display: a synthetic composite (a textured object with soft
// edges, strands and a see-through band, cut out of its backdrop) in the four show modes, and on an in/out page with
// the trimap tint, a stroke and a tool's line on the overlay, each drawn by the render thread and compared with its
// golden in Tests/Data/Mask at a small per-channel tolerance. The screenshots stay in the build tree
// (<build>/RenderWindow/mask-view-*.png) for a person to look at.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Src/Mask/View/MaskView.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
constexpr uint32_t PHOTO_WIDTH = 480;
constexpr uint32_t PHOTO_HEIGHT = 360;
constexpr uint32_t SEED = 7;
const wxRect VIEW_RECT(100, 60, 640, 520);
// The composition is exact; the window's merge of the view's canvas may round a blended value by one.
constexpr int TOLERANCE = 2;

class CScreenPage : public IMaskViewPage
{
public:
    bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) override
    {
        if (!m_bInOut)
            return false;
        *pSwitches = m_switches;
        return true;
    }
    bool IsRunBusy() override { return false; }

    bool m_bInOut = false;
    MASK_VIEW_SWITCHES m_switches;
};

// A tool that draws an outline in progress, as the outline tools do.
class CLineTool : public CMaskTool
{
public:
    void OnRender(CHalvicImage8* pCanvas, unsigned int) override
    {
        DrawContrastLine(pCanvas, m_rgPoints.data(), m_rgPoints.size(), /*bClosed=*/false);
    }
    std::vector<wxPoint> m_rgPoints;
};

class MaskViewScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        // The working image: the object's colour with the true alpha; the original: the composite itself.
        SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_WIDTH, PHOTO_HEIGHT, SEED);
        ASSERT_TRUE(comp.pImage && comp.pFore && comp.pAlpha);
        ASSERT_TRUE(m_doc.Create(comp.pImage.get()));
        for (uint32_t y = 0; y < PHOTO_HEIGHT; ++y)
            for (uint32_t x = 0; x < PHOTO_WIDTH; ++x)
            {
                CPixel16 px = *comp.pFore->GetBuffer(int(x), int(y));
                px.a = comp.pAlpha->Get(int(x), int(y));
                *m_doc.m_imgWork.GetBuffer(int(x), int(y)) = px;
            }
        m_pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, /*nRadius=*/6);
        ASSERT_TRUE(m_pTrimap);
        m_view.SetInterface(&m_doc, nullptr);
        m_view.SetPageSeam(&m_page);
        ASSERT_TRUE(m_view.Create(nullptr, m_pWindow, 3, VIEW_RECT, 20));
        m_pWindow->AddTopSprite(&m_view);
        m_view.MoveSprite(VIEW_RECT);
        m_view.FindBestFit();
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_view.SelectTool(nullptr);
            m_pWindow->RemoveMe(&m_view);
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    // Waits until the render thread has drawn the view as it is now and the window has painted it, writes the
    // screenshot and compares the display area with the golden.
    void ExpectShot(const std::string& szName)
    {
        // Two repaints: the frame that ends first may have begun before the change; one that begins after it ended
        // began after the change too. The window composes only when something changed, so each asks for one.
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            const uint64_t nFrames = m_pWindow->GetFrameCount();
            const uint64_t nPaints = m_pWindow->GetPaintCount();
            m_view.SetRedrawFlag();
            ASSERT_TRUE(CTestRenderWindow::PumpUntil(
                [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }));
        }
        EXPECT_FALSE(m_pWindow->WriteScreen(szName).empty());
        CHalvicImage8 screen;
        ASSERT_TRUE(m_pWindow->CopyScreen(&screen));
        const wxRect rcShow = m_view.GetRectShow();
        CHalvicImage8 area;
        ASSERT_TRUE(area.Create(rcShow.width, rcShow.height));
        for (int y = 0; y < rcShow.height; ++y)
            for (int x = 0; x < rcShow.width; ++x)
            {
                CPixel8 px = screen.GetPixel(VIEW_RECT.x + rcShow.x + x, VIEW_RECT.y + rcShow.y + y);
                px.a = 255; // the screen has no alpha
                area.PutPixel(x, y, px);
            }
        EXPECT_TRUE(Golden::MatchesPng("Mask/" + szName + ".png", area, TOLERANCE));
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    CMaskDoc m_doc;
    CScreenPage m_page;
    CLineTool m_tool;
    std::unique_ptr<CChannel8> m_pTrimap;
    CMaskView m_view; // last: it goes first
};
} // namespace

TEST_F(MaskViewScreen, FourShowModes)
{
    ASSERT_EQ(1.0, m_view.GetRatio()) << "the photo fits at 100 %";
    const char* const rgNames[] = {"", "mask-view-normal", "mask-view-black-white", "mask-view-alpha",
                                   "mask-view-colour"};
    for (int nMode = MV_SM_NORMAL; nMode <= MV_SM_COLOR; ++nMode)
    {
        SCOPED_TRACE(nMode);
        m_view.SetShowMode(nMode);
        ExpectShot(rgNames[nMode]);
    }
}

TEST_F(MaskViewScreen, TrimapTintStrokeAndToolLine)
{
    ASSERT_TRUE(m_doc.PrepareMask(MASK_INOUT_CHANNELS));
    for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
    {
        m_doc.m_rgpChannels[size_t(i)] = std::make_shared<CChannel8>();
        ASSERT_TRUE(m_doc.GetChannel(i)->Create(PHOTO_WIDTH, PHOTO_HEIGHT));
    }
    for (uint32_t y = 0; y < PHOTO_HEIGHT; ++y)
        for (uint32_t x = 0; x < PHOTO_WIDTH; ++x)
        {
            const uint8_t t = m_pTrimap->Get(int(x), int(y));
            m_doc.GetChannel(MASK_CHANNEL_INSIDE)->Set(int(x), int(y), t == SyntheticComposite::TRIMAP_FORE ? 255 : 0);
            m_doc.GetChannel(MASK_CHANNEL_OUTER)->Set(int(x), int(y), t == SyntheticComposite::TRIMAP_BACK ? 0 : 255);
            // A keep stroke across the middle and a drop stroke near the top.
            const bool bKeep = y >= 178 && y <= 181 && x > 120 && x < 360;
            const bool bDrop = y >= 20 && y <= 23 && x > 40 && x < 440;
            m_doc.GetChannel(MASK_CHANNEL_STROKE)->Set(int(x), int(y), bKeep ? 3 : bDrop ? 1 : 0);
        }
    m_page.m_bInOut = true;
    m_page.m_switches.bShowTrimap = true;
    m_page.m_switches.bShowMarks = true;
    m_view.UpdateView();
    // An outline in progress, across light and dark parts of the photo.
    m_tool.m_pView = &m_view;
    m_tool.m_pDoc = &m_doc;
    m_view.SelectTool(&m_tool);
    for (const wxPoint src : {wxPoint(30, 300), wxPoint(200, 60), wxPoint(420, 140), wxPoint(300, 340)})
        m_tool.m_rgPoints.push_back(m_tool.LogicToScreen(src));
    m_tool.SetRedrawFlag();
    ExpectShot("mask-view-trimap");
}
