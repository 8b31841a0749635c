// Bulk colour conversions between 8-bit sRGB and the 16-bit working image on a 24-megapixel photo.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/ColorSpace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
constexpr uint32_t WIDTH = 6000;  // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;

struct Inputs
{
    CHalvicImage8 img8;
    CHalvicImage16 img16;
    CHalvicImage8 out8;
    CHalvicImage16 out16;

    Inputs()
    {
        InitImageCore();
        if (!img8.Create(WIDTH, HEIGHT) || !img16.Create(WIDTH, HEIGHT) || !out8.Create(WIDTH, HEIGHT) ||
            !out16.Create(WIDTH, HEIGHT))
        {
            std::fprintf(stderr, "out of memory for the 24 MP inputs\n");
            std::exit(1);
        }
        std::mt19937 gen(1);
        for (uint32_t i = 0; i < img8.m_nTotalPixel; ++i)
        {
            const uint32_t v = gen();
            img8.m_pBits[i] = CPixel8(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
        }
        CColorSpace::FromSRGBTo16(&img8, &img16);
    }
};

Inputs& GetInputs()
{
    static Inputs inputs;
    return inputs;
}

void BM_FromSRGBTo16(benchmark::State& state)
{
    Inputs& in = GetInputs();
    for (auto _ : state)
    {
        CColorSpace::FromSRGBTo16(&in.img8, &in.out16);
        benchmark::DoNotOptimize(in.out16.m_pBits);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FromSRGBTo16)->Unit(benchmark::kMillisecond);

void BM_ToSRGB(benchmark::State& state)
{
    Inputs& in = GetInputs();
    for (auto _ : state)
    {
        CColorSpace::ToSRGB(&in.img16, &in.out8);
        benchmark::DoNotOptimize(in.out8.m_pBits);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToSRGB)->Unit(benchmark::kMillisecond);

void BM_To8BitWithDither(benchmark::State& state)
{
    Inputs& in = GetInputs();
    for (auto _ : state)
    {
        in.img16.To8BitWithDither(&in.out8, COLOR_SPACE_SRGB);
        benchmark::DoNotOptimize(in.out8.m_pBits);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_To8BitWithDither)->Unit(benchmark::kMillisecond);

// The summary lines: no peer converts to this working space with the same tables, so the peer is reported missing.
void PrintSummary()
{
    Inputs& in = GetInputs();
    // The conversions must round-trip before their times mean anything.
    CColorSpace::ToSRGB(&in.img16, &in.out8);
    for (uint32_t i = 0; i < in.img8.m_nTotalPixel; ++i)
        if (in.out8.m_pBits[i] != in.img8.m_pBits[i])
        {
            std::fprintf(stderr, "round trip differs at pixel %u\n", i);
            std::exit(1);
        }
    const double dFrom = BenchReport::TimeMs([&] { CColorSpace::FromSRGBTo16(&in.img8, &in.out16); });
    const double dTo = BenchReport::TimeMs([&] { CColorSpace::ToSRGB(&in.img16, &in.out8); });
    const double dDither = BenchReport::TimeMs([&] { in.img16.To8BitWithDither(&in.out8, COLOR_SPACE_SRGB); });
    BenchReport::PrintPair("FromSRGBTo16 24MP", dFrom, -1);
    BenchReport::PrintPair("ToSRGB 24MP", dTo, -1);
    BenchReport::PrintPair("To8BitWithDither sRGB 24MP", dDither, -1);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
