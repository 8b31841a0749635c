// An in/out extraction marked with outlines and seeds instead of strokes, in the real render window on an X display
// with the real worker: on a 1200 x 900 synthetic composite an outer polygon of 40 vertices (around the true alpha's
// object, grown by 8 pixels) is clicked with the outline tool, then an inside outline is traced with the free-hand
// tool deep in the opaque object, all through the X server with automatic apply on. The first outline runs nothing
// (no inside mask yet); the second runs the extraction, whose alpha is measured against the true alpha on the band
// around its edges. Then one inside and one outside seed on undecided pixels each run it again, and the error does
// not grow. The history holds every step. Each step's screenshot stays in the build tree
// (<build>/RenderWindow/polygon-extraction-xvfb-*.png) for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"

using namespace MaskPageXvfbKit;

namespace
{
constexpr uint32_t COMPOSITE_W = 1200;
constexpr uint32_t COMPOSITE_H = 900;
constexpr int BAND_RADIUS = 4;
constexpr int OUTER_VERTICES = 40;
constexpr double OUTER_GROWTH = 8.0; // photo pixels beyond the object
// Seeds go where a square of this half side around them is all object or all background, and all undecided.
constexpr int SEED_CLEARANCE = 4;
constexpr uint16_t OPAQUE = 65535;
// Pinned from the measured run (SAD 4.60, MSE 0.00606 on 108 129 band pixels) with a quarter of headroom.
constexpr double MAX_SAD = 5.8;
constexpr double MAX_MSE = 0.0076;
// A seed changes the constraints of the whole solve, so band pixels far from it move by rounding: a seed where the
// alpha was already right leaves the SAD within this share of where it was (measured: 0.003 %).
constexpr double SAD_NOISE = 0.001;

class PolygonExtractionXvfbTest : public CMaskPageWorkerStage<CInOutMaskPage>
{
protected:
    void SetUp() override
    {
        CMaskPageWorkerStage::SetUp();
        if (HasFatalFailure())
            return;
        // The tools keep their switch in the settings: on folders of this run, switched on.
        BrushTest::UseTempSettings();
        g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 1);
        m_comp = SyntheticComposite::Make(COMPOSITE_W, COMPOSITE_H, SEED);
        ASSERT_TRUE(m_comp.pImage);
        m_pTrimap = SyntheticComposite::MakeTrimap(*m_comp.pAlpha, BAND_RADIUS);
        ASSERT_TRUE(m_pTrimap);
    }

