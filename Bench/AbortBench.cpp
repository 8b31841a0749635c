// How soon an abort stops long work on a 24-megapixel photo: the lossless encode of a layer (into /dev/null) and
// the stroke classifier's pass over every pixel, each run as the worker's job on the helper pool. The job is aborted a third of
// the way through its unaborted time; printed are that time and the time from the abort to the job's end (the goal
// is under 100 ms). No peer: the figure is ours alone.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace
{
constexpr uint32_t WIDTH = 6000; // 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int RUNS = 3;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs fn as a job; with dAbortAfterMs >= 0 the job is aborted that long after it was queued. Returns the time from
// queueing (or from the abort) to the job's end, and whether fn succeeded.
double TimeJob(const std::function<bool()>& fn, double dAbortAfterMs, bool& bOk)
{
    CFunctionJob job(fn);
    const Clock::time_point t0 = Clock::now();
    if (g_AThread.load()->DoAlgorithm(&job, nullptr, nullptr, nullptr, 0) != 0)
        std::exit(1);
    Clock::time_point tFrom = t0;
    if (dAbortAfterMs >= 0)
    {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(dAbortAfterMs));
        tFrom = Clock::now();
        g_AThread.load()->Abort();
    }
    g_AThread.load()->WaitWhileBusy();
    bOk = job.m_bOk;
    return MsSince(tFrom);
}

// Times fn whole, then aborted a third of the way through, RUNS times each; prints the worst abort latency.
void Report(const char* szLabel, const std::function<bool()>& fn)
{
    double dFull = 1e300, dWorst = 0;
    bool bOk = false;
    for (int i = 0; i < RUNS; ++i)
    {
        dFull = std::min(dFull, TimeJob(fn, -1, bOk));
        if (!bOk)
        {
            std::fprintf(stderr, "%s failed\n", szLabel);
            std::exit(1);
        }
    }
    for (int i = 0; i < RUNS; ++i)
    {
        const double dLatency = TimeJob(fn, dFull / 3, bOk);
        if (bOk)
            std::printf("%s: finished before the abort\n", szLabel);
        dWorst = std::max(dWorst, dLatency);
    }
    std::printf("%-40s whole %9.1f ms  abort to end (worst of %d) %6.2f ms  threads %d\n", szLabel, dFull, RUNS,
                dWorst, g_AThread.load()->HelperCount());
    std::fflush(stdout);
}

// The 24 MP layer: smooth colour with grain and a soft alpha edge, so the alpha stream is made as well.
std::unique_ptr<CHalvicImage16> MakeLayer()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(WIDTH, HEIGHT))
        return nullptr;
    std::mt19937 gen(5);
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            const uint16_t n = uint16_t(gen() % 2048);
            const uint16_t a = x < WIDTH / 2 ? 65535 : uint16_t(std::max<int>(0, 65535 - int(x - WIDTH / 2) * 40));
            *p->GetBuffer(int(x), int(y)) = CPixel16(uint16_t(x * 10 + n), uint16_t(y * 15 + n), uint16_t(30000 + n), a);
        }
    return p;
}

// A reddish object (the left half) on a bluish background, in-strokes and out-strokes in each half.
void MakeStrokeProblem(CHalvicImage16& img, CChannel8& stroke)
{
    std::mt19937 gen(7);
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            const uint16_t n = uint16_t(gen() % 9000);
            const bool bObject = x < WIDTH / 2;
            *img.GetBuffer(int(x), int(y)) = bObject ? CPixel16(uint16_t(30000 + n), uint16_t(6000 + n), 5000)
                                                     : CPixel16(4000, uint16_t(16000 + n), uint16_t(20000 + n));
            uint8_t v = 0;
            if (y > HEIGHT / 4 && y < 3 * HEIGHT / 4 && (x / 4 == WIDTH / 16 || x / 4 == 3 * WIDTH / 16))
                v = x < WIDTH / 2 ? STROKE_IN : STROKE_OUT;
            stroke.Set(int(x), int(y), v);
        }
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        auto pLayer = MakeLayer();
        if (!pLayer)
            return 1;
        Report("lossless encode 24MP", [&] {
            // Into /dev/null: the figure is the codec's, not the disk's (a write the disk holds up cannot be cut).
            FILE* pFile = std::fopen("/dev/null", "wb");
            const bool bOk = pFile && CLosslessCodec().Encode(pLayer.get(), pFile);
            if (pFile)
                std::fclose(pFile);
            return bOk;
        });
        pLayer.reset();

        CHalvicImage16 img;
        auto pStroke = std::make_shared<CChannel8>();
        if (!img.Create(WIDTH, HEIGHT) || !pStroke->Create(WIDTH, HEIGHT))
            return 1;
        MakeStrokeProblem(img, *pStroke);
        CStrokeGrow2 grower;
        grower.m_pImage = &img;
        grower.m_pStroke = pStroke;
        if (!grower.TrainNN())
            return 1;
        Report("stroke classification 24MP", [&] { return grower.ClassifyRows(); });
        return 0;
    });
}
