// Content-aware scaling: the seam maps (connected, numbered without gaps, k entries a row, the tie rule, the first
// seam against a brute-force search, the band search against a full one), protection, the scaled results (exact
// copies, which seams go, odd sides, one direction at a time), bad records and an aborted analysis.
#include "Src/Algorithm/Resize/ContentAwareScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
using PARAM = CContentAwareScale::_PARAM_;

// m_nSize is not set here: it keeps the record's own default of 32, so a test that wants a bad
// size changes it afterwards. The mask is held by pointer only and has to outlive the run.
PARAM Record(int nx, int ny, bool bAnalyse = false, const CChannel8* pProtect = nullptr)
{
    PARAM rec;
    rec.nx = nx;
    rec.ny = ny;
    rec.bAnalyse = bAnalyse ? 1 : 0;
    rec.pProtect = pProtect;
    return rec;
}

// Runs the algorithm directly on the calling thread, without a worker. rec is a by-value copy and
// m_pParam points at it, so that pointer is good only until this function returns; each call sets
// all three pointers anew.
bool RunScale(CContentAwareScale& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, PARAM rec)
{
    alg.m_pSrcImage = pSrc;
    alg.m_pDstImage = pDst;
    alg.m_pParam = &rec;
    return alg.DoAlgorithm();
}

// Same size and every sample equal.
bool Same(const CHalvicImage16& a, const CHalvicImage16& b)
{
    const TestImages::CompareResult r = TestImages::Compare(a, b);
    return r.bSameSize && r.nMaxError == 0;
}

// A picture with smooth random grey structure (energies well below 255), 16-bit.
std::unique_ptr<CHalvicImage16> Texture(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, int nAmplitude = 6000)
{
    auto img = TestImages::Flat16(nWidth, nHeight, CPixel16(30000, 30000, 30000));
    // A fixed seed repeats the same picture within one build, but the standard leaves the
    // distribution's exact output to the library. Tests therefore compare runs with each other and
    // do not hard-code pixel values.
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> dist(-nAmplitude, nAmplitude);
    for (uint32_t i = 0; i < img->m_nTotalPixel; i++)
    {
        // The cast needs nAmplitude to stay at or below 30000, otherwise the sum drops below 0 and
        // wraps. The largest amplitude used here, 21000, gives 9000 to 51000.
        const uint16_t v = static_cast<uint16_t>(30000 + dist(rng));
        img->m_pBits[i] = CPixel16(v, v, v);
    }
    return img;
}

// The map as rows of entries.
std::vector<uint16_t> MapRow(const uint16_t* pMap, int nWidth, int y)
{
    return std::vector<uint16_t>(pMap + size_t(y) * nWidth, pMap + size_t(y + 1) * nWidth);
}

// Checks a horizontal seam map of nWidth x nHeight numbering nSeams seams: every row holds each of 1..nSeams once,
// and each seam, in the working columns it had when it was removed, steps at most one column between rows.
void ExpectConnectedSeams(const uint16_t* pMap, int nWidth, int nHeight, int nSeams)
{
    for (int y = 0; y < nHeight; y++)
    {
        std::vector<uint16_t> row = MapRow(pMap, nWidth, y);
        // One counter per seam number, plus slot 0 for the entries that were never removed; slot 0
        // is counted but not checked.
        std::vector<int> count(size_t(nSeams) + 1, 0);
        for (uint16_t v : row)
        {
            // Has to come before the increment: a number above nSeams would index past the end of
            // count. A failing ASSERT leaves only this helper, so the calling test carries on.
            ASSERT_LE(v, nSeams) << "row " << y;
            count[v]++;
        }
        for (int s = 1; s <= nSeams; s++)
            ASSERT_EQ(1, count[size_t(s)]) << "seam " << s << " in row " << y;
    }
    // Seams are removed in order 1, 2, 3, so when seam s went, the row still held the entries 0
    // and those numbered s or higher. Counting these to the left of s gives its column at that
    // moment. In the row 3 1 0 2, seam 2 sits in column 3 but had working column 2, because 1 was
    // already gone. Comparing the original columns would reject valid seams, as earlier removals
    // can push neighbours apart.
    auto workingColumn = [&](int y, int s) {
        const std::vector<uint16_t> row = MapRow(pMap, nWidth, y);
        int n = 0;
        for (uint16_t v : row)
        {
            if (v == s)
                return n;
            if (v == 0 || v > s)
                n++;
        }
        return -1;
    };
    for (int s = 1; s <= nSeams; s++)
        for (int y = 0; y + 1 < nHeight; y++)
            ASSERT_LE(std::abs(workingColumn(y, s) - workingColumn(y + 1, s)), 1) << "seam " << s << " row " << y;
}