    // A photo point on the screen, where the view shows it now.
    wxPoint ScreenOf(double x, double y)
    {
        CMaskView& view = m_pPage->GetView();
        const wxRect rc = view.ClientToTop(view.m_rectPicture);
        const wxPoint pt(rc.x + int((x + 0.5) * rc.width / COMPOSITE_W), rc.y + int((y + 0.5) * rc.height / COMPOSITE_H));
        return m_pWindow->ClientToScreen(pt);
    }
    void MoveTo(wxUIActionSimulator& sim, double x, double y)
    {
        ASSERT_TRUE(sim.MouseMove(ScreenOf(x, y)));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([] { return true; }));
    }
    void ClickAt(double x, double y)
    {
        wxUIActionSimulator sim;
        MoveTo(sim, x, y);
        ASSERT_TRUE(sim.MouseClick());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([] { return true; }));
    }
    // Chooses a tool by its panel item, through the X server.
    void ChooseTool(uint32_t nID)
    {
        CPanelSprite& panel = m_pPage->GetParamPage().GetPanel();
        ASSERT_TRUE(panel.GetItem(nID)->bEnabled);
        const wxRect rc = panel.GetItem(nID)->rect;
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(panel.ClientToTop(
            wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)))));
        ASSERT_TRUE(sim.MouseClick());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
            const CMaskTool* p = m_pPage->GetView().GetTool();
            return p && p->GetID() == nID;
        }));
    }
    // Waits for the run the last change started, and for its end.
    void WaitForRun()
    {
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->IsRunBusy(); }));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_pPage->IsRunBusy(); }));
    }
    SyntheticComposite::METRICS Measure()
    {
        const CHalvicImage16& work = m_pPage->GetDoc().m_imgWork;
        CChannel16 alpha;
        EXPECT_TRUE(alpha.Create(COMPOSITE_W, COMPOSITE_H));
        for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
            alpha.m_pBits[i] = work.m_pBits[i].a;
        return SyntheticComposite::Measure(alpha, *m_comp.pAlpha, *m_pTrimap);
    }
    void Shoot(const char* pszStep)
    {
        CHalvicImage8 screen;
        ASSERT_TRUE(Settle(&screen));
        EXPECT_FALSE(m_pWindow->WriteScreen(std::string("polygon-extraction-xvfb-") + pszStep).empty());
    }

    // The outer outline: 40 vertices around the centre of the object, each far enough out that the polygon holds every
    // pixel of the true alpha above 0 with OUTER_GROWTH to spare, clamped to the photo.
    std::vector<wxRealPoint> OuterPolygon() const
    {
        const CChannel16& a = *m_comp.pAlpha;
        double sx = 0, sy = 0, n = 0;
        for (uint32_t y = 0; y < a.m_nHeight; ++y)
            for (uint32_t x = 0; x < a.m_nWidth; ++x)
                if (a.Get(int(x), int(y)) > 0)
                {
                    sx += x;
                    sy += y;
                    ++n;
                }
        const double cx = sx / n, cy = sy / n;
        const double dStep = 2 * M_PI / OUTER_VERTICES;
        // The farthest object pixel in each sector.
        std::vector<double> rgFar(OUTER_VERTICES, 0.0);
        for (uint32_t y = 0; y < a.m_nHeight; ++y)
            for (uint32_t x = 0; x < a.m_nWidth; ++x)
                if (a.Get(int(x), int(y)) > 0)
                {
                    const double t = std::atan2(y - cy, x - cx) + M_PI;
                    const int k = std::min(OUTER_VERTICES - 1, int(t / dStep));
                    rgFar[size_t(k)] = std::max(rgFar[size_t(k)], std::hypot(x - cx, y - cy));
                }
        // A vertex stands between two sectors; the chord to the next vertex bows inward by at most cos(step).
        std::vector<wxRealPoint> rg;
        for (int k = 0; k < OUTER_VERTICES; ++k)
        {
            const double r = std::max({rgFar[size_t(k)], rgFar[size_t((k + OUTER_VERTICES - 1) % OUTER_VERTICES)],
                                       rgFar[size_t((k + 1) % OUTER_VERTICES)]}) / std::cos(dStep) + OUTER_GROWTH;
            const double t = k * dStep - M_PI;
            rg.emplace_back(std::clamp(cx + r * std::cos(t), 0.0, COMPOSITE_W - 1.0),
                            std::clamp(cy + r * std::sin(t), 0.0, COMPOSITE_H - 1.0));
        }
        return rg;
    }
    // The inside outline: a circle in the middle of the largest opaque area (chessboard distance transform).
    std::vector<wxRealPoint> InsideLoop() const
    {
        const CChannel16& a = *m_comp.pAlpha;
        const int w = int(a.m_nWidth), h = int(a.m_nHeight);
        // Chessboard distance to the nearest pixel that is not opaque: a forward pass over the neighbours already
        // visited, then a backward pass over the others.
        const std::pair<int, int> rgForward[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        const std::pair<int, int> rgBackward[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
        std::vector<int> d(size_t(w) * h, 0);
        auto at = [&](int x, int y) -> int& { return d[size_t(y) * w + x]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.Get(x, y) == OPAQUE)
                {
                    int m = INT32_MAX;
                    for (const auto& o : rgForward)
                    {
                        const int xx = x + o.first, yy = y + o.second;
                        m = std::min(m, xx < 0 || yy < 0 || xx >= w ? 0 : at(xx, yy));
                    }
                    at(x, y) = m + 1;
                }
        int bx = 0, by = 0;
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x)
                if (at(x, y))
                {
                    for (const auto& o : rgBackward)
                    {
                        const int xx = x + o.first, yy = y + o.second;
                        at(x, y) = std::min(at(x, y), (xx < 0 || yy >= h || xx >= w ? 0 : at(xx, yy)) + 1);
                    }
                    if (at(x, y) > at(bx, by))
                    {
                        bx = x;
                        by = y;
                    }
                }
        const double r = 0.6 * at(bx, by);
        std::vector<wxRealPoint> rg;
        for (int k = 0; k <= 72; ++k)
            rg.emplace_back(bx + r * std::cos(k * M_PI / 36), by + r * std::sin(k * M_PI / 36));
        return rg;
    }
    // The undecided pixel, clear of other kinds by SEED_CLEARANCE, where the truth is nTruth and the alpha found so
    // far is farthest from it; false when there is none.
    bool SeedPoint(uint16_t nTruth, wxRealPoint* pPoint) const
    {
        const CMaskDoc& doc = m_pPage->GetDoc();
        const CChannel8& inside = *doc.GetChannel(MASK_CHANNEL_INSIDE);
        const CChannel8& outer = *doc.GetChannel(MASK_CHANNEL_OUTER);
        const CChannel16& a = *m_comp.pAlpha;
        int nBest = -1;
        const int c = SEED_CLEARANCE;
        for (int y = c; y < int(COMPOSITE_H) - c; y += 3)
            for (int x = c; x < int(COMPOSITE_W) - c; x += 3)
            {
                bool bClear = true;
                for (int dy = -c; dy <= c && bClear; ++dy)
                    for (int dx = -c; dx <= c && bClear; ++dx)
                        bClear = a.Get(x + dx, y + dy) == nTruth && inside.Get(x + dx, y + dy) != 255 &&
                                 outer.Get(x + dx, y + dy) != 0;
                const int nError = std::abs(int(doc.m_imgWork.GetBuffer(x, y)->a) - int(nTruth));
                if (bClear && nError > nBest)
                {
                    nBest = nError;
                    *pPoint = wxRealPoint(x, y);
                }
            }
        return nBest >= 0;
    }

    std::unique_ptr<CChannel8> m_pTrimap;
};

