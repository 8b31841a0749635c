// The move tool's costs on a 6000 x 4000 document shown at best fit in a 1920 x 1080 view: one drag move of the
// outline (the selection rewritten from the copy taken on entry), one drag move of a cut piece (its layer's offset,
// the outline, and the view's rebuild: the part of its composite the piece's old and new places reach, the outline
// and the thumbnail), goal under 16 ms each (one frame); entering the cut
// with a soft selection of the whole canvas over a floating layer of the canvas's size, and the merge back on
// leaving, goal under 300 ms each. No peer does these steps.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/FittedEditView.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Src/Trevix/Tools/Transform/MoveTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr double GOAL_MOVE_MS = 16.0;
constexpr double GOAL_CUT_MS = 300.0;
constexpr int REPEATS = 5;
constexpr int CPU_REPEATS = 20;
// The soft selection: every canvas pixel half selected, so every pixel is split between piece and layer.
constexpr uint8_t SELECTION_VALUE = 128;
// A piece of a typical size for the second drag.
constexpr int PIECE_LEFT = 2400;
constexpr int PIECE_TOP = 1500;
constexpr int PIECE_W = 1200;
constexpr int PIECE_H = 900;

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The processor time of all threads one call of fn takes, the mean of nRepeat calls: on a loaded machine a steadier
// figure than the wall time (the wall time is the goal's figure).
double ProcessorMs(const std::function<void()>& fn, int nRepeat)
{
    const std::clock_t nStart = std::clock();
    for (int i = 0; i < nRepeat; ++i)
        fn();
    return 1000.0 * double(std::clock() - nStart) / CLOCKS_PER_SEC / nRepeat;
}

// A photo background and a floating photo layer of the canvas's size over it, the view at best fit, the selection.
struct BENCH
{
    COVDoc doc;
    FITTED_EDIT_VIEW fitted;
    CMoveTool tool;
    bool bReady = false;

    BENCH()
    {
        const std::unique_ptr<CHalvicImage16> pBack = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/2);
        const std::unique_ptr<CHalvicImage16> pLayer = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/8);
        if (!pBack || !pLayer || doc.AddImageLayer(pBack.get(), L"background", -1) != 1 ||
            doc.AddImageLayer(pLayer.get(), L"layer", -1) != 2 || !doc.m_chSelection.Create(DOC_WIDTH, DOC_HEIGHT))
            return;
        std::memset(doc.m_chSelection.m_pBits, SELECTION_VALUE, doc.m_chSelection.m_nbyteSize);
        fitted.Show(doc, VIEW_WIDTH, VIEW_HEIGHT, tool);
        bReady = true;
    }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// One drag move of a running drag, to alternate view points so every move changes something.
void MoveOnce(BENCH& b, int k)
{
    wxMouseEvent evt;
    const wxPoint pt(300 + (k % 2) * 40, 200 + (k % 2) * 25);
    b.tool.OnMouseMove(evt, /*bLeftDown=*/true, wxPoint(300, 200), pt);
}

