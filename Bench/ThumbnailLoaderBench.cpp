// Thumbnail loaders: 300 JPEGs of 24 MP, each with a 160-pixel thumbnail in its EXIF block, written into a temp
// folder on the fly. Ours: the photo list queues all 300 cells on the first loader at once; the figures are the time
// until every cell holds its quick picture (the embedded thumbnail, with the EXIF summary read), the time until the
// second loader has replaced every one by a precise picture decoded from the file (200 pixels), and the longest wait
// of a render thread on a loader lock it takes every millisecond meanwhile. Peer: vipsthumbnail -s 200 over the
// same 300 files in one process (its time includes its start and the 300 thumbnails it writes). Both sides run at the
// lowest priority (nice 19), the loaders' own. Goals: quick 5x faster than the peer, precise no slower, longest wait
// under 5 ms. The machine's load is printed first: the loaders are built to yield to every other thread.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Exif/ExifInfo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/FakeSpriteServices.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int FILES = 300;
constexpr unsigned EMBEDDED_SIDE = 160;
constexpr int EMBEDDED_QUALITY = 85;
constexpr uint32_t FNUMBER_TENTHS = 40;
// Cells a list window shows, read by the render thread each pass.
constexpr int VISIBLE_CELLS = 30;
const char* const VIPSTHUMBNAIL_PATH = "/usr/bin/vipsthumbnail";
const char* const NICE_PATH = "/usr/bin/nice";

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The 300 files in a private temp folder, removed at the end.
class CPhotoFolder
{
public:
    CPhotoFolder()
    {
        char szTemplate[] = "/tmp/thumbbench-XXXXXX";
        if (!mkdtemp(szTemplate))
            Fail("no temp folder");
        m_szDir = szTemplate;
        const std::vector<uint8_t>& rgJpeg = CSyntheticJpeg::Get24MP().Bytes();
        CHalvicImage8 embedded;
        if (!CImageCodec::JpgLoadThumbMem(rgJpeg.data(), unsigned(rgJpeg.size()), EMBEDDED_SIDE, &embedded))
            Fail("no embedded thumbnail");
        const std::vector<uint8_t> rgFile = ExifThumbJpeg::WithThumbnail(
            rgJpeg, ExifThumbJpeg::Encode(embedded, EMBEDDED_QUALITY), FNUMBER_TENTHS);
        if (rgFile.empty())
            Fail("no EXIF block");
        for (int i = 0; i < FILES; ++i)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "/photo%03d.jpg", i);
            const std::string szPath = m_szDir + szName;
            if (!WriteFileReplacing(szPath.c_str(), rgFile.data(), rgFile.size()))
                Fail("file not written");
            m_rgPaths.push_back(szPath);
            m_rgWidePaths.emplace_back(szPath.begin(), szPath.end());
        }
        std::filesystem::create_directory(m_szDir + "/peer");
        std::printf("%d files of %.1f MB (%u x %u, embedded %u x %u)\n", FILES, rgFile.size() / 1e6,
                    CSyntheticJpeg::WIDTH, CSyntheticJpeg::HEIGHT, embedded.m_nWidth, embedded.m_nHeight);
    }
    ~CPhotoFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_szDir, ec);
    }

    [[noreturn]] static void Fail(const char* pszWhat)
    {
        std::fprintf(stderr, "thumbnail bench: %s\n", pszWhat);
        std::exit(1);
    }

    std::string m_szDir;
    std::vector<std::string> m_rgPaths;
    std::vector<std::wstring> m_rgWidePaths;
};

struct CELL
{
    CELL() { nID = g_MemID.RegisterMemory(this); }
    ~CELL() { g_MemID.InvalidMemory(nID); }
    CHalvicImage8 img;
    EXIF_INFO exif;
    uint32_t nID = 0;
};

struct LOADER_RUN
{
    double dQuickMs = 0;
    double dPreciseMs = 0;
    double dLongestWaitMs = 0;
    int nPasses = 0;
    int nContended = 0; // passes that found a loader's lock held
    size_t nMessages = 0;
    bool bAllWritten = false;
    bool bExifRead = false;
};

