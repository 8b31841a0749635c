// Sheet packing of batch prints: 1000 seeded workloads of mixed print sizes (wallet, 3.5 x 5, 4 x 6, 5 x 7, 8 x 10,
// either way up) on A4 and on Letter, packed by ours and by two packers written here for comparison: a shelf packer
// (next fit by decreasing height) and a maximal-rectangles packer with best-short-side fit over all open pages.
// Printed: the pages each uses in total, and the time to pack one batch of 1000 copies. Goals: no more pages than
// the shelf packer, within 5 % of the maximal-rectangles total, 1000 copies in under 10 ms.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Lib/ImageCore/PrintManage/SheetPacker.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int WORKLOADS = 1000;
constexpr int MAX_COPIES = 24;     // copies in one workload, 1 .. this
constexpr int TIMED_COPIES = 1000; // copies of the timed batch
constexpr double PAGE_GOAL_OVER_MAXRECTS = 1.05;
constexpr double TIME_GOAL_MS = 10.0;
constexpr unsigned SEED = 2054;

struct PRINT_SIZE
{
    double dWidth, dHeight; // inches
};
const PRINT_SIZE PRINT_SIZES[] = {{2.5, 3.5}, {3.5, 5}, {4, 6}, {5, 7}, {8, 10}};

struct PAPER
{
    const char* szName;
    int nWidth, nHeight; // dots
};
const PAPER PAPERS[] = {{"A4", 2100, 2970}, {"Letter", 2159, 2794}};

struct SIZE_DOTS
{
    int w, h;
};

// One workload: its copies in inches, spread over a few photos.
struct WORKLOAD
{
    std::vector<PRINT_SIZE> rgCopies;
    std::vector<int> rgPhoto; // photo index of each copy
};

std::vector<WORKLOAD> MakeWorkloads(int nCount, int nMinCopies, int nMaxCopies, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::vector<WORKLOAD> rgWorkloads(static_cast<size_t>(nCount));
    for (WORKLOAD& work : rgWorkloads)
    {
        const int nCopies = std::uniform_int_distribution<int>(nMinCopies, nMaxCopies)(rng);
        const int nPhotos = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < nCopies; ++i)
        {
            PRINT_SIZE size = PRINT_SIZES[std::uniform_int_distribution<int>(0, 4)(rng)];
            if (std::uniform_int_distribution<int>(0, 1)(rng))
                std::swap(size.dWidth, size.dHeight);
            work.rgCopies.push_back(size);
            work.rgPhoto.push_back(std::uniform_int_distribution<int>(0, nPhotos - 1)(rng));
        }
    }
    return rgWorkloads;
}

// Ours on one paper.
class COurPacker
{
public:
    explicit COurPacker(const PAPER& paper) : m_manage(nullptr)
    {
        m_manage.m_nPaperDotWidth = paper.nWidth;
        m_manage.m_nPaperDotHeight = paper.nHeight;
        m_packer.SetPaper(m_manage);
    }

    void Load(const WORKLOAD& work)
    {
        m_rgPhotos.clear();
        for (size_t i = 0; i < work.rgCopies.size(); ++i)
        {
            while (int(m_rgPhotos.size()) <= work.rgPhoto[i])
            {
                m_rgPhotos.push_back(std::make_unique<SINGLE_PHOTO>());
                std::swprintf(m_rgPhotos.back()->szName, PHOTO_NAME_LEN, L"photo%zu.jpg", m_rgPhotos.size());
            }
            ONE_COPY copy;
            copy.dWidth = work.rgCopies[i].dWidth;
            copy.dHeight = work.rgCopies[i].dHeight;
            copy.pPhoto = m_rgPhotos[size_t(work.rgPhoto[i])].get();
            copy.pPhoto->rgCopies.push_back(copy);
        }
    }
    int Pack()
    {
        m_packer.Arrangement(m_rgPhotos);
        return m_packer.GetPageCount();
    }
    const CSheetPacker& Packer() const { return m_packer; }

private:
    CPrintManage m_manage;
    CSheetPacker m_packer;
    PHOTO_LIST m_rgPhotos;
};

std::vector<SIZE_DOTS> ToDots(const WORKLOAD& work)
{
    std::vector<SIZE_DOTS> rgSizes;
    for (const PRINT_SIZE& size : work.rgCopies)
        rgSizes.push_back({CPrintManage::InchToDot(size.dWidth), CPrintManage::InchToDot(size.dHeight)});
    return rgSizes;
}

