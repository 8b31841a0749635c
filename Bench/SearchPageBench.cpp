// The album's search page on 100,000 generated index records (the search model benchmark's data): from the scan
// thread's report (10011) to the rebuilt trees drawn, and from a click on a node with 512 hits (a year: the data's
// months hold about 330 photos each) to the photo list filled, then to its first screen of thumbnails (real JPEGs
// with EXIF thumbnails written for the hits, read by the list's loaders). The model's builders and search alone are
// timed in the same run. Goals: the page within 1.5x the model's own times, the trees under 200 ms, click to list
// under 100 ms, the first screen of thumbnails under 0.5 s on 8 cores.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SearchBenchIndex.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"
#include "Tests/Common/ExifThumbJpeg.h"

#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace SearchBenchIndex;

namespace
{
constexpr int CANVAS_W = 1920;
constexpr int CANVAS_H = 1050;
constexpr int CLICKED_YEAR = 2012;
constexpr int OTHER_YEAR = 2013;
constexpr int FRAME_MS = 16;
constexpr int THUMB_DEADLINE_MS = 10000;
constexpr double TREE_GOAL_MS = 200;
constexpr double LIST_GOAL_MS = 100;
constexpr double THUMB_GOAL_MS = 500;
constexpr double MODEL_RATIO_GOAL = 1.5;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A photo-sized JPEG with a 160-pixel EXIF thumbnail, as a camera writes it.
std::vector<uint8_t> CameraJpeg()
{
    CHalvicImage8 img, thumb;
    img.Create(1600, 1200);
    thumb.Create(160, 120);
    for (uint32_t y = 0; y < img.m_nHeight; ++y)
        for (uint32_t x = 0; x < img.m_nWidth; ++x)
            img.m_pBits[size_t(y) * img.m_nWidth + x] = CPixel8(uint8_t(x), uint8_t(y), uint8_t(x + y), 255);
    for (uint32_t y = 0; y < thumb.m_nHeight; ++y)
        for (uint32_t x = 0; x < thumb.m_nWidth; ++x)
            thumb.m_pBits[size_t(y) * thumb.m_nWidth + x] = img.m_pBits[size_t(y * 10) * img.m_nWidth + x * 10];
    return ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 85), ExifThumbJpeg::Encode(thumb, 80), 28);
}

CSearchNode* ChildNamed(CSearchNode* pParent, const std::wstring& szName)
{
    for (CTreeNode* p : pParent->m_rgChilds)
        if (p->m_strName.m_pStr && szName == p->m_strName.m_pStr)
            return static_cast<CSearchNode*>(p);
    return nullptr;
}

// Whether every photo cell of the list's first screen holds a picture.
bool FirstScreenLoaded(CSAlbumPhotoList& list)
{
    CHelpLoaderLock loaders;
    const wxRect rcView(0, 0, list.m_rectInParent.width, list.m_rectInParent.height);
    int nSeen = 0;
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = list.GetPhotoItem(i);
        if (!pItem->GetItemRect().Intersects(rcView))
            continue;
        ++nSeen;
        if (!pItem->m_bmpThumbnail.m_pBits)
            return false;
    }
    return nSeen > 0;
}