TEST_F(PolygonExtractionXvfbTest, OutlinesAndSeedsThroughTheXServerExtractTheObjectWithinThePinnedError)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
    CMaskDoc& doc = m_pPage->GetDoc();
    CMaskHistory& history = m_pPage->GetHistory();
    Shoot("1-open");
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    int nSteps = history.GetTotalStep();

    // The outer polygon, clicked vertex by vertex and closed by a click on its first vertex: no run without an
    // inside mask.
    ChooseTool(CInOutParamPage::TOOL_OUT_POLYGON);
    const std::vector<wxRealPoint> rgOuter = OuterPolygon();
    for (const wxRealPoint& p : rgOuter)
        ClickAt(p.x, p.y);
    ClickAt(rgOuter[0].x, rgOuter[0].y);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return doc.GetChannel(MASK_CHANNEL_OUTER)->m_pBits != nullptr; }));
    EXPECT_FALSE(m_pPage->IsRunBusy());
    EXPECT_EQ(++nSteps, history.GetTotalStep());
    // Every pixel of the object lies within the outer outline.
    const CChannel8& outer = *doc.GetChannel(MASK_CHANNEL_OUTER);
    uint32_t nOutside = 0;
    for (uint32_t i = 0; i < outer.m_nbyteSize; ++i)
        nOutside += m_comp.pAlpha->m_pBits[i] > 0 && outer.m_pBits[i] == 0;
    EXPECT_EQ(0u, nOutside);
    Shoot("2-outer");

    // The inside outline, traced with the free-hand tool: it runs the extraction, and the tool stays.
    ChooseTool(CInOutParamPage::TOOL_IN_FREE);
    const std::vector<wxRealPoint> rgInside = InsideLoop();
    {
        wxUIActionSimulator sim;
        MoveTo(sim, rgInside[0].x, rgInside[0].y);
        ASSERT_TRUE(sim.MouseDown());
        for (const wxRealPoint& p : rgInside)
            MoveTo(sim, p.x, p.y);
        ASSERT_TRUE(sim.MouseUp());
    }
    WaitForRun();
    ASSERT_TRUE(doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits);
    EXPECT_EQ(CInOutParamPage::TOOL_IN_FREE, m_pPage->GetView().GetTool()->GetID());
    nSteps += 2; // the outline and the run
    EXPECT_EQ(nSteps, history.GetTotalStep());
    const SyntheticComposite::METRICS m = Measure();
    std::printf("outline extraction 1200x900: SAD %.2f  MSE %.5f  on %u band pixels\n", m.dSAD, m.dMSE, m.nUnknown);
    EXPECT_GT(m.nUnknown, 10000u);
    EXPECT_LT(m.dSAD, MAX_SAD);
    EXPECT_LT(m.dMSE, MAX_MSE);
    Shoot("3-inside");

    // An inside seed, then an outside seed, each on an undecided pixel where the extraction erred most: each runs
    // it again, and the error does not grow.
    double dSAD = m.dSAD;
    const struct
    {
        uint32_t nTool;
        uint16_t nTruth;
        const char* pszShot;
    } rgSeeds[] = {{CInOutParamPage::TOOL_IN_INJECT, OPAQUE, "4-inside-seed"},
                   {CInOutParamPage::TOOL_OUT_INJECT, 0, "5-outside-seed"}};
    for (const auto& s : rgSeeds)
    {
        SCOPED_TRACE(s.pszShot);
        wxRealPoint p;
        ASSERT_TRUE(SeedPoint(s.nTruth, &p));
        ChooseTool(s.nTool);
        ClickAt(p.x, p.y);
        WaitForRun();
        EXPECT_EQ(++nSteps, history.GetTotalStep());
        const SyntheticComposite::METRICS after = Measure();
        std::printf("after the %s at %.0f,%.0f: SAD %.2f  MSE %.5f\n", s.pszShot, p.x, p.y, after.dSAD, after.dMSE);
        EXPECT_LE(after.dSAD, dSAD * (1 + SAD_NOISE));
        dSAD = after.dSAD;
        Shoot(s.pszShot);
    }
}
} // namespace
