// The stereo merge's block search: every candidate of the window by the sum of absolute colour differences, with
// early stops that never change the winner.
#include "Src/Trevix/Album/Merge/StereoMergeSearch.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/CpuFeatures.h"
#include "Lib/ImageCore/StripRunner.h"

namespace
{
// Candidate rows a strip of the search takes, several strips a helper so uneven early exits even out.
constexpr int STRIPS_PER_THREAD = 4;
// The colour bytes of a B, G, R, A pixel: alpha takes no part in the cost.
constexpr uint32_t COLOUR_MASK = 0x00FFFFFFu;
// Block rows summed between two looks at whether a candidate can still win.
constexpr int ROWS_PER_CHECK = 4;
// The seed of the shared bound: a coarse scan of every SEED_GRID-th candidate with the block sampled
// SEED_SAMPLE_FACTOR times more thinly, then the candidates around its best in full.
constexpr int SEED_GRID = 4;
constexpr int SEED_SAMPLE_FACTOR = 4;

// The block with its sampled pixels packed row after row, alpha cleared, so the search reads it contiguously.
struct PACKED_BLOCK
{
    std::vector<uint32_t> rgPixels;
    int nColumns = 0; // samples a row
    int nRows = 0;
};

PACKED_BLOCK PackBlock(const CHalvicImage8& image, const CRectI& rcBlock, int nStep)
{
    PACKED_BLOCK block;
    block.nColumns = (rcBlock.width + nStep - 1) / nStep;
    block.nRows = (rcBlock.height + nStep - 1) / nStep;
    block.rgPixels.reserve(size_t(block.nColumns) * block.nRows);
    for (int j = 0; j < rcBlock.height; j += nStep)
        for (int i = 0; i < rcBlock.width; i += nStep)
        {
            uint32_t n;
            std::memcpy(&n, image.GetBuffer(rcBlock.x + i, rcBlock.y + j), sizeof(n));
            block.rgPixels.push_back(n & COLOUR_MASK);
        }
    return block;
}

inline uint32_t PixelSad(uint32_t a, uint32_t b)
{
    uint32_t n = 0;
    for (int k = 0; k < 24; k += 8)
    {
        const int d = int((a >> k) & 0xFF) - int((b >> k) & 0xFF);
        n += uint32_t(d < 0 ? -d : d);
    }
    return n;
}

// The cost of nRows rows of the packed block against the second view from pTop: row j of the block against the
// view's row j x nStep, every nStep-th pixel. nStride is the view's row length in pixels.
uint64_t RowsSadScalar(const PACKED_BLOCK& block, int j0, int nRows, const CPixel8* pTop, size_t nStride, int nStep)
{
    uint64_t nSum = 0;
    for (int j = j0; j < j0 + nRows; ++j)
    {
        const uint32_t* pBlock = block.rgPixels.data() + size_t(j) * block.nColumns;
        const CPixel8* pRow = pTop + size_t(j) * nStep * nStride;
        for (int i = 0; i < block.nColumns; ++i)
        {
            uint32_t px;
            std::memcpy(&px, pRow + ptrdiff_t(i) * nStep, sizeof(px));
            nSum += PixelSad(pBlock[i], px);
        }
    }
    return nSum;
}

// The same for nStep 1, four pixels at a time; the sums stay in the vector register until the rows are done.
uint64_t RowsSadSse2(const PACKED_BLOCK& block, int j0, int nRows, const CPixel8* pTop, size_t nStride)
{
    const __m128i mask = _mm_set1_epi32(int(COLOUR_MASK));
    const int nVector = block.nColumns & ~3;
    __m128i sum = _mm_setzero_si128();
    uint64_t nTail = 0;
    for (int j = j0; j < j0 + nRows; ++j)
    {
        const uint32_t* pBlock = block.rgPixels.data() + size_t(j) * block.nColumns;
        const CPixel8* pRow = pTop + size_t(j) * nStride;
        for (int i = 0; i < nVector; i += 4)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock + i));
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pRow + i)), mask);
            sum = _mm_add_epi64(sum, _mm_sad_epu8(a, b));
        }
        for (int i = nVector; i < block.nColumns; ++i)
        {
            uint32_t px;
            std::memcpy(&px, pRow + i, sizeof(px));
            nTail += PixelSad(pBlock[i], px);
        }
    }
    uint64_t rgLanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgLanes), sum);
    return rgLanes[0] + rgLanes[1] + nTail;
}