// Next fit by decreasing height: each copy lies with its short side up when its long side fits across the paper,
// copies go left to right along a shelf, a copy that does not fit opens the next shelf, a shelf that does not fit
// opens the next page.
int ShelfPages(std::vector<SIZE_DOTS> rgSizes, const PAPER& paper)
{
    for (SIZE_DOTS& size : rgSizes)
    {
        if (size.w < size.h)
            std::swap(size.w, size.h);
        if (size.w > paper.nWidth)
            std::swap(size.w, size.h);
    }
    std::stable_sort(rgSizes.begin(), rgSizes.end(), [](const SIZE_DOTS& a, const SIZE_DOTS& b) { return a.h > b.h; });
    int nPages = 0, nShelfTop = 0, nShelfHeight = 0, x = 0;
    for (const SIZE_DOTS& size : rgSizes)
    {
        if (nPages > 0 && x + size.w <= paper.nWidth && size.h <= nShelfHeight)
        {
            x += size.w;
            continue;
        }
        nShelfTop += nShelfHeight;
        if (nPages == 0 || nShelfTop + size.h > paper.nHeight)
        {
            ++nPages;
            nShelfTop = 0;
        }
        nShelfHeight = size.h;
        x = size.w;
    }
    return nPages;
}

struct RECT_DOTS
{
    int x, y, w, h;
};

