// How soon a change in an algorithm dialog shows in its preview: the one measure of every dialog benchmark, "change
// -> first preview pixels -> full preview". The dialog runs on a headless window core with its previews on the
// algorithm worker; the main thread delivers the worker's messages as the window does. The first pixels are the first
// progress message of the preview the change started (the worker posts it once the first strip's rows of the result
// are written); the full preview is that preview's end message, handled by the dialog. A change made while a preview
// runs counts the abort of the running one and its end too.
//
// How a dialog benchmark uses it:
//   PreviewTiming::CTimedDialog<CMyFilterDlg> dlg;            // the real dialog, watched
//   ... create the dialog on a CRenderCore with the worker as g_AThread, as the dialog's tests do ...
//   std::vector<PreviewTiming::LATENCY> rgRuns;
//   for (int i = 0; i < RUNS; ++i)
//       rgRuns.push_back(PreviewTiming::TimeChange(core, dlg, [&] { slider.SetValue(v[i % 2], true); }));
//   PreviewTiming::Report("MyFilter r=5 24MP, slider change", rgRuns, dAlgorithmMs, "algorithm alone");
// The change is any call that ends in one or more previews (a control set with notification, a posted message
// delivered, or Preview itself); the timed preview is the last one it starts.
//
// Beside the algorithm alone: TimeChangeBeside times the algorithm run directly right after each change's preview,
// so both see the same load on a busy machine, and ReportBeside compares the medians of the per-run ratios. Each run
// also gives the dialog's own work: the main thread's processor time from the change until its job is queued, plus
// its handling of the job's end, which is what the dialog adds to the algorithm whatever else the machine runs.
// Header only: only the benchmarks that link the dialogs and the window library include it. Main thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

