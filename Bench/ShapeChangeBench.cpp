// The shape change tool's cost of one mouse move of a stroke on a 12 MP photo with a 200-pixel brush, shown at best
// fit in a 1920 x 1080 view: the push of the mesh under the brush, the warp of the stroke's snapshot by the mesh on
// the algorithm worker (displaced cells warped, the rest copied), the end taken by the tool, and the view's rebuild
// (the part of its composite the warped cells reach, and the thumbnail); goal under 16 ms (one frame). Beside it OpenCV remap (INTER_LINEAR) of the same
// region, the displaced cells, fed with the same mesh enlarged by resize (INTER_LINEAR), on the same snapshot; the
// two results are compared over that region first.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/FittedEditView.h"
#include "Bench/Common/MeshPeer.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Trevix/Tools/Transform/ShapeChangeTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
constexpr int DOC_WIDTH = 4000;
constexpr int DOC_HEIGHT = 3000; // 12 MP
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int BRUSH_SIZE = 200;
// The keys that bring the entry brush of this canvas (1000) to BRUSH_SIZE: '+' grows by a third, '-' shrinks by one.
constexpr const char* BRUSH_KEYS = "-------+-++++-++";
constexpr double GOAL_MOVE_MS = 16.0;
constexpr int REPEATS = 10;
// The pointer goes to and fro between two view points this far apart, so every move pushes.
const wxPoint STROKE_FROM(900, 500);
const wxPoint STROKE_STEP(6, 3);
// Below this the peer is taken to have done other work (the maps differ by half a pixel for an even cell).
constexpr double SAME_MAP_MIN_PSNR = 40;

// The photo on the background of a document, the view at best fit, the tool on the view with its brush.
struct BENCH
{
    COVDoc doc;
    FITTED_EDIT_VIEW fitted;
    CShapeChangeTool tool;
    bool bReady = false;

    BENCH()
    {
        const std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/12);
        if (!pPhoto || doc.AddImageLayer(pPhoto.get(), L"background", -1) != 1)
            return;
        fitted.Show(doc, VIEW_WIDTH, VIEW_HEIGHT, tool);
        if (!tool.OnEnterTool())
            return;
        for (const char* p = BRUSH_KEYS; *p; ++p)
            tool.ShortCutChangeBrush(*p == '+' ? 1 : -1);
        // The mesh for the new size, as the brush dialog makes it.
        bReady = tool.GetBrush().m_nBrushSize == BRUSH_SIZE && tool.OnBrushChanged();
    }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// The worker's end of a job as the edit view hands it to the tool.
void DeliverEnd(CShapeChangeTool& tool)
{
    g_AThread.load()->WaitWhileBusy();
    wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
    pMes->nMessage = MSG_ALGORITHM_PROGRESS;
    pMes->wParam = ALGORITHM_END_BASE + 1;
    tool.ProcessMessage(pMes);
}

// One move of the running stroke, to and fro.
void MoveOnce(CShapeChangeTool& tool, int k)
{
    wxMouseEvent evt;
    const wxPoint a = k % 2 ? STROKE_FROM : STROKE_FROM + STROKE_STEP;
    const wxPoint b = k % 2 ? STROKE_FROM + STROKE_STEP : STROKE_FROM;
    tool.OnMouseMove(evt, /*bLeftDown=*/true, a, b);
}

// The document pixels of the cells with a displaced corner.
CRectI DisplacedCells(const CShapeChangeTool& tool)
{
    const int s = tool.GetStep(), nCols = tool.GetCols();
    int x0 = DOC_WIDTH, y0 = DOC_HEIGHT, x1 = 0, y1 = 0;
    for (int r = 0; r + 1 < tool.GetRows(); ++r)
        for (int c = 0; c + 1 < nCols; ++c)
        {
            const GRID_POINT* p = tool.GetGrid().data() + size_t(r) * nCols + c;
            bool bMoved = false;
            for (const GRID_POINT* q : {p, p + 1, p + nCols, p + nCols + 1})
                bMoved = bMoved || q->dx != 0 || q->dy != 0;
            if (!bMoved)
                continue;
            x0 = std::min(x0, c * s);
            y0 = std::min(y0, r * s);
            x1 = std::max(x1, std::min(DOC_WIDTH, (c + 1) * s));
            y1 = std::max(y1, std::min(DOC_HEIGHT, (r + 1) * s));
        }
    return x1 > x0 ? CRectI(x0, y0, x1 - x0, y1 - y0) : CRectI(0, 0, 0, 0);
}

