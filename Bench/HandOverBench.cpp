// The plug-in hand-over of a 50 MP 16-bit layer (400 MB at four planes), each way: ours reads the file into a working
// image (sRGB curve and primaries per pixel) and writes a working image back as a new hand-over file; the peer moves
// the same bytes between the file and memory with plain reads and writes and converts nothing, so the ratio is what
// the checks and the colour conversion cost over the disk's own speed. The goal is at least 300 MB/s each way.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/HandOver/HandOverColor.h"
#include "Lib/ImageCore/HandOver/HandOverFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int WIDTH = 8660;
constexpr int HEIGHT = 5774; // 50 MP
constexpr double GOAL_MB_PER_S = 300.0;

void Check(bool bOk, const char* pszWhat)
{
    if (!bOk)
    {
        std::fprintf(stderr, "hand-over benchmark: %s failed\n", pszWhat);
        std::exit(1);
    }
}

void Run()
{
    const std::wstring szFolder = TempFolder();
    const std::string szPath = std::string(szFolder.begin(), szFolder.end()) + "/handover-bench.ovt";
    const std::string szPeerPath = szPath + ".peer";
    HANDOVER_HEAD head;
    head.nWidth = WIDTH;
    head.nHeight = HEIGHT;
    head.nPlanes = 4;
    const double dMegabytes = double(HandOverFileBytes(head)) / 1e6;

    CHalvicImage16 image;
    Check(image.Create(WIDTH, HEIGHT), "the image");
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
        image.m_pBits[i] = CPixel16(uint16_t(i * 7), uint16_t(i * 13), uint16_t(i * 29), uint16_t(i * 3));

    const double dWriteMs = BenchReport::TimeMs(
        [&] {
            unlink(szPath.c_str());
            Check(WriteHandOverFile(szPath.c_str(), head,
                                    [&](int y, uint16_t* p) { WorkingRowToHandOver(image.GetBuffer(0, y), p, WIDTH); }),
                  "our write");
        },
        3);
    const double dReadMs = BenchReport::TimeMs(
        [&] {
            Check(ReadHandOverFile(
                      szPath.c_str(), [&](const HANDOVER_HEAD& h) { return image.Create(uint32_t(h.nWidth), uint32_t(h.nHeight)); },
                      [&](int y, const uint16_t* p) { HandOverRowToWorking(p, 4, image.GetBuffer(0, y), WIDTH); }) ==
                      HANDOVER_READ::Ok,
                  "our read");
        },
        3);

    // The peer: the file's bytes, as they are, to and from one buffer.
    std::vector<uint8_t> rgBytes(size_t(HandOverFileBytes(head)), 0x5A);
    const double dPeerWriteMs = BenchReport::TimeMs(
        [&] {
            FILE* pFile = std::fopen(szPeerPath.c_str(), "wb");
            Check(pFile && std::fwrite(rgBytes.data(), 1, rgBytes.size(), pFile) == rgBytes.size(), "peer write");
            std::fclose(pFile);
        },
        3);
    const double dPeerReadMs = BenchReport::TimeMs(
        [&] {
            FILE* pFile = std::fopen(szPeerPath.c_str(), "rb");
            Check(pFile && std::fread(rgBytes.data(), 1, rgBytes.size(), pFile) == rgBytes.size(), "peer read");
            std::fclose(pFile);
        },
        3);
    unlink(szPath.c_str());
    unlink(szPeerPath.c_str());

    BenchReport::PrintPair("Hand-over write, 50 MP 16-bit RGBA", dWriteMs, dPeerWriteMs, "plain fwrite");
    BenchReport::PrintPair("Hand-over read, 50 MP 16-bit RGBA", dReadMs, dPeerReadMs, "plain fread");
    const double dWriteRate = dMegabytes / (dWriteMs / 1000.0);
    const double dReadRate = dMegabytes / (dReadMs / 1000.0);
    std::printf("write %.0f MB/s, read %.0f MB/s; goal %.0f MB/s each way: %s\n", dWriteRate, dReadRate,
                GOAL_MB_PER_S, dWriteRate >= GOAL_MB_PER_S && dReadRate >= GOAL_MB_PER_S ? "met" : "missed");
}

void BM_HandOver(benchmark::State& state)
{
    for (auto _ : state)
        Run();
}
BENCHMARK(BM_HandOver)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