// The transposed map, so that the horizontal seams of a vertical map read as rows.
std::vector<uint16_t> Transposed(const uint16_t* pMap, int nWidth, int nHeight)
{
    // The result is nHeight entries wide and nWidth rows high, so callers swap the two sizes when
    // they pass it on.
    std::vector<uint16_t> out(size_t(nWidth) * nHeight);
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++)
            out[size_t(x) * nHeight + y] = pMap[size_t(y) * nWidth + x];
    return out;
}

TEST(ContentAwareScale, RecordLayoutAndHelpers)
{
    // The offsets pin the record's binary layout, with the mask pointer filling bytes 16 to 23. A
    // field inserted or reordered before nReserved breaks these lines.
    EXPECT_EQ(32u, sizeof(PARAM));
    EXPECT_EQ(4u, offsetof(PARAM, nx));
    EXPECT_EQ(8u, offsetof(PARAM, ny));
    EXPECT_EQ(12u, offsetof(PARAM, bAnalyse));
    EXPECT_EQ(16u, offsetof(PARAM, pProtect));
    EXPECT_EQ(24u, offsetof(PARAM, nReserved));
    PARAM rec;
    EXPECT_EQ(32, rec.m_nSize);
    EXPECT_EQ(nullptr, rec.pProtect);

    // The position is -1, 0 or 1 for the first, second or third argument. On a tie the later
    // argument wins: 1, 1, 2 gives 0 and 1, 1, 1 gives 1. The direction a seam takes through equal
    // energies rests on this order.
    struct
    {
        uint32_t a, b, c;
        int nPos;
    } const rgPos[] = {{1, 2, 3, -1}, {2, 1, 3, 0}, {1, 1, 2, 0}, {1, 1, 1, 1}, {2, 2, 1, 1}, {1, 2, 1, 1}, {3, 2, 2, 1}};
    for (const auto& c : rgPos)
    {
        EXPECT_EQ(c.nPos, GetMinValuePos(c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(std::min({c.a, c.b, c.c}), GetMinValue(c.a, c.b, c.c));
    }
    // The run of entries ends at the first 0 or the first entry that reaches the limit, and the
    // limit itself is excluded. With step 2 the entries read are 3, 2, 4, and the 4 stops the
    // count at 2.
    const uint16_t rgEntries[] = {3, 1, 2, 0, 4, 5};
    EXPECT_EQ(3, GetIgnoreLength(rgEntries, 1, 4, 6)) << "non-zero and below the limit";
    EXPECT_EQ(2, GetIgnoreLength(rgEntries, 1, 4, 2)) << "at most n";
    EXPECT_EQ(0, GetIgnoreLength(rgEntries + 3, 1, 100, 3)) << "0 was never removed";
    EXPECT_EQ(2, GetIgnoreLength(rgEntries, 2, 4, 3)) << "stepping";
    const CPixel16 rgPixels[] = {CPixel16(10, 20, 30, 40), CPixel16(0, 0, 0, 0), CPixel16(11, 21, 31, 41)};
    // Averages pixels 0 and 2 and skips the zero pixel between them: (10 + 11) / 2 = 10.5 becomes
    // 10. Reading the middle pixel would pull every component down.
    const CPixel16 mean = GetAveragePixel(rgPixels, 2, 2);
    EXPECT_EQ(CPixel16(10, 20, 30, 40), mean) << "truncated means of every second pixel";
}

TEST(ContentAwareScale, MapsNumberEverySeamConnectedAndWithoutGaps)
{
    // Analysing down to 0 numbers every half-resolution column and row.
    for (auto size : {std::make_pair(41u, 30u), std::make_pair(64u, 48u), std::make_pair(7u, 9u)})
    {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        auto src = Texture(size.first, size.second, size.first);
        CContentAwareScale alg;
        CHalvicImage16 dst;
        // A target of 0 is accepted because bAnalyse is set; the same width or height without it
        // is refused, as the bad input test shows.
        ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(0, 0, true)));
        EXPECT_EQ(nullptr, dst.m_pBits) << "analysis alone writes no result";
        // Halves are truncated, so the last column or row of an odd side has no map entry: 41 x 30
        // gives a 20 x 15 map, and 7 x 9 gives 3 x 4.
        const int w = int(size.first / 2), h = int(size.second / 2);
        ASSERT_TRUE(alg.m_pHSeanMap && alg.m_pVSeanMap);
        EXPECT_EQ(uint32_t(w), alg.m_nHSeams);
        EXPECT_EQ(uint32_t(h), alg.m_nVSeams);
        ExpectConnectedSeams(alg.m_pHSeanMap.get(), w, h, w);
        // Seams of the vertical map run from left to right. After transposing, each one crosses
        // the rows from top to bottom, so the same checker serves with h as the width and w as the
        // height.
        const std::vector<uint16_t> across = Transposed(alg.m_pVSeanMap.get(), w, h);
        ExpectConnectedSeams(across.data(), h, w, h);
    }
}

