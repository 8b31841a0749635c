// The mask undo file on a 6000 x 4000 document with three channels: recording a full record, and the worst jump
// (a full record and seven region records replayed into the scratch copy), beside the editor's undo store
// recording and redoing one 24 MP layer step in the same run. Goal: about 1 s each.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Mask/MaskDoc.h"
#include "Src/Mask/MaskHistory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int REGION_STEPS = 7; // the most region records that follow a base

// A photo-like gradient with noise and a soft matte, so the records compress as real ones would.
void Fill(CHalvicImage16& img, uint32_t nSeed)
{
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> noise(-300, 300);
    for (uint32_t y = 0; y < HEIGHT; ++y)
    {
        CPixel16* row = img.GetBuffer(0, int(y));
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            const int n = noise(gen);
            row[x] = CPixel16(uint16_t(20000 + 5 * x + n), uint16_t(15000 + 8 * y + n), uint16_t(40000 - 3 * (x + y)),
                              uint16_t(x < 2000 ? 0 : x < 2100 ? (x - 2000) * 655 : 65535));
        }
    }
}

void FillChannel(CChannel8& ch, int nKind)
{
    ch.Create(WIDTH, HEIGHT);
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
            ch.Set(int(x), int(y), uint8_t(nKind == 2 ? ((x / 64 + y / 64) % 5 == 0 ? 3 : 0) : (x > uint32_t(1000 + 500 * nKind) ? 255 : 0)));
}

void Run()
{
    InitImageCore();
    CMaskDoc doc;
    {
        CHalvicImage16 img;
        if (!img.Create(WIDTH, HEIGHT))
            std::exit(1);
        Fill(img, 1);
        if (!doc.Create(&img) || !doc.PrepareMask(MASK_INOUT_CHANNELS))
            std::exit(1);
    }
    for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
        FillChannel(*doc.GetChannel(i), i);

    CMaskHistory his;
    if (!his.Create(&doc))
        std::exit(1);
    const double dBackupFull = BenchReport::TimeMs([&] {
        if (!his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr))
            std::exit(1);
    });
    // Seven quarter-image region steps after the base: the longest replay the store allows.
    for (int i = 0; i < REGION_STEPS; ++i)
    {
        const CRectI rc(int(i * WIDTH / 16), int(i * HEIGHT / 16), int(WIDTH / 2), int(HEIGHT / 2));
        if (!his.Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &rc) || his.m_rgIndex.back().nType != MASK_HIS_REGION)
            std::exit(1);
    }
    std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
    his.PlanReplay(REGION_STEPS, &rgPlan);
    const double dGoto = BenchReport::TimeMs([&] {
        if (!his.GotoStep(REGION_STEPS))
            std::exit(1);
    });
    std::printf("full record %.1f MB, replay of %zu records\n", his.m_rgIndex[0].nLength / 1e6, rgPlan.size());

    // The editor's undo store on the same pixels: one layer step recorded and redone.
    double dLayerBackup = -1, dLayerRedo = -1;
    {
        COVDoc docLayers;
        if (docLayers.AddImageLayer(&doc.m_imgWork, L"background", -1) != 1 ||
            docLayers.AddImageLayer(&doc.m_imgWork, L"layer", -1) != 2)
            std::exit(1);
        COVHistory hisLayers;
        if (!hisLayers.Create(&docLayers) || !hisLayers.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0))
            std::exit(1);
        dLayerBackup = BenchReport::TimeMs([&] {
            hisLayers.m_nCurStep = 0;
            if (!hisLayers.Backup(HIS_TYPE_LAYER, 1, L"paint", false, 0, nullptr, 0))
                std::exit(1);
        });
        dLayerRedo = BenchReport::TimeMs([&] {
            hisLayers.m_nCurStep = 0;
            if (!hisLayers.Restore(1, true))
                std::exit(1);
        });
    }
    BenchReport::PrintPair("MaskHistory Backup(0) 24MP + 3 channels", dBackupFull, dLayerBackup, "layer backup");
    BenchReport::PrintPair("MaskHistory GotoStep base + 7 regions 24MP", dGoto, dLayerRedo, "layer redo");
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1e6);
    DeleteRegisteredTempFiles();
}

void BM_MaskHistory(benchmark::State& state)
{
    for (auto _ : state)
        Run();
}
BENCHMARK(BM_MaskHistory)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
