// Key a green-screen composite on the colour-key page at 12 and 24 MP: from the pick to the handled end of the run,
// that is the alpha in the working image, the mask-level curve applied with its thumbnail, the restart step written
// and the view composed again. Beside it, in the same run on the same photo and key colour with the same worker: the
// colour key alone as the measuring tool's "matte --method chromakey --key" runs it. The goal is the page within 1.5
// times the engine's time.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MaskPageRig.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Dialogs/AlgorithmDialog.h"
#include "Src/Mask/BlueMaskPage.h"
#include "Tests/Common/ScreenComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>


namespace
{
struct SIZE_CASE
{
    const char* pszName;
    uint32_t nWidth;
    uint32_t nHeight;
};
const SIZE_CASE SIZES[] = {{"12MP", 4243, 2828}, {"24MP", 6000, 4000}};
constexpr uint32_t SEED = 23;
constexpr int REPEATS = 3;
constexpr double GOAL_RATIO = 1.5;

using CPageRig = CMaskPageRig<CBlueMaskPage>;

// The pick, then the run's end handled and the view composed again from the changed document.
void Pick(CPageRig& rig, IAlgorithmWorker& worker, wxPoint pt)
{
    rig.Page().OnPickColor(pt);
    rig.FinishRun(worker);
}

// The colour key with the record as the engine's own caller gives it, as a job of the worker.
bool RunEngine(CAlgorithmThread& worker, CHalvicImage16* pPhoto, CChromakey::_PARAM_* pRecord, CHalvicImage16* pOut)
{
    CChromakey key;
    key.m_pSrcImage = pPhoto;
    key.m_pDstImage = pOut;
    key.m_pParam = pRecord;
    CFunctionJob job([&] { return key.DoAlgorithm(); });
    if (worker.DoAlgorithm(&job, pPhoto, pOut, pRecord, 0) != 0)
        return false;
    worker.WaitWhileBusy();
    return job.m_bOk;
}

int BenchSize(const SIZE_CASE& size)
{
    const SyntheticComposite::COMPOSITE comp =
        ScreenComposite::Make(size.nWidth, size.nHeight, SEED, ScreenComposite::SCREEN::GREEN);
    if (!comp.pImage)
    {
        std::printf("the composite could not be made\n");
        return 1;
    }
    // A backdrop point near the top edge, as a user picks it.
    const wxPoint ptPick(int(size.nWidth) / 2, int(std::max(size.nWidth, size.nHeight) / 100));
    if (comp.pAlpha->Get(ptPick.x, ptPick.y) != 0)
    {
        std::printf("the pick is not on the backdrop\n");
        return 1;
    }

    CPageRig rig(L"pageBluescreen");
    // The page's runs report to the rig's window; the engine's own runs, with no call sprite, to nobody.
    CAlgorithmThread worker(&rig.Core(), HELPERS_AUTOMATIC);
    if (!worker.Start())
    {
        std::printf("the worker did not start\n");
        return 1;
    }
    g_AThread = &worker;
    CAlgorithmDialog::SetWorker(&worker);
    std::printf("%s: helper threads %d\n", size.pszName, worker.HelperCount());
    if (!rig.Open(comp.pImage.get()))
    {
        std::printf("the page could not be opened (resources beside the benchmark?)\n");
        return 1;
    }
    CBlueMaskPage& page = rig.Page();
    // One pick first: it gives the record (the key colour and the settings) the engine then runs with.
    Pick(rig, worker, ptPick);
    CChromakey::_PARAM_ record = page.GetRecord();

    CHalvicImage16 engineOut;
    const double dEngine = BenchReport::TimeMs(
        [&] {
            if (!engineOut.DuplicateFrom(comp.pImage.get()) ||
                !RunEngine(worker, comp.pImage.get(), &record, &engineOut))
                std::printf("the engine failed\n");
        },
        REPEATS);
    const double dPage = BenchReport::TimeMs([&] { Pick(rig, worker, ptPick); }, REPEATS);

    // Same work: the page's result (the identity curve changes nothing) is the engine's, the one step of the undo file.
    if (!SameAlpha(engineOut, page.GetDoc().m_imgWork) || page.GetHistory().GetTotalStep() != 1)
    {
        std::printf("the page's result differs from the engine's\n");
        return 1;
    }
    // Where the page's time beyond the engine goes: the steps of a run's end, each alone.
    CMaskDoc& doc = page.GetDoc();
    const double dCurve = BenchReport::TimeMs([&] { page.GetParamPage().UpdateCurve(&doc.m_imgWork); }, REPEATS);
    const double dStep = BenchReport::TimeMs(
        [&] { page.GetHistory().Backup(MASK_HIS_RESTART, L"hisBlueMatte", 0, nullptr); }, REPEATS);
    const double dModified = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(page.HaveModified()); }, REPEATS);
    std::printf("%s run end parts: curve %.1f ms, undo step %.1f ms, change test %.1f ms\n", size.pszName, dCurve,
                dStep, dModified);
    page.OnClose();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    CAlgorithmDialog::SetWorker(nullptr);
    g_AThread = nullptr;

    const std::string szLabel = std::string("ChromakeyPage Pick ") + size.pszName + " (pick to handled end)";
    BenchReport::PrintPair(szLabel, dPage, dEngine, "matte --method chromakey");
    std::printf("ChromakeyPage Pick %s: %s the %.1fx goal\n", size.pszName,
                dPage <= GOAL_RATIO * dEngine ? "within" : "ABOVE", GOAL_RATIO);
    return 0;
}

int Bench()
{
    int nResult = 0;
    for (const SIZE_CASE& size : SIZES)
        nResult |= BenchSize(size);
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return nResult;
}
} // namespace

int main(int argc, char** argv)
{
    return RunPageBench(argc, argv, Bench);
}
