// Algorithm framework: how a per-pixel strip algorithm on a 24 MP image scales with 1, 2, 4 and 8 helper threads,
// (a light colour matrix, bound by memory, and a heavy power curve, bound by arithmetic),
// and what the framework adds to a small job (one task) and to a small strip run (eight strips). The peer is
// OpenCV's parallel_for_ running the same row kernel over the same image with the same thread count.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace
{
// Two row kernels are run as strip tasks through CPerPixel and timed in three ways: a scaling
// report, a small-job report and a Google Benchmark loop. Each way builds a noise source, starts a
// CAlgorithmThread, sets g_AThread to it before the first job, sends its jobs through RunJob and
// stops the worker at the end. The scaling report also gives the kernel to PeerMs and compares
// both outputs byte for byte.
constexpr uint32_t BIG_WIDTH = 6000; // 24 MP
constexpr uint32_t BIG_HEIGHT = 4000;

// A per-pixel colour operation of typical weight: a 3 x 3 colour matrix in float with clamping, alpha kept.
void MatrixRow(const CPixel16* pSrc, CPixel16* pDst, uint32_t nWidth)
{
    for (uint32_t x = 0; x < nWidth; ++x)
    {
        const float r = pSrc[x].r, g = pSrc[x].g, b = pSrc[x].b;
        // Each row of coefficients sums to 1, so greys keep their value apart from float rounding.
        // The pixel (60000, 10000, 10000) gives 70000, 5000 and 7500, and red is then clamped to
        // 65535.
        const float fR = 1.20f * r - 0.15f * g - 0.05f * b;
        const float fG = -0.10f * r + 1.15f * g - 0.05f * b;
        const float fB = -0.05f * r - 0.10f * g + 1.15f * b;
        // The clamp must come before the cast, because converting a float outside the range of
        // uint16_t is undefined. The cast drops the fraction.
        pDst[x].r = static_cast<uint16_t>(std::clamp(fR, 0.0f, 65535.0f));
        pDst[x].g = static_cast<uint16_t>(std::clamp(fG, 0.0f, 65535.0f));
        pDst[x].b = static_cast<uint16_t>(std::clamp(fB, 0.0f, 65535.0f));
        pDst[x].a = pSrc[x].a;
    }
}

// A compute-heavy per-pixel operation: a power curve on each component, alpha kept.
void PowerRow(const CPixel16* pSrc, CPixel16* pDst, uint32_t nWidth)
{
    for (uint32_t x = 0; x < nWidth; ++x)
    {
        // Dividing by 65535 keeps the base within 0 to 1, and so the power too, which is why no
        // clamp is needed. An input of 16384 becomes about 0.25, then 0.536, and is stored as
        // roughly 35100.
        pDst[x].r = static_cast<uint16_t>(65535.0f * std::pow(pSrc[x].r / 65535.0f, 0.45f));
        pDst[x].g = static_cast<uint16_t>(65535.0f * std::pow(pSrc[x].g / 65535.0f, 0.45f));
        pDst[x].b = static_cast<uint16_t>(65535.0f * std::pow(pSrc[x].b / 65535.0f, 0.45f));
        pDst[x].a = pSrc[x].a;
    }
}

using RowKernel = void (*)(const CPixel16*, CPixel16*, uint32_t);

// A strip algorithm of one row kernel, without context rows.
class CPerPixel : public CAlgorithm
{
public:
    explicit CPerPixel(RowKernel fnKernel, int nRows = 0) : m_fnKernel(fnKernel), m_nRows(nRows) {}
    bool DoAlgorithm() override
    {
        if (!CheckSourceAndDest() || !SplitToTasks(0, m_nRows))
            return false;
        return RunTasks();
    }
    bool DoProcess(ALGORITHM_TASK* pTask) override
    {
        // Rows count from the source strip's first row, and the same r addresses both blocks, so
        // the destination block must start at that row too. With nSrcFrom and nDstFrom at 32 and
        // nDstTo at 64, r runs from 0 to 31.
        for (int r = pTask->nDstFrom - pTask->nSrcFrom; r < pTask->nDstTo - pTask->nSrcFrom; ++r)
            m_fnKernel(pTask->pSrcBlock->GetBuffer(0, r), pTask->pDstBlock->GetBuffer(0, r),
                       pTask->pSrcBlock->m_nWidth);
        return true;
    }

private:
    RowKernel m_fnKernel;
    int m_nRows;
};

std::unique_ptr<CHalvicImage16> NoiseImage(uint32_t nWidth, uint32_t nHeight)
{
    auto pImg = std::make_unique<CHalvicImage16>();
    if (!pImg->Create(nWidth, nHeight))
        return nullptr;
    // The fixed seed gives equal pixels for equal sizes, so runs can be compared.
    std::mt19937 gen(7);
    for (uint32_t i = 0; i < pImg->m_nTotalPixel; ++i)
    {
        const uint32_t u = gen();
        // One draw feeds three components, with blue overlapping the other two: 0x12345678 gives
        // red 0x5678, green 0x1234 and blue 0x3456.
        pImg->m_pBits[i] = CPixel16(u & 0xFFFF, u >> 16, (u >> 8) & 0xFFFF, 65535);
    }
    return pImg;
}

// One job through the worker, waited for as a modal caller does.
void RunJob(CAlgorithmThread& worker, CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    worker.DoAlgorithm(&alg, pSrc, pDst, nullptr, 0);
    // The callers' alg is a local that goes away right after this call, so the job must have
    // finished with it by then.
    worker.WaitWhileBusy();
}

double PeerMs(RowKernel fnKernel, const CHalvicImage16& src, CHalvicImage16& dst, int nThreads)
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(nThreads);
    return BenchReport::TimeMs([&] {
        // Each row is written by one range only, so the body needs no locking.
        cv::parallel_for_(cv::Range(0, static_cast<int>(src.m_nHeight)), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y)
                fnKernel(src.GetBuffer(0, y), dst.GetBuffer(0, y), src.m_nWidth);
        });
    });