TEST(ContentAwareScale, PartialAnalysisLeavesKEntriesARow)
{
    auto src = Texture(100, 60, 3);
    CContentAwareScale alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(60, 40, true)));
    // A half-resolution seam takes two source pixels from each line: (100 - 60) / 2 = 20 seams
    // across and (60 - 40) / 2 = 10 down.
    EXPECT_EQ(20u, alg.m_nHSeams);
    EXPECT_EQ(10u, alg.m_nVSeams);
    for (int y = 0; y < 30; y++)
    {
        const std::vector<uint16_t> row = MapRow(alg.m_pHSeanMap.get(), 50, y);
        // The map row has 50 entries, so 20 numbered ones leave 30 zeros.
        EXPECT_EQ(30, std::count(row.begin(), row.end(), 0)) << "row " << y;
        EXPECT_EQ(20, *std::max_element(row.begin(), row.end()));
    }
}

TEST(ContentAwareScale, TiesStepTowardsHigherColumnsFirst)
{
    // A flat picture: every energy is 0, the seam ends in the leftmost column and, tied everywhere, climbs to the
    // right one column a row.
    auto src = TestImages::Flat16(40, 12, CPixel16(20000, 20000, 20000));
    CContentAwareScale alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(38, 12, true)));
    ASSERT_EQ(1u, alg.m_nHSeams);
    for (int y = 0; y < 6; y++)
    {
        const std::vector<uint16_t> row = MapRow(alg.m_pHSeanMap.get(), 20, y);
        // Two tie rules meet here: the last row picks its first minimum, column 0, and every step
        // up prefers the higher column. Row 5 therefore holds the seam in column 0 and row 0 holds
        // it in column 5.
        EXPECT_EQ(1, row[size_t(5 - y)]) << "row " << y;
    }
}

