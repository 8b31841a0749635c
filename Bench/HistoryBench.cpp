// The undo store on a 24-megapixel layer step and on a whole document of three such layers: recording a step
// and undoing to it, beside the same pixels written and read back raw (8 bytes a pixel) with fwrite/fread in
// the same temp folder, the floor any file-backed undo store pays.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/RawPixelFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int LAYERS = 3;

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
                              uint16_t(x < 100 ? 30000 : 65535));
        }
    }
}

void Run()
{
    InitImageCore();
    COVDoc doc;
    {
        CHalvicImage16 img;
        if (!img.Create(WIDTH, HEIGHT))
            std::exit(1);
        for (int i = 0; i < LAYERS; ++i)
        {
            Fill(img, uint32_t(i + 1));
            doc.AddImageLayer(&img, L"layer", -1);
        }
    }
    std::vector<const CHalvicImage16*> rgOne{&doc.GetLayer(1)->m_Bmp};
    std::vector<const CHalvicImage16*> rgAll;
    for (int i = 0; i < LAYERS; ++i)
        rgAll.push_back(&doc.GetLayer(i)->m_Bmp);

    // Layer step: a store with a whole-document record, then layer records written over each other.
    {
        COVHistory his;
        if (!his.Create(&doc) || !his.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0))
            std::exit(1);
        const double dBackup = BenchReport::TimeMs([&] {
            // Back at the first step, as after an undo: the record overwrites the previous one.
            his.m_nCurStep = 0;
            if (!his.Backup(HIS_TYPE_LAYER, 1, L"paint", false, 0, nullptr, 0) || his.m_rgHeads.back().nType != 12)
                std::exit(1);
        });
        // Undo the layer step then redo it: redo replays exactly the one layer record.
        const double dRestore = BenchReport::TimeMs([&] {
            his.m_nCurStep = 0;
            if (!his.Restore(1, true))
                std::exit(1);
        });
        double dRawRead = 0;
        const double dRawWrite = RawPixelFile::RoundTripMs(rgOne, /*bSync=*/false, &dRawRead);
        std::printf("layer record %.1f MB\n", his.m_rgHeads.back().uSize / 1e6);
        BenchReport::PrintPair("History backup layer step 24MP", dBackup, dRawWrite, "raw fwrite");
        BenchReport::PrintPair("History redo layer step 24MP", dRestore, dRawRead, "raw fread");
    }
    // Whole document of three 24 MP layers.
    {
        COVHistory his;
        if (!his.Create(&doc))
            std::exit(1);
        const double dBackup = BenchReport::TimeMs([&] {
            his.Free();
            if (!his.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0))
                std::exit(1);
        });
        const double dRestore = BenchReport::TimeMs([&] {
            if (!his.RestoreTop())
                std::exit(1);
        });
        double dRawRead = 0;
        const double dRawWrite = RawPixelFile::RoundTripMs(rgAll, /*bSync=*/false, &dRawRead);
        std::printf("document record %.1f MB\n", his.m_rgHeads.back().uSize / 1e6);
        BenchReport::PrintPair("History backup document 3x24MP", dBackup, dRawWrite, "raw fwrite");
        BenchReport::PrintPair("History restore document 3x24MP", dRestore, dRawRead, "raw fread");
    }
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1e6);
    DeleteRegisteredTempFiles();
}

void BM_History(benchmark::State& state)
{
    for (auto _ : state)
        Run();
}
BENCHMARK(BM_History)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
