// Imaging-kit JPEG decoding on the shared 24 MP picture: full decode, DC-only decode at full size, and DC-only
// decode at 1/8 scale, against the djpeg tool (full, and -scale 1/8 as the DC-only peer) run as a subprocess on the
// same file. The peer's time includes starting the process and writing its output to /dev/null.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const DJPEG_PATH = "/usr/bin/djpeg";
constexpr uint32_t DCT_BLOCK = 8;

// Runs djpeg on the shared file; false when it is missing or fails.
bool RunDjpeg(bool bEighth)
{
    std::vector<std::string> rgArgs = {"djpeg", "-outfile", "/dev/null"};
    if (bEighth)
        rgArgs.insert(rgArgs.end(), {"-scale", "1/8"});
    rgArgs.push_back(CSyntheticJpeg::Get24MP().Path());
    return BenchProcess::Run(DJPEG_PATH, rgArgs);
}

void BM_KitJpegDecode24MP(benchmark::State& state)
{
    const std::vector<uint8_t>& rg = CSyntheticJpeg::Get24MP().Bytes();
    for (auto _ : state)
    {
        CKitImage img;
        benchmark::DoNotOptimize(CKitJpeg::Decode(rg.data(), rg.size(), img));
    }
}
BENCHMARK(BM_KitJpegDecode24MP)->Unit(benchmark::kMillisecond);

void BM_KitJpegDecodeDCOnly24MP(benchmark::State& state)
{
    const std::vector<uint8_t>& rg = CSyntheticJpeg::Get24MP().Bytes();
    for (auto _ : state)
    {
        CKitImage img;
        benchmark::DoNotOptimize(CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), img));
    }
}
BENCHMARK(BM_KitJpegDecodeDCOnly24MP)->Unit(benchmark::kMillisecond);

void BM_KitJpegDecodeDCOnlyEighth24MP(benchmark::State& state)
{
    const std::vector<uint8_t>& rg = CSyntheticJpeg::Get24MP().Bytes();
    for (auto _ : state)
    {
        CKitImage img;
        benchmark::DoNotOptimize(CKitJpeg::DecodeDCOnlyEighth(rg.data(), rg.size(), img));
    }
}
BENCHMARK(BM_KitJpegDecodeDCOnlyEighth24MP)->Unit(benchmark::kMillisecond);

// Same work check: both DC-only forms agree on every block, and the 1/8 form has djpeg -scale 1/8's size.
bool DcFormsAgree(const CKitImage& full, const CKitImage& eighth)
{
    const uint32_t nW = (full.GetWidth() + DCT_BLOCK - 1) / DCT_BLOCK;
    const uint32_t nH = (full.GetHeight() + DCT_BLOCK - 1) / DCT_BLOCK;
    if (eighth.GetWidth() != nW || eighth.GetHeight() != nH)
        return false;
    for (uint32_t y = 0; y < nH; ++y)
    {
        const uint8_t* pFull = full.GetBits(full.GetHeight() - 1 - y * DCT_BLOCK);
        const uint8_t* pEighth = eighth.GetBits(nH - 1 - y);
        for (uint32_t x = 0; x < nW; ++x)
            if (std::memcmp(pFull + 3 * DCT_BLOCK * x, pEighth + 3 * x, 3) != 0)
                return false;
    }
    return true;
}

void PrintSummary()
{
    const std::vector<uint8_t>& rg = CSyntheticJpeg::Get24MP().Bytes();
    CKitImage full, dc, eighth;
    if (!CKitJpeg::Decode(rg.data(), rg.size(), full) || !CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), dc) ||
        !CKitJpeg::DecodeDCOnlyEighth(rg.data(), rg.size(), eighth) || full.GetWidth() != dc.GetWidth() ||
        full.GetHeight() != dc.GetHeight() || !DcFormsAgree(dc, eighth))
    {
        std::fprintf(stderr, "decodes disagree\n");
        std::exit(1);
    }
    const double dFull = BenchReport::TimeMs([&] {
        CKitImage img;
        CKitJpeg::Decode(rg.data(), rg.size(), img);
    });
    const double dDc = BenchReport::TimeMs([&] {
        CKitImage img;
        CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), img);
    });
    const double dEighth = BenchReport::TimeMs([&] {
        CKitImage img;
        CKitJpeg::DecodeDCOnlyEighth(rg.data(), rg.size(), img);
    });
    const bool bPeer = RunDjpeg(false);
    const double dPeerFull = bPeer ? BenchReport::TimeMs([] { RunDjpeg(false); }) : -1;
    const double dPeerEighth = bPeer ? BenchReport::TimeMs([] { RunDjpeg(true); }) : -1;
    std::printf("JPEG 24MP q%d 4:2:0, %zu bytes\n", int(CSyntheticJpeg::QUALITY), rg.size());
    BenchReport::PrintPair("KitJpeg decode 24MP", dFull, dPeerFull, "djpeg");
    BenchReport::PrintPair("KitJpeg DC-only decode 24MP (full-size output)", dDc, dPeerEighth, "djpeg -scale 1/8");
    BenchReport::PrintPair("KitJpeg DC-only decode 24MP (1/8 output)", dEighth, dPeerEighth, "djpeg -scale 1/8");
    BenchReport::PrintPair("KitJpeg DC-only vs own full decode", dDc, dFull, "full decode");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
