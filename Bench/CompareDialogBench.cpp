// The vivid-colour dialog on a 24 MP one-layer document, driven as its tests drive it (a headless window, the real
// layout, the algorithm worker with eight helpers): from opening to all three variants shown; the 1280-pixel preview
// copy beside libvips' resize with the cubic kernel to the same size; and OK on variant 2 (the final step on the full
// layer, the result put into the layer) beside the colour adjustment alone on the same layer. Goals: all three
// variants shown within 1 s of opening, the final step within 1.1x of the algorithm alone.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 5;
constexpr double SHOWN_GOAL_MS = 1000.0;
constexpr double FINAL_GOAL = 1.1;
constexpr int CHOSEN_VARIANT = 2;
constexpr int SATURATION_AT_50 = 25;
// The main thread sleeps this long when no message waits, as a window's idle loop leaves the processors to the worker.
constexpr std::chrono::microseconds IDLE_WAIT(100);

double MsBetween(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double Median(std::vector<double> rg)
{
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

// The dialog, noting when the last variant's preview has been handled.
class CTimedEnhanceDlg : public CColorEnhanceDlg
{
public:
    void OnStepEnd(int nStep, int nOk) override
    {
        CColorEnhanceDlg::OnStepEnd(nStep, nOk);
        if (nStep == STEP_LAST_VARIANT)
        {
            m_tShown = Clock::now();
            m_bShown = nOk != 0;
        }
    }
    Clock::time_point m_tShown;
    bool m_bShown = false;
};

// Delivers the worker's messages until the condition holds.
template <class COND>
void DeliverUntil(CSpriteHarness& h, COND cond)
{
    while (!cond())
        if (h.DeliverPendingMessages() == 0)
            std::this_thread::sleep_for(IDLE_WAIT);
}

struct DIALOG_TIMES
{
    double dShownMs = -1; // from opening to the three variants shown
    double dFinalMs = -1; // from OK to the closed dialog with the result in the layer
};

// One run: the dialog opened on the document, the three variants waited for, variant 2 chosen and OK.
DIALOG_TIMES RunDialog(CSpriteHarness& h, COVDoc& doc)
{
    DIALOG_TIMES times;
    CTimedEnhanceDlg dlg;
    if (!dlg.Create(CColorEnhanceDlg::LAYOUT_NAME, wxRect()))
        return times;
    const Clock::time_point tOpen = Clock::now();
    CModalScript script;
    script.Do("measure", [&](CSpriteHarness&, CPopupSprite&) {
        DeliverUntil(h, [&] { return dlg.m_bShown; });
        times.dShownMs = MsBetween(tOpen, dlg.m_tShown);
        dlg.Select(CHOSEN_VARIANT);
        const Clock::time_point tOK = Clock::now();
        dlg.OnOK();
        DeliverUntil(h, [&] { return dlg.GetEndCode() != 0; });
        times.dFinalMs = MsBetween(tOK, Clock::now());
    });
    if (h.RunModal(dlg, std::move(script)) != int(CDialogSprite::ID_OK) || doc.GetCurImage() == nullptr)
        times.dFinalMs = -1;
    return times;
}

// The colour adjustment alone on the layer, as the final step runs it (PreviewTiming::RunAlone: the destination made at
// the layer's size beforehand).
double TimeAdjustAlone(const CHalvicImage16& layer, CColorAdjust& adjust, CHalvicImage16& out)
{
    CColorAdjust::_PARAM_ param;
    param.m_nSat = SATURATION_AT_50;
    bool bOk = false;
    const double dMs = PreviewTiming::TimeOnce([&] { bOk = PreviewTiming::RunAlone(adjust, layer, out, param); });
    return bOk ? dMs : -1;
}

// The preview copy as the dialog makes it, and libvips' cubic resize to the same size.
void RunReduction(const CHalvicImage16& photo)
{
    const int nWidth = CCompareDlg::PREVIEW_LONG_SIDE;
    const int nHeight = HEIGHT * CCompareDlg::PREVIEW_LONG_SIDE / WIDTH;
    CHalvicImage16 ours;
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CImageSize resizer;
            resizer.BicubicResize(&photo, &ours, nWidth, nHeight, CImageSize::CUBIC_B, CImageSize::CUBIC_C);
        },
        RUNS);
    if (int(ours.m_nWidth) != nWidth || int(ours.m_nHeight) != nHeight)
    {
        std::printf("the preview copy has the wrong size\n");
        return;
    }
    double dPeer = -1;
#ifdef TREVIX_HAVE_VIPS
    ImagePeers::SAMPLES out;
    const double dScale = double(nWidth) / WIDTH;
    const size_t nExpect = size_t(nWidth) * size_t(nHeight) * 4 * sizeof(uint16_t);
    auto resize = [dScale](VipsImage* pIn) -> VipsImage* {
        VipsImage* pOut = nullptr;
        return vips_resize(pIn, &pOut, dScale, "kernel", VIPS_KERNEL_CUBIC, nullptr) == 0 ? pOut : nullptr;
    };
    // Both sides did the same work: the peer's picture has the preview copy's size.
    if (ImagePeers::VipsRun16(photo, resize, nExpect, &out))
        dPeer = BenchReport::TimeMs([&] { ImagePeers::VipsRun16(photo, resize, nExpect, nullptr); }, RUNS);
    else
        std::printf("libvips resize gave another size\n");
#endif
    if (dPeer < 0)
        std::printf("CompareDialog preview copy 24MP -> %dx%d  ours %.1f ms  peer missing\n", nWidth, nHeight, dOurs);
    else
        BenchReport::PrintPair("CompareDialog preview copy 24MP -> 1280 px, vips resize cubic", dOurs, dPeer,
                               "libvips");
}

