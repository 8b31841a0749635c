// The layers panel on a document of 100 layers of 1024 x 768 on a 6000 x 4000 canvas: the rows rebuilt after a change
// (UpdateList) plus the first drawing of the visible rows with their thumbnails, every frame of a scroll of the list
// from the top to the bottom (rows coming into view build their thumbnails then), and one thumbnail of a layer of
// 6000 x 4000. Goals: rebuild plus first frame under 16 ms, every scroll frame under 16 ms (one render period), one
// thumbnail under 2 ms. There is no peer for the panel's rows; only our figures are printed.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Panels/LayerPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace
{
constexpr int CANVAS_WIDTH = 6000;
constexpr int CANVAS_HEIGHT = 4000;
constexpr int LAYERS = 100;
constexpr int LAYER_WIDTH = 1024;
constexpr int LAYER_HEIGHT = 768;
// The panel as the editor page shows it at its open height, and the wheel step of one scroll frame.
constexpr int PANEL_WIDTH = 220;
constexpr int PANEL_HEIGHT = 400;
constexpr short SCROLL_STEP = 50;
constexpr double FRAME_GOAL_MS = 16;
constexpr double THUMB_GOAL_MS = 2;
constexpr int REPEATS = 5;

void Report(const char* pszWhat, double dMs, double dGoal)
{
    std::printf("%-52s ours %8.2f ms  goal %6.1f ms  %s\n", pszWhat, dMs, dGoal, dMs < dGoal ? "met" : "NOT met");
}

// One frame of the list: its render step under its lock, as the render thread runs it.
void DrawFrame(CSLayerList& list, unsigned int& now)
{
    std::lock_guard<std::recursive_mutex> own(list.m_csLock);
    list.SetRedrawFlag();
    list.RenderBaseLayer(now += 50);
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    std::printf("Layers panel: no peer exists for the panel's rows; our figures only.\n");

    COVDoc doc;
    {
        const std::unique_ptr<CHalvicImage16> pBase = SyntheticPhoto::Make16(CANVAS_WIDTH, CANVAS_HEIGHT, 7u);
        const std::unique_ptr<CHalvicImage16> pLayer = SyntheticPhoto::Make16(LAYER_WIDTH, LAYER_HEIGHT, 8u);
        bool bMade = pBase && pLayer && doc.AddImageLayer(pBase.get(), L"background", -1) != 0;
        for (int i = 1; bMade && i < LAYERS; i++)
            bMade = doc.AddImageLayer(pLayer.get(), L"layer", -1) != 0;
        if (!bMade)
        {
            std::printf("the document could not be made\n");
            std::exit(1);
        }
    }
    COVHistory history;
    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(PANEL_WIDTH, PANEL_HEIGHT);
    CSLayerPage page(L"layers");
    page.SetDoc(&doc, &history);
    if (!page.Create(nullptr, &core, 1, wxRect(0, 0, PANEL_WIDTH, PANEL_HEIGHT), 2))
    {
        std::printf("the panel could not be made\n");
        std::exit(1);
    }
    core.AddTopSprite(&page);
    page.MoveSprite(0, 0, PANEL_WIDTH, PANEL_HEIGHT);
    CSLayerList& list = page.GetList();
    list.RecreateCavas();
    unsigned int now = 0;

    // A change: the rows are rebuilt and the visible ones drawn with fresh thumbnails.
    const double dRebuild = BenchReport::TimeMs(
        [&] {
            page.UpdateList();
            DrawFrame(list, now);
        },
        REPEATS);
    if (list.GetItemCount() != LAYERS || !list.GetLayerNode(0)->m_Thumb.m_pBits)
        std::printf("the rows were not built and drawn\n");

    // The scroll from the top to the bottom, every frame timed; the rows are fresh, so each row entering the view
    // builds its thumbnail in that frame.
    page.UpdateList();
    list.OnMouseWheel(wxPoint(10, 10), SCROLL_STEP * LAYERS);
    DrawFrame(list, now);
    double dWorst = 0, dSum = 0;
    int nFrames = 0;
    while (true)
    {
        const int nBefore = list.GetScrollPos();
        list.OnMouseWheel(wxPoint(10, 10), -SCROLL_STEP);
        if (list.GetScrollPos() == nBefore)
            break;
        const double dFrame = BenchReport::TimeMs([&] { DrawFrame(list, now); }, 1);
        dWorst = std::max(dWorst, dFrame);
        dSum += dFrame;
        ++nFrames;
    }
    if (!list.GetLayerNode(LAYERS - 1)->m_Thumb.m_pBits)
        std::printf("the scroll did not reach the last row\n");

    // One thumbnail of a canvas-size layer.
    const std::shared_ptr<COVLayer> pBase = doc.GetLayer(0);
    CHalvicImage8 thumb;
    const double dThumb = BenchReport::TimeMs([&] { CSLayerList::MakeThumb(*pBase, doc.m_sizeCavas, &thumb); }, 20);
    if (thumb.m_nWidth != 40 || thumb.m_nHeight != 26)
        std::printf("the thumbnail is %ux%u, not 40x26\n", thumb.m_nWidth, thumb.m_nHeight);

    Report("UpdateList + first frame, 100 layers", dRebuild, FRAME_GOAL_MS);
    Report("scroll top to bottom, worst frame", dWorst, FRAME_GOAL_MS);
    std::printf("%-52s ours %8.2f ms over %d frames\n", "scroll top to bottom, mean frame", nFrames ? dSum / nFrames : 0.0,
                nFrames);
    Report("one thumbnail of a 6000x4000 layer", dThumb, THUMB_GOAL_MS);
    std::printf("threads %d  load average %.1f\n", BenchReport::ThreadCount(), BenchReport::LoadAverage());
    page.Free(true);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] { return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary); });
}