void Summary()
{
    BENCH& b = Bench();
    std::printf("load average %.1f; ours on %d helper threads\n", BenchReport::LoadAverage(), BenchReport::ThreadCount());
    wxMouseEvent evt;

    // Outline: a selection on the background alone.
    b.doc.SetCurLayer(0);
    if (!b.tool.OnEnterTool() || b.tool.GetMode() != CMoveTool::MODE_OUTLINE)
    {
        std::printf("the outline mode could not be entered\n");
        return;
    }
    b.tool.OnButtonDown(true, wxPoint(300, 200), evt);
    int k = 0;
    const double dOutline = BenchReport::TimeMs([&] { MoveOnce(b, ++k); }, REPEATS);
    b.tool.OnButtonUp(true, wxPoint(300, 200), evt);
    b.tool.OnLeaveTool();
    std::printf("drag move of the outline 6000x4000  ours %.1f ms%s\n", dOutline,
                dOutline < GOAL_MOVE_MS ? " (under the goal)" : " (OVER GOAL)");

    // Cut: entering and leaving, timed apart; each leave merges the piece back, so every entry does the same work.
    b.doc.SetCurLayer(1);
    std::memset(b.doc.m_chSelection.m_pBits, SELECTION_VALUE, b.doc.m_chSelection.m_nbyteSize);
    double dEnter = 1e9, dLeave = 1e9;
    for (int i = 0; i < REPEATS; ++i)
    {
        std::memset(b.doc.m_chSelection.m_pBits, SELECTION_VALUE, b.doc.m_chSelection.m_nbyteSize);
        const auto t0 = std::chrono::steady_clock::now();
        const bool bEntered = b.tool.OnEnterTool();
        const auto t1 = std::chrono::steady_clock::now();
        if (!bEntered || b.tool.GetMode() != CMoveTool::MODE_CUT || b.doc.GetLayerCount() != 3)
        {
            std::printf("the cut mode could not be entered\n");
            return;
        }
        b.tool.OnLeaveTool();
        const auto t2 = std::chrono::steady_clock::now();
        if (b.doc.GetLayerCount() != 2)
        {
            std::printf("the piece was not merged back\n");
            return;
        }
        dEnter = std::min(dEnter, Ms(t0, t1));
        dLeave = std::min(dLeave, Ms(t1, t2));
    }
    std::printf("entering the cut, soft selection of the whole canvas  ours %.1f ms%s\n", dEnter,
                dEnter < GOAL_CUT_MS ? " (under the goal)" : " (OVER GOAL)");
    std::printf("leaving the cut, the merge back  ours %.1f ms%s\n", dLeave,
                dLeave < GOAL_CUT_MS ? " (under the goal)" : " (OVER GOAL)");

    // A drag move of the piece: offset and outline, then the view's recomposition.
    std::memset(b.doc.m_chSelection.m_pBits, SELECTION_VALUE, b.doc.m_chSelection.m_nbyteSize);
    if (!b.tool.OnEnterTool() || b.tool.GetMode() != CMoveTool::MODE_CUT)
        return;
    b.tool.OnButtonDown(true, wxPoint(300, 200), evt);
    CHalvicImage16 work;
    CHalvicImage8 picture;
    b.fitted.Refresh(b.doc); // the whole rebuild after the cut
    const double dPiece = BenchReport::TimeMs(
        [&] {
            MoveOnce(b, ++k);
            b.fitted.Refresh(b.doc);
        },
        REPEATS);
    const double dPieceCpu = ProcessorMs(
        [&] {
            MoveOnce(b, ++k);
            b.fitted.Refresh(b.doc);
        },
        CPU_REPEATS);
    const double dMoveOnly = BenchReport::TimeMs([&] { MoveOnce(b, ++k); }, REPEATS);
    const double dCompose = BenchReport::TimeMs(
        [&] { benchmark::DoNotOptimize(b.fitted.Recompose(b.doc, &work, &picture)); }, REPEATS);
    b.tool.OnButtonUp(true, wxPoint(300, 200), evt);
    b.tool.OnLeaveTool();
    std::printf("drag move of a cut piece with the view's rebuild of what it changed (%ux%u view)  ours %.1f ms%s; "
                "the move alone %.1f ms; a whole recomposition would take %.1f ms; processor time of all threads "
                "%.1f ms a move\n",
                work.m_nWidth, work.m_nHeight, dPiece, dPiece < GOAL_MOVE_MS ? " (under the goal)" : " (OVER GOAL)",
                dMoveOnly, dCompose, dPieceCpu);

    // The same with a piece of a typical size, cut under a soft selection of PIECE_W x PIECE_H: the view composes
    // again only what the piece's old and new places reach.
    std::memset(b.doc.m_chSelection.m_pBits, 0, b.doc.m_chSelection.m_nbyteSize);
    for (int y = PIECE_TOP; y < PIECE_TOP + PIECE_H; ++y)
        std::memset(b.doc.m_chSelection.GetBuffer(PIECE_LEFT, y), SELECTION_VALUE, PIECE_W);
    if (!b.tool.OnEnterTool() || b.tool.GetMode() != CMoveTool::MODE_CUT)
        return;
    b.tool.OnButtonDown(true, wxPoint(300, 200), evt);
    b.fitted.Refresh(b.doc);
    const double dSmallPiece = BenchReport::TimeMs(
        [&] {
            MoveOnce(b, ++k);
            b.fitted.Refresh(b.doc);
        },
        REPEATS);
    const double dSmallPieceCpu = ProcessorMs(
        [&] {
            MoveOnce(b, ++k);
            b.fitted.Refresh(b.doc);
        },
        CPU_REPEATS);
    b.tool.OnButtonUp(true, wxPoint(300, 200), evt);
    b.tool.OnLeaveTool();
    std::printf("drag move of a %dx%d cut piece with the view's rebuild of what it changed  ours %.1f ms%s; "
                "processor time of all threads %.1f ms a move\n",
                PIECE_W, PIECE_H, dSmallPiece, dSmallPiece < GOAL_MOVE_MS ? " (under the goal)" : " (OVER GOAL)",
                dSmallPieceCpu);
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] {
        if (!Bench().bReady)
        {
            std::printf("the document could not be prepared\n");
            return 1;
        }
        Summary();
        return 0;
    });
}
