// How soon a change in the curves, blur and sharpen dialogs shows in their preview of a 24 MP layer: each dialog runs
// on a headless window with its previews on the algorithm worker with eight helpers, and is timed from a change (a
// curve edit, a radius, an amount) to the first preview pixels and to the full preview (PreviewTiming). Beside each
// change, the algorithm alone on the same layer with the previewed record, run right after it; the dialog's own work
// on the main thread; and the curve preview beside libvips maplut with the same 16-bit table. Goals: first pixels under
// 100 ms, the full preview within 1.2 times the algorithm alone, the curve preview no slower than libvips.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Filters/AdvBlurDlg.h"
#include "Src/Dialogs/Filters/CurveDlg.h"
#include "Src/Dialogs/Filters/SharpenDlg.h"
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
constexpr int RUNS = 7;

using PreviewTiming::CTimedDialog;
using PreviewTiming::LATENCY;

// libvips maplut with the master curve for the three colours and the identity for alpha; -1 when missing.
double VipsMapLutMs(const CHalvicImage16& photo, const uint16_t* pCurve)
{
#ifdef TREVIX_HAVE_VIPS
    ImagePeers::SAMPLES lut(size_t(CURVE_ENTRIES) * 4);
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        lut[4 * size_t(i)] = lut[4 * size_t(i) + 1] = lut[4 * size_t(i) + 2] = pCurve[i];
        lut[4 * size_t(i) + 3] = static_cast<uint16_t>(i);
    }
    return BenchReport::TimeMs([&] {
        ImagePeers::SAMPLES out;
        ImagePeers::VipsRun16(
            photo,
            [&lut](VipsImage* pIn) -> VipsImage* {
                VipsImage* pLut =
                    vips_image_new_from_memory(lut.data(), lut.size() * 2, CURVE_ENTRIES, 1, 4, VIPS_FORMAT_USHORT);
                VipsImage* pOut = nullptr;
                const int nResult = vips_maplut(pIn, &pOut, pLut, nullptr);
                g_object_unref(pLut);
                return nResult == 0 ? pOut : nullptr;
            },
            photo.m_nbyteSize, &out);
        benchmark::DoNotOptimize(out.data());
    });
#else
    (void)photo;
    (void)pCurve;
    return -1;
#endif
}

bool Run(CSpriteHarness& h, CTestDialogHost& host, const CHalvicImage16& photo)
{
    COVDoc doc;
    if (doc.AddImageLayer(&photo, L"photo", -1) != 1)
        return false;
    host.m_pDoc = &doc;
    // Where the algorithm alone writes: made beforehand, as the layer the dialogs write into is.
    CHalvicImage16 out;
    if (!out.DuplicateFrom(&photo))
        return false;

    {
        CTimedDialog<CCurveDlg> dlg;
        CCurve curve;
        if (!dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()))
            return false;
        std::vector<LATENCY> rgRuns;
        // The dialog frees its curves when it closes: the master curve is kept for the peer.
        std::vector<uint16_t> rgMaster;
        h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness&, CPopupSprite&) {
            rgRuns = PreviewTiming::TimeRunsBeside(
                h, dlg, RUNS,
                [&](int i) {
                    CCurveBox& box = dlg.GetCurveBox();
                    box.m_rgPoints.back().y = i % 2 ? 50000 : 45000;
                    box.UpdateCurve(true);
                    dlg.PostMessage(MSG_CURVE_CHANGED, 0, 0, &box);
                },
                [&] { PreviewTiming::RunAlone(curve, photo, out, dlg.GetParam()); });
            const uint16_t* pMaster = dlg.GetChannelCurve(CCurveBox::CHANNEL_MASTER);
            rgMaster.assign(pMaster, pMaster + CURVE_ENTRIES);
        }).Click(CDialogSprite::ID_CANCEL));
        PreviewTiming::ReportBeside("curve edit -> preview, ToneCurve master 24MP", rgRuns);
        BenchReport::PrintPair("curve full preview 24MP", PreviewTiming::MedianWhole(rgRuns),
                               VipsMapLutMs(photo, rgMaster.data()), "vips maplut");
    }
    {
        CTimedDialog<CAdvBlurDlg> dlg;
        CGaussBlur blur;
        if (!dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()))
            return false;
        std::vector<LATENCY> rgRuns;
        h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness&, CPopupSprite&) {
            rgRuns = PreviewTiming::TimeRunsBeside(
                h, dlg, RUNS, [&](int i) { dlg.GetRadiusSlider()->SetValue(i % 2 ? 2.0 : 2.5, true); },
                [&] { PreviewTiming::RunAlone(blur, photo, out, dlg.GetRadius()); });
        }).Click(CDialogSprite::ID_CANCEL));
        PreviewTiming::ReportBeside("radius -> preview, GaussBlur 24MP", rgRuns);
    }
    {
        CTimedDialog<CSharpenDlg> dlg;
        CSharpen sharpen;
        if (!dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()))
            return false;
        std::vector<LATENCY> rgRuns;
        h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness&, CPopupSprite&) {
            rgRuns = PreviewTiming::TimeRunsBeside(
                h, dlg, RUNS, [&](int i) { dlg.GetAmountSlider()->SetValue(i % 2 ? 40 : 60, true); },
                [&] {
                    CSharpen::_PARAM_ param = dlg.GetParam();
                    param.m_pCurve = dlg.GetCurveBox().m_rgCurve.data();
                    PreviewTiming::RunAlone(sharpen, photo, out, param);
                });
        }).Click(CDialogSprite::ID_CANCEL));
        PreviewTiming::ReportBeside("amount -> preview, Sharpen r=0.5 24MP", rgRuns);
    }
    host.m_pDoc = nullptr;
    return true;
}
} // namespace

// libvips must be started before the maplut peer runs.
int main(int argc, char** argv)
{
    return DialogBenchMain::RunOnPhoto(argc, argv, {HELPERS, DialogBenchMain::PEERS::STARTED}, WIDTH, HEIGHT,
                                       /*nSeed=*/17, Run);
}