TEST(ContentAwareScale, FirstSeamIsTheCheapestConnectedPath)
{
    // Against every connected path of tiny random energy maps.
    for (uint32_t nSeed = 1; nSeed <= 30; nSeed++)
    {
        SCOPED_TRACE(nSeed);
        // Both sides stay even and tiny: the maps are 5 to 7 columns by 4 or 5 rows, so there are
        // at most 7 * 3^4 = 567 paths to walk.
        const uint32_t W = 10 + 2 * (nSeed % 3), H = 8 + 2 * (nSeed % 2);
        auto src = Texture(W, H, nSeed, 20000);
        CContentAwareScale alg;
        alg.m_pSrcImage = src.get();
        // The two stages are called by hand, grey map before gradient map, to get at the energies
        // without a full run.
        ASSERT_TRUE(alg.BuildGrayMap());
        ASSERT_TRUE(alg.BuildGradientMap());
        const int w = int(alg.m_GradientMap.m_nWidth), h = int(alg.m_GradientMap.m_nHeight);
        // A copy, so that the run further down can rebuild or alter m_GradientMap without changing
        // the energies both sums are taken from.
        std::vector<uint8_t> energy(alg.m_GradientMap.m_pBits, alg.m_GradientMap.m_pBits + w * h);
        uint32_t nBest = UINT_MAX;
        // std::function is needed because the lambda calls itself. nSum is passed by value, so
        // each branch carries its own total and nothing has to be undone on the way back.
        std::function<void(int, int, uint32_t)> walk = [&](int x, int y, uint32_t nSum) {
            nSum += energy[size_t(y) * w + x];
            if (y == h - 1)
            {
                nBest = std::min(nBest, nSum);
                return;
            }
            for (int dx = -1; dx <= 1; dx++)
                if (x + dx >= 0 && x + dx < w)
                    walk(x + dx, y + 1, nSum);
        };
        for (int x = 0; x < w; x++)
            walk(x, 0, 0);
        CHalvicImage16 dst;
        // Two pixels less in width is exactly one seam, so the only number the horizontal map can
        // hold is 1.
        ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(int(W) - 2, int(H), true)));
        uint32_t nSeam = 0;
        for (int i = 0; i < w * h; i++)
            if (alg.m_pHSeanMap[size_t(i)] == 1)
                nSeam += energy[size_t(i)];
        // Compares the cost and not the path, since several connected paths may share the lowest
        // sum.
        EXPECT_EQ(nBest, nSeam);
    }
}

TEST(ContentAwareScale, BandSearchNumbersTheSameSeamsAsAFullSearch)
{
    for (uint32_t nSeed : {5u, 6u, 7u})
    {
        SCOPED_TRACE(nSeed);
        // The sizes are 95 x 65, 96 x 64 and 97 x 63, so odd and even sides both occur, and the
        // contrast grows with the seed.
        auto src = Texture(90 + nSeed, 70 - nSeed, nSeed, 3000 * nSeed);
        CContentAwareScale band, full;
        full.m_bFullSearch = true;
        CHalvicImage16 dst;
        ASSERT_TRUE(RunScale(band, src.get(), &dst, Record(0, 0, true)));
        ASSERT_TRUE(RunScale(full, src.get(), &dst, Record(0, 0, true)));
        const size_t n = size_t(src->m_nWidth / 2) * (src->m_nHeight / 2);
        // Entry by entry equality is stricter than equal cost: the band search also has to settle
        // ties as the full search does, or every later seam number could shift.
        EXPECT_TRUE(std::equal(band.m_pHSeanMap.get(), band.m_pHSeanMap.get() + n, full.m_pHSeanMap.get()));
        EXPECT_TRUE(std::equal(band.m_pVSeanMap.get(), band.m_pVSeanMap.get() + n, full.m_pVSeanMap.get()));
    }
}