bool Contains(const RECT_DOTS& a, const RECT_DOTS& b)
{
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Maximal rectangles with best short side fit: every page keeps all maximal free rectangles; each copy, largest
// first, goes where the shorter leftover side is smallest over all pages and both orientations, or on a new page.
int MaxRectsPages(std::vector<SIZE_DOTS> rgSizes, const PAPER& paper,
                  std::vector<std::vector<RECT_DOTS>>* pPlaced = nullptr)
{
    std::stable_sort(rgSizes.begin(), rgSizes.end(),
                     [](const SIZE_DOTS& a, const SIZE_DOTS& b) { return int64_t(a.w) * a.h > int64_t(b.w) * b.h; });
    std::vector<std::vector<RECT_DOTS>> rgPages;
    for (const SIZE_DOTS& size : rgSizes)
    {
        int nBestPage = -1, nBestShort = 1 << 30, nBestLong = 1 << 30;
        RECT_DOTS best{};
        for (size_t p = 0; p < rgPages.size(); ++p)
            for (const RECT_DOTS& fr : rgPages[p])
                for (int nTurn = 0; nTurn < 2; ++nTurn)
                {
                    const int w = nTurn ? size.h : size.w, h = nTurn ? size.w : size.h;
                    if (w > fr.w || h > fr.h)
                        continue;
                    const int nShort = std::min(fr.w - w, fr.h - h), nLong = std::max(fr.w - w, fr.h - h);
                    if (nShort < nBestShort || (nShort == nBestShort && nLong < nBestLong))
                    {
                        nBestPage = int(p);
                        nBestShort = nShort;
                        nBestLong = nLong;
                        best = {fr.x, fr.y, w, h};
                    }
                }
        if (nBestPage < 0)
        {
            const bool bUpright = size.w <= paper.nWidth && size.h <= paper.nHeight;
            const bool bTurned = size.h <= paper.nWidth && size.w <= paper.nHeight;
            if (!bUpright && !bTurned)
                continue;
            rgPages.push_back({RECT_DOTS{0, 0, paper.nWidth, paper.nHeight}});
            nBestPage = int(rgPages.size()) - 1;
            best = bUpright ? RECT_DOTS{0, 0, size.w, size.h} : RECT_DOTS{0, 0, size.h, size.w};
        }
        if (pPlaced)
        {
            pPlaced->resize(rgPages.size());
            (*pPlaced)[size_t(nBestPage)].push_back(best);
        }
        // Split every free rectangle the copy overlaps into its up to four maximal remainders, then drop the ones
        // another contains.
        std::vector<RECT_DOTS>& rgFree = rgPages[size_t(nBestPage)];
        std::vector<RECT_DOTS> rgNext;
        for (const RECT_DOTS& fr : rgFree)
        {
            if (best.x >= fr.x + fr.w || best.x + best.w <= fr.x || best.y >= fr.y + fr.h || best.y + best.h <= fr.y)
            {
                rgNext.push_back(fr);
                continue;
            }
            if (best.x > fr.x)
                rgNext.push_back({fr.x, fr.y, best.x - fr.x, fr.h});
            if (best.x + best.w < fr.x + fr.w)
                rgNext.push_back({best.x + best.w, fr.y, fr.x + fr.w - best.x - best.w, fr.h});
            if (best.y > fr.y)
                rgNext.push_back({fr.x, fr.y, fr.w, best.y - fr.y});
            if (best.y + best.h < fr.y + fr.h)
                rgNext.push_back({fr.x, best.y + best.h, fr.w, fr.y + fr.h - best.y - best.h});
        }
        rgFree.clear();
        for (size_t i = 0; i < rgNext.size(); ++i)
        {
            bool bContained = false;
            for (size_t j = 0; j < rgNext.size() && !bContained; ++j)
                bContained = j != i && Contains(rgNext[j], rgNext[i]) &&
                             (!Contains(rgNext[i], rgNext[j]) || j < i); // of two equal ones, keep the first
            if (!bContained)
                rgFree.push_back(rgNext[i]);
        }
    }
    return int(rgPages.size());
}

// The maximal-rectangles packer's placements lie on the paper without overlapping, so its page count is a real one.
bool IsValidPacking(const std::vector<std::vector<RECT_DOTS>>& rgPlaced, const PAPER& paper, size_t nCopies)
{
    size_t nCount = 0;
    for (const std::vector<RECT_DOTS>& rgPage : rgPlaced)
        for (size_t i = 0; i < rgPage.size(); ++i)
        {
            ++nCount;
            const RECT_DOTS& a = rgPage[i];
            if (a.x < 0 || a.y < 0 || a.x + a.w > paper.nWidth || a.y + a.h > paper.nHeight)
                return false;
            for (size_t j = i + 1; j < rgPage.size(); ++j)
            {
                const RECT_DOTS& b = rgPage[j];
                if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                    return false;
            }
        }
    return nCount == nCopies;
}

// The same work check for every packer: every copy of these workloads fits the paper, so each one places all.
bool AllCopiesPlaced(const CSheetPacker& packer)
{
    for (const ONE_COPY* pCopy : packer.m_rgPlaced)
        if (pCopy->nPage < 0)
            return false;
    return true;
}

void BM_OursThousandCopies(benchmark::State& state)
{
    const WORKLOAD work = MakeWorkloads(1, TIMED_COPIES, TIMED_COPIES, SEED)[0];
    COurPacker ours(PAPERS[0]);
    ours.Load(work);
    for (auto _ : state)
        benchmark::DoNotOptimize(ours.Pack());
}
BENCHMARK(BM_OursThousandCopies)->Unit(benchmark::kMillisecond);

void Summary()
{
    std::printf("load average %.1f (other work on the machine)\n", BenchReport::LoadAverage());
    const std::vector<WORKLOAD> rgWorkloads = MakeWorkloads(WORKLOADS, 1, MAX_COPIES, SEED);
    bool bFewerThanShelf = true, bNearMaxRects = true;
    for (const PAPER& paper : PAPERS)
    {
        COurPacker ours(paper);
        long nOurs = 0, nShelf = 0, nMaxRects = 0;
        int nWorseThanShelf = 0;
        bool bPlaced = true;
        for (const WORKLOAD& work : rgWorkloads)
        {
            ours.Load(work);
            const int nOurPages = ours.Pack();
            bPlaced = bPlaced && AllCopiesPlaced(ours.Packer());
            const int nShelfPages = ShelfPages(ToDots(work), paper);
            nOurs += nOurPages;
            nShelf += nShelfPages;
            std::vector<std::vector<RECT_DOTS>> rgPlaced;
            nMaxRects += MaxRectsPages(ToDots(work), paper, &rgPlaced);
            bPlaced = bPlaced && IsValidPacking(rgPlaced, paper, work.rgCopies.size());
            nWorseThanShelf += nOurPages > nShelfPages;
        }
        std::printf("%-7s %d workloads  pages: ours %ld  shelf %ld (ratio %.3f)  maxrects-bssf %ld (ratio %.3f)  "
                    "workloads where ours needs more pages than shelf: %d%s\n",
                    paper.szName, WORKLOADS, nOurs, nShelf, double(nOurs) / double(nShelf), nMaxRects,
                    double(nOurs) / double(nMaxRects), nWorseThanShelf, bPlaced ? "" : "  A PACKING LEFT COPIES OUT OR OVERLAPPED");
        bFewerThanShelf = bFewerThanShelf && nOurs <= nShelf;
        bNearMaxRects = bNearMaxRects && double(nOurs) <= PAGE_GOAL_OVER_MAXRECTS * double(nMaxRects);
    }
    BenchReport::PrintGoal("no more pages in total than the shelf packer", bFewerThanShelf);
    BenchReport::PrintGoal("within 5 % of the maximal-rectangles total", bNearMaxRects);

    const WORKLOAD big = MakeWorkloads(1, TIMED_COPIES, TIMED_COPIES, SEED)[0];
    for (const PAPER& paper : PAPERS)
    {
        COurPacker ours(paper);
        ours.Load(big);
        int nPages = 0;
        const double dOursMs = BenchReport::TimeMs([&] { nPages = ours.Pack(); }, 10);
        int nShelfPages = 0, nMaxRectsPages = 0;
        const double dShelfMs = BenchReport::TimeMs([&] { nShelfPages = ShelfPages(ToDots(big), paper); }, 10);
        const double dMaxRectsMs =
            BenchReport::TimeMs([&] { nMaxRectsPages = MaxRectsPages(ToDots(big), paper); }, 3);
        const std::string szLabel = std::string("1000 copies on ") + paper.szName;
        BenchReport::PrintPair(szLabel + " vs shelf", dOursMs, dShelfMs, "shelf");
        BenchReport::PrintPair(szLabel + " vs maxrects", dOursMs, dMaxRectsMs, "maxrects");
        std::printf("  pages: ours %d  shelf %d  maxrects-bssf %d\n", nPages, nShelfPages, nMaxRectsPages);
        BenchReport::PrintGoal("1000 copies packed in under 10 ms", dOursMs < TIME_GOAL_MS);
    }
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, Summary);
}
