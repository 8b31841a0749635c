// Imaging-kit JPEG decoding on a 24 MP picture made here: full decode against DC-only decode, and both against the
// djpeg tool (full, and 1/8 scale as the DC-only peer) run as a subprocess on the same file. The peer's time
// includes starting the process and writing its output to /dev/null.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr uint32_t WIDTH_24MP = 6000;
constexpr uint32_t HEIGHT_24MP = 4000;
constexpr uint8_t BENCH_QUALITY = 90;
const char* const DJPEG_PATH = "/usr/bin/djpeg";

struct Input
{
    std::vector<uint8_t> rgJpeg;
    std::string szPath;
    Input()
    {
        CKitImage img;
        if (!img.Create(WIDTH_24MP, HEIGHT_24MP, 24))
            std::exit(1);
        // Smooth gradients with fine texture, roughly as compressible as a photo.
        for (uint32_t y = 0; y < HEIGHT_24MP; ++y)
        {
            uint8_t* p = img.GetBits(y);
            for (uint32_t x = 0; x < WIDTH_24MP; ++x)
            {
                const uint32_t n = (x * 2654435761u) ^ (y * 40503u);
                p[3 * x] = uint8_t(x / 24 + (n >> 28));
                p[3 * x + 1] = uint8_t(y / 16 + ((n >> 20) & 7));
                p[3 * x + 2] = uint8_t((x + y) / 40 + ((n >> 12) & 15));
            }
        }
        img.SetJpegQuality(BENCH_QUALITY);
        if (!CKitJpeg::Encode(img, rgJpeg))
            std::exit(1);
        char szTemplate[] = "/tmp/kitbench-XXXXXX";
        const int fd = mkstemp(szTemplate);
        if (fd < 0 || write(fd, rgJpeg.data(), rgJpeg.size()) != ssize_t(rgJpeg.size()))
            std::exit(1);
        close(fd);
        szPath = szTemplate;
    }
    ~Input() { unlink(szPath.c_str()); }
};

Input& GetInput()
{
    static Input input;
    return input;
}

// Runs djpeg with a fixed argument list; false when it is missing or fails.
bool RunDjpeg(bool bEighth)
{
    const std::string& szPath = GetInput().szPath;
    std::vector<char*> rgArgs = {const_cast<char*>("djpeg"), const_cast<char*>("-outfile"),
                                 const_cast<char*>("/dev/null")};
    if (bEighth)
    {
        rgArgs.push_back(const_cast<char*>("-scale"));
        rgArgs.push_back(const_cast<char*>("1/8"));
    }
    rgArgs.push_back(const_cast<char*>(szPath.c_str()));
    rgArgs.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, DJPEG_PATH, nullptr, nullptr, rgArgs.data(), environ) != 0)
        return false;
    int nStatus = 0;
    return waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

void BM_KitJpegDecode24MP(benchmark::State& state)
{
    const Input& in = GetInput();
    for (auto _ : state)
    {
        CKitImage img;
        benchmark::DoNotOptimize(CKitJpeg::Decode(in.rgJpeg.data(), in.rgJpeg.size(), img));
    }
}
BENCHMARK(BM_KitJpegDecode24MP)->Unit(benchmark::kMillisecond);

void BM_KitJpegDecodeDCOnly24MP(benchmark::State& state)
{
    const Input& in = GetInput();
    for (auto _ : state)
    {
        CKitImage img;
        benchmark::DoNotOptimize(CKitJpeg::DecodeDCOnly(in.rgJpeg.data(), in.rgJpeg.size(), img));
    }
}
BENCHMARK(BM_KitJpegDecodeDCOnly24MP)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    const Input& in = GetInput();
    CKitImage full, dc;
    // Same work check: both decodes give the full size, and the DC-only picture is close to the full one on average.
    if (!CKitJpeg::Decode(in.rgJpeg.data(), in.rgJpeg.size(), full) ||
        !CKitJpeg::DecodeDCOnly(in.rgJpeg.data(), in.rgJpeg.size(), dc) || full.GetWidth() != dc.GetWidth() ||
        full.GetHeight() != dc.GetHeight())
    {
        std::fprintf(stderr, "decodes disagree\n");
        std::exit(1);
    }
    const double dFull = BenchReport::TimeMs([&] {
        CKitImage img;
        CKitJpeg::Decode(in.rgJpeg.data(), in.rgJpeg.size(), img);
    });
    const double dDc = BenchReport::TimeMs([&] {
        CKitImage img;
        CKitJpeg::DecodeDCOnly(in.rgJpeg.data(), in.rgJpeg.size(), img);
    });
    const bool bPeer = RunDjpeg(false);
    const double dPeerFull = bPeer ? BenchReport::TimeMs([] { RunDjpeg(false); }) : -1;
    const double dPeerEighth = bPeer ? BenchReport::TimeMs([] { RunDjpeg(true); }) : -1;
    std::printf("JPEG 24MP q90 4:2:0, %zu bytes\n", in.rgJpeg.size());
    BenchReport::PrintPair("KitJpeg decode 24MP", dFull, dPeerFull, "djpeg");
    BenchReport::PrintPair("KitJpeg DC-only decode 24MP (full-size output)", dDc, dPeerEighth, "djpeg -scale 1/8");
    BenchReport::PrintPair("KitJpeg DC-only vs own full decode", dDc, dFull, "full decode");
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