// Eight pixels at a time, then four, then one.
__attribute__((target("avx2"))) uint64_t RowsSadAvx2(const PACKED_BLOCK& block, int j0, int nRows,
                                                     const CPixel8* pTop, size_t nStride)
{
    const __m256i mask = _mm256_set1_epi32(int(COLOUR_MASK));
    const int nVector8 = block.nColumns & ~7, nVector4 = block.nColumns & ~3;
    __m256i sum = _mm256_setzero_si256();
    uint64_t nTail = 0;
    for (int j = j0; j < j0 + nRows; ++j)
    {
        const uint32_t* pBlock = block.rgPixels.data() + size_t(j) * block.nColumns;
        const CPixel8* pRow = pTop + size_t(j) * nStride;
        for (int i = 0; i < nVector8; i += 8)
        {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pBlock + i));
            const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pRow + i)), mask);
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(a, b));
        }
        if (nVector4 > nVector8)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock + nVector8));
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pRow + nVector8)),
                                            _mm256_castsi256_si128(mask));
            sum = _mm256_add_epi64(sum, _mm256_zextsi128_si256(_mm_sad_epu8(a, b)));
        }
        for (int i = nVector4; i < block.nColumns; ++i)
        {
            uint32_t px;
            std::memcpy(&px, pRow + i, sizeof(px));
            nTail += PixelSad(pBlock[i], px);
        }
    }
    uint64_t rgLanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgLanes), sum);
    return rgLanes[0] + rgLanes[1] + rgLanes[2] + rgLanes[3] + nTail;
}

struct CANDIDATE
{
    uint64_t nCost = UINT64_MAX;
    int x = 0;
    int y = 0;
    bool bFound = false;
};

// The full cost of the block at (x, y) of the second view, by the vector path this processor takes.
uint64_t CandidateCost(const PACKED_BLOCK& block, const CHalvicImage8& second, int nStep, int x, int y)
{
    const CPixel8* pTop = second.GetBuffer(x, y);
    const size_t nStride = second.m_nWidth;
    return nStep != 1                ? RowsSadScalar(block, 0, block.nRows, pTop, nStride, nStep)
           : CpuFeatures::HasAvx2() ? RowsSadAvx2(block, 0, block.nRows, pTop, nStride)
                                    : RowsSadSse2(block, 0, block.nRows, pTop, nStride);
}

// Lowers the shared bound to n when n is smaller.
void LowerBound(std::atomic<uint64_t>& nBound, uint64_t n)
{
    uint64_t nOld = nBound.load(std::memory_order_relaxed);
    while (n < nOld && !nBound.compare_exchange_weak(nOld, n, std::memory_order_relaxed))
    {
    }
}

// Colour sums for a lower bound of every candidate's cost: |sum of the block's band minus sum of the candidate's
// band| per channel never exceeds the band's cost. Bands are ROWS_PER_CHECK rows of the block; the candidate's band
// sums come from an integral image of the search area of the second view. Only for blocks sampled at every pixel.
struct BAND_SUMS
{
    bool bUsable = false;
    int nLeft = 0, nTop = 0;         // the search area's top-left in the second view
    size_t nRowLength = 0;           // integral entries a row: (area width + 1) x 3
    std::vector<uint32_t> rgIntegral; // (area height + 1) rows; entry (r, c, k): channel k summed above r, left of c
    std::vector<uint32_t> rgBlock;   // band b, channel k at b x 3 + k
    uint32_t rgTotal[3] = {0, 0, 0}; // the whole block's sums
    int nBands = 0;
    int nWidth = 0;                  // block width
};

