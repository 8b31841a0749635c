// The history panel's undo road on a 6000 x 4000 document of three 16-bit layers: undo and redo of one layer step
// from the panel's button to the recomposed 1600 x 1000 view (at ratio 0.25), a jump 20 steps back with the same
// recomposition, and the panel's UpdateList over 1000 entries. Goals, bound from the parts below (a layer step's
// restore, the view composition): undo and redo under 400 ms each, the jump under 600 ms, UpdateList under 5 ms.
// There is no peer for an undo store with its panel; only our figures are printed.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Panels/HistoryPage.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr int LAYERS = 3;
constexpr int VIEW_WIDTH = 1600;
constexpr int VIEW_HEIGHT = 1000;
constexpr double VIEW_RATIO = 0.25;
// Layer steps recorded after the opening: enough for a jump of JUMP steps back from the last.
constexpr int STEPS = 24;
constexpr int JUMP = 20;
constexpr int LIST_ENTRIES = 1000;
constexpr double UNDO_GOAL_MS = 400;
constexpr double JUMP_GOAL_MS = 600;
constexpr double LIST_GOAL_MS = 5;
constexpr int REPEATS = 3;

void Report(const char* pszWhat, double dMs, double dGoal)
{
    std::printf("%-48s ours %8.2f ms  goal %6.1f ms  %s\n", pszWhat, dMs, dGoal, dMs < dGoal ? "met" : "NOT met");
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    std::printf("History undo: no peer exists for an undo store with its panel; our figures only.\n");

    COVDoc doc;
    for (int i = 0; i < LAYERS; i++)
    {
        const std::unique_ptr<CHalvicImage16> pLayer = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, 40u + i);
        if (!pLayer || doc.AddImageLayer(pLayer.get(), L"layer", -1) == 0)
        {
            std::printf("the document could not be made\n");
            std::exit(1);
        }
        if (i > 0)
            doc.GetLayer(i)->m_nOpacity = 160;
    }
    COVHistory history;
    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(VIEW_WIDTH, VIEW_HEIGHT);
    CSHistoryPage page(L"history");
    page.SetDoc(&doc, &history);
    if (!history.Create(&doc) || !page.Create(nullptr, &core, 1, wxRect(0, 0, 220, 400), 2))
    {
        std::printf("the undo store or the panel could not be made\n");
        std::exit(1);
    }
    core.AddTopSprite(&page);
    history.m_pPage = &page;
    bool bRecorded = history.Backup(HIS_TYPE_DOCUMENT, -1, L"Open", false, 0, nullptr, 0);
    for (int s = 0; s < STEPS; s++)
    {
        // Each step brightens a band of the current layer, so every record differs from the one before.
        CHalvicImage16* pImage = doc.GetCurImage();
        for (int y = s * 100; y < s * 100 + 100; y++)
            for (int x = 0; x < DOC_WIDTH; x++)
                pImage->GetBuffer(x, y)->r = 65535;
        bRecorded = history.Backup(HIS_TYPE_LAYER, -1, L"Paint", false, 0, nullptr, 0) && bRecorded;
    }
    if (!bRecorded)
    {
        std::fprintf(stderr, "the undo steps could not be recorded\n");
        std::exit(1);
    }

    const CRectI rcSrc(0, 0, int(VIEW_WIDTH / VIEW_RATIO), int(VIEW_HEIGHT / VIEW_RATIO));
    CHalvicImage16 work;
    CHalvicImage8 picture;
    auto recompose = [&] { ComposeView(doc, rcSrc, VIEW_RATIO, VIEW_WIDTH, VIEW_HEIGHT, &work, &picture); };
    const int nLast = history.m_nCurStep;
    double dUndo = 0, dRedo = 0;
    for (int r = 0; r < REPEATS; r++)
    {
        dUndo += BenchReport::TimeMs([&] { page.OnButton(CSHistoryPage::BUTTON_UNDO); recompose(); }, 1);
        dRedo += BenchReport::TimeMs([&] { page.OnButton(CSHistoryPage::BUTTON_REDO); recompose(); }, 1);
    }
    if (history.m_nCurStep != nLast)
        std::printf("redo did not come back to the last step\n");
    double dJumpBack = 0;
    for (int r = 0; r < REPEATS; r++)
    {
        dJumpBack += BenchReport::TimeMs([&] { history.Restore(nLast - JUMP, /*bSkipIfCurrent=*/true); recompose(); }, 1);
        history.Restore(nLast, /*bSkipIfCurrent=*/true);
    }
    dJumpBack /= REPEATS;

    // The list over 1000 entries: the index is grown in memory (the names are what the list shows). The store calls
    // UpdateList after a jump (no row changes) and after a recorded step (the last row is new); a list filled from
    // nothing (every row new, each name rendered) is timed beside them.
    history.m_rgHeads.resize(LIST_ENTRIES);
    int nTurn = 0;
    auto nameRows = [&](size_t nFrom) {
        for (size_t i = nFrom; i < history.m_rgHeads.size(); i++)
            std::swprintf(history.m_rgHeads[i].szName, HIS_NAME_LEN, nTurn % 2 ? L"Edit %zu" : L"Step %zu", i % 40);
    };
    nameRows(0);
    page.UpdateList();
    const double dList = BenchReport::TimeMs([&] { page.UpdateList(); }, REPEATS);
    const double dListStep = BenchReport::TimeMs([&] { ++nTurn; nameRows(LIST_ENTRIES - 1); page.UpdateList(); }, REPEATS);
    const double dListNew = BenchReport::TimeMs([&] { ++nTurn; nameRows(0); page.UpdateList(); }, REPEATS);
    if (page.GetList().GetItemCount() != LIST_ENTRIES)
        std::printf("the list does not hold one row per entry\n");
    history.m_rgHeads.resize(size_t(nLast) + 1);

    Report("undo of one layer step + 1600x1000 view", dUndo / REPEATS, UNDO_GOAL_MS);
    Report("redo of one layer step + 1600x1000 view", dRedo / REPEATS, UNDO_GOAL_MS);
    Report("jump 20 steps back + 1600x1000 view", dJumpBack, JUMP_GOAL_MS);
    Report("UpdateList with 1000 entries after a jump", dList, LIST_GOAL_MS);
    Report("UpdateList with 1000 entries after a step", dListStep, LIST_GOAL_MS);
    Report("UpdateList with 1000 entries, all rows new", dListNew, LIST_GOAL_MS);
    std::printf("load average %.1f; threads %d\n", BenchReport::LoadAverage(), BenchReport::ThreadCount());
    page.Free(true);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] { return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary); });
}