TEST(ContentAwareScale, ProtectedBandIsCarvedLast)
{
    // Narrowing by a third takes every seam outside a protected band of a fifth of the width.
    auto src = Texture(120, 80, 11);
    CChannel8 mask;
    ASSERT_TRUE(mask.Create(120, 80));
    // The mask is at source resolution: columns 50 to 73 become map columns 25 to 36. That leaves
    // 48 unprotected map columns for the 20 seams that narrowing from 120 to 80 needs.
    for (uint32_t y = 0; y < 80; y++)
        for (uint32_t x = 0; x < 120; x++)
            mask.Set(int(x), int(y), x >= 50 && x < 74 ? 255 : 0);
    CContentAwareScale alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(80, 80, false, &mask)));
    ASSERT_EQ(80u, dst.m_nWidth);
    const uint32_t k = 20;
    for (int y = 0; y < 40; y++)
        for (int x = 25; x < 37; x++)
        {
            const uint16_t v = alg.m_pHSeanMap[size_t(y) * 60 + x];
            // A number above k is allowed, because only seams 1 to k are taken out for this width.
            EXPECT_TRUE(v == 0 || v > k) << "protected (" << x << ", " << y << ") went with seam " << v;
        }
    // Without the mask the band's texture, as plain as the rest, loses pixels.
    CContentAwareScale open;
    ASSERT_TRUE(RunScale(open, src.get(), &dst, Record(80, 80)));
    int nCarved = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 25; x < 37; x++)
        {
            const uint16_t v = open.m_pHSeanMap[size_t(y) * 60 + x];
            nCarved += v != 0 && v <= k;
        }
    EXPECT_GT(nCarved, 0);
}

TEST(ContentAwareScale, EqualSizeIsAnExactCopy)
{
    auto src = Texture(33, 21, 2);
    CContentAwareScale alg;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(33, 21)));
    // Compares raw bytes, so alpha counts too, and so do the last column and row of the odd sides,
    // which have no map entry.
    EXPECT_EQ(0, std::memcmp(src->m_pBits, dst.m_pBits, src->m_nbyteSize));
    EXPECT_FALSE(alg.m_pHSeanMap) << "no analysis for a copy";
}

// A picture whose left part is flat and whose right-most columns carry strong detail: seams go through the flat part.
std::unique_ptr<CHalvicImage16> FlatThenDetail(uint32_t nWidth, uint32_t nHeight, uint32_t nDetail)
{
    auto img = TestImages::Flat16(nWidth, nHeight, CPixel16(20000, 20000, 20000));
    for (uint32_t y = 0; y < nHeight; y++)
        for (uint32_t x = nWidth - nDetail; x < nWidth; x++)
        {
            // The checks are 2 x 2 source pixels, in step with the half-resolution cells, so
            // averaging does not blur them away. The third component, x * 500, marks the column,
            // so a result shifted sideways cannot match by chance; it stays at or below 50000 for
            // the widths used.
            const uint16_t v = ((x / 2 + y / 2) % 2) ? 60000 : 2000;
            *img->GetBuffer(int(x), int(y)) = CPixel16(v, uint16_t(v / 2), uint16_t(x * 500), 65535);
        }
    return img;
}

