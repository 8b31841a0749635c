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
// delivered, or Preview itself); the timed preview is the last one it starts. Header only: only the benchmarks that
// link the dialogs and the window library include it. Main thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/SpriteServices/SpriteServices.h"

namespace PreviewTiming
{
using Clock = std::chrono::steady_clock;

// The goal for the first preview pixels after a change.
constexpr double FIRST_PIXELS_GOAL_MS = 100.0;

inline double MsBetween(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Milliseconds from a change to the first preview pixels and to the full preview.
struct LATENCY
{
    double dFirst;
    double dWhole;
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
    }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        const bool bProgress = pMes && pMes->nMessage == MSG_ALGORITHM_PROGRESS;
        if (bProgress && pMes->wParam > 0 && pMes->wParam < ALGORITHM_END_BASE && m_tFirst == Clock::time_point())
            m_tFirst = Clock::now();
        const int nStarted = m_nStarted;
        const bool bResult = DLG::ProcessMessage(pMes);
        // The end counts once the dialog has shown it (a filter dialog blends and masks the result here); the end of
        // an aborted preview that restarted meanwhile is not the new preview's.
        if (bProgress && pMes->wParam >= ALGORITHM_END_BASE && nStarted == m_nStarted)
            m_tEnd = Clock::now();
        return bResult;
    }

    int m_nStarted = 0;         // previews started
    Clock::time_point m_tFirst; // the first progress of the latest preview started, zero before it
    Clock::time_point m_tEnd;   // the end of the latest preview started, zero before it
};

// The main thread's part: delivers the worker's messages until cond holds.
template <class COND>
void DeliverUntil(CRenderCore& core, COND cond)
{
    while (!cond())
    {
        if (core.DeliverPendingMessages() == 0)
            std::this_thread::yield();
    }
}

// Makes the change and delivers messages until the last preview it started has ended; the times from the change.
// A change that starts no preview gives -1 for both.
template <class DLG, class CHANGE>
LATENCY TimeChange(CRenderCore& core, CTimedDialog<DLG>& dlg, CHANGE change)
{
    const int nStartedBefore = dlg.m_nStarted;
    const Clock::time_point t0 = Clock::now();
    change();
    // A change during a running preview starts its preview only when the running one's end arrives.
    if (dlg.m_nStarted == nStartedBefore && !dlg.IsRePreviewPending())
        return {-1, -1};
    DeliverUntil(core, [&] { return dlg.m_nStarted > nStartedBefore && dlg.m_tEnd != Clock::time_point(); });
    // A preview too fast to post progress shows its first pixels at its end.
    const Clock::time_point tFirst = dlg.m_tFirst == Clock::time_point() ? dlg.m_tEnd : dlg.m_tFirst;
    return {MsBetween(t0, tFirst), MsBetween(t0, dlg.m_tEnd)};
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

// The median full preview of the runs.
inline double MedianWhole(std::vector<LATENCY> rgRuns)
{
    if (rgRuns.empty())
        return -1;
    std::sort(rgRuns.begin(), rgRuns.end(), [](const LATENCY& a, const LATENCY& b) { return a.dWhole < b.dWhole; });
    return rgRuns[rgRuns.size() / 2].dWhole;
}
} // namespace PreviewTiming
