// Extract on the in/out page at 12 MP (a synthetic composite with its trimap from the true alpha in channels 0 and 1):
// from the Space key to the handled end of the run, that is the alpha in the working image, the mask-level curve
// applied, the undo step written and the view composed again. Beside it, in the same run on the same photo and
// trimap with the same worker: the engine alone as the measuring tool's "matte --method inout" calls it. The goal is
// the page within 1.5 times the engine's time.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MaskPageRig.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>


namespace
{
constexpr uint32_t WIDTH = 4243;
constexpr uint32_t HEIGHT = 2828; // 12 MP
constexpr uint32_t SEED = 21;
// The unknown band's radius: a tenth of the pixels unknown, as the matting benchmark's 12 MP trimap.
constexpr int BAND_RADIUS = 25;
constexpr int REPEATS = 3;
constexpr double GOAL_RATIO = 1.5;

using CPageRig = CMaskPageRig<CInOutMaskPage>;

// Marks the opened page with the trimap as the marking tools leave it; true when the extraction button is then enabled.
bool Mark(CPageRig& rig, const CChannel8& trimap)
{
    CMaskDoc& doc = rig.Page().GetDoc();
    auto pInside = std::make_shared<CChannel8>();
    auto pOuter = std::make_shared<CChannel8>();
    if (!SplitTrimap(trimap, pInside.get(), pOuter.get()))
        return false;
    doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = pInside;
    doc.m_rgpChannels[MASK_CHANNEL_OUTER] = pOuter;
    rig.Page().GetParamPage().UpdateInterface();
    rig.Frame();
    return rig.Page().GetParamPage().GetApplyButton().IsEnable();
}

// Space, then the run's end handled and the view composed again from the changed document.
void Extract(CPageRig& rig, IAlgorithmWorker& worker)
{
    wxKeyEvent evt(wxEVT_KEY_DOWN);
    evt.m_keyCode = WXK_SPACE;
    rig.Page().OnKeyDown(evt);
    rig.FinishRun(worker);
}

int Bench()
{
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(WIDTH, HEIGHT, SEED);
    const std::unique_ptr<CChannel8> pTrimap =
        comp.pAlpha ? SyntheticComposite::MakeTrimap(*comp.pAlpha, BAND_RADIUS) : nullptr;
    if (!pTrimap)
    {
        std::printf("the composite could not be made\n");
        return 1;
    }
    std::printf("photo %u x %u, %.1f %% of the pixels unknown\n", WIDTH, HEIGHT,
                100.0 * SyntheticComposite::UnknownFraction(*pTrimap));

    CPageRig rig(L"pageInout");
    // The page's runs report to the rig's window; the engine's own runs, with no call sprite, to nobody.
    CAlgorithmThread worker(&rig.Core(), HELPERS_AUTOMATIC);
    if (!worker.Start())
    {
        std::printf("the worker did not start\n");
        return 1;
    }
    g_AThread = &worker;
    CAlgorithmDialog::SetWorker(&worker);
    std::printf("helper threads %d\n", worker.HelperCount());

    // The engine as "matte --method inout" calls it: the trimap split into the record, the accelerator on the worker.
    CHalvicImage16 engineOut;
    const double dEngine = BenchReport::TimeMs(
        [&] {
            CInOutMatting::_PARAM_ rec;
            if (!MakeTrimapRecord(*pTrimap, &rec) || !RunInOutOnWorker(comp.pImage.get(), &rec, &engineOut))
                std::printf("the engine failed\n");
        },
        REPEATS);

    if (!rig.Open(comp.pImage.get()) || !Mark(rig, *pTrimap))
    {
        std::printf("the page could not be opened (resources beside the benchmark?)\n");
        return 1;
    }
    const double dPage = BenchReport::TimeMs([&] { Extract(rig, worker); }, REPEATS);

    // Same work: the page's result is the engine's, recorded as the one step of the undo file.
    CInOutMaskPage& page = rig.Page();
    if (!SameAlpha(engineOut, page.GetDoc().m_imgWork) || page.GetHistory().GetTotalStep() != 1)
    {
        std::printf("the page's result differs from the engine's\n");
        return 1;
    }
    // Where the page's time beyond the engine goes: the steps of a run's end, each alone.
    CMaskDoc& doc = page.GetDoc();
    const double dCurve = BenchReport::TimeMs([&] { page.GetParamPage().UpdateCurve(&doc.m_imgWork); }, REPEATS);
    const double dStep = BenchReport::TimeMs(
        [&] { benchmark::DoNotOptimize(page.GetHistory().Backup(MASK_HIS_RESTART, L"hisInoutMatte", 0, nullptr)); },
        REPEATS);
    const double dModified = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(page.HaveModified()); }, REPEATS);
    const double dOrder = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(page.CheckInOutReverse()); }, REPEATS);
    std::printf("run end parts: curve %.1f ms, undo step %.1f ms, change test %.1f ms, mask order %.1f ms\n", dCurve,
                dStep, dModified, dOrder);
    page.OnClose();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    CAlgorithmDialog::SetWorker(nullptr);

    BenchReport::PrintPair("InOutPage Extract 12MP (key to handled end)", dPage, dEngine, "matte --method inout");
    std::printf("InOutPage Extract 12MP: %s the %.1fx goal\n", dPage <= GOAL_RATIO * dEngine ? "within" : "ABOVE",
                GOAL_RATIO);
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return RunPageBench(argc, argv, Bench);
}