#else
    // A negative time means that no peer ran; ReportScaling then skips the comparison, as imgPeer
    // holds no result.
    return -1;
#endif
}

void ReportScaling(const char* szName, RowKernel fnKernel)
{
    auto pSrc = NoiseImage(BIG_WIDTH, BIG_HEIGHT);
    CHalvicImage16 imgDst, imgPeer;
    if (!pSrc || !imgDst.Create(BIG_WIDTH, BIG_HEIGHT) || !imgPeer.Create(BIG_WIDTH, BIG_HEIGHT))
        return;
    // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps the goal
    // above zero.
    const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
    double dOneHelperMs = 0;
    // The count of 1 must stay first, since its time is the baseline for every speed-up.
    for (int nHelpers : {1, 2, 4, 8})
    {
        CAlgorithmThread worker(nullptr, nHelpers);
        if (!worker.Start())
            return;
        g_AThread = &worker;
        const double dMs = BenchReport::TimeMs([&] {
            CPerPixel alg(fnKernel);
            RunJob(worker, alg, pSrc.get(), &imgDst);
        }, 5);
        if (nHelpers == 1)
            dOneHelperMs = dMs;
        const double dPeerMs = PeerMs(fnKernel, *pSrc, imgPeer, nHelpers);
        if (dPeerMs >= 0 && std::memcmp(imgPeer.m_pBits, imgDst.m_pBits, imgDst.m_nbyteSize) != 0)
            std::printf("WARNING: peer output differs\n");
        char szLabel[96];
        std::snprintf(szLabel, sizeof(szLabel), "%s 24MP helpers=%d", szName, nHelpers);
        BenchReport::PrintPair(szLabel, dMs, dPeerMs, "opencv");
        const double dSpeedUp = dOneHelperMs / dMs;
        // The goal is 80 % of the ideal gain, capped by the cores: 8 helpers on 4 cores should
        // reach 3.20.
        std::printf("    speed-up %.2f x  (goal %.2f x, %u cores)\n", dSpeedUp,
                    0.8 * std::min<unsigned>(nHelpers, nCores), nCores);
        worker.Stop();
    }
}

void ReportSmallJobs()
{
    auto pTiny = NoiseImage(64, 64);
    auto pSmall = NoiseImage(256, 256);
    CHalvicImage16 imgTiny, imgSmall, imgDirect;
    CAlgorithmThread worker(nullptr, BenchReport::ThreadCount());
    if (!pTiny || !pSmall || !imgDirect.Create(64, 64) || !worker.Start())
        return;
    g_AThread = &worker;
    constexpr int JOBS = 2000;
    // The same kernel called on this thread gives the cost without the framework. TimeMs measures
    // the whole batch, hence the division by JOBS.
    const double dDirectMs = BenchReport::TimeMs([&] {
        for (int i = 0; i < JOBS; ++i)
            for (uint32_t y = 0; y < 64; ++y)
                MatrixRow(pTiny->GetBuffer(0, y), imgDirect.GetBuffer(0, y), 64);
    }) / JOBS;
    const double dJobMs = BenchReport::TimeMs([&] {
        for (int i = 0; i < JOBS; ++i)
        {
            CPerPixel alg(MatrixRow);
            RunJob(worker, alg, pTiny.get(), &imgTiny);
        }
    }) / JOBS;
    std::printf("%-40s ours %9.4f ms  direct kernel %9.4f ms  overhead %.4f ms (goal < 1 ms)\n",
                "small job 64x64, one task", dJobMs, dDirectMs, dJobMs - dDirectMs);
    const double dStripMs = BenchReport::TimeMs([&] {
        for (int i = 0; i < JOBS; ++i)
        {
            // 256 rows in strips of 32 make the 8 strips. The printed time includes the kernel's
            // own work, as no direct run is subtracted.
            CPerPixel alg(MatrixRow, /*nRows=*/32);
            RunJob(worker, alg, pSmall.get(), &imgSmall);
        }
    }) / JOBS;
    std::printf("%-40s ours %9.4f ms  threads %d (goal < 1 ms)\n", "small strip run 256x256, 8 strips", dStripMs,
                worker.HelperCount());
    worker.Stop();
}

// Google Benchmark form of the small-job round trip, for repeated runs.
void BM_SmallJob(benchmark::State& state)
{
    auto pTiny = NoiseImage(64, 64);
    CHalvicImage16 imgDst;
    CAlgorithmThread worker(nullptr, static_cast<int>(state.range(0)));
    worker.Start();
    g_AThread = &worker;
    for (auto _ : state)
    {
        // 64 rows in strips of 8 give 8 strips for either helper count, so only the number of
        // threads changes.
        CPerPixel alg(MatrixRow, /*nRows=*/8);
        RunJob(worker, alg, pTiny.get(), &imgDst);
        benchmark::DoNotOptimize(imgDst.m_pBits);
    }
    worker.Stop();
}
// Wall time is used because helper threads do work that the calling thread's CPU time would miss.
BENCHMARK(BM_SmallJob)->Arg(1)->Arg(8)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // The reports run before Google Benchmark reads the command line, so its flags, such as a
    // filter, do not affect them.
    ReportScaling("ColorMatrix", MatrixRow);
    ReportScaling("PowerCurve", PowerRow);
    ReportSmallJobs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