TEST(ContentAwareScale, NarrowingRemovesSeamsNotTheRightEdge)
{
    // nSeams is the width difference divided by two and truncated: 101 to 97 takes 2 seams, 100 to
    // 97 takes 1 with one pixel left over, and 101 to 100 takes none.
    struct
    {
        uint32_t W, nx;
        uint32_t nSeams; // seams removed
    } const rgCases[] = {{100, 90, 5}, {100, 98, 1}, {101, 97, 2}, {100, 97, 1}, {101, 100, 0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.W) + " -> " + std::to_string(c.nx));
        auto src = FlatThenDetail(c.W, 40, 12);
        CContentAwareScale alg;
        CHalvicImage16 dst;
        ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(int(c.nx), 40)));
        ASSERT_EQ(c.nx, dst.m_nWidth);
        ASSERT_EQ(40u, dst.m_nHeight);
        for (int y = 0; y < 20; y++)
        {
            const std::vector<uint16_t> row = MapRow(alg.m_pHSeanMap.get(), int(c.W / 2), y);
            // The test for non-zero matters: 0 marks an entry that was never removed, yet it would
            // pass v <= nSeams.
            const auto nRemoved = std::count_if(row.begin(), row.end(), [&](uint16_t v) { return v && v <= c.nSeams; });
            EXPECT_EQ(long(c.nSeams), nRemoved) << "row " << y;
        }
        // The detailed right part arrives whole: the result's last columns are the source's.
        // An odd difference leaves one pixel too many after whole seams: the last source column is not used.
        const uint32_t nFromEnd = (c.W - c.nx) % 2;
        // Ten of the twelve detailed columns are compared, so the range stays inside the detail
        // even when the last source column is dropped.
        const uint32_t nKeep = 10;
        for (uint32_t y = 0; y < 40; y++)
            for (uint32_t i = 1; i <= nKeep; i++)
                ASSERT_EQ(src->GetPixel(int(c.W - nFromEnd - i), int(y)), dst.GetPixel(int(c.nx - i), int(y)))
                    << "column " << c.nx - i << " row " << y;
    }
}

TEST(ContentAwareScale, ShorteningMirrorsNarrowing)
{
    // The same picture turned a quarter: shortening it gives the narrowed result turned.
    auto src = Texture(50, 36, 9);
    auto turned = TestImages::Flat16(36, 50, CPixel16());
    // Swapping the coordinates is a transpose, which keeps the order along both axes. A true
    // rotation would reverse one of them, and ties would then step the other way. The difference
    // of 13 pixels also covers the leftover pixel, after 6 seams.
    for (uint32_t y = 0; y < 36; y++)
        for (uint32_t x = 0; x < 50; x++)
            *turned->GetBuffer(int(y), int(x)) = src->GetPixel(int(x), int(y));
    CContentAwareScale narrow, shorten;
    CHalvicImage16 narrowed, shortened;
    ASSERT_TRUE(RunScale(narrow, src.get(), &narrowed, Record(37, 36)));
    ASSERT_TRUE(RunScale(shorten, turned.get(), &shortened, Record(36, 37)));
    ASSERT_EQ(37u, narrowed.m_nWidth);
    ASSERT_EQ(36u, shortened.m_nWidth);
    ASSERT_EQ(37u, shortened.m_nHeight);
    for (uint32_t y = 0; y < 36; y++)
        for (uint32_t x = 0; x < 37; x++)
            ASSERT_EQ(narrowed.GetPixel(int(x), int(y)), shortened.GetPixel(int(y), int(x))) << x << "," << y;
}

TEST(ContentAwareScale, WidthAndHeightNeverChangeTogether)
{
    auto src = Texture(60, 40, 4);
    CContentAwareScale alg;
    CHalvicImage16 dst;
    // Asking for both sides smaller succeeds but changes only the width. The height is shortened
    // in the second run, where the width asked for equals the source's.
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(50, 30)));
    EXPECT_EQ(50u, dst.m_nWidth);
    EXPECT_EQ(40u, dst.m_nHeight);
    ASSERT_TRUE(RunScale(alg, src.get(), &dst, Record(60, 30)));
    EXPECT_EQ(60u, dst.m_nWidth);
    EXPECT_EQ(30u, dst.m_nHeight);
}