void PrintSummary()
{
    // The page asks the window library's standard paths (the place names' default beside the program).
    wxInitializer wx;
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    // The photos of the clicked year exist as files; the others are index records only.
    const fs::path folder = fs::temp_directory_path() / ("trevix-searchbench-" + std::to_string(::getpid()));
    const std::vector<GENERATED> rg = Generate(folder.wstring());
    const std::vector<uint8_t> rgJpeg = CameraJpeg();
    int nFiles = 0;
    for (const GENERATED& g : rg)
    {
        if (g.nYear != CLICKED_YEAR || nFiles >= SearchRun::MAX_FOUND)
            continue;
        fs::create_directories(fs::path(g.szPath).parent_path());
        std::ofstream(fs::path(g.szPath), std::ios::binary)
            .write(reinterpret_cast<const char*>(rgJpeg.data()), std::streamsize(rgJpeg.size()));
        ++nFiles;
    }
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    CPhotoCache cache;
    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(CANVAS_W, CANVAS_H);
    if (!CreateHelpLoaders(&core))
    {
        std::printf("the thumbnail loaders did not start\n");
        std::exit(1);
    }
    CSAlbumPage album(L"Album");
    CSSearchPage& page = *album.GetSearchPage();
    page.SetIndex(&cache);
    if (!album.Create(nullptr, &core, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 2))
    {
        std::printf("the album page could not be created (skin pictures missing?)\n");
        std::exit(1);
    }
    core.AddTopSprite(&album);
    album.MoveSprite(0, 0, CANVAS_W, CANVAS_H);
    album.GetLeftFrame().SetCurPage(&page, true);
    uint32_t now = 1000;
    for (int i = 0; i < 30; ++i)
        core.RenderOneTime(now += FRAME_MS);
    FillIndex(cache, rg);
    benchmark::DoNotOptimize(cache.GetLookup());

    // The scan's report: the page's rebuild and the frame that draws the trees, against the model's builders.
    page.GetTimeNode()->m_bExpanded = true;
    wxSharedPtr<SPRITE_MES> pReport(new SPRITE_MES);
    pReport->nMessage = MSG_PHOTO_SCAN;
    pReport->wParam = PHOTO_SCAN_ENDED;
    const double dTrees = BenchReport::TimeMs([&] {
        page.ProcessMessage(pReport);
        core.RenderOneTime(now += FRAME_MS);
    });
    SEARCH_TREE_ENV env;
    CSearchNode root, timeRoot, gpsRoot, tagRoot;
    CSearchNode* pNoExif = nullptr;
    const double dBuilders = BenchReport::TimeMs([&] {
        SearchTreeBuild::BuildTimeTree(cache, timeRoot, env);
        SearchTreeBuild::BuildGPSTree(cache, gpsRoot, env);
        SearchTreeBuild::BuildTagTree(cache, tagRoot, env);
        SearchTreeBuild::BuildNoExifTree(cache, root, pNoExif, env);
    });
    std::printf("trees: %zu years, %zu places, %zu tags; %d rows\n", page.GetTimeNode()->m_rgChilds.size(),
                page.GetGPSNode()->m_rgChilds.size(), page.GetTagNode()->m_rgChilds.size(),
                page.GetTree().GetItemCount());

    // A click on a year: the selection's handler fills the list (the search, the items, the sort).
    CSearchNode* pYear = ChildNamed(page.GetTimeNode(), std::to_wstring(CLICKED_YEAR));
    CSearchNode* pOther = ChildNamed(page.GetTimeNode(), std::to_wstring(OTHER_YEAR));
    if (!pYear || !pOther)
    {
        std::printf("the generated years are missing\n");
        std::exit(1);
    }
    const double dList = BenchReport::TimeMs([&] {
        page.OnFolderChange(pOther);
        page.OnFolderChange(pYear);
    }) / 2;
    int nHits = 0;
    const double dSearch = BenchReport::TimeMs([&] {
        nHits = 0;
        SearchRun::Search(cache, pYear, [&](int, const std::wstring&) { ++nHits; });
    });
    std::printf("hits: %d listed, %d found by the model\n", album.GetPhotoList().GetItemCount(), nHits);

    // Then the first screen of thumbnails: frames until every cell in view holds its picture.
    page.OnFolderChange(pOther);
    core.RenderOneTime(now += FRAME_MS);
    const auto t0 = Clock::now();
    page.OnFolderChange(pYear);
    double dThumbs = -1;
    while (MsSince(t0) < THUMB_DEADLINE_MS)
    {
        core.RenderOneTime(now += FRAME_MS);
        if (FirstScreenLoaded(album.GetPhotoList()))
        {
            dThumbs = MsSince(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    BenchReport::PrintPair("10011 to the trees drawn, 100k (goal < 200 ms, ratio < 1.5)", dTrees, dBuilders,
                           "model builders");
    BenchReport::PrintPair("Click to the list filled, 512 hits (goal < 100 ms, ratio < 1.5)", dList, dSearch,
                           "model search");
    BenchReport::PrintPair("Click to the first screen of thumbnails (goal < 500 ms)", dThumbs, -1);
    BenchReport::PrintGoal("trees under 200 ms", dTrees < TREE_GOAL_MS);
    BenchReport::PrintGoal("list under 100 ms", dList < LIST_GOAL_MS);
    BenchReport::PrintGoal("thumbnails under 0.5 s", dThumbs >= 0 && dThumbs < THUMB_GOAL_MS);
    BenchReport::PrintGoal("trees within 1.5x the builders", dTrees < MODEL_RATIO_GOAL * dBuilders);
    BenchReport::PrintGoal("list within 1.5x the search", dList < MODEL_RATIO_GOAL * dSearch);

    album.Free(true);
    DeleteHelpLoaders();
    std::error_code ec;
    fs::remove_all(folder, ec);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
