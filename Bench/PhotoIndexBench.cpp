// Photo index: a tree of 100,000 photos (the readable JPEG, TIFF and camera raw files of the corpus, hard-linked
// into 1000 folders of 100) in a temp folder, removed at the end.
//   - First scan, ours: the scan pass over a fresh index, reading every photo's metadata (size, dates, camera,
//     exposure, GPS, keywords) into its record, then compacting and saving. Peers on the same photos and fields:
//     "exiftool -fast -r" over the folders, and exiv2 given the files (its own time includes its starts, one a
//     batch of files). exiftool takes about 10 ms a photo here (15 minutes for the tree), so the comparison runs on
//     the first SCALED_FOLDERS folders, 10,000 photos; ours is also timed on the whole tree. Goal: faster than
//     exiv2.
//   - Unchanged rescan of the whole tree: load, every photo confirmed by its modification time, compact, save.
//     Goal: under 1 s. Printed as wall time and as the processor time of all the pass's threads (user and system:
//     the folders are listed on helper threads), since most of the pass is a file-time query a photo, which a
//     loaded machine makes wait.
//   - Full walk of the 100,000 records with their paths and tags, as the search page walks. Goal: under 50 ms.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FOLDERS = 1000;
constexpr int PHOTOS_PER_FOLDER = 100;
constexpr int SCALED_FOLDERS = 100; // the folders the peers are timed on
constexpr size_t EXIV2_BATCH = 500; // files one exiv2 start is given
const char* const EXIFTOOL_PATH = "/usr/bin/exiftool";
const char* const EXIV2_PATH = "/usr/bin/exiv2";
// The fields the index keeps, as each peer names them.
const char* const EXIFTOOL_TAGS[] = {"-ImageWidth", "-ImageHeight", "-FileSize", "-Make", "-Model",
                                     "-DateTimeOriginal", "-CreateDate", "-ExposureTime", "-FNumber", "-ISO",
                                     "-ColorSpace", "-Flash", "-MeteringMode", "-GPSLatitude", "-GPSLatitudeRef",
                                     "-GPSLongitude", "-GPSLongitudeRef", "-XPKeywords"};
const char* const EXIV2_KEYS[] = {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension", "Exif.Image.Make",
                                  "Exif.Image.Model", "Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized",
                                  "Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Photo.ISOSpeedRatings",
                                  "Exif.Photo.ColorSpace", "Exif.Photo.Flash", "Exif.Photo.MeteringMode",
                                  "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef",
                                  "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef",
                                  "Exif.Image.XPKeywords"};