int Run()
{
    BENCH& b = Bench();
    if (!b.bReady)
    {
        std::printf("the document or the tool could not be prepared\n");
        return 1;
    }
    std::printf("load average %.1f; brush %d, mesh cell %d\n", BenchReport::LoadAverage(),
                b.tool.GetBrush().m_nBrushSize, b.tool.GetStep());
    CShapeChangeTool& tool = b.tool;
    wxMouseEvent evt;
    tool.OnMouseMove(evt, false, STROKE_FROM, STROKE_FROM);
    tool.OnButtonDown(true, STROKE_FROM, evt);
    CHalvicImage16 work;
    CHalvicImage8 picture;
    int k = 0;
    // One move as the program runs it: the push, the warp, its end taken and the view's rebuild.
    auto moveAndShow = [&] {
        MoveOnce(tool, ++k);
        DeliverEnd(tool);
        b.fitted.Refresh(b.doc);
    };
    b.fitted.Refresh(b.doc);
    const double dMove = BenchReport::TimeMs(moveAndShow, REPEATS);
    const double dWarp = BenchReport::TimeMs(
        [&] {
            MoveOnce(tool, ++k);
            DeliverEnd(tool);
        },
        REPEATS);
    b.fitted.Refresh(b.doc);
    const double dRefresh = BenchReport::TimeMs(moveAndShow, REPEATS) - dWarp;
    const double dCompose =
        BenchReport::TimeMs([&] { benchmark::DoNotOptimize(b.fitted.Recompose(b.doc, &work, &picture)); }, REPEATS);
    // The last move's warp stands in the working image: the peer warps the same snapshot by the same mesh.
    const CRectI rc = DisplacedCells(tool);
    const CHalvicImage16& result = *tool.GetWorkImage();
    tool.OnButtonUp(true, STROKE_FROM, evt);
    if (!tool.IsChanged() || rc.width == 0)
    {
        std::printf("the stroke warped nothing\n");
        return 1;
    }
    std::printf("displaced cells cover %dx%d pixels; of one move the push and warp %.2f ms, the view's rebuild of "
                "what the warp changed about %.2f ms (a whole recomposition (%ux%u) would take %.2f ms)\n",
                rc.width, rc.height, dWarp, std::max(0.0, dRefresh), work.m_nWidth, work.m_nHeight, dCompose);
    const std::string szLabel = "Shape change move 12MP brush 200";
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(BenchReport::ThreadCount());
    cv::Mat cvOut;
    auto peer = [&] {
        MeshPeer::Remap(tool.GetLastImage(), tool.GetGrid().data(), tool.GetCols(), tool.GetRows(), tool.GetStep(),
                        rc.x, rc.y, rc.width, rc.height, cvOut);
    };
    peer();
    const double dPsnr =
        MeshPeer::Psnr(MeshPeer::Wrap(result)(cv::Rect(rc.x, rc.y, rc.width, rc.height)), cvOut);
    std::printf("%s: PSNR ours vs opencv over the displaced cells %.1f dB\n", szLabel.c_str(), dPsnr);
    if (dPsnr < SAME_MAP_MIN_PSNR)
    {
        std::printf("%s: opencv did other work\n", szLabel.c_str());
        return 1;
    }
    const double dPeer = BenchReport::TimeMs(
        [&] {
            peer();
            benchmark::DoNotOptimize(cvOut.data);
        },
        REPEATS);
    BenchReport::PrintPair(szLabel + " vs opencv resize+remap of the displaced cells", dMove, dPeer, "opencv");
#else
    BenchReport::PrintPair(szLabel + " vs opencv", dMove, -1, "opencv");
#endif
    BenchReport::PrintGoal("one move under 16 ms", dMove < GOAL_MOVE_MS);
    tool.OnLeaveTool();
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
