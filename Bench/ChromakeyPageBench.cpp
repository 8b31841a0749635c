// Key a green-screen composite on the colour-key page at 12 and 24 MP: from the pick to the handled end of the run,
// that is the alpha in the working image, the mask-level curve applied with its thumbnail, the restart step written
// and the view composed again. Beside it, in the same run on the same photo and key colour with the same worker: the
// colour key alone as the measuring tool's "matte --method chromakey --key" runs it. The goal is the page within 1.5
// times the engine's time.
// The batch colour key: 20 green-screen JPEGs of 12 MP through the page's one-step key scheme by the batch runner (load,
// key, PNG with alpha and metadata), against 20 runs of the colour key alone with the same record, each with its load
// and PNG write, on the same worker size in the same run. The goal is the batch within 1.2 times that.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MaskPageRig.h"
#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Batch/BatchRunner.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/BatchChromakey.h"
#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Tests/Common/BatchTestHost.h"
#include "Tests/Common/ScreenComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>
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
constexpr int BATCH_FILES = 20;
constexpr double BATCH_GOAL_RATIO = 1.2;
constexpr int BATCH_JPEG_QUALITY = 95;
constexpr int KEY_SAMPLES = 4;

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
        [&] { benchmark::DoNotOptimize(page.GetHistory().Backup(MASK_HIS_RESTART, L"hisBlueMatte", 0, nullptr)); },
        REPEATS);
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

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The batch colour key on BATCH_FILES photos of the first size against the key alone with a PNG write per photo.
int BenchBatch()
{
    namespace fs = std::filesystem;
    const SIZE_CASE& size = SIZES[0];
    const SyntheticComposite::COMPOSITE comp =
        ScreenComposite::Make(size.nWidth, size.nHeight, SEED, ScreenComposite::SCREEN::GREEN);
    CHalvicImage8 photo8;
    if (!comp.pImage || !comp.pImage->To8Bit(&photo8, COLOR_SPACE_SRGB))
    {
        std::printf("the composite could not be made\n");
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("trevix-chromakeybatch-" + std::to_string(::getpid()));
    struct CLEANUP
    {
        fs::path p;
        ~CLEANUP() { fs::remove_all(p); }
    } cleanup{root};
    const fs::path sources = root / "sources", ours = root / "ours", peer = root / "peer";
    for (const fs::path& p : {sources, ours, peer})
        fs::create_directories(p);
    std::vector<std::wstring> rgSources;
    for (int i = 0; i < BATCH_FILES; ++i)
    {
        rgSources.push_back((sources / ("shot" + std::to_string(i) + ".jpg")).wstring());
        if (!CImageCodec().SaveJpegFile(rgSources.back().c_str(), &photo8, BATCH_JPEG_QUALITY, 72))
        {
            std::printf("the sources could not be written\n");
            return 1;
        }
    }
    // The page's record and curve: key colours picked on the backdrop, the identity curve.
    CHROMAKEY_PARAM record;
    record.nKeyColors = static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, record.rgKeyColors, KEY_SAMPLES));
    std::vector<uint16_t> rgIdentity(BATCH_CHROMAKEY_CURVE_LUT_SIZE);
    for (int i = 0; i < BATCH_CHROMAKEY_CURVE_LUT_SIZE; ++i)
        rgIdentity[size_t(i)] = uint16_t(i);
    std::shared_ptr<CAutoSchemeSteps> pScheme = MakeBatchChromakeyScheme(record, rgIdentity.data());
    if (!pScheme)
        return 1;
    // The peer keys with exactly the step's record (batch flag and level table included).
    CChromakey::_PARAM_ stepRecord;
    std::memcpy(&stepRecord, pScheme->m_rgSteps[0]->GetParam(), sizeof(stepRecord));

    CTestAlgorithmWorker worker(HELPERS_AUTOMATIC);
    if (!worker.Started())
        return 1;
    BatchTestHost::CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    runner.m_pScheme = pScheme;
    SetBatchChromakeySettings(runner.m_Settings);
    runner.m_Settings.bSameFolder = 0; // each side writes into its own folder
    runner.m_Settings.szOutputFolder = ours.wstring();
    for (const std::wstring& sz : rgSources)
        runner.AddFile(sz);
    double t = NowMs();
    if (!runner.Start() || !host.Pump(runner))
    {
        std::printf("the batch failed\n");
        return 1;
    }
    const double dOurs = NowMs() - t;

    t = NowMs();
    for (int i = 0; i < BATCH_FILES; ++i)
    {
        COVDoc doc;
        CHalvicImage16 keyed;
        CHalvicImage8 out8;
        const std::wstring szOut = (peer / ("shot" + std::to_string(i) + ".mat.png")).wstring();
        if (LoadFromFlatFile(&doc, rgSources[size_t(i)].c_str()) == FLAT_LOAD_FAILED ||
            !keyed.DuplicateFrom(&doc.GetLayer(0)->m_Bmp) ||
            !RunEngine(worker.Worker(), &doc.GetLayer(0)->m_Bmp, &stepRecord, &keyed) ||
            !keyed.To8BitWithDither(&out8, COLOR_SPACE_SRGB) || !out8.SaveToFile(szOut.c_str(), true))
        {
            std::printf("the peer failed\n");
            return 1;
        }
    }
    const double dPeer = NowMs() - t;

    // Same work: the first outputs' alpha.
    CHalvicImage8 a, b;
    if (!a.LoadFile((ours / "shot0.mat.png").wstring().c_str()) ||
        !b.LoadFile((peer / "shot0.mat.png").wstring().c_str()) || a.m_nTotalPixel != b.m_nTotalPixel)
    {
        std::printf("the outputs could not be compared\n");
        return 1;
    }
    uint32_t nDiffer = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; ++i)
        nDiffer += a.m_pBits[i].a != b.m_pBits[i].a;
    std::printf("batch check: %u of %u alpha values differ between the first outputs\n", nDiffer, a.m_nTotalPixel);
    const std::string szLabel = std::string("ChromakeyPage batch ") + std::to_string(BATCH_FILES) + " x " +
                                size.pszName + " JPEG -> .mat.png";
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "matte --method chromakey + PNG write");
    std::printf("%s: %s the %.1fx goal\n", szLabel.c_str(), dOurs <= BATCH_GOAL_RATIO * dPeer ? "within" : "ABOVE",
                BATCH_GOAL_RATIO);
    return 0;
}

int Bench()
{
    int nResult = 0;
    for (const SIZE_CASE& size : SIZES)
        nResult |= BenchSize(size);
    nResult |= BenchBatch();
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return nResult;
}
} // namespace

int main(int argc, char** argv)
{
    return RunPageBench(argc, argv, Bench);
}