// Processor time of the whole process so far (every thread), in milliseconds.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// The corpus photos the index reads: JPEG, TIFF and camera raw files outside the damaged-file folder that
// FillPhotoData indexes, at most PHOTOS_PER_FOLDER of them.
std::vector<std::string> IndexablePhotos()
{
    std::vector<std::string> rgAll;
    std::error_code ec;
    for (const char* pszFolder : {"exif", "jpeg", "tiff", "raw"})
        for (auto it = fs::recursive_directory_iterator(BenchCorpus::Dir() + "/" + pszFolder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                rgAll.push_back(it->path().string());
    std::sort(rgAll.begin(), rgAll.end());
    std::vector<std::string> rgPhotos;
    for (const std::string& szPath : rgAll)
    {
        const int nType = GetImageFileType(Wide(szPath).c_str());
        if (nType != IMAGE_TYPE_JPEG && nType != IMAGE_TYPE_TIFF && nType != IMAGE_TYPE_RAW)
            continue;
        std::vector<uint8_t> rgRecord;
        if (CPhotoScanThread::FillPhotoData(Wide(szPath).c_str(), rgRecord))
            rgPhotos.push_back(szPath);
        if (rgPhotos.size() == size_t(PHOTOS_PER_FOLDER))
            break;
    }
    return rgPhotos;
}

// The tree: a private temp folder with the photos copied once into it (hard links need one file system), then
// linked into FOLDERS folders. Removed with everything in it when the object goes.
class CPhotoTree
{
public:
    CPhotoTree()
    {
        const char* pszTmp = std::getenv("TMPDIR");
        std::string szTemplate = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/indexbench-XXXXXX";
        if (!mkdtemp(&szTemplate[0]))
            return;
        m_szDir = szTemplate;
        const std::vector<std::string> rgPhotos = IndexablePhotos();
        if (rgPhotos.empty())
            return;
        std::error_code ec;
        fs::create_directories(m_szDir + "/source", ec);
        std::vector<std::string> rgSources;
        for (size_t i = 0; i < rgPhotos.size() && !ec; ++i)
        {
            rgSources.push_back(m_szDir + "/source/" + std::to_string(i) + fs::path(rgPhotos[i]).extension().string());
            fs::copy_file(rgPhotos[i], rgSources.back(), ec);
        }
        for (int f = 0; f < FOLDERS && !ec; ++f)
        {
            char szFolder[32];
            std::snprintf(szFolder, sizeof(szFolder), "/photos/f%03d", f);
            m_rgFolders.push_back(m_szDir + szFolder);
            fs::create_directories(m_rgFolders.back(), ec);
            for (int i = 0; i < PHOTOS_PER_FOLDER && !ec; ++i)
            {
                const std::string& szSource = rgSources[size_t(i) % rgSources.size()];
                const std::string szLink = m_rgFolders.back() + "/p" + std::to_string(i) +
                                           fs::path(szSource).extension().string();
                fs::create_hard_link(szSource, szLink, ec);
                if (f < SCALED_FOLDERS)
                    m_rgScaledFiles.push_back(szLink);
            }
        }
        m_nDistinct = rgSources.size();
        m_bReady = !ec;
    }
    ~CPhotoTree()
    {
        std::error_code ec;
        if (!m_szDir.empty())
            fs::remove_all(m_szDir, ec);
    }
    bool IsReady() const { return m_bReady; }
    std::string Root() const { return m_szDir + "/photos"; }
    std::wstring IndexFile() const { return Wide(m_szDir + "/PhotoScan.db"); }
    const std::vector<std::string>& Folders() const { return m_rgFolders; }
    const std::vector<std::string>& ScaledFiles() const { return m_rgScaledFiles; }
    size_t Distinct() const { return m_nDistinct; }

private:
    std::string m_szDir;
    std::vector<std::string> m_rgFolders;
    std::vector<std::string> m_rgScaledFiles;
    size_t m_nDistinct = 0;
    bool m_bReady = false;
};

// One pass of our scanner over the search paths into the index file; the records it left in the index.
uint32_t RunPass(CPhotoCache& cache, const std::vector<std::wstring>& rgPaths, const std::wstring& szIndex,
                 int* pReads)
{
    CPhotoScanThread scan(nullptr, nullptr, &cache);
    scan.SetSearchPaths(rgPaths);
    scan.SetIndexLoader([&szIndex](CPhotoCache& c) { return c.LoadFromFile(szIndex); });
    if (pReads)
        scan.SetMetaReader([pReads](const wchar_t* pszPath, CMetaData& meta) {
            ++*pReads;
            return meta.FromFile(pszPath);
        });
    scan.Entry();
    return scan.GetState() == CPhotoScanThread::STATE_DONE ? cache.GetBufLen() : 0;
}

// Records of the index whose make is known.
int RecordsWithMake(CPhotoCache& cache)
{
    int nCount = 0;
    cache.Lock(true);
    for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, static_cast<std::wstring*>(nullptr), nullptr)) != nullptr;
         p += RecordSize(p))
        nCount += PHOTO_DATA::Load(p).szMake[0] != 0;
    cache.Lock(false);
    return nCount;
}

// Lines of "Make" a peer printed for the scaled photos (the check that it did the same work).
int PeerMakeLines(const std::string& szCommand)
{
    FILE* pPipe = popen(szCommand.c_str(), "r");
    if (!pPipe)
        return -1;
    int nLines = 0;
    char szLine[4096];
    while (std::fgets(szLine, sizeof(szLine), pPipe))
        nLines += std::strstr(szLine, "Make") != nullptr;
    pclose(pPipe);
    return nLines;
}

std::vector<std::string> ExiftoolArgs(const CPhotoTree& tree)
{
    std::vector<std::string> rg = {"exiftool", "-fast", "-r", "-q", "-q", "-S"};
    rg.insert(rg.end(), std::begin(EXIFTOOL_TAGS), std::end(EXIFTOOL_TAGS));
    rg.insert(rg.end(), tree.Folders().begin(), tree.Folders().begin() + SCALED_FOLDERS);
    return rg;
}

std::vector<std::vector<std::string>> Exiv2Batches(const CPhotoTree& tree)
{
    std::vector<std::vector<std::string>> rgBatches;
    const std::vector<std::string>& rgFiles = tree.ScaledFiles();
    for (size_t i = 0; i < rgFiles.size(); i += EXIV2_BATCH)
    {
        std::vector<std::string> rg = {"exiv2", "-q", "-Pkv"};
        for (const char* pszKey : EXIV2_KEYS)
        {
            rg.push_back("-K");
            rg.push_back(pszKey);
        }
        rg.insert(rg.end(), rgFiles.begin() + i, rgFiles.begin() + std::min(rgFiles.size(), i + EXIV2_BATCH));
        rgBatches.push_back(std::move(rg));
    }
    return rgBatches;
}

std::string Joined(const std::vector<std::string>& rg)
{
    std::string sz;
    for (size_t i = 0; i < rg.size(); ++i)
        sz += (i ? " '" : "'") + rg[i] + "'";
    return sz;
}

