// How soon a change in the hue, saturation and brightness curves and in the graduated filter shows in their preview
// of a 24 MP layer: each dialog runs on a headless window with its previews on the algorithm worker with eight
// helpers, and is timed from a change (a hue curve edit, an amount) to the first preview pixels and to the full
// preview (PreviewTiming). Beside each change, the algorithm alone on the same layer with the previewed curves or
// record, run right after it, and the dialog's own work on the main thread. And the graduated filter's disc sample,
// painted on the main thread before every preview, at the dialog's size and at 300 x 300. Goals: first pixels under 100 ms, the full preview within 1.2 times the algorithm
// alone, the 300 x 300 sample under 5 ms.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/GradientDlg.h"
#include "Src/Dialogs/Filters/HSBCurveDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int SAMPLE_SIDE = 300;
constexpr double SAMPLE_GOAL_MS = 5.0;
constexpr int RUNS = 7;

using PreviewTiming::CTimedDialog;
using PreviewTiming::LATENCY;

// out: where the algorithm alone writes, made beforehand at the photo's size as the layer the dialog writes into is.
bool RunHSBCurve(CSpriteHarness& h, const CHalvicImage16& photo, CHalvicImage16& out)
{
    CTimedDialog<CHSBCurveDlg> dlg;
    CHSBCurve hsbCurve;
    if (!dlg.Create(CHSBCurveDlg::LAYOUT_NAME, wxRect()))
        return false;
    std::vector<LATENCY> rgRuns;
    h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        dlg.PostMessage(MSG_MENU_COMMAND, CHSBCurveDlg::CHANNEL_COMMAND + CHSBCurveBox::CHANNEL_HUE, 0, nullptr);
        h.DeliverPendingMessages();
        rgRuns = PreviewTiming::TimeRunsBeside(
            h, dlg, RUNS,
            [&](int i) {
                CHSBCurveBox& box = dlg.GetCurveBox();
                const wxRect rc = box.GetCurveArea();
                box.AdjustPoint(4, wxPoint(rc.x, rc.y + (i % 2 ? rc.height / 4 : rc.height / 3)));
                dlg.PostMessage(MSG_CURVE_CHANGED, 0, 0, &box);
            },
            [&] { PreviewTiming::RunAlone(hsbCurve, photo, out, *dlg.GetPreviewCurves()); });
    }).Click(CDialogSprite::ID_CANCEL));
    PreviewTiming::ReportBeside("hue curve edit -> preview, HSBCurve 24MP", rgRuns);
    return true;
}

bool RunGradient(CSpriteHarness& h, const CHalvicImage16& photo, CHalvicImage16& out)
{
    CTimedDialog<CGradientDlg> dlg;
    CGradientFilter gradient;
    if (!dlg.Create(CGradientDlg::LAYOUT_NAME, wxRect()))
        return false;
    std::vector<LATENCY> rgRuns;
    double dSampleMs = -1;
    wxRect rcSample;
    h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        rgRuns = PreviewTiming::TimeRunsBeside(
            h, dlg, RUNS, [&](int i) { FindSlider(dlg, CGradientDlg::IDC_AMOUNT)->SetValue(i % 2 ? 40 : 60, true); },
            [&] { PreviewTiming::RunAlone(gradient, photo, out, dlg.GetParam()); });
        rcSample = dlg.GetSampleRect();
        dSampleMs = BenchReport::TimeMs([&] { dlg.PrepareFilterBmp(); }, 20);
    }).Click(CDialogSprite::ID_CANCEL));
    PreviewTiming::ReportBeside("amount -> preview, GradientFilter exposure 24MP", rgRuns);
    std::printf("PrepareFilterBmp %dx%d: %.3f ms\n", rcSample.width, rcSample.height, dSampleMs);
    // The same painting at 300 x 300, in colour mode with a blend.
    CHalvicImage8 sample;
    if (!sample.Create(SAMPLE_SIDE, SAMPLE_SIDE))
        return false;
    GRADIENT_SAMPLE values;
    values.nAngle = 30;
    values.nStart = 33;
    values.nShare = 33;
    values.first = CPixel16(65535, 0, 0);
    values.second = CPixel16(0, 0, 65535);
    values.bExposure = false;
    values.nAmount = 50;
    const double dBigMs = BenchReport::TimeMs([&] { PaintGradientSample(sample, values); }, 20);
    std::printf("gradient sample %dx%d: %.3f ms (goal %.0f ms: %s)\n", SAMPLE_SIDE, SAMPLE_SIDE, dBigMs,
                SAMPLE_GOAL_MS, dBigMs < SAMPLE_GOAL_MS ? "met" : "missed");
    return true;
}

bool Run(CSpriteHarness& h, CTestDialogHost& host, const CHalvicImage16& photo)
{
    COVDoc doc;
    if (doc.AddImageLayer(&photo, L"photo", -1) != 1)
        return false;
    host.m_pDoc = &doc;
    CHalvicImage16 out;
    if (!out.DuplicateFrom(&photo))
        return false;
    const bool bOk = RunHSBCurve(h, photo, out) && RunGradient(h, photo, out);
    host.m_pDoc = nullptr;
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::RunOnPhoto(argc, argv, {HELPERS, DialogBenchMain::PEERS::NONE}, WIDTH, HEIGHT,
                                       /*nSeed=*/17, Run);
}