BAND_SUMS MakeBandSums(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second, int x0,
                       int x1, int y0, int y1)
{
    BAND_SUMS sums;
    const int nAreaWidth = x1 - x0 + rcBlock.width, nAreaHeight = y1 - y0 + rcBlock.height;
    // 32-bit sums: the whole area's channel sum must fit.
    if (uint64_t(nAreaWidth) * uint64_t(nAreaHeight) * 255 > UINT32_MAX)
        return sums;
    sums.nLeft = x0;
    sums.nTop = y0;
    sums.nWidth = rcBlock.width;
    sums.nRowLength = size_t(nAreaWidth + 1) * 3;
    sums.rgIntegral.assign(sums.nRowLength * size_t(nAreaHeight + 1), 0);
    for (int r = 0; r < nAreaHeight; ++r)
    {
        const CPixel8* pRow = second.GetBuffer(x0, y0 + r);
        const uint32_t* pAbove = sums.rgIntegral.data() + size_t(r) * sums.nRowLength;
        uint32_t* pOut = sums.rgIntegral.data() + size_t(r + 1) * sums.nRowLength;
        uint32_t rgRun[3] = {0, 0, 0};
        for (int c = 0; c < nAreaWidth; ++c)
        {
            rgRun[0] += pRow[c].b, rgRun[1] += pRow[c].g, rgRun[2] += pRow[c].r;
            for (int k = 0; k < 3; ++k)
                pOut[size_t(c + 1) * 3 + k] = pAbove[size_t(c + 1) * 3 + k] + rgRun[k];
        }
    }
    sums.nBands = (rcBlock.height + ROWS_PER_CHECK - 1) / ROWS_PER_CHECK;
    sums.rgBlock.assign(size_t(sums.nBands) * 3, 0);
    for (int j = 0; j < rcBlock.height; ++j)
        for (int i = 0; i < rcBlock.width; ++i)
        {
            const CPixel8 px = reference.GetPixel(rcBlock.x + i, rcBlock.y + j);
            uint32_t* pBand = &sums.rgBlock[size_t(j / ROWS_PER_CHECK) * 3];
            pBand[0] += px.b, pBand[1] += px.g, pBand[2] += px.r;
            sums.rgTotal[0] += px.b, sums.rgTotal[1] += px.g, sums.rgTotal[2] += px.r;
        }
    sums.bUsable = true;
    return sums;
}

// The lower bound of the whole block's cost for the candidate at (x, y): weaker than the bands' total, but cheap.
uint64_t BlockBound(const BAND_SUMS& sums, int nBlockHeight, int x, int y)
{
    const size_t cLeft = size_t(x - sums.nLeft) * 3, cRight = size_t(x - sums.nLeft + sums.nWidth) * 3;
    const uint32_t* pTop = sums.rgIntegral.data() + size_t(y - sums.nTop) * sums.nRowLength;
    const uint32_t* pBottom = pTop + size_t(nBlockHeight) * sums.nRowLength;
    uint64_t nBound = 0;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t nSum = pBottom[cRight + k] - pBottom[cLeft + k] - pTop[cRight + k] + pTop[cLeft + k];
        nBound += nSum > sums.rgTotal[k] ? nSum - sums.rgTotal[k] : sums.rgTotal[k] - nSum;
    }
    return nBound;
}