void PrintSummary()
{
    const auto t0 = Clock::now();
    CPhotoTree tree;
    if (!tree.IsReady())
    {
        std::printf("photo index bench: no tree (corpus missing?)\n");
        return;
    }
    double rgLoad[3] = {};
    if (getloadavg(rgLoad, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", rgLoad[0], rgLoad[1], rgLoad[2]);
    std::printf("tree: %d folders of %d photos (%zu distinct corpus files, hard-linked), built in %.1f s\n", FOLDERS,
                PHOTOS_PER_FOLDER, tree.Distinct(), MsSince(t0) / 1000);
    const int nScaled = SCALED_FOLDERS * PHOTOS_PER_FOLDER;

    // First scan of the scaled tree: ours, then the peers on the same photos.
    std::vector<std::wstring> rgScaledPaths;
    for (int f = 0; f < SCALED_FOLDERS; ++f)
        rgScaledPaths.push_back(Wide(tree.Folders()[size_t(f)] + "/"));
    const std::wstring szScaledIndex = Wide(tree.Root() + "/../scaled.db");
    double dOursScaled = 1e300;
    int nReads = 0, nMake = 0;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        std::error_code ec;
        fs::remove(fs::path(tree.Root()) / "../scaled.db", ec);
        CPhotoCache cache;
        nReads = 0;
        const auto tRun = Clock::now();
        RunPass(cache, rgScaledPaths, szScaledIndex, &nReads);
        dOursScaled = std::min(dOursScaled, MsSince(tRun));
        nMake = RecordsWithMake(cache);
    }
    std::printf("ours: %d photos read, %d with a make\n", nReads, nMake);
    const bool bExiftool = access(EXIFTOOL_PATH, X_OK) == 0;
    const bool bExiv2 = access(EXIV2_PATH, X_OK) == 0;
    double dExiftool = -1, dExiv2 = -1;
    if (bExiftool)
    {
        // One run, timed as it prints (its output read through a pipe): a second would take minutes more.
        const auto tRun = Clock::now();
        const int nLines = PeerMakeLines(Joined(ExiftoolArgs(tree)) + " 2>/dev/null");
        dExiftool = MsSince(tRun);
        std::printf("exiftool: %d with a make\n", nLines);
    }
    if (bExiv2)
    {
        int nLines = 0;
        for (const auto& rgBatch : Exiv2Batches(tree))
            nLines += PeerMakeLines(Joined(rgBatch) + " 2>/dev/null");
        std::printf("exiv2: %d with a make\n", nLines);
    }
    if (bExiv2)
        dExiv2 = BenchReport::TimeMs(
            [&] {
                for (const auto& rgBatch : Exiv2Batches(tree))
                    BenchProcess::Run(EXIV2_PATH, rgBatch);
            },
            2);
    const std::string szLabel = "first scan " + std::to_string(nScaled) + " photos";
    BenchReport::PrintPair(szLabel + " (goal ratio < 1 against exiv2)", dOursScaled, dExiv2, "exiv2");
    BenchReport::PrintPair(szLabel, dOursScaled, dExiftool, "exiftool -fast -r");

    // The whole tree: first scan, unchanged rescan, walk.
    std::vector<std::wstring> rgRoot = {Wide(tree.Root() + "/")};
    CPhotoCache cache;
    const auto tFirst = Clock::now();
    nReads = 0;
    const uint32_t nBytes = RunPass(cache, rgRoot, tree.IndexFile(), &nReads);
    const double dFirst = MsSince(tFirst);
    std::printf("first scan %d photos: ours %.1f s (%d read, index %.1f MB)\n", FOLDERS * PHOTOS_PER_FOLDER,
                dFirst / 1000, nReads, nBytes / 1e6);
    double dRescan = 1e300, dRescanCpu = 1e300;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        nReads = 0;
        const auto tRun = Clock::now();
        const double dCpu0 = ProcessCpuMs();
        RunPass(cache, rgRoot, tree.IndexFile(), &nReads);
        dRescanCpu = std::min(dRescanCpu, ProcessCpuMs() - dCpu0);
        dRescan = std::min(dRescan, MsSince(tRun));
        if (nReads != 0)
            std::printf("rescan read %d photos: NOT unchanged\n", nReads);
    }
    std::printf("unchanged rescan %d photos (load, confirm, compact, save): ours %.0f ms, processor (all threads) "
                "%.0f ms (goal under 1000 ms)\n",
                FOLDERS * PHOTOS_PER_FOLDER, dRescan, dRescanCpu);
    size_t nWalked = 0;
    const double dWalk = BenchReport::TimeMs(
        [&] {
            std::wstring szPath, szTags;
            nWalked = 0;
            cache.Lock(true);
            for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, &szPath, &szTags)) != nullptr;
                 p += RecordSize(p))
                nWalked += szPath.size() != 0;
            cache.Lock(false);
            benchmark::DoNotOptimize(nWalked);
        },
        5);
    std::printf("full walk of %zu records with paths and tags: ours %.1f ms (goal under 50 ms)\n", nWalked, dWalk);
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1e6);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