namespace PreviewTiming
{
using Clock = std::chrono::steady_clock;

// The goal for the first preview pixels after a change.
constexpr double FIRST_PIXELS_GOAL_MS = 100.0;

inline double MsBetween(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The goal for the full preview against the algorithm alone.
constexpr double WHOLE_GOAL_RATIO = 1.2;
// How long the main thread sleeps when no message is waiting: a window's main thread sleeps until one comes, and a
// loop that kept asking would take a processor from the helpers that compute the preview.
constexpr std::chrono::microseconds IDLE_WAIT(100);

// Milliseconds from a change to the first preview pixels and to the full preview; the dialog's own work (processor
// time of the main thread) and the algorithm alone run right after, -1 where not measured.
struct LATENCY
{
    double dFirst;
    double dWhole;
    double dOwn = -1;
    double dAlone = -1;
};

// A dialog DLG (derived from CAlgorithmDialog) that notes when the previews it starts show their first pixels and end.
template <class DLG>
class CTimedDialog : public DLG
{
public:
    using DLG::DLG;

    void OnPreview() override
    {
        ++m_nStarted;
        m_tFirst = Clock::time_point();
        m_tEnd = Clock::time_point();
        DLG::OnPreview();
        m_dQueuedCpu = BenchReport::ThreadCpuMs();
    }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        const bool bProgress = pMes && pMes->nMessage == MSG_ALGORITHM_PROGRESS;
        if (bProgress && pMes->wParam > 0 && pMes->wParam < ALGORITHM_END_BASE && m_tFirst == Clock::time_point())
            m_tFirst = Clock::now();
        const int nStarted = m_nStarted;
        const bool bEnd = bProgress && pMes->wParam >= ALGORITHM_END_BASE;
        const double dArrivedCpu = BenchReport::ThreadCpuMs();
        const bool bResult = DLG::ProcessMessage(pMes);
        // The end counts once the dialog has shown it (a filter dialog blends and masks the result here); the end of
        // an aborted preview that restarted meanwhile is not the new preview's.
        if (bEnd && nStarted == m_nStarted)
        {
            m_tEnd = Clock::now();
            m_dEndCpu = BenchReport::ThreadCpuMs() - dArrivedCpu;
        }
        return bResult;
    }

    int m_nStarted = 0;              // previews started
    double m_dQueuedCpu = 0;    // the main thread's processor time when the latest OnPreview had queued its job
    Clock::time_point m_tFirst; // the first progress of the latest preview started, zero before it
    Clock::time_point m_tEnd;   // the end of the latest preview started, handled by the dialog; zero before it
    double m_dEndCpu = 0;       // the main thread's processor time the dialog took to handle that end
};

// The main thread's part: delivers the worker's messages until cond holds.
template <class COND>
void DeliverUntil(CRenderCore& core, COND cond)
{
    while (!cond())
    {
        if (core.DeliverPendingMessages() == 0)
            std::this_thread::sleep_for(IDLE_WAIT);
    }
}

// Makes the change and delivers messages until the last preview it started has ended; the times from the change.
// A change that starts no preview gives -1 for both.
template <class DLG, class CHANGE>
LATENCY TimeChange(CRenderCore& core, CTimedDialog<DLG>& dlg, CHANGE change)
{
    const int nStartedBefore = dlg.m_nStarted;
    const double dCpu0 = BenchReport::ThreadCpuMs();
    const Clock::time_point t0 = Clock::now();
    change();
    const bool bStartedByChange = dlg.m_nStarted > nStartedBefore;
    // A change during a running preview starts its preview only when the running one's end arrives.
    if (!bStartedByChange && !dlg.IsRePreviewPending())
        return {-1, -1};
    DeliverUntil(core, [&] { return dlg.m_nStarted > nStartedBefore && dlg.m_tEnd != Clock::time_point(); });
    // A preview too fast to post progress shows its first pixels at its end.
    const Clock::time_point tFirst = dlg.m_tFirst == Clock::time_point() ? dlg.m_tEnd : dlg.m_tFirst;
    LATENCY latency{MsBetween(t0, tFirst), MsBetween(t0, dlg.m_tEnd)};
    // A preview restarted after a running one also waited for that one: its start is no work of the dialog.
    if (bStartedByChange && dlg.m_nStarted == nStartedBefore + 1)
        latency.dOwn = dlg.m_dQueuedCpu - dCpu0 + dlg.m_dEndCpu;
    return latency;
}

// The algorithm alone as the benchmarks time it: algorithm (kept by the caller from run to run, as a dialog keeps
// its own) run directly on src into dst (made at src's size beforehand, as the layer a dialog writes into is) with a
// copy of the record the preview used. False when it fails.
template <class ALG>
bool RunAlone(ALG& algorithm, const CHalvicImage16& src, CHalvicImage16& dst, typename ALG::_PARAM_ record)
{
    algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&src);
    algorithm.m_pDstImage = &dst;
    algorithm.m_pParam = &record;
    return algorithm.DoAlgorithm();
}

// Milliseconds one call of fn takes.
template <class FN>
double TimeOnce(FN fn)
{
    const Clock::time_point t0 = Clock::now();
    fn();
    return MsBetween(t0, Clock::now());
}

// TimeChange, then the algorithm alone (alone() runs it directly with the record the preview used) timed right
// after, under the same load.
template <class DLG, class CHANGE, class ALONE>
LATENCY TimeChangeBeside(CRenderCore& core, CTimedDialog<DLG>& dlg, CHANGE change, ALONE alone)
{
    LATENCY latency = TimeChange(core, dlg, change);
    if (latency.dWhole >= 0)
        latency.dAlone = TimeOnce(alone);
    return latency;
}

// Lets the dialog's opening preview (where it has one) end, then times nRuns changes by TimeChangeBeside: change(i)
// makes the i-th, whose messages reach the dialog before its preview is waited for.
template <class DLG, class CHANGE, class ALONE>
std::vector<LATENCY> TimeRunsBeside(CRenderCore& core, CTimedDialog<DLG>& dlg, int nRuns, CHANGE change, ALONE alone)
{
    DeliverUntil(core, [] {
        const IAlgorithmWorker* pWorker = CAlgorithmDialog::GetWorker();
        return !pWorker || !pWorker->IsBusy();
    });
    core.DeliverPendingMessages();
    std::vector<LATENCY> rgRuns;
    for (int i = 0; i < nRuns; ++i)
        rgRuns.push_back(TimeChangeBeside(
            core, dlg,
            [&] {
                change(i);
                core.DeliverPendingMessages();
            },
            alone));
    return rgRuns;
}

