// The crash-recovery status file after one undo step of a large session: four editor pages whose undo stores hold
// 256 records each (about 1.2 MB of index). Ours: the writer that writes only the blocks that changed; peer: the
// same file rewritten whole. The goal is under 5 ms a step.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Settings/CrashStatusFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PAGES = 4;
constexpr int RECORDS = 256;
constexpr double GOAL_MS = 5.0;

void Run()
{
    std::vector<std::unique_ptr<COVHistory>> rgStores;
    std::vector<const COVHistory*> rgPointers;
    for (int i = 0; i < PAGES; ++i)
    {
        rgStores.push_back(std::make_unique<COVHistory>());
        COVHistory& store = *rgStores.back();
        std::swprintf(store.m_szFileName, HIS_PATH_LEN, L"%ls/his%d.ovtmp", TempFolder().c_str(), i);
        store.m_rgHeads.resize(RECORDS);
        for (int j = 0; j < RECORDS; ++j)
        {
            std::swprintf(store.m_rgHeads[size_t(j)].szName, HIS_NAME_LEN, L"step %d", j);
            store.m_rgHeads[size_t(j)].uOffset = uint32_t(j * 4096);
            store.m_rgHeads[size_t(j)].uSize = 4096;
            store.m_rgHeads[size_t(j)].nType = j == 0 ? HIS_TYPE_DOCUMENT : HIS_TYPE_RECT;
        }
        rgPointers.push_back(&store);
    }
    const std::wstring szPath = StatusFilePath(TempFolder());
    CStatusFileWriter writer;
    if (!writer.Write(szPath, rgPointers))
        std::exit(1);
    // One undo step: the third page's last record is replaced by a new one (the index stays at 256).
    int nStep = 0;
    auto fnStep = [&] {
        HIS_HEAD& head = rgStores[2]->m_rgHeads.back();
        std::swprintf(head.szName, HIS_NAME_LEN, L"new step %d", ++nStep);
        head.uOffset += 4096;
    };
    const double dOurs = BenchReport::TimeMs(
        [&] {
            fnStep();
            if (!writer.Write(szPath, rgPointers))
                std::exit(1);
        },
        20);
    const size_t nOursBytes = writer.GetLastWrittenBytes();
    const double dFull = BenchReport::TimeMs(
        [&] {
            fnStep();
            writer.Forget();
            if (!writer.Write(szPath, rgPointers))
                std::exit(1);
        },
        20);
    std::printf("status file %zu bytes; one step writes %zu bytes, a full rewrite %zu\n",
                BuildStatusBytes(rgPointers).size(), nOursBytes, writer.GetLastWrittenBytes());
    BenchReport::PrintPair("Status file after one undo step, 4 pages x 256 records", dOurs, dFull, "full rewrite");
    std::printf("goal %.1f ms: %s\n", GOAL_MS, dOurs < GOAL_MS ? "met" : "missed");
    std::remove(std::string(szPath.begin(), szPath.end()).c_str());
}

void BM_StatusFile(benchmark::State& state)
{
    for (auto _ : state)
        Run();
}
BENCHMARK(BM_StatusFile)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