// The lower bound of each band's cost for the candidate at (x, y) into rgBound; returns their total.
uint64_t BandBounds(const BAND_SUMS& sums, int nBlockHeight, int x, int y, uint32_t* rgBound)
{
    const size_t cLeft = size_t(x - sums.nLeft) * 3, cRight = size_t(x - sums.nLeft + sums.nWidth) * 3;
    const uint32_t* pBase = sums.rgIntegral.data();
    uint32_t rgPrev[3];
    const uint32_t* pRow = pBase + size_t(y - sums.nTop) * sums.nRowLength;
    for (int k = 0; k < 3; ++k)
        rgPrev[k] = pRow[cRight + k] - pRow[cLeft + k];
    uint64_t nTotal = 0;
    for (int b = 0; b < sums.nBands; ++b)
    {
        const int nEnd = std::min((b + 1) * ROWS_PER_CHECK, nBlockHeight);
        pRow = pBase + size_t(y - sums.nTop + nEnd) * sums.nRowLength;
        uint32_t nBound = 0;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t nNext = pRow[cRight + k] - pRow[cLeft + k];
            const uint32_t nBand = nNext - rgPrev[k];
            const uint32_t nRef = sums.rgBlock[size_t(b) * 3 + k];
            nBound += nBand > nRef ? nBand - nRef : nRef - nBand;
            rgPrev[k] = nNext;
        }
        rgBound[b] = nBound;
        nTotal += nBound;
    }
    return nTotal;
}

// The full cost of a candidate close to the best, to start the shared bound low: the window is scanned on a coarse
// grid with a thinly sampled block, and the candidates around the grid's best are summed in full. Any candidate's
// full cost is a valid bound, so this only speeds the search and never changes its answer.
uint64_t SeedBound(const CHalvicImage8& reference, const CRectI& rcBlock, const PACKED_BLOCK& block,
                   const CHalvicImage8& second, int nStep, int x0, int x1, int y0, int y1)
{
    const int nCoarseStep = nStep * SEED_SAMPLE_FACTOR;
    const PACKED_BLOCK thin = PackBlock(reference, rcBlock, nCoarseStep);
    uint64_t nBest = UINT64_MAX;
    int xBest = x0, yBest = y0;
    for (int y = y0; y <= y1; y += SEED_GRID)
        for (int x = x0; x <= x1; x += SEED_GRID)
        {
            const uint64_t n = CandidateCost(thin, second, nCoarseStep, x, y);
            if (n < nBest)
                nBest = n, xBest = x, yBest = y;
        }
    uint64_t nBound = UINT64_MAX;
    for (int y = std::max(y0, yBest - SEED_GRID + 1); y <= std::min(y1, yBest + SEED_GRID - 1); ++y)
        for (int x = std::max(x0, xBest - SEED_GRID + 1); x <= std::min(x1, xBest + SEED_GRID - 1); ++x)
            nBound = std::min(nBound, CandidateCost(block, second, nStep, x, y));
    return nBound;
}

// The best candidate of the rows y0..y1 (inclusive) over x0..x1: the first of strictly smallest cost. A candidate
// stops being summed once what it has summed plus the lower bounds of the bands still to come reaches the strip's
// best so far (it can then no longer win in this strip) or exceeds the bound shared by all strips, the full cost of
// some candidate already summed: a candidate of the smallest cost never exceeds it, so every candidate that can win
// overall is summed whole, whatever the strips' timing.
CANDIDATE SearchRows(const PACKED_BLOCK& block, const BAND_SUMS& sums, const CHalvicImage8& second, int nStep,
                     int x0, int x1, int y0, int y1, std::atomic<uint64_t>& nSharedBound)
{
    const bool bAvx2 = nStep == 1 && CpuFeatures::HasAvx2();
    const size_t nStride = second.m_nWidth;
    const int nBands = (block.nRows + ROWS_PER_CHECK - 1) / ROWS_PER_CHECK;
    std::vector<uint32_t> rgBound(size_t(nBands), 0);
    CANDIDATE best;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const uint64_t nShared = nSharedBound.load(std::memory_order_relaxed);
            if (sums.bUsable)
            {
                const uint64_t nBound = BlockBound(sums, block.nRows, x, y);
                if (nBound >= best.nCost || nBound > nShared)
                    continue;
            }
            uint64_t nRest = sums.bUsable ? BandBounds(sums, block.nRows, x, y, rgBound.data()) : 0;
            bool bCut = nRest >= best.nCost || nRest > nShared;
            const CPixel8* pTop = second.GetBuffer(x, y);
            uint64_t nCost = 0;
            for (int b = 0; b < nBands && !bCut; ++b)
            {
                const int j = b * ROWS_PER_CHECK, nRows = std::min(ROWS_PER_CHECK, block.nRows - j);
                nCost += nStep != 1 ? RowsSadScalar(block, j, nRows, pTop, nStride, nStep)
                         : bAvx2    ? RowsSadAvx2(block, j, nRows, pTop, nStride)
                                    : RowsSadSse2(block, j, nRows, pTop, nStride);
                nRest -= rgBound[size_t(b)];
                bCut = nCost + nRest >= best.nCost || nCost + nRest > nShared;
            }
            if (!bCut)
            {
                best = CANDIDATE{nCost, x, y, true};
                LowerBound(nSharedBound, nCost);
            }
        }
    return best;
}
} // namespace

