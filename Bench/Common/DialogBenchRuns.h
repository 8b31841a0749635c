// What the dialog benchmarks measure around PreviewTiming: a series of timed changes of an open dialog, the report of
// its first pixels and full preview against the algorithm alone with the full-preview goal, and the algorithm alone
// run on the same photo with the previewed parameter. Header only, for the benchmarks that link the dialogs and the
// window library. Main thread.
#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PreviewTiming.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Support/SpriteHarness.h"

namespace DialogBenchRuns
{
// Timed changes of one open dialog.
constexpr int RUNS = 5;
// The full preview's goal: within this many times the algorithm alone.
constexpr double WHOLE_GOAL_RATIO = 1.2;

// Times RUNS changes of the open dialog (change(i) makes the i-th); the first preview has ended before.
template <class DLG>
std::vector<PreviewTiming::LATENCY> TimeRuns(CSpriteHarness& h, PreviewTiming::CTimedDialog<DLG>& dlg,
                                             const std::function<void(int)>& change)
{
    PreviewTiming::DeliverUntil(h, [&] { return dlg.m_tEnd != PreviewTiming::Clock::time_point(); });
    std::vector<PreviewTiming::LATENCY> rgRuns;
    for (int i = 0; i < RUNS; ++i)
        rgRuns.push_back(PreviewTiming::TimeChange(h, dlg, [&] {
            change(i);
            // The change's message reaches the dialog, which starts its preview.
            h.DeliverPendingMessages();
        }));
    return rgRuns;
}

// Prints the first pixels against the algorithm alone, and the full preview's ratio to it against the goal.
inline void Report(const char* pszLabel, const std::vector<PreviewTiming::LATENCY>& rgRuns, double dAlgorithmMs)
{
    PreviewTiming::Report(pszLabel, rgRuns, dAlgorithmMs, "algorithm alone");
    const double dWhole = PreviewTiming::MedianWhole(rgRuns);
    std::printf("    full preview %.1f ms, algorithm alone %.1f ms, ratio %.2f (goal %.1f: %s)\n", dWhole, dAlgorithmMs,
                dWhole / dAlgorithmMs, WHOLE_GOAL_RATIO, dWhole <= WHOLE_GOAL_RATIO * dAlgorithmMs ? "met" : "missed");
}

// The algorithm run directly on the photo with the parameter it reads, the best of three.
template <class ALG>
double AlgorithmMsOn(const CHalvicImage16& photo, void* pParam)
{
    CHalvicImage16 out;
    return BenchReport::TimeMs([&] {
        ALG algorithm;
        algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
        algorithm.m_pDstImage = &out;
        algorithm.m_pParam = pParam;
        if (!algorithm.DoAlgorithm())
            std::printf("the algorithm failed\n");
        benchmark::DoNotOptimize(out.m_pBits);
    });
}

// The same with the algorithm's own record.
template <class ALG>
double AlgorithmMs(const CHalvicImage16& photo, typename ALG::_PARAM_ param)
{
    return AlgorithmMsOn<ALG>(photo, &param);
}
} // namespace DialogBenchRuns
