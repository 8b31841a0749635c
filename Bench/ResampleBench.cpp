// Thumbnail-sized reductions of a 24-megapixel 8-bit photo: FastSubSampleResize (2 x 2 samples) to a 512-pixel
// long side and FastThumbShrink to 256, beside OpenCV's area resize and libvips's thumbnail of the same in-memory
// image. Ours runs on the calling thread; the peers use their own thread pools.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/FastResample.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <random>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int SUBSAMPLE_LONG_SIDE = 512;
constexpr int THUMB_LONG_SIDE = 256;
constexpr int SUBSAMPLE_SAMPLES = 2;
// Largest mean difference per byte between ours and a peer on the smooth input that still counts as the same work
// (point samples against area means differ by the texture inside one footprint).
constexpr double SAME_WORK_TOLERANCE = 6.0;

int ShortSide(int nLong)
{
    return static_cast<int>(int64_t(nLong) * HEIGHT / WIDTH);
}

// A smooth photo-like picture (gradients and slow waves) with a little seeded grain, opaque.
struct Inputs
{
    CHalvicImage8 img;

    Inputs()
    {
        if (!img.Create(WIDTH, HEIGHT))
        {
            std::fprintf(stderr, "out of memory for the 24 MP input\n");
            std::exit(1);
        }
        std::mt19937 gen(7);
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x)
            {
                const double u = double(x) / WIDTH, v = double(y) / HEIGHT;
                const int nGrain = int(gen() % 7) - 3;
                auto clamp = [](double d) { return uint8_t(d < 0 ? 0 : (d > 255 ? 255 : d)); };
                img.PutPixel(x, y,
                             CPixel8(clamp(255 * u + nGrain), clamp(128 + 100 * std::sin(9 * u + 5 * v) + nGrain),
                                     clamp(255 * v + nGrain), 255));
            }
    }
};

Inputs& GetInputs()
{
    static Inputs inputs;
    return inputs;
}

bool OursSubSample(CHalvicImage8& out)
{
    return FastSubSampleResize(&GetInputs().img, &out, SUBSAMPLE_LONG_SIDE, ShortSide(SUBSAMPLE_LONG_SIDE),
                               SUBSAMPLE_SAMPLES, CRectI());
}

bool OursThumb(CHalvicImage8& out)
{
    return FastThumbShrink(&GetInputs().img, &out, THUMB_LONG_SIDE, ShortSide(THUMB_LONG_SIDE), 0, 0, WIDTH, HEIGHT);
}

