// Image codec: the fast JPEG thumbnail of a 24 MP picture made here against djpeg -scale 1/8, and camera raw
// development of the corpus's raw files against LibRaw's dcraw emulator with the same settings
// (-4 -T -o 2 -q 3 -w -H 0). Both peers run as subprocesses writing to /dev/null; their times include the process
// start.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/RawMutex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <mutex>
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
constexpr unsigned THUMB_SIZE = 160;
const char* const DJPEG_PATH = "/usr/bin/djpeg";
const char* const DCRAW_EMU_PATH = "/usr/bin/dcraw_emu";
const char* const RAW_FILES[] = {"raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW",
                                 "raw/digicam_corpus/Kodak_DC120_P003912.KDC",
                                 "raw/digicam_corpus/Kodak_DC50_DC0008L.KDC"};

struct Input
{
    std::string szPath;
    std::wstring szWide;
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
        std::vector<uint8_t> rgJpeg;
        if (!CKitJpeg::Encode(img, rgJpeg))
            std::exit(1);
        char szTemplate[] = "/tmp/codecbench-XXXXXX.jpg";
        const int fd = mkstemps(szTemplate, 4);
        if (fd < 0 || write(fd, rgJpeg.data(), rgJpeg.size()) != ssize_t(rgJpeg.size()))
            std::exit(1);
        close(fd);
        szPath = szTemplate;
        szWide.assign(szPath.begin(), szPath.end());
    }
    ~Input() { unlink(szPath.c_str()); }
};

Input& GetInput()
{
    static Input input;
    return input;
}

std::string CorpusDir()
{
    const char* psz = std::getenv("TREVIX_SHARED");
    return std::string(psz ? psz : "../shared") + "/corpus";
}

bool Run(const char* pszExe, std::vector<std::string> rgArgs)
{
    std::vector<char*> rgArgv;
    for (std::string& sz : rgArgs)
        rgArgv.push_back(&sz[0]);
    rgArgv.push_back(nullptr);
    // The peer's output goes to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool bSpawned = posix_spawn(&pid, pszExe, &actions, nullptr, rgArgv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!bSpawned)
        return false;
    int nStatus = 0;
    return waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

bool RunDjpegEighth()
{
    return Run(DJPEG_PATH, {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", GetInput().szPath});
}

bool RunDcrawEmu(const std::string& szFile)
{
    return Run(DCRAW_EMU_PATH, {"dcraw_emu", "-4", "-T", "-o", "2", "-q", "3", "-w", "-H", "0", "-Z", "-",
                                szFile});
}

bool Develop(const std::string& szFile, CHalvicImage16* pImg)
{
    std::lock_guard<std::mutex> lock(g_rawmutex);
    return CRAW::DevelopRawFile(szFile.c_str(), pImg);
}

void BM_JpgLoadThumb24MP(benchmark::State& state)
{
    const Input& in = GetInput();
    for (auto _ : state)
    {
        CHalvicImage8 thumb;
        benchmark::DoNotOptimize(CImageCodec::JpgLoadThumb(in.szWide.c_str(), THUMB_SIZE, &thumb, nullptr, nullptr));
    }
}
BENCHMARK(BM_JpgLoadThumb24MP)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    const Input& in = GetInput();
    CHalvicImage8 thumb;
    // Same work check: our thumbnail comes from the 1/8 picture djpeg makes (750 x 500 shrunk to 160 x 106).
    if (!CImageCodec::JpgLoadThumb(in.szWide.c_str(), THUMB_SIZE, &thumb, nullptr, nullptr) ||
        thumb.m_nWidth != THUMB_SIZE)
    {
        std::fprintf(stderr, "thumbnail failed\n");
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs([&] {
        CHalvicImage8 t;
        CImageCodec::JpgLoadThumb(in.szWide.c_str(), THUMB_SIZE, &t, nullptr, nullptr);
    });
    const double dPeer = RunDjpegEighth() ? BenchReport::TimeMs([] { RunDjpegEighth(); }) : -1;
    BenchReport::PrintPair("JpgLoadThumb 24MP -> 160", dOurs, dPeer, "djpeg -scale 1/8");

    for (const char* pszName : RAW_FILES)
    {
        const std::string szFile = CorpusDir() + "/" + pszName;
        CHalvicImage16 img;
        if (!Develop(szFile, &img))
        {
            std::printf("%s: not developed (corpus missing?)\n", pszName);
            continue;
        }
        const double dRaw = BenchReport::TimeMs([&] {
            CHalvicImage16 i;
            Develop(szFile, &i);
        }, 2);
        const double dEmu = RunDcrawEmu(szFile) ? BenchReport::TimeMs([&] { RunDcrawEmu(szFile); }, 2) : -1;
        BenchReport::PrintPair("DevelopRAW " + std::string(pszName).substr(std::string(pszName).rfind('/') + 1) +
                                   " " + std::to_string(img.m_nWidth) + "x" + std::to_string(img.m_nHeight),
                               dRaw, dEmu, "dcraw_emu");
    }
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