TEST(ContentAwareScale, LaterSizesComeFromTheCachedMaps)
{
    // One analysis down to 0, then any size: the same pixels as a fresh object analysing for that size alone.
    auto src = Texture(80, 50, 12);
    CContentAwareScale cached;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(cached, src.get(), &dst, Record(0, 0, true)));
    // The raw address is kept only for comparison: an unchanged address shows that the later runs
    // did not replace the map.
    const uint16_t* pMap = cached.m_pHSeanMap.get();
    for (int nx : {79, 70, 41, 2})
    {
        SCOPED_TRACE(nx);
        CHalvicImage16 fromCache, fresh;
        ASSERT_TRUE(RunScale(cached, src.get(), &fromCache, Record(nx, 50)));
        EXPECT_EQ(pMap, cached.m_pHSeanMap.get()) << "no second analysis";
        CContentAwareScale once;
        // This object analyses only as far as nx needs. Equal pixels mean that a seam's number
        // does not depend on how many seams are analysed after it.
        ASSERT_TRUE(RunScale(once, src.get(), &fresh, Record(nx, 50)));
        EXPECT_TRUE(Same(fromCache, fresh));
    }
    // A target beyond the analysed seams is analysed again rather than cut.
    CContentAwareScale partial;
    // This analysis numbers (80 - 70) / 2 = 5 seams, while the width of 40 asked for next needs
    // 20.
    ASSERT_TRUE(RunScale(partial, src.get(), &dst, Record(70, 50, true)));
    ASSERT_TRUE(RunScale(partial, src.get(), &dst, Record(40, 50)));
    EXPECT_EQ(20u, partial.m_nHSeams);
    EXPECT_EQ(40u, dst.m_nWidth);
}

TEST(ContentAwareScale, ResultInPlaceAndOnHelpers)
{
    auto src = Texture(1500, 700, 13);
    CContentAwareScale alg;
    CHalvicImage16 direct;
    ASSERT_TRUE(RunScale(alg, src.get(), &direct, Record(1100, 700)));
    for (int nHelpers : {1, 8})
    {
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_TRUE(worker.Started());
        CHalvicImage16 dst;
        // The worker is handed a pointer to the record, so it lives here in the loop body and is
        // refilled for the second run.
        PARAM rec = Record(1100, 700);
        ASSERT_TRUE(worker.Run(alg, src.get(), &dst, &rec));
        EXPECT_TRUE(Same(direct, dst)) << nHelpers << " helpers";
        CHalvicImage16 tall;
        rec = Record(1500, 500);
        ASSERT_TRUE(worker.Run(alg, src.get(), &tall, &rec));
        CContentAwareScale inline_;
        CHalvicImage16 tallInline;
        ASSERT_TRUE(RunScale(inline_, src.get(), &tallInline, Record(1500, 500)));
        EXPECT_TRUE(Same(tallInline, tall)) << nHelpers << " helpers";
    }
    CHalvicImage16 self;
    ASSERT_TRUE(self.DuplicateFrom(src.get()));
    // Source and destination are one object, so the result must not overwrite or free source
    // pixels that are still to be read. The duplicate keeps src intact for the other runs.
    ASSERT_TRUE(RunScale(alg, &self, &self, Record(1100, 700)));
    EXPECT_TRUE(Same(direct, self)) << "the source as its own destination";
}

TEST(ContentAwareScale, AnalysisOnTheWorkerNumbersTheSameSeams)
{
    auto src = Texture(2000, 1900, 31);
    CContentAwareScale inline_;
    CHalvicImage16 dst;
    ASSERT_TRUE(RunScale(inline_, src.get(), &dst, Record(1800, 1750, true)));
    CTestAlgorithmWorker worker(8);
    ASSERT_TRUE(worker.Started());
    CContentAwareScale pooled;
    PARAM rec = Record(1800, 1750, true);
    ASSERT_TRUE(worker.Run(pooled, src.get(), &dst, &rec));
    // The maps are 1000 x 950 entries for the 2000 x 1900 source, and both are compared whole,
    // including the zeros.
    const size_t n = size_t(1000) * 950;
    EXPECT_TRUE(std::equal(inline_.m_pHSeanMap.get(), inline_.m_pHSeanMap.get() + n, pooled.m_pHSeanMap.get()));
    EXPECT_TRUE(std::equal(inline_.m_pVSeanMap.get(), inline_.m_pVSeanMap.get() + n, pooled.m_pVSeanMap.get()));
}