bool Run(CSpriteHarness& h, CTestDialogHost& host, const CHalvicImage16& photo)
{
    std::vector<double> rgShown, rgRatios, rgFinal, rgAlone, rgFresh;
    CColorAdjust adjust;
    CHalvicImage16 out;
    if (!out.Create(photo.m_nWidth, photo.m_nHeight))
        return false;
    for (int i = 0; i < RUNS; ++i)
    {
        COVDoc doc;
        if (doc.AddImageLayer(&photo, L"photo", -1) != 1)
            return false;
        host.m_pDoc = &doc;
        const DIALOG_TIMES times = RunDialog(h, doc);
        // The algorithm alone right after, on the layer as the dialog found it.
        const double dAlone = TimeAdjustAlone(photo, adjust, out);
        host.m_pDoc = nullptr;
        if (times.dShownMs < 0 || times.dFinalMs < 0 || dAlone <= 0)
        {
            std::printf("run %d failed\n", i);
            return false;
        }
        rgShown.push_back(times.dShownMs);
        rgFinal.push_back(times.dFinalMs);
        rgAlone.push_back(dAlone);
        rgRatios.push_back(times.dFinalMs / dAlone);
        // The same into a new image, as the final step must write: the layer stays as it is until the step succeeded.
        CColorAdjust fresh;
        CHalvicImage16 freshOut;
        rgFresh.push_back(TimeAdjustAlone(photo, fresh, freshOut));
    }
    const double dShown = Median(rgShown);
    std::printf("CompareDialog 24MP opening -> three variants shown  %.1f ms (goal < %.0f ms)\n", dShown,
                SHOWN_GOAL_MS);
    BenchReport::PrintGoal("three variants shown within 1 s", dShown < SHOWN_GOAL_MS);
    std::printf("CompareDialog 24MP OK on variant 2  ours %.1f ms  algorithm alone %.1f ms  ratio %.2f\n",
                Median(rgFinal), Median(rgAlone), Median(rgRatios));
    BenchReport::PrintGoal("final step within 1.1x of the algorithm alone", Median(rgRatios) <= FINAL_GOAL);
    std::printf("    the algorithm alone into a new image (no destination made beforehand) %.1f ms\n", Median(rgFresh));
    RunReduction(photo);
    std::printf("threads %d\n", BenchReport::ThreadCount());
    return true;
}
} // namespace

// libvips must be started before the resize peer runs.
int main(int argc, char** argv)
{
    return DialogBenchMain::RunOnPhoto(argc, argv, {HELPERS, DialogBenchMain::PEERS::STARTED}, WIDTH, HEIGHT,
                                       /*nSeed=*/17, Run);
}
