// How soon the lens blur and starlight dialogs show a change on a 24 MP layer: each dialog on a headless window core
// runs its previews on the algorithm worker with eight helpers, the main thread delivering the worker's messages as
// the window does, timed with the one dialog measure "change -> first preview pixels -> full preview". The lens blur
// runs in tunnel mode at radius 64 (the change moves the focus slider, so each preview makes its depth mask on the
// main thread first); beside it, in the same run, the depth mask alone (goal under 100 ms) and the blur alone with the
// same record and mask, run right after each change (goal: the full preview within 1.1x), and the dialog's own work
// on the main thread. The starlight's change turns the star; beside it the algorithm alone with the same record, run
// right after each change (goal within 1.1x).
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Filters/LensBlurDlg.h"
#include "Src/Dialogs/Filters/StarlightDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 5;
constexpr double MASK_GOAL_MS = 100.0;
constexpr double RATIO_GOAL = 1.1;
constexpr int LENS_RADIUS = 64;

using CTimedLensBlurDlg = PreviewTiming::CTimedDialog<CLensBlurDlg>;
using CTimedStarlightDlg = PreviewTiming::CTimedDialog<CStarlightDlg>;

CSliderSprite* Slider(CDialogSprite& dlg, unsigned int nID)
{
    return dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
}

// Opens the dialog, lets setup() post its settings and waits until the previews they start have ended, then times
// RUNS changes made by change(i), each followed by alone() (the algorithm alone with the previewed record), and hands
// the times to after(); false when a preview failed to start.
template <class DLG, class SETUP, class CHANGE, class ALONE, class AFTER>
bool TimeDialog(CSpriteHarness& h, DLG& dlg, const wchar_t* pszLayout, SETUP setup, CHANGE change, ALONE alone,
                AFTER after)
{
    if (!dlg.Create(pszLayout, wxRect()))
        return false;
    bool bOk = true;
    CModalScript script;
    script.Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        PreviewTiming::DeliverUntil(h, [&] { return dlg.m_tEnd != PreviewTiming::Clock::time_point(); });
        const int nStarted = dlg.m_nStarted;
        setup();
        PreviewTiming::DeliverUntil(h, [&] {
            return dlg.m_nStarted > nStarted && !dlg.IsRePreviewPending() &&
                   dlg.m_tEnd != PreviewTiming::Clock::time_point();
        });
        const std::vector<PreviewTiming::LATENCY> rgRuns = PreviewTiming::TimeRunsBeside(h, dlg, RUNS, change, alone);
        for (const PreviewTiming::LATENCY& l : rgRuns)
            bOk = bOk && l.dWhole >= 0;
        if (bOk)
            after(rgRuns);
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    CDialogBenchRig window(HELPERS);
    if (!window.IsReady())
        return 1;
    CSpriteHarness& h = window.Window();

    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/17);
    COVDoc doc;
    if (!pPhoto || doc.AddImageLayer(pPhoto.get(), L"photo", -1) != 1)
    {
        std::printf("the photo could not be made\n");
        return 1;
    }
    CTestDialogHost host;
    host.m_pDoc = &doc;
    host.m_rcWork = wxRect(0, 0, 1280, 1024);
    // Where the algorithm alone writes: made beforehand, as the layer the dialogs write into is.
    CHalvicImage16 out;
    if (!out.DuplicateFrom(pPhoto.get()))
        return 1;

    // Lens blur, tunnel mode, radius 64.
    CTimedLensBlurDlg lens;
    CLensBlur aloneBlur;
    bool bOk = TimeDialog(
        h, lens, CLensBlurDlg::LAYOUT_NAME,
        [&] {
            Slider(lens, CLensBlurDlg::IDC_RADIUS)->SetValue(LENS_RADIUS, false);
            lens.PostMessage(MSG_MENU_COMMAND, CLensBlurDlg::MODE_COMMAND_FIRST + CLensBlurDlg::MODE_TUNNEL, 0,
                             nullptr);
        },
        // What the dialog does on the slider's message.
        [&](int i) {
            Slider(lens, CLensBlurDlg::IDC_FOCUS)->SetValue(i % 2 ? 10 : 0, false);
            lens.Preview();
        },
        [&] { PreviewTiming::RunAlone(aloneBlur, lens.GetInputCopy(), out, lens.GetParam()); },
        [&](const std::vector<PreviewTiming::LATENCY>& rgRuns) {
            const CLensBlurDlg::DEPTH_SETTINGS s = lens.GetDepthSettings();
            CChannel8 mask;
            const double dMask = BenchReport::TimeMs(
                [&] { benchmark::DoNotOptimize(CLensBlurDlg::MakeDepthMask(s, WIDTH, HEIGHT, &mask)); }, 5);
            std::printf("lens blur depth mask 24MP tunnel: %.1f ms\n", dMask);
            BenchReport::PrintGoal("depth mask under 100 ms", dMask < MASK_GOAL_MS);
            PreviewTiming::ReportBeside("lens blur r=64 tunnel 24MP, focus change", rgRuns, RATIO_GOAL);
        });

    // Starlight: the turn changes.
    CTimedStarlightDlg star;
    CStarlight aloneStarlight;
    bOk = bOk && TimeDialog(
                     h, star, CStarlightDlg::LAYOUT_NAME, [&] { star.Preview(); },
                     [&](int i) {
                         Slider(star, CStarlightDlg::IDC_ROTATE)->SetValue(i % 2 ? 30 : 60, false);
                         star.Preview();
                     },
                     [&] { PreviewTiming::RunAlone(aloneStarlight, star.GetInputCopy(), out, star.GetParam()); },
                     [&](const std::vector<PreviewTiming::LATENCY>& rgRuns) {
                         PreviewTiming::ReportBeside("starlight 24MP, turn change", rgRuns, RATIO_GOAL);
                     });

    if (!bOk)
        std::printf("a preview did not run\n");
    return bOk ? 0 : 1;
}