TEST(ContentAwareScale, BadInputLeavesTheDestinationUntouched)
{
    auto src = Texture(40, 30, 1);
    // Half the source's size on both axes, the same as the seam map. It has to be refused, because
    // a mask is expected at full source resolution.
    CChannel8 smallMask;
    ASSERT_TRUE(smallMask.Create(20, 15));
    struct
    {
        const char* pszName;
        PARAM rec;
        uint16_t nSize;
    } rgCases[] = {
        {"wider than the source", Record(41, 30), 32},
        {"taller than the source", Record(30, 31), 32},
        {"width 0", Record(0, 30), 32},
        {"height 0", Record(40, 0), 32},
        {"negative", Record(-5, 30), 32},
        {"mask of another size", Record(30, 30, false, &smallMask), 32},
        {"record short of the mask field", Record(30, 30), 20},
        {"size field 0", Record(30, 30), 0},
    };
    for (auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // Set after Record has filled in the default. A size of 20 ends inside the mask pointer,
        // which occupies bytes 16 to 23.
        c.rec.m_nSize = c.nSize;
        // A destination with its own size and noise shows both kinds of damage, a changed size and
        // changed pixels.
        auto before = TestImages::Noise16(7, 5, 3);
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.DuplicateFrom(before.get()));
        CContentAwareScale alg;
        EXPECT_FALSE(RunScale(alg, src.get(), &dst, c.rec));
        EXPECT_TRUE(Same(*before, dst));
    }
    CContentAwareScale alg;
    CHalvicImage16 dst;
    EXPECT_FALSE(RunScale(alg, nullptr, &dst, Record(1, 1)));
    auto tiny = TestImages::Flat16(1, 5, CPixel16());
    // A width of 1 halves to 0 map columns, so shortening fails even though the height has rows to
    // spare. The equal-size copy below needs no map and still works.
    EXPECT_FALSE(RunScale(alg, tiny.get(), &dst, Record(1, 3))) << "no half-resolution map to carve";
    EXPECT_TRUE(RunScale(alg, tiny.get(), &dst, Record(1, 5))) << "equal size still copies";
}

// Asks the worker to abort as the run starts: the analysis sees it at its first poll.
class CAbortingScale : public CContentAwareScale
{
public:
    bool DoAlgorithm() override
    {
        // The abort is raised before the base class starts, so the outcome does not depend on
        // timing. Run this class through a started worker while m_bAbort is set, since g_AThread
        // is dereferenced here.
        if (m_bAbort)
            g_AThread.load()->Abort();
        return CContentAwareScale::DoAlgorithm();
    }
    bool m_bAbort = true;
};

TEST(ContentAwareScale, AbortedAnalysisLeavesNoMapAndTheNextRunAnalysesAgain)
{
    auto src = Texture(300, 240, 21);
    CTestAlgorithmWorker worker(2);
    ASSERT_TRUE(worker.Started());
    CAbortingScale alg;
    CHalvicImage16 dst;
    PARAM rec = Record(200, 240);
    EXPECT_FALSE(worker.Run(alg, src.get(), &dst, &rec));
    // A partly numbered map must not stay behind, or the next run could take it for a finished
    // analysis and carve along missing seams.
    EXPECT_FALSE(alg.m_pHSeanMap);
    EXPECT_FALSE(alg.m_pVSeanMap);
    EXPECT_EQ(nullptr, dst.m_pBits);
    alg.m_bAbort = false;
    // Uses the same object and the same worker, so it also shows that the earlier abort request
    // does not carry over into a new run.
    ASSERT_TRUE(worker.Run(alg, src.get(), &dst, &rec));
    CContentAwareScale fresh;
    CHalvicImage16 want;
    ASSERT_TRUE(RunScale(fresh, src.get(), &want, Record(200, 240)));
    EXPECT_TRUE(Same(want, dst));
}
} // namespace
