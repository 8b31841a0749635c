// The first whole in/out extraction as a user makes it, in the real render window on an X display: the page opened
// on a 1200 x 900 synthetic composite, the outside smart stroke chosen on the parameter page and drawn around the
// object, the inside one drawn across it, all through the X server; Space runs the real matting on the real worker;
// the alpha is measured against the composite's true alpha on the unknown band, the history holds the one restart
// step, and the return button hands the result to the opener's callback. Each step's screenshot stays in the build
// tree (<build>/RenderWindow/inout-extraction-xvfb-*.png) for a person to look at.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
constexpr uint32_t COMPOSITE_W = 1200;
constexpr uint32_t COMPOSITE_H = 900;
constexpr int BAND_RADIUS = 4;
// Where the outside stroke runs: this fraction of the photo in from its edges, clear of every strand and disc.
constexpr double OUTSIDE_INSET = 0.03;
// A point of the inside stroke lies this deep in the opaque object (photo pixels in each direction).
constexpr int DEEP = 16;
// Pinned from the measured run (SAD 23.04, MSE 0.1083 on 108 129 unknown pixels) with a quarter of headroom. The
// strokes mark the two discs only, so the strands and the half-transparent band, which the true alpha counts as
// object, come out as background and make most of the error; a change that spoils the growing around the discs or
// the matting of their edges still shows.
constexpr double MAX_SAD = 29.0;
constexpr double MAX_MSE = 0.135;

struct RETURN_LOG
{
    std::vector<void*> rgPages;
    std::vector<uint16_t> rgAlpha; // the working image's alpha when the callback ran
};
RETURN_LOG& ReturnLog()
{
    static RETURN_LOG s_log;
    return s_log;
}
bool RecordReturn(void* pPage)
{
    ReturnLog().rgPages.push_back(pPage);
    if (auto* p = static_cast<CInOutMaskPage*>(pPage))
    {
        const CHalvicImage16& work = p->GetDoc().m_imgWork;
        ReturnLog().rgAlpha.resize(work.m_nTotalPixel);
        for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
            ReturnLog().rgAlpha[i] = work.m_pBits[i].a;
    }
    return false; // the page stays open for the test's checks
}

class InOutExtractionXvfb : public CMaskPageWorkerStage<CInOutMaskPage>
{
protected:
    void SetUp() override
    {
        CMaskPageWorkerStage::SetUp();
        if (HasFatalFailure())
            return;
        m_comp = SyntheticComposite::Make(COMPOSITE_W, COMPOSITE_H, SEED);
        ASSERT_TRUE(m_comp.pImage);
        ReturnLog() = RETURN_LOG();
    }

    // A photo point on the screen, where the view shows it now.
    wxPoint ScreenOf(double x, double y)
    {
        CMaskView& view = m_pPage->GetView();
        const wxRect rc = view.ClientToTop(view.m_rectPicture);
        const wxPoint pt(rc.x + int(x * rc.width / COMPOSITE_W), rc.y + int(y * rc.height / COMPOSITE_H));
        return m_pWindow->ClientToScreen(pt);
    }
    // Clicks a panel item of the parameter page through the X server.
    void ClickItem(uint32_t nID)
    {
        CPanelSprite& panel = m_pPage->GetParamPage().GetPanel();
        const wxRect rc = panel.GetItem(nID)->rect;
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(panel.ClientToTop(
            wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)))));
        ASSERT_TRUE(sim.MouseClick());
    }
    // Draws a stroke through the photo points with the left button held, in small steps.
    void DrawStroke(const std::vector<wxRealPoint>& rgPoints)
    {
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.MouseMove(ScreenOf(rgPoints[0].x, rgPoints[0].y)));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([] { return true; }));
        ASSERT_TRUE(sim.MouseDown());
        for (size_t k = 0; k + 1 < rgPoints.size(); ++k)
            for (int s = 1; s <= 12; ++s)
            {
                const double t = s / 12.0;
                ASSERT_TRUE(sim.MouseMove(ScreenOf(rgPoints[k].x + (rgPoints[k + 1].x - rgPoints[k].x) * t,
                                                   rgPoints[k].y + (rgPoints[k + 1].y - rgPoints[k].y) * t)));
                ASSERT_TRUE(CTestRenderWindow::PumpUntil([] { return true; }));
            }
        ASSERT_TRUE(sim.MouseUp());
    }
    // Points deep inside the opaque object, left to right along the rows through its centre of mass.
    std::vector<wxRealPoint> InsidePath() const
    {
        std::vector<wxRealPoint> rgPath;
        for (const auto& pt : SyntheticComposite::CorePath(*m_comp.pAlpha, DEEP, /*nStep=*/24))
            rgPath.emplace_back(pt.first, pt.second);
        return rgPath;
    }
};

