// The tree view on an album-sized folder tree of 50 050 expanded nodes, drawn with the real text: UpdateTable with
// every name rendered for the first time and again with the names cached in the nodes, the memory the cached names
// hold, and render frames (the tree's drawing and the window's composition) while the view scrolls through the rows:
// wheel steps from the top, long jumps across the content and a stay at its end. Goal: a scroll frame under 16 ms.
// No peer exists for this sprite tree; only our figures are printed.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int CANVAS_W = 1920;
constexpr int CANVAS_H = 1050;
// The album's folder panel: a column down the window.
const wxRect TREE_RECT(0, 40, 320, 1000);
// 50 volumes x 20 year folders x 49 event folders, plus the folders themselves: 50 050 nodes.
constexpr int VOLUMES = 50;
constexpr int YEARS = 20;
constexpr int EVENTS = 49;
constexpr double GOAL_MS = 16;
// Scroll steps: a wheel notch, and a jump of a twentieth of the content.
constexpr int WHEEL_NOTCH = 120;

const wchar_t* const EVENT_NAMES[] = {L"Trip to the coast", L"Birthday", L"Garden", L"Wedding of Anna and Tom",
                                      L"Scans", L"Holiday", L"Concert", L"Family", L"Snow", L"Harbour at night"};

CTreeNode* Add(CTreeNode* pParent, const std::wstring& szName)
{
    CTreeNode* p = new CTreeNode();
    p->m_strName = szName.c_str();
    p->m_pParent = pParent;
    p->m_bExpanded = true;
    pParent->m_rgChilds.push_back(p);
    return p;
}

void BuildAlbumTree(CTreeNode& root)
{
    for (int v = 0; v < VOLUMES; v++)
    {
        CTreeNode* pVolume = Add(&root, L"Volume " + std::to_wstring(v + 1));
        for (int y = 0; y < YEARS; y++)
        {
            CTreeNode* pYear = Add(pVolume, std::to_wstring(2000 + y));
            for (int e = 0; e < EVENTS; e++)
                Add(pYear, std::to_wstring(2000 + y) + L"-" + std::to_wstring(e % 12 + 1) + L" " +
                               EVENT_NAMES[(v + y + e) % 10] + L" " + std::to_wstring(e + 1));
        }
    }
}

size_t NameBytes(const CTreeNode& node)
{
    size_t n = static_cast<size_t>(node.m_bmpName.m_nTotalPixel) * sizeof(CPixel8);
    for (const CTreeNode* p : node.m_rgChilds)
        n += NameBytes(*p);
    return n;
}

double Ms(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct FRAME_TIMES
{
    double dMedian = 0;
    double dWorst = 0;
};

FRAME_TIMES Summarise(std::vector<double> rg)
{
    std::sort(rg.begin(), rg.end());
    return {rg[rg.size() / 2], rg.back()};
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    std::printf("Tree view: no peer exists for our sprite tree; our figures only.\n");

    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(CANVAS_W, CANVAS_H);
    CMessageSprite panel;
    panel.Create(nullptr, &core, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 1);
    core.AddTopSprite(&panel);
    CSTree tree;
    tree.Create(&panel, nullptr, 2, TREE_RECT, 2);
    panel.AppendChild(&tree);
    tree.MoveSprite(TREE_RECT.x, TREE_RECT.y, TREE_RECT.width, TREE_RECT.height);

    CTreeNode root;
    BuildAlbumTree(root);
    auto t0 = std::chrono::steady_clock::now();
    tree.SetRoot(&root);
    const double dFirst = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    tree.UpdateTable();
    const double dCached = Ms(t0);
    const int nRows = tree.GetItemCount();
    if (nRows != VOLUMES * (1 + YEARS * (1 + EVENTS)))
    {
        std::printf("the tree listed %d rows\n", nRows);
        std::exit(1);
    }
    std::printf("UpdateTable %d expanded nodes       first (every name rendered) %8.1f ms   names cached %6.1f ms\n",
                nRows, dFirst, dCached);
    std::printf("  cached name pictures %.1f MiB, peak resident memory %.1f MiB\n", NameBytes(root) / 1048576.0,
                BenchReport::PeakMemoryBytes() / 1048576.0);

    // Frames while scrolling: each step moves the view, then one render pass draws the tree and composes the tiles.
    uint32_t now = 1000;
    core.RenderOneTime(now);
    const int nMaxPos = nRows * tree.GetItemHeight() - TREE_RECT.height;
    auto frames = [&](int nSteps, int nDelta) {
        std::vector<double> rg;
        for (int i = 0; i < nSteps; i++)
        {
            tree.OnMouseWheel(wxPoint(), static_cast<short>(std::clamp(-nDelta, -32768, 32767)));
            const auto t = std::chrono::steady_clock::now();
            now += 50;
            core.RenderOneTime(now);
            rg.push_back(Ms(t));
        }
        return Summarise(rg);
    };
    const FRAME_TIMES wheel = frames(200, WHEEL_NOTCH);
    std::vector<double> rgJump;
    for (int i = 1; i <= 20; i++)
    {
        // The scroll bar dragged across the content: the position set directly, as message 8 does.
        tree.GetScrollBar().UpdateScrollBar(nMaxPos * i / 20, 0, nRows * tree.GetItemHeight(), TREE_RECT.height);
        tree.PostMessage(MSG_SCROLL_POSITION, 0, 0, &tree.GetScrollBar());
        core.DeliverPendingMessages();
        const auto t = std::chrono::steady_clock::now();
        now += 50;
        core.RenderOneTime(now);
        rgJump.push_back(Ms(t));
    }
    const FRAME_TIMES jump = Summarise(rgJump);
    if (tree.GetScrollPos() != nMaxPos)
    {
        std::printf("the view did not reach the end (%d of %d)\n", tree.GetScrollPos(), nMaxPos);
        std::exit(1);
    }
    const FRAME_TIMES end = frames(50, -WHEEL_NOTCH / 4); // small steps back up from the very end
    const double dWorst = std::max({wheel.dWorst, jump.dWorst, end.dWorst});
    std::printf("Scroll frame %dx%d tree in %dx%d window   wheel median %.2f ms worst %.2f | jumps median %.2f ms "
                "worst %.2f | at the end median %.2f ms worst %.2f   (goal %.0f ms: %s)\n",
                TREE_RECT.width, TREE_RECT.height, CANVAS_W, CANVAS_H, wheel.dMedian, wheel.dWorst, jump.dMedian,
                jump.dWorst, end.dMedian, end.dWorst, GOAL_MS, dWorst < GOAL_MS ? "met" : "MISSED");
    panel.RemoveChild(&tree);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
