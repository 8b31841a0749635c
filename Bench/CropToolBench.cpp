// The crop tool's two costs a user feels: the drag search of one mouse move and the overlay repaint. The search: a
// box turned by 0.1 rad lies against the right edge of a 6000 x 4000 canvas shown at 25 %, and one move jumps the
// pointer 500 view pixels (2000 canvas pixels) right and down from the corner, past the edge; ours (the ring
// search the tool runs) beside the full scan of the rectangle between the two points, both taking the same
// position. The repaint: veil, frame, thirds, golden marks, handles and OK picture on a 1920 x 1080 overlay. The
// goal is under 16 ms each (one frame).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Crop/CropGeometry.h"
#include "Src/Trevix/Tools/Crop/CropTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr double RATIO = 0.25;
constexpr double TURN = 0.1;
constexpr int JUMP_VIEW_PIXELS = 500;
constexpr double GOAL_MS = 16.0;
constexpr int REPEATS = 5;

// The view over a flat document at 25 %, and the tool with a turned box whose right corner is on the last column.
struct BENCH
{
    COVDoc doc;
    CSEditView view;
    CCropTool tool;
    wxPoint ptLast, pt;
    bool bReady = false;

    BENCH()
    {
        CHalvicImage16 image;
        if (!image.Create(DOC_WIDTH, DOC_HEIGHT) || doc.AddImageLayer(&image, L"background", -1) != 1)
            return;
        view.m_rectShow = wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        view.SetDoc(&doc);
        view.SetRatio(RATIO);
        view.CaculateRect(wxPoint(0, 0));
        tool.m_pEditView = &view;
        tool.m_ptCenter = wxPoint(DOC_WIDTH / 2, DOC_HEIGHT / 2);
        tool.m_nPart = CCropTool::PART_NEW;
        if (!tool.UpdateCropRect(wxPoint(2600, 900), wxPoint(5400, 2900), false, 0, 0, false) ||
            !tool.UpdateCropRect(wxPoint(), wxPoint(), true, 0, TURN, false))
            return;
        tool.m_dAngle = TURN;
        tool.m_bHasBox = true;
        // Moved right until a corner stands on the last column.
        tool.m_nPart = CCropTool::PART_MOVE;
        tool.m_ptDown = tool.m_ptCenter;
        tool.m_ptDownTL = tool.m_rgCtrlPts[0];
        tool.m_ptDownBR = tool.m_rgCtrlPts[3];
        wxMouseEvent evt;
        int dx = 0;
        while (tool.AdjustPoint(tool.m_ptDown + wxPoint(dx + 1, 0), evt))
            ++dx;
        tool.AdjustPoint(tool.m_ptDown + wxPoint(dx, 0), evt);
        tool.m_nPart = 3;
        tool.m_nLastPart = CCropTool::PART_NONE;
        ptLast = tool.LogicToScreen(tool.m_rgCtrlPts[3]);
        pt = ptLast + wxPoint(JUMP_VIEW_PIXELS, JUMP_VIEW_PIXELS);
        bReady = true;
    }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// What a drag move changes in the tool, kept so every run starts from the prepared box.
struct SAVED_BOX
{
    wxPoint rgPts[CCropTool::CONTROL_POINTS];
    wxPoint ptCentre;
    double l, t, r, b;
    explicit SAVED_BOX(const CCropTool& tool)
        : ptCentre(tool.m_ptCenter), l(tool.m_dLeft), t(tool.m_dTop), r(tool.m_dRight), b(tool.m_dBottom)
    {
        std::copy(tool.m_rgCtrlPts, tool.m_rgCtrlPts + CCropTool::CONTROL_POINTS, rgPts);
    }
    void Load(CCropTool& tool) const
    {
        std::copy(rgPts, rgPts + CCropTool::CONTROL_POINTS, tool.m_rgCtrlPts);
        tool.m_ptCenter = ptCentre;
        tool.m_dLeft = l, tool.m_dTop = t, tool.m_dRight = r, tool.m_dBottom = b;
    }
};

// The corners after one drag move from the prepared box.
void DragOnce(BENCH& b, wxPoint* rgCorners)
{
    const SAVED_BOX saved(b.tool);
    wxMouseEvent evt;
    b.tool.m_nLastPart = CCropTool::PART_NONE;
    b.tool.DragPart(evt, b.ptLast, b.pt);
    std::copy(b.tool.m_rgCtrlPts, b.tool.m_rgCtrlPts + 4, rgCorners);
    saved.Load(b.tool);
}

// The full scan's corners for the same move, from the same box.
void ScanOnce(BENCH& b, wxPoint* rgCorners)
{
    const SAVED_BOX saved(b.tool);
    wxMouseEvent evt;
    auto fnAccept = [&](wxPoint p) {
        const bool bOk = b.tool.AdjustPoint(p, evt);
        saved.Load(b.tool);
        return bOk;
    };
    const wxPoint ptStart = b.tool.RegularPoint(b.tool.ScreenToLogic(b.ptLast));
    wxPoint best = ptStart;
    ScanNearestValid(ptStart, b.tool.RegularPoint(b.tool.ScreenToLogic(b.pt)), fnAccept, &best);
    b.tool.AdjustPoint(best, evt);
    std::copy(b.tool.m_rgCtrlPts, b.tool.m_rgCtrlPts + 4, rgCorners);
    saved.Load(b.tool);
}

void BM_DragSearch(benchmark::State& state)
{
    BENCH& b = Bench();
    wxPoint rgCorners[4];
    for (auto _ : state)
    {
        DragOnce(b, rgCorners);
        benchmark::DoNotOptimize(rgCorners);
    }
}
BENCHMARK(BM_DragSearch)->Unit(benchmark::kMillisecond);

void BM_OverlayRepaint(benchmark::State& state)
{
    BENCH& b = Bench();
    CHalvicImage8 canvas;
    if (!canvas.Create(VIEW_WIDTH, VIEW_HEIGHT))
        return;
    for (auto _ : state)
    {
        b.tool.OnRender(&canvas, 0);
        benchmark::DoNotOptimize(canvas.m_pBits);
    }
}
BENCHMARK(BM_OverlayRepaint)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!Bench().bReady)
    {
        std::printf("the box could not be prepared\n");
        return 1;
    }
    return BenchMain::RunCasesThenSummary(argc, argv, [] {
        BENCH& b = Bench();
        std::printf("goal: under %.0f ms each\n", GOAL_MS);
        // Both searches must land on the same position before their times mean anything.
        wxPoint rgRing[4], rgScan[4];
        DragOnce(b, rgRing);
        ScanOnce(b, rgScan);
        const bool bSame = std::equal(rgRing, rgRing + 4, rgScan);
        std::printf("search: corner 3 from (%d, %d) to (%d, %d); the full scan %s\n", b.tool.m_rgCtrlPts[3].x,
                    b.tool.m_rgCtrlPts[3].y, rgRing[3].x, rgRing[3].y, bSame ? "agrees" : "DISAGREES");
        const double dOurs = BenchReport::TimeMs([&] { DragOnce(b, rgRing); }, REPEATS);
        const double dScan = BenchReport::TimeMs([&] { ScanOnce(b, rgScan); }, 1);
        BenchReport::PrintPair("drag search, 2000 px jump at 25 % on 6000x4000", dOurs, dScan, "full scan");
        CHalvicImage8 canvas;
        if (canvas.Create(VIEW_WIDTH, VIEW_HEIGHT))
        {
            const double dPaint = BenchReport::TimeMs([&] { b.tool.OnRender(&canvas, 0); }, REPEATS);
            std::printf("overlay repaint 1920x1080  ours %.1f ms\n", dPaint);
        }
    });
}
