// How soon a change shows in the previews of the dynamic-range, toning and white-balance dialogs on a 24 MP layer:
// each real dialog runs modally on a headless window core with its previews on the algorithm worker (eight helpers),
// the main thread delivering the worker's messages as the window does. A slider change (the dynamic range's HDR
// method, the toning strength) or a click on the before view (the white balance) is timed to the first preview pixels
// and to the full preview (PreviewTiming), beside the algorithm alone on the same layer with the same record run
// right after each change, with the dialog's own work on the main thread. Goals: first pixels under 100 ms where the
// algorithm writes by strips, the full preview within 1.2 times the algorithm alone; and the toning ramp's redraw (a
// CToneMaker of its own and its tables) under 8 ms.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Filters/ClickDlg.h"
#include "Src/Dialogs/Filters/EnhanceDynamicDlg.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/ToneMakerDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 7;
constexpr double RAMP_GOAL_MS = 8.0;
constexpr int RAMP_RUNS = 21;

// Runs the dialog modally and, inside, times RUNS changes, each followed by the algorithm alone (alone() runs it
// with the dialog's record); reports them beside each other.
template <class DLG>
bool TimeDialog(CSpriteHarness& h, const wchar_t* pszLayout, const char* pszLabel,
                const std::function<void(PreviewTiming::CTimedDialog<DLG>&, int)>& change,
                const std::function<void(PreviewTiming::CTimedDialog<DLG>&)>& alone, bool bStrips)
{
    PreviewTiming::CTimedDialog<DLG> dlg;
    if (!dlg.Create(pszLayout, wxRect()))
        return false;
    bool bOk = true;
    CModalScript script;
    script.Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        const std::vector<PreviewTiming::LATENCY> rgRuns =
            PreviewTiming::TimeRunsBeside(h, dlg, RUNS, [&](int i) { change(dlg, i); }, [&] { alone(dlg); });
        for (const PreviewTiming::LATENCY& l : rgRuns)
            bOk = bOk && l.dWhole >= 0;
        PreviewTiming::ReportBeside(pszLabel, rgRuns);
        if (!bStrips)
            std::printf("    (the algorithm writes its result whole: its first pixels are its end)\n");
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    if (!bOk)
        std::printf("%s: a change started no preview\n", pszLabel);
    return bOk;
}

// The toning ramp's redraw as the dialog's render pass makes it, on a canvas of the ramp's size.
void TimeRamp()
{
    CHalvicImage8 canvas;
    if (!canvas.Create(238, 78))
        return;
    std::vector<double> rg;
    for (int i = 0; i < RAMP_RUNS; ++i)
        rg.push_back(BenchReport::TimeMs(
            [&] {
                PaintToneRamp(canvas, wxRect(0, 0, 238, 78), CPixel16(20000, 9000, 4000), CPixel16(40000, 30000, 12000),
                              CPixel16(60000, 56000, 30000));
            },
            1));
    std::sort(rg.begin(), rg.end());
    std::printf("toning ramp redraw (its own tone tables): median %.2f ms, worst %.2f ms\n", rg[rg.size() / 2],
                rg.back());
    BenchReport::PrintGoal("toning ramp redraw under 8 ms", rg[rg.size() / 2] < RAMP_GOAL_MS);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    CSpriteHarness h(1280, 1024);
    if (!h.IsReady())
    {
        std::printf("the window core could not be made\n");
        return 1;
    }
    CDialogSprite::SetDialogWindow(&h);
    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/31);
    COVDoc doc;
    if (!pPhoto || doc.AddImageLayer(pPhoto.get(), L"photo", -1) != 1)
    {
        std::printf("the photo could not be made\n");
        return 1;
    }
    CTestDialogHost host;
    host.m_pDoc = &doc;
    host.m_rcWork = wxRect(0, 0, 1280, 1024);
    CAlgorithmThread worker(&h, HELPERS);
    if (!worker.Start())
    {
        std::printf("the worker could not start\n");
        return 1;
    }
    g_AThread = &worker;
    std::printf("helper threads %d\n", worker.HelperCount());

    // Where the algorithm alone writes: made beforehand, as the layer the dialogs write into is.
    CHalvicImage16 out;
    if (!out.DuplicateFrom(pPhoto.get()))
        return 1;
    // The algorithms alone, each kept from run to run as the dialogs keep theirs.
    CEnhanceDynamic aloneEnhanceDynamic;
    CToneMaker aloneToneMaker;
    CWhiteBalance aloneWhiteBalance;
    bool bOk = TimeDialog<CEnhanceDynamicDlg>(
        h, CEnhanceDynamicDlg::LAYOUT_NAME, "dynamic range (HDR method), shadow slider change -> preview, 24MP",
        [](auto& dlg, int i) { FindSlider(dlg, CEnhanceDynamicDlg::IDC_SHADOW)->SetValue(i % 2 ? 40 : 60, true); },
        [&](auto& dlg) { PreviewTiming::RunAlone(aloneEnhanceDynamic, *pPhoto, out, dlg.GetParam()); }, false);
    bOk = TimeDialog<CToneMakerDlg>(
              h, CToneMakerDlg::LAYOUT_NAME, "toning, strength slider change -> preview, 24MP",
              [](auto& dlg, int i) { FindSlider(dlg, CToneMakerDlg::IDC_AMOUNT)->SetValue(i % 2 ? 30 : 60, true); },
              [&](auto& dlg) { PreviewTiming::RunAlone(aloneToneMaker, *pPhoto, out, dlg.GetParam()); }, true) &&
          bOk;
    bOk = TimeDialog<CWBDlg>(
              h, CClickDlg::LAYOUT_NAME, "white balance, click on the before view -> preview, 24MP",
              [](auto& dlg, int i) {
                  const uint64_t nPoint = (1000 + 200 * i) + uint64_t(1500) * CSPicView::CLICK_Y_FACTOR;
                  dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, CSPicView::PICVIEW_CLICKED,
                                  static_cast<int64_t>(nPoint), &dlg.GetBeforeView());
              },
              [&](auto& dlg) { PreviewTiming::RunAlone(aloneWhiteBalance, *pPhoto, out, dlg.GetSample()); }, false) &&
          bOk;
    TimeRamp();

    worker.WaitWhileBusy();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    g_AThread = nullptr;
    CDialogSprite::SetDialogWindow(nullptr);
    return bOk ? 0 : 1;
}