namespace StereoMergeSearch
{
bool FindBestPlace(const CHalvicImage8& reference, const CRectI& rc, const CHalvicImage8& second, int nStep,
                   const WINDOW& window, CPointI* pBest)
{
    const int x0 = window.x0, x1 = window.x1, y0 = window.y0, y1 = window.y1;
    if (!pBest || nStep < 1 || x0 > x1 || y0 > y1)
        return false;
    const PACKED_BLOCK block = PackBlock(reference, rc, nStep);
    const int nRows = y1 - y0 + 1;
    const int nStrips = std::min(nRows, StripThreads() * STRIPS_PER_THREAD);
    std::vector<CANDIDATE> rgBest(static_cast<size_t>(nStrips));
    std::vector<char> rgRan(static_cast<size_t>(nStrips), 0);
    std::atomic<uint64_t> nSharedBound{SeedBound(reference, rc, block, second, nStep, x0, x1, y0, y1)};
    const BAND_SUMS sums = nStep == 1 ? MakeBandSums(reference, rc, second, x0, x1, y0, y1) : BAND_SUMS();
    const bool bRan = RunStrips(nStrips, [&](int s) {
        const int ya = y0 + int(int64_t(nRows) * s / nStrips), yb = y0 + int(int64_t(nRows) * (s + 1) / nStrips) - 1;
        rgBest[size_t(s)] = SearchRows(block, sums, second, nStep, x0, x1, ya, yb, nSharedBound);
        rgRan[size_t(s)] = 1;
        return true;
    });
    if (!bRan || IsStripWorkAborted())
        return false;
    // Strips in candidate order: a later strip wins only with a strictly smaller cost. A strip whose candidates all
    // exceeded the shared bound holds none of the smallest cost.
    CANDIDATE best;
    for (size_t s = 0; s < rgBest.size(); ++s)
    {
        if (!rgRan[s])
            return false; // a strip skipped: the search is incomplete
        if (rgBest[s].bFound && rgBest[s].nCost < best.nCost)
            best = rgBest[s];
    }
    if (!best.bFound)
        return false;
    *pBest = CPointI(best.x, best.y);
    return true;
}

uint64_t BlockCost(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second, int x, int y,
                   int nStep)
{
    if (nStep < 1 || rcBlock.width <= 0 || rcBlock.height <= 0 || rcBlock.x < 0 || rcBlock.y < 0 ||
        rcBlock.Right() > int(reference.m_nWidth) || rcBlock.Bottom() > int(reference.m_nHeight) || x < 0 || y < 0 ||
        x + rcBlock.width > int(second.m_nWidth) || y + rcBlock.height > int(second.m_nHeight))
        return UINT64_MAX;
    return CandidateCost(PackBlock(reference, rcBlock, nStep), second, nStep, x, y);
}
} // namespace StereoMergeSearch