// Mean absolute difference per colour byte between our output and a peer's B, G, R, A bytes of the same size.
double MeanDifference(const CHalvicImage8& ours, const uint8_t* pPeer, size_t nPeerBytes)
{
    if (!ours.m_pBits || nPeerBytes != ours.m_nbyteSize)
        return 1e9;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(ours.m_pBits);
    double dSum = 0;
    for (size_t i = 0; i < nPeerBytes; ++i)
        if (i % 4 != 3)
            dSum += std::abs(int(p[i]) - int(pPeer[i]));
    return dSum / (nPeerBytes / 4 * 3);
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat OpenCVArea(int nLong)
{
    Inputs& in = GetInputs();
    const cv::Mat src(HEIGHT, WIDTH, CV_8UC4, in.img.m_pBits);
    cv::Mat dst;
    cv::resize(src, dst, cv::Size(nLong, ShortSide(nLong)), 0, 0, cv::INTER_AREA);
    return dst;
}
#endif

#ifdef TREVIX_HAVE_VIPS
// vips's thumbnail of the in-memory image, evaluated into a buffer (B, G, R, A as the input's bands); the caller
// frees it with g_free. Null on failure.
uint8_t* VipsThumbnail(int nLong, size_t* pnBytes)
{
    Inputs& in = GetInputs();
    VipsImage* pIn = vips_image_new_from_memory(in.img.m_pBits, in.img.m_nbyteSize, WIDTH, HEIGHT, 4,
                                                VIPS_FORMAT_UCHAR);
    if (!pIn)
        return nullptr;
    VipsImage* pOut = nullptr;
    uint8_t* pBuf = nullptr;
    if (vips_thumbnail_image(pIn, &pOut, nLong, "height", ShortSide(nLong), "size", VIPS_SIZE_FORCE, nullptr) == 0)
        pBuf = static_cast<uint8_t*>(vips_image_write_to_memory(pOut, pnBytes));
    if (pOut)
        g_object_unref(pOut);
    g_object_unref(pIn);
    return pBuf;
}
#endif

void BM_OursFastSubSampleResize512(benchmark::State& state)
{
    GetInputs(); // built once, outside the timing
    CHalvicImage8 out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OursSubSample(out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OursFastSubSampleResize512)->Unit(benchmark::kMillisecond);

void BM_OursFastThumbShrink256(benchmark::State& state)
{
    GetInputs();
    CHalvicImage8 out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OursThumb(out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OursFastThumbShrink256)->Unit(benchmark::kMillisecond);

#ifdef TREVIX_HAVE_OPENCV
void BM_OpenCVInterArea(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        cv::Mat dst = OpenCVArea(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCVInterArea)->Arg(SUBSAMPLE_LONG_SIDE)->Arg(THUMB_LONG_SIDE)->Unit(benchmark::kMillisecond);
#endif

#ifdef TREVIX_HAVE_VIPS
void BM_VipsThumbnail(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        size_t nBytes = 0;
        uint8_t* pBuf = VipsThumbnail(static_cast<int>(state.range(0)), &nBytes);
        benchmark::DoNotOptimize(pBuf);
        g_free(pBuf);
    }
}
BENCHMARK(BM_VipsThumbnail)->Arg(SUBSAMPLE_LONG_SIDE)->Arg(THUMB_LONG_SIDE)->Unit(benchmark::kMillisecond);
#endif

// Stops when the peer's output is too far from ours to be the same work; otherwise times it and prints the pair.
void ReportPeer(const char* szLabel, const char* szPeerCase, const char* szPeer, double dOursMs, double dDiff,
                const std::function<void()>& fnPeer)
{
    std::printf("%s: mean difference to %s %.2f\n", szLabel, szPeer, dDiff);
    if (dDiff > SAME_WORK_TOLERANCE)
        std::exit(1);
    BenchReport::PrintPair(std::string(szLabel) + " vs " + szPeerCase, dOursMs, BenchReport::TimeMs(fnPeer, 10),
                           szPeer);
}

// One case against both peers (a missing peer prints "missing").
void Compare(const char* szLabel, int nLong, bool (*fnOurs)(CHalvicImage8&))
{
    CHalvicImage8 out;
    if (!fnOurs(out))
    {
        std::fprintf(stderr, "%s failed\n", szLabel);
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs([&] { fnOurs(out); }, 10);
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat dst = OpenCVArea(nLong);
    ReportPeer(szLabel, "INTER_AREA", "opencv", dOurs, MeanDifference(out, dst.data, dst.total() * dst.elemSize()),
               [&] { benchmark::DoNotOptimize(OpenCVArea(nLong).data); });
#else
    BenchReport::PrintPair(std::string(szLabel) + " vs INTER_AREA", dOurs, -1, "opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
    size_t nBytes = 0;
    uint8_t* pBuf = VipsThumbnail(nLong, &nBytes);
    const double dDiff = pBuf ? MeanDifference(out, pBuf, nBytes) : 1e9;
    g_free(pBuf);
    ReportPeer(szLabel, "vips thumbnail", "vips", dOurs, dDiff, [&] {
        size_t n = 0;
        g_free(VipsThumbnail(nLong, &n));
    });
#else
    BenchReport::PrintPair(std::string(szLabel) + " vs vips thumbnail", dOurs, -1, "vips");
#endif
}
} // namespace

int main(int argc, char** argv)
{
#ifdef TREVIX_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
#endif
    BenchMain::RunCasesThenSummary(argc, argv, [] {
        Compare("FastSubSampleResize n=2 24MP->512", SUBSAMPLE_LONG_SIDE, OursSubSample);
        Compare("FastThumbShrink 24MP->256", THUMB_LONG_SIDE, OursThumb);
    });
#ifdef TREVIX_HAVE_VIPS
    vips_shutdown();
#endif
    return 0;
}