// One run of ours on fresh cells.
LOADER_RUN RunLoaders(const CPhotoFolder& folder)
{
    LOADER_RUN run;
    CFakeSpriteServices services;
    if (!CreateHelpLoaders(&services))
        CPhotoFolder::Fail("loaders did not start");
    std::vector<std::unique_ptr<CELL>> rgCells;
    for (int i = 0; i < FILES; ++i)
        rgCells.push_back(std::make_unique<CELL>());

    // The render thread: takes both loaders' locks every millisecond (in the order CHelpLoaderLock takes them) and
    // reads the visible cells. A lock a loader holds is waited for and timed; a free one costs no wait. (Timing
    // every acquisition would also count the render thread's own time off the processor on a busy machine.)
    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nLongestWaitNs{0};
    std::atomic<int> nPasses{0}, nContended{0};
    std::thread render([&] {
        uint64_t nSum = 0;
        while (!bStop)
        {
            {
                std::shared_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
                CHelpLoaderThread* rgpLoaders[2] = {g_pHelpLoader.load(), g_pHelpLoader2.load()};
                for (CHelpLoaderThread* p : rgpLoaders)
                {
                    if (p->TryLock())
                        continue;
                    ++nContended;
                    const auto t0 = Clock::now();
                    p->Lock(true);
                    const int64_t nWait =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
                    if (nWait > nLongestWaitNs)
                        nLongestWaitNs = nWait;
                }
                for (int i = 0; i < VISIBLE_CELLS; ++i)
                    if (rgCells[size_t(i)]->img.m_pBits)
                        nSum += rgCells[size_t(i)]->img.m_pBits[0].g;
                rgpLoaders[1]->Lock(false);
                rgpLoaders[0]->Lock(false);
            }
            ++nPasses;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        benchmark::DoNotOptimize(nSum);
    });

    const auto t0 = Clock::now();
    {
        CHelpLoaderLock lock;
        for (int i = 0; i < FILES; ++i)
            lock.First()->HelpLoad(rgCells[size_t(i)]->nID, &rgCells[size_t(i)]->img, HELP_LOAD_QUICK,
                                   folder.m_rgWidePaths[size_t(i)].c_str(), CFakeSpriteServices::FakeSprite(0), 0,
                                   &rgCells[size_t(i)]->exif);
    }
    g_pHelpLoader.load()->WaitWhileBusy();
    run.dQuickMs = MsSince(t0);
    g_pHelpLoader2.load()->WaitWhileBusy();
    run.dPreciseMs = MsSince(t0);
    bStop = true;
    render.join();

    run.dLongestWaitMs = double(nLongestWaitNs.load()) / 1e6;
    run.nPasses = nPasses.load();
    run.nContended = nContended.load();
    run.nMessages = services.Posted().size();
    run.bAllWritten = std::all_of(rgCells.begin(), rgCells.end(), [](const std::unique_ptr<CELL>& p) {
        return p->img.m_nWidth == 200 && p->img.m_nHeight == 133;
    });
    run.bExifRead = std::all_of(rgCells.begin(), rgCells.end(), [](const std::unique_ptr<CELL>& p) {
        return p->exif.m_FNumber.nNumerator == int32_t(FNUMBER_TENTHS) && p->exif.m_nWidth == CSyntheticJpeg::WIDTH;
    });
    DeleteHelpLoaders();
    return run;
}

bool RunPeer(const CPhotoFolder& folder)
{
    std::vector<std::string> rgArgs = {"nice", "-n", "19", VIPSTHUMBNAIL_PATH, "-s", "200", "-o",
                                       folder.m_szDir + "/peer/%s.jpg"};
    rgArgs.insert(rgArgs.end(), folder.m_rgPaths.begin(), folder.m_rgPaths.end());
    return BenchProcess::Run(NICE_PATH, rgArgs);
}

// The peer's outputs: one 200-pixel thumbnail a file.
bool CheckPeer(const CPhotoFolder& folder)
{
    for (int i = 0; i < FILES; ++i)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "/peer/photo%03d.jpg", i);
        CHalvicImage8 img;
        const std::string szPath = folder.m_szDir + szName;
        const std::wstring szWide(szPath.begin(), szPath.end());
        if (!img.LoadFile(szWide.c_str()) || img.GetLongSide() != 200)
            return false;
    }
    return true;
}

void PrintSummary()
{
    double rgLoad[3] = {};
    if (getloadavg(rgLoad, 3) == 3)
        std::printf("load average %.2f %.2f %.2f on %u processors\n", rgLoad[0], rgLoad[1], rgLoad[2],
                    std::thread::hardware_concurrency());
    InitImageCore();
    const CPhotoFolder folder;

    // Three rounds after a warm-up, ours and the peer in turn within each round, so both meet the same load; the
    // best of each side counts.
    const bool bPeer = access(VIPSTHUMBNAIL_PATH, X_OK) == 0 && access(NICE_PATH, X_OK) == 0;
    double dQuickMs = 1e300, dPreciseMs = 1e300, dPeerMs = bPeer ? 1e300 : -1, dLongestWait = 0;
    bool bOursOk = true, bPeerOk = bPeer;
    int nPasses = 0, nContended = 0;
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        const LOADER_RUN run = RunLoaders(folder);
        bOursOk = bOursOk && run.bAllWritten && run.bExifRead && run.nMessages == size_t(2 * FILES);
        double dPeerRunMs = 0;
        if (bPeer)
        {
            const auto t0 = Clock::now();
            bPeerOk = RunPeer(folder) && bPeerOk;
            dPeerRunMs = MsSince(t0);
        }
        if (nRound == 0)
            continue;
        dQuickMs = std::min(dQuickMs, run.dQuickMs);
        dPreciseMs = std::min(dPreciseMs, run.dPreciseMs);
        dLongestWait = std::max(dLongestWait, run.dLongestWaitMs);
        nPasses = run.nPasses;
        nContended = run.nContended;
        if (bPeer)
            dPeerMs = std::min(dPeerMs, dPeerRunMs);
        std::printf("round %d: quick %.0f ms, precise %.0f ms, longest wait %.3f ms; peer %.0f ms\n", nRound,
                    run.dQuickMs, run.dPreciseMs, run.dLongestWaitMs, dPeerRunMs);
    }
    std::printf("ours: every cell quick then precise, EXIF read, 600 messages: %s\n", bOursOk ? "yes" : "NO");
    if (bPeer)
        std::printf("peer: 300 thumbnails of 200 pixels written: %s\n",
                    bPeerOk && CheckPeer(folder) ? "yes" : "NO");
    BenchReport::PrintPair("300 x 24 MP quick thumbnails (goal ratio <= 0.20)", dQuickMs, dPeerMs, "vipsthumbnail");
    BenchReport::PrintPair("300 x 24 MP precise thumbnails (goal ratio <= 1)", dPreciseMs, dPeerMs, "vipsthumbnail");
    std::printf("longest render-thread wait on a loader lock: %.3f ms over 3 runs (goal under 5 ms); last run %d "
                "passes, %d found a lock held; loader threads 2\n",
                dLongestWait, nPasses, nContended);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