// The median of the values that rgRuns give by pick (only those not below 0); -1 when none is.
template <class PICK>
double Median(const std::vector<LATENCY>& rgRuns, PICK pick)
{
    std::vector<double> rg;
    for (const LATENCY& l : rgRuns)
        if (pick(l) >= 0)
            rg.push_back(pick(l));
    if (rg.empty())
        return -1;
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

// The medians of runs timed by TimeChangeBeside.
struct BESIDE
{
    double dFirst;  // first preview pixels
    double dWhole;  // full preview
    double dAlone;  // the algorithm alone
    double dRatio;  // full preview / algorithm alone, per run
    double dOwn;    // the dialog's own work (main thread processor time)
    double dOwnMax; // its worst run
};

inline BESIDE SummariseBeside(const std::vector<LATENCY>& rgRuns)
{
    BESIDE b{};
    b.dFirst = Median(rgRuns, [](const LATENCY& l) { return l.dFirst; });
    b.dWhole = Median(rgRuns, [](const LATENCY& l) { return l.dWhole; });
    b.dAlone = Median(rgRuns, [](const LATENCY& l) { return l.dAlone; });
    b.dRatio = Median(rgRuns, [](const LATENCY& l) { return l.dAlone > 0 ? l.dWhole / l.dAlone : -1; });
    b.dOwn = Median(rgRuns, [](const LATENCY& l) { return l.dOwn; });
    b.dOwnMax = -1;
    for (const LATENCY& l : rgRuns)
        b.dOwnMax = std::max(b.dOwnMax, l.dOwn);
    return b;
}


// Prints the median time to the first pixels beside the peer (BenchReport's line), then the worst case against the
// goal and the median full preview. dPeerMs < 0: the peer is missing.
inline void Report(const char* pszLabel, std::vector<LATENCY> rgRuns, double dPeerMs, const char* pszPeer)
{
    if (rgRuns.empty())
        return;
    std::vector<double> rgFirst, rgWhole;
    for (const LATENCY& l : rgRuns)
    {
        rgFirst.push_back(l.dFirst);
        rgWhole.push_back(l.dWhole);
    }
    std::sort(rgFirst.begin(), rgFirst.end());
    std::sort(rgWhole.begin(), rgWhole.end());
    const double dMedian = rgFirst[rgFirst.size() / 2];
    BenchReport::PrintPair(pszLabel, dMedian, dPeerMs, pszPeer);
    std::printf("    first pixels: median %.1f ms, worst %.1f ms (goal %.0f ms: %s); full preview median %.1f ms\n",
                dMedian, rgFirst.back(), FIRST_PIXELS_GOAL_MS, rgFirst.back() < FIRST_PIXELS_GOAL_MS ? "met" : "missed",
                rgWhole[rgWhole.size() / 2]);
}

// Report's lines, then the full preview beside the algorithm alone (medians, and the median of the per-run ratios
// against the goal, WHOLE_GOAL_RATIO unless the dialog has a stricter one) and the dialog's own work; the medians.
inline BESIDE ReportBeside(const char* pszLabel, const std::vector<LATENCY>& rgRuns,
                           double dGoalRatio = WHOLE_GOAL_RATIO)
{
    const BESIDE b = SummariseBeside(rgRuns);
    Report(pszLabel, rgRuns, b.dAlone, "algorithm alone");
    std::printf("    full preview %.1f ms, algorithm alone %.1f ms (right after each), ratio %.2f (goal %.1f: %s); "
                "dialog's own work %.2f ms, worst %.2f ms\n",
                b.dWhole, b.dAlone, b.dRatio, dGoalRatio, b.dRatio >= 0 && b.dRatio <= dGoalRatio ? "met" : "missed",
                b.dOwn, b.dOwnMax);
    return b;
}

// The median full preview of the runs.
inline double MedianWhole(std::vector<LATENCY> rgRuns)
{
    if (rgRuns.empty())
        return -1;
    std::sort(rgRuns.begin(), rgRuns.end(), [](const LATENCY& a, const LATENCY& b) { return a.dWhole < b.dWhole; });
    return rgRuns[rgRuns.size() / 2].dWhole;
}
} // namespace PreviewTiming