TEST_F(InOutExtractionXvfb, StrokesThroughTheXServerThenSpaceExtractTheObjectWithinThePinnedError)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &RecordReturn, nullptr, m_pEditPage.get()));
    CInOutParamPage& param = m_pPage->GetParamPage();
    CMaskDoc& doc = m_pPage->GetDoc();
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-extraction-xvfb-1-open").empty());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));

    // The outside smart stroke (segmenting the photo first, behind the progress box), drawn around the object.
    ClickItem(CInOutParamPage::TOOL_OUT_STROKE);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
        const CMaskTool* p = m_pPage->GetView().GetTool();
        return p && p->GetID() == CInOutParamPage::TOOL_OUT_STROKE;
    }));
    const double l = OUTSIDE_INSET * COMPOSITE_W, r = (1 - OUTSIDE_INSET) * COMPOSITE_W;
    const double t = OUTSIDE_INSET * COMPOSITE_H, b = (1 - OUTSIDE_INSET) * COMPOSITE_H;
    DrawStroke({{l, t}, {r, t}, {r, b}, {l, b}, {l, t + 20}});
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->GetStrokeStatus() == CInOutMaskPage::STROKE_HAS_DROP; }));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return param.HasMarks(); })) << "grown over the segments";
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-extraction-xvfb-2-outside").empty());

    // The inside smart stroke, now enabled, across the object.
    ASSERT_TRUE(param.GetPanel().GetItem(CInOutParamPage::TOOL_IN_STROKE)->bEnabled);
    ClickItem(CInOutParamPage::TOOL_IN_STROKE);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
        const CMaskTool* p = m_pPage->GetView().GetTool();
        return p && p->GetID() == CInOutParamPage::TOOL_IN_STROKE;
    }));
    const std::vector<wxRealPoint> rgInside = InsidePath();
    ASSERT_GE(rgInside.size(), 3u);
    DrawStroke(rgInside);
    const unsigned nBoth = CInOutMaskPage::STROKE_HAS_DROP | CInOutMaskPage::STROKE_HAS_KEEP;
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->GetStrokeStatus() == nBoth; }));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return param.GetApplyButton().IsEnable(); }));
    const int nStepsBefore = m_pPage->GetHistory().GetTotalStep();
    EXPECT_GE(nStepsBefore, 2) << "one step for each stroke";
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-extraction-xvfb-3-inside").empty());

    // Space runs the extraction on the worker; its end comes back as message 10077.
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Char(WXK_SPACE));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->IsRunBusy(); }));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pPage->IsRunBusy(); }));
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-extraction-xvfb-4-extracted").empty());

    // The alpha against the truth on the unknown band of the true alpha.
    CChannel16 alpha;
    ASSERT_TRUE(alpha.Create(COMPOSITE_W, COMPOSITE_H));
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
        alpha.m_pBits[i] = doc.m_imgWork.m_pBits[i].a;
    const auto pTrimap = SyntheticComposite::MakeTrimap(*m_comp.pAlpha, BAND_RADIUS);
    ASSERT_TRUE(pTrimap);
    const SyntheticComposite::METRICS m = SyntheticComposite::Measure(alpha, *m_comp.pAlpha, *pTrimap);
    std::printf("in/out extraction 1200x900: SAD %.2f  MSE %.5f  on %u unknown pixels\n", m.dSAD, m.dMSE, m.nUnknown);
    EXPECT_GT(m.nUnknown, 10000u);
    EXPECT_LT(m.dSAD, MAX_SAD);
    EXPECT_LT(m.dMSE, MAX_MSE);

    // The run restarted the history: its step is the only one left.
    EXPECT_EQ(1, m_pPage->GetHistory().GetTotalStep());
    EXPECT_EQ(std::wstring(Str("maskinoutapply")), param.GetApplyButton().GetText());

    // The return button hands the page, with the result in its working image, to the opener's callback.
    CSButton& btnReturn = m_pPage->GetReturnButton();
    ASSERT_TRUE(btnReturn.IsEnable());
    ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(btnReturn.ClientToTop(wxPoint(40, 30)))));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([] { return !ReturnLog().rgPages.empty(); }));
    ASSERT_EQ(1u, ReturnLog().rgPages.size());
    EXPECT_EQ(m_pPage.get(), ReturnLog().rgPages[0]);
    ASSERT_EQ(size_t(alpha.m_nTotalPixel), ReturnLog().rgAlpha.size());
    EXPECT_TRUE(std::equal(ReturnLog().rgAlpha.begin(), ReturnLog().rgAlpha.end(), alpha.m_pBits));
    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("inout-extraction-xvfb-5-returned").empty());
}
} // namespace
