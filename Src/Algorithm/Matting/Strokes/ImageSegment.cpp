// Image segmentation: colour edges of a slightly blurred copy, seeds from the connected smooth areas, growth of the
// seeds by rising edge level (a watershed by flooding with borders where two groups meet), then small groups
// dissolved and grown over again. The whole-image passes (conversion, edges, enlarging the seeds, sorting the
// ungrouped pixels) run as row bands of the helper pool, each band writing only its own rows; the flooding itself
// runs on the calling thread, since the order in which it reaches pixels decides where borders fall.
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"

namespace
{
// Standard deviation of the blur before the colour edges, in pixels.
constexpr double SEGMENT_BLUR_SIGMA = 1.5;
// Half the side of the blocks that the texture edge compares.
constexpr int TEXTURE_BLOCK_RADIUS = 3;
// Largest sample count a side of the area reduction for seeding.
constexpr int SEED_MAX_SAMPLES = 256;
// Progress: the first growth reports into 0..50, the growth after dissolving into 50..100.
constexpr int GROW_PROGRESS_SPAN = 50;

// True for a value that names a group (neither 0 nor the border).
inline bool IsGroup(uint16_t v)
{
    return static_cast<uint16_t>(v - 1) < SEGMENT_BORDER - 1;
}

// Each component of the three pixels' sum divided by 3, truncated.
inline void Average3(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out)
{
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>((unsigned(a[k]) + b[k] + c[k]) / 3u);
}

inline int Distance4(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) + std::abs(a[3] - b[3]);
}

// |dr| + |dg| + |db| + 3 |da|: the texture weighs three times a colour component.
inline int TextureDistance(CPixel8 p, CPixel8 q)
{
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) + 3 * std::abs(p.a - q.a);
}

// Sets the outermost rows and columns of the map to the border value.
void SetBorderRing(CChannel16* pMap)
{
    const int nWidth = int(pMap->m_nWidth), nHeight = int(pMap->m_nHeight);
    std::fill(pMap->GetBuffer(0, 0), pMap->GetBuffer(0, 0) + nWidth, SEGMENT_BORDER);
    std::fill(pMap->GetBuffer(0, nHeight - 1), pMap->GetBuffer(0, nHeight - 1) + nWidth, SEGMENT_BORDER);
    for (int y = 0; y < nHeight; ++y)
    {
        *pMap->GetBuffer(0, y) = SEGMENT_BORDER;
        *pMap->GetBuffer(nWidth - 1, y) = SEGMENT_BORDER;
    }
}

// Opaque palette of the group picture, (r, g, b).
constexpr uint8_t GROUP_PALETTE[12][3] = {{0, 0, 128},   {0, 128, 0},   {128, 0, 0},   {128, 128, 0},
                                          {128, 0, 128}, {0, 128, 128}, {0, 0, 255},   {0, 255, 0},
                                          {255, 0, 0},   {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
} // namespace

CImageSegment::CImageSegment() = default;

CImageSegment::~CImageSegment() = default;

bool CImageSegment::DoAlgorithm()
{
    CChannel16* pMap = static_cast<CChannel16*>(m_pParam);
    if (pMap == nullptr || !CheckSource())
        return false;
    // The photo's 8-bit sRGB copy, converted in row bands: the conversion is per pixel, so the bands give what
    // To8Bit gives.
    const CHalvicImage16& src = *m_pSrcImage;
    CHalvicImage8 image;
    if (!image.Create(src.m_nWidth, src.m_nHeight))
        return false;
    ForRowBands(int(src.m_nHeight), src.m_nTotalPixel, 1, [&](int y0, int y1) {
        CColorSpace::PixelToSRGB8(src.GetBuffer(0, y0), image.GetBuffer(0, y0), (y1 - y0) * int(src.m_nWidth));
    });
    Segment(&image, pMap, SEGMENT_THRESHOLD);
    return true;
}

int CImageSegment::Segment(const CHalvicImage8* pImage, CChannel16* pMap, int nThreshold)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || pMap == nullptr)
        return 0;
    CHalvicImage8 blurred;
    CGaussBlur blur;
    blur.SetProgressInfo(this, 0, 0);
    if (!blur.GaussBlur8(pImage, &blurred, SEGMENT_BLUR_SIGMA) || !BuildEdge(&blurred, &m_EdgeMap))
        return 0;
    blurred.Free();
    m_pGroupMap = pMap;
    if (!SegmentInit(pImage, pMap, nThreshold) || m_nGroupCount > SEGMENT_MAX_GROUPS)
        return 0;
    if (!GroupGrows(false) || !BlockOptimize())
        return 0;
    return m_nGroupCount;
}

int CImageSegment::TextureSegment(CHalvicImage8* pImage, CChannel16* pMap, int nThreshold)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || pMap == nullptr || !BuildTextureEdge(pImage, &m_EdgeMap))
        return 0;
    SetProgress(5);
    m_nThreshold = nThreshold;
    m_pGroupMap = pMap;
    if (!InitGroupSeed())
        return 0;
    SetProgress(10);
    if (m_nGroupCount > SEGMENT_MAX_GROUPS || !GroupGrows(false) || !BlockOptimize())
        return 0;
    return m_nGroupCount;
}

bool CImageSegment::SegmentInit(const CHalvicImage8* pImage, CChannel16* pMap, int nThreshold)
{
    m_nThreshold = nThreshold;
    const uint32_t nWidth = pImage->m_nWidth, nHeight = pImage->m_nHeight;
    // Both ways write every sample of the map: the full-size seeding clears it first, the enlarged seeds cover it.
    if (!pMap->Create(nWidth, nHeight))
        return false;
    if (std::max(nWidth, nHeight) <= SEGMENT_FULL_SEED_SIDE)
        return InitGroupSeed(&m_EdgeMap, pMap);

    // Seeds of a large image come from an area-averaged copy (a mean of n x n point samples for each pixel).
    uint32_t nSmallWidth = SEGMENT_SEED_SIDE, nSmallHeight = SEGMENT_SEED_SIDE;
    if (nHeight < nWidth)
        nSmallHeight = std::max<uint32_t>(1, uint32_t(uint64_t(nHeight) * SEGMENT_SEED_SIDE / nWidth));
    else
        nSmallWidth = std::max<uint32_t>(1, uint32_t(uint64_t(nWidth) * SEGMENT_SEED_SIDE / nHeight));
    const uint32_t nRatio = std::max((nWidth + nSmallWidth - 1) / nSmallWidth, (nHeight + nSmallHeight - 1) / nSmallHeight);
    const int nSamples = int(std::min<uint32_t>(nRatio, SEED_MAX_SAMPLES));
    CHalvicImage8 small;
    CChannel8 smallEdge;
    CChannel16 smallMap;
    if (!FastSubSampleResize(pImage, &small, int(nSmallWidth), int(nSmallHeight), nSamples, CRectI()) ||
        !BuildEdge(&small, &smallEdge) || !InitGroupSeed(&smallEdge, &smallMap))
    {
        std::fill(pMap->m_pBits, pMap->m_pBits + pMap->m_nTotalPixel, SEGMENT_NONE);
        return false;
    }

    std::vector<uint32_t> rgColumn(nWidth);
    for (uint32_t x = 0; x < nWidth; ++x)
        rgColumn[x] = uint32_t(uint64_t(x) * nSmallWidth / nWidth);
    ForRowBands(int(nHeight), pMap->m_nTotalPixel, 1, [&](int y0, int y1) {
        for (uint32_t y = uint32_t(y0); y < uint32_t(y1); ++y)
        {
            const uint16_t* pSmall = smallMap.GetBuffer(0, int(uint64_t(y) * nSmallHeight / nHeight));
            uint16_t* pOut = pMap->GetBuffer(0, int(y));
            for (uint32_t x = 0; x < nWidth; ++x)
                pOut[x] = pSmall[rgColumn[x]];
        }
    });
    return true;
}

bool CImageSegment::BuildEdge(CHalvicImage8* pImage, CChannel8* pEdge)
{
    const int nWidth = int(pImage->m_nWidth), nHeight = int(pImage->m_nHeight);
    // Each pixel's grey into its alpha first (what BuildGrayChannel does), band by band: the edges of a row read the
    // grey of the rows beside it.
    ForRowBands(nHeight, pImage->m_nTotalPixel, 1, [pImage, nWidth](int y0, int y1) {
        CPixel8* p = pImage->GetBuffer(0, y0);
        for (CPixel8* e = p + size_t(y1 - y0) * nWidth; p < e; ++p)
            p->a = static_cast<uint8_t>(p->GetGray2());
    });
    if (!pEdge->Create(uint32_t(nWidth), uint32_t(nHeight)))
        return false;
    std::fill(pEdge->m_pBits, pEdge->m_pBits + pEdge->m_nbyteSize, uint8_t(255));
    if (nWidth < 3 || nHeight < 3)
        return true;

    // Per output row: the vertical three-pixel means of every column (left and right sides) and the horizontal
    // three-pixel means of the rows above and below (top and bottom sides), kept for three rows in turn. Each band
    // of inner rows keeps its own.
    const uint8_t* pBase = reinterpret_cast<const uint8_t*>(pImage->m_pBits);
    const size_t nStride = size_t(nWidth) * 4;
    ForRowBands(nHeight - 2, uint64_t(nHeight - 2) * uint32_t(nWidth), 1, [=](int nFrom, int nTo) {
        std::vector<uint8_t> rgVertical(nStride), rgAbove(nStride), rgMiddle(nStride), rgBelow(nStride);
        auto horizontal = [nWidth](const uint8_t* pRow, uint8_t* pOut) {
            for (int x = 1; x < nWidth - 1; ++x)
                Average3(pRow + 4 * (x - 1), pRow + 4 * x, pRow + 4 * (x + 1), pOut + 4 * x);
        };
        horizontal(pBase + size_t(nFrom) * nStride, rgAbove.data());
        horizontal(pBase + size_t(nFrom + 1) * nStride, rgMiddle.data());
        for (int y = 1 + nFrom; y < 1 + nTo; ++y)
        {
            const uint8_t* pUp = pBase + size_t(y - 1) * nStride;
            const uint8_t* pMid = pUp + nStride;
            const uint8_t* pDown = pMid + nStride;
            horizontal(pDown, rgBelow.data());
            for (int x = 0; x < nWidth; ++x)
                Average3(pUp + 4 * x, pMid + 4 * x, pDown + 4 * x, rgVertical.data() + 4 * x);
            uint8_t* pOut = pEdge->GetBuffer(0, y);
            for (int x = 1; x < nWidth - 1; ++x)
            {
                const int nSide = Distance4(rgVertical.data() + 4 * (x - 1), rgVertical.data() + 4 * (x + 1));
                const int nUpDown = Distance4(rgAbove.data() + 4 * x, rgBelow.data() + 4 * x);
                pOut[x] = static_cast<uint8_t>(std::min(255, std::max(nSide, nUpDown)));
            }
            std::swap(rgAbove, rgMiddle);
            std::swap(rgMiddle, rgBelow);
        }
    });
    return true;
}

bool CImageSegment::BuildTextureEdge(CHalvicImage8* pImage, CChannel8* pEdge)
{
    pImage->BuildGrayChannel();
    const int nWidth = int(pImage->m_nWidth), nHeight = int(pImage->m_nHeight);
    if (!pEdge->Create(uint32_t(nWidth), uint32_t(nHeight)))
        return false;
    std::fill(pEdge->m_pBits, pEdge->m_pBits + pEdge->m_nbyteSize, uint8_t(255));
    const int r = TEXTURE_BLOCK_RADIUS, nSpan = 2 * r + 1;
    for (int y = 1; y < nHeight - 1; ++y)
        for (int x = 1; x < nWidth - 1; ++x)
        {
            const int nHorizontal = TextureDistance(GetBlockState(pImage, CRectI(x - 1, y - r, 1, nSpan)),
                                                    GetBlockState(pImage, CRectI(x + 1, y - r, 1, nSpan))) / 6;
            const int nVertical = TextureDistance(GetBlockState(pImage, CRectI(x - r, y - 1, nSpan, 1)),
                                                  GetBlockState(pImage, CRectI(x - r, y + 1, nSpan, 1))) / 6;
            pEdge->Set(x, y, static_cast<uint8_t>(std::min(255, std::max(nHorizontal, nVertical))));
        }
    return true;
}

CPixel8 CImageSegment::GetBlockState(const CHalvicImage8* pImage, CRectI rcBlock)
{
    CorrectRect(&rcBlock, 0, 0, int(pImage->m_nWidth), int(pImage->m_nHeight));
    if (rcBlock.width <= 0 || rcBlock.height <= 0)
        return CPixel8();
    const int64_t n = int64_t(rcBlock.width) * rcBlock.height;
    int64_t rgSum[3] = {0, 0, 0};
    for (int y = rcBlock.Top(); y < rcBlock.Bottom(); ++y)
        for (int x = rcBlock.Left(); x < rcBlock.Right(); ++x)
        {
            const CPixel8 px = pImage->GetPixel(x, y);
            rgSum[0] += px.r;
            rgSum[1] += px.g;
            rgSum[2] += px.b;
        }
    const int nR = int(rgSum[0] / n), nG = int(rgSum[1] / n), nB = int(rgSum[2] / n);
    double dSquares = 0;
    for (int y = rcBlock.Top(); y < rcBlock.Bottom(); ++y)
        for (int x = rcBlock.Left(); x < rcBlock.Right(); ++x)
        {
            const CPixel8 px = pImage->GetPixel(x, y);
            dSquares += double(px.r - nR) * (px.r - nR) + double(px.g - nG) * (px.g - nG) +
                        double(px.b - nB) * (px.b - nB);
        }
    const double dTexture = 4.0 * std::sqrt(dSquares / double(3 * n));
    return CPixel8(uint8_t(nR), uint8_t(nG), uint8_t(nB), uint8_t(std::min(255.0, dTexture)));
}

bool CImageSegment::InitGroupSeed(const CChannel8* pEdge, CChannel16* pMap)
{
    m_nGroupCount = 0;
    if (pEdge == nullptr || pEdge->m_pBits == nullptr || pMap == nullptr ||
        !pMap->Create(pEdge->m_nWidth, pEdge->m_nHeight))
        return false;
    const uint32_t nWidth = pEdge->m_nWidth, nHeight = pEdge->m_nHeight;
    uint16_t* pOut = pMap->m_pBits;
    std::fill(pOut, pOut + pMap->m_nTotalPixel, SEGMENT_NONE);

    // Union-find over the group numbers in place of renumbering ranges of the map: every link points from the larger
    // number to the smaller, so each set's root is the smallest number handed out in it, the number that renumbering
    // keeps. The map holds each pixel's root at the time it was written and is resolved once at the end.
    std::vector<uint16_t> rgParent(1, 0);
    rgParent.reserve(4096);
    auto find = [&rgParent](uint16_t g) {
        while (rgParent[g] != g)
        {
            rgParent[g] = rgParent[rgParent[g]];
            g = rgParent[g];
        }
        return g;
    };
    auto resolve = [&](uint32_t nEnd) {
        // Links point downwards, so one ascending pass gives every number its root.
        for (size_t g = 1; g < rgParent.size(); ++g)
            rgParent[g] = rgParent[rgParent[g]];
        for (uint32_t o = 0; o < nEnd; ++o)
            pOut[o] = rgParent[pOut[o]];
    };

    const int nThreshold = m_nThreshold;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const uint8_t* pEdgeRow = pEdge->GetBuffer(0, int(y));
        uint16_t* pRow = pOut + size_t(y) * nWidth;
        const uint16_t* pAbove = y > 0 ? pRow - nWidth : nullptr;
        uint16_t c = 0;
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            if (pEdgeRow[x] > nThreshold)
            {
                c = 0;
                continue;
            }
            const uint16_t u = pAbove != nullptr ? pAbove[x] : 0;
            if (c == 0)
            {
                if (u != 0)
                    c = find(u);
                else
                {
                    if (rgParent.size() - 1 >= size_t(SEGMENT_MAX_GROUPS))
                    {
                        resolve(y * nWidth + x);
                        m_nGroupCount = SEGMENT_OVERFLOW_COUNT;
                        return true;
                    }
                    c = static_cast<uint16_t>(rgParent.size());
                    rgParent.push_back(c);
                }
            }
            else if (u != 0)
            {
                const uint16_t ru = find(u);
                if (ru != c)
                {
                    const uint16_t lo = std::min(ru, c), hi = std::max(ru, c);
                    rgParent[hi] = lo;
                    c = lo;
                }
            }
            pRow[x] = c;
        }
    }
    resolve(pMap->m_nTotalPixel);
    m_nGroupCount = int(rgParent.size() - 1);
    SetBorderRing(pMap);
    return true;
}

void CImageSegment::ReplaceGroup(CChannel16* pMap, int nOld, int nNew, uint32_t nFirst, uint32_t nEnd)
{
    nEnd = std::min(nEnd, pMap->m_nTotalPixel);
    for (uint32_t o = nFirst; o < nEnd; ++o)
        if (pMap->m_pBits[o] == nOld)
            pMap->m_pBits[o] = static_cast<uint16_t>(nNew);
}

bool CImageSegment::GroupGrows(bool bFinal)
{
    CChannel16* pMap = m_pGroupMap;
    m_LookQueue.clear();
    if (pMap == nullptr || pMap->m_pBits == nullptr || m_EdgeMap.m_pBits == nullptr || !SameSize(m_EdgeMap, *pMap))
        return false;
    const uint32_t nWidth = pMap->m_nWidth, nHeight = pMap->m_nHeight;
    const int nFirst = std::max(0, m_nThreshold + 1);
    if (nWidth < 3 || nHeight < 3 || nFirst > 255)
        return true;
    uint16_t* pOut = pMap->m_pBits;
    const uint8_t* pEdge = m_EdgeMap.m_pBits;
    const int nProgressBase = bFinal ? GROW_PROGRESS_SPAN : 0;
    const int nInnerRows = int(nHeight) - 2;

    auto touchesGroup = [pOut, nWidth](uint32_t o) {
        return IsGroup(pOut[o - 1]) || IsGroup(pOut[o + 1]) || IsGroup(pOut[o - nWidth]) || IsGroup(pOut[o + nWidth]);
    };

    // Rescanning the map at every level finds, after the first level, only ungrouped pixels of exactly that edge
    // strength: every weaker one next to a group was grown at an earlier level. So the ungrouped pixels are sorted
    // once by strength (scanning order kept within a strength) and each level looks at its own bucket only. The
    // sort runs in row bands: each band counts its strengths, the bands' places follow one another within each
    // strength in row order, and each band fills its own places. The first level's scan is split the same way.
    const int nBandRows =
        RowBandRows(nInnerRows, uint64_t(nInnerRows) * nWidth, 1, STRIP_MIN_PIXELS, STRIP_OWN_PIXELS);
    const int nBands = (nInnerRows + nBandRows - 1) / nBandRows;
    auto bandRows = [&](int b, uint32_t* pFrom, uint32_t* pTo) {
        *pFrom = 1 + uint32_t(b * nBandRows);
        *pTo = 1 + uint32_t(std::min(nInnerRows, (b + 1) * nBandRows));
    };
    std::vector<uint32_t> rgBandCount(size_t(nBands) * 256, 0);
    std::vector<std::vector<uint32_t>> rgBandFirst(static_cast<size_t>(nBands));
    RunEveryRowBand(nBands, 1, [&](int b, int) {
        uint32_t y0, y1;
        bandRows(b, &y0, &y1);
        uint32_t* pCount = rgBandCount.data() + size_t(b) * 256;
        std::vector<uint32_t>& rgFirst = rgBandFirst[size_t(b)];
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t o = y * nWidth + 1, e = y * nWidth + nWidth - 1; o < e; ++o)
                if (pOut[o] == SEGMENT_NONE)
                {
                    if (pEdge[o] > nFirst)
                        ++pCount[pEdge[o]];
                    else if (touchesGroup(o))
                        rgFirst.push_back(o);
                }
        return true;
    });
    // rgStart[e] .. rgStart[e + 1]: the bucket of strength e; a band's own place in it follows the bands above.
    std::vector<uint32_t> rgStart(257, 0), rgBandPlace(size_t(nBands) * 256, 0);
    uint32_t nPlace = 0;
    for (int e = 0; e < 256; ++e)
    {
        rgStart[size_t(e)] = nPlace;
        for (int b = 0; b < nBands; ++b)
        {
            rgBandPlace[size_t(b) * 256 + size_t(e)] = nPlace;
            nPlace += rgBandCount[size_t(b) * 256 + size_t(e)];
        }
    }
    rgStart[256] = nPlace;
    std::vector<uint32_t> rgBucket(nPlace);
    RunEveryRowBand(nBands, 1, [&](int b, int) {
        uint32_t y0, y1;
        bandRows(b, &y0, &y1);
        uint32_t* pPlace = rgBandPlace.data() + size_t(b) * 256;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t o = y * nWidth + 1, e = y * nWidth + nWidth - 1; o < e; ++o)
                if (pOut[o] == SEGMENT_NONE && pEdge[o] > nFirst)
                    rgBucket[pPlace[pEdge[o]]++] = o;
        return true;
    });

    // Each level floods from its starting pixels in first-in first-out order, kept as waves: the pixels of one wave
    // in order, the pixels they reach appended to the next. A pixel enters the queue once (a bit marks it): it is
    // handled at its first place in the queue, where it always takes a group or the border, so a later copy would
    // only be skipped.
    std::vector<uint64_t> rgQueued((size_t(pMap->m_nTotalPixel) + 63) / 64, 0);
    auto enqueue = [&rgQueued](uint32_t o, std::vector<uint32_t>& rgWave) {
        uint64_t& nWord = rgQueued[o >> 6];
        const uint64_t nBit = uint64_t(1) << (o & 63);
        if ((nWord & nBit) == 0)
        {
            nWord |= nBit;
            rgWave.push_back(o);
        }
    };
    std::vector<uint32_t> rgNext;
    for (int nLevel = nFirst; nLevel <= 255; ++nLevel)
    {
        m_LookQueue.clear();
        if (nLevel == nFirst)
        {
            for (std::vector<uint32_t>& rgFirst : rgBandFirst)
            {
                for (uint32_t o : rgFirst)
                    enqueue(o, m_LookQueue);
                rgFirst = std::vector<uint32_t>();
            }
        }
        else
        {
            for (uint32_t i = rgStart[size_t(nLevel)]; i < rgStart[size_t(nLevel) + 1]; ++i)
            {
                const uint32_t o = rgBucket[i];
                if (pOut[o] == SEGMENT_NONE && touchesGroup(o))
                    enqueue(o, m_LookQueue);
            }
        }
        while (!m_LookQueue.empty())
        {
            rgNext.clear();
            for (const uint32_t o : m_LookQueue)
            {
                const uint32_t rgNeighbour[4] = {o - 1, o + 1, o - nWidth, o + nWidth};
                uint16_t nGroup = SEGMENT_NONE;
                bool bBorder = false;
                for (uint32_t n : rgNeighbour)
                {
                    const uint16_t v = pOut[n];
                    if (!IsGroup(v))
                        continue;
                    if (nGroup == SEGMENT_NONE)
                        nGroup = v;
                    else if (v != nGroup)
                    {
                        bBorder = true;
                        break;
                    }
                }
                if (bBorder)
                {
                    pOut[o] = SEGMENT_BORDER;
                    continue;
                }
                pOut[o] = nGroup;
                for (uint32_t n : rgNeighbour)
                    if (pOut[n] == SEGMENT_NONE && pEdge[n] <= nLevel)
                        enqueue(n, rgNext);
            }
            std::swap(m_LookQueue, rgNext);
        }
        const int nPercent = nProgressBase + (nLevel - nFirst + 1) * GROW_PROGRESS_SPAN / (256 - nFirst);
        if (ReportAndCheckAbort(nPercent))
            return false;
    }
    m_LookQueue.clear();
    m_LookQueue.shrink_to_fit();
    return true;
}

bool CImageSegment::BlockOptimize()
{
    CChannel16* pMap = m_pGroupMap;
    if (pMap == nullptr || pMap->m_pBits == nullptr)
        return false;
    // The group sizes are counted in one band for each helper that may run at once, each into its own counts.
    const uint32_t nWidth = pMap->m_nWidth, nHeight = pMap->m_nHeight;
    const int nCountBands = pMap->m_nTotalPixel < STRIP_MIN_PIXELS ? 1 : std::min(int(nHeight), StripThreads());
    std::vector<std::vector<uint32_t>> rgBandCount(static_cast<size_t>(nCountBands));
    RunEveryRowBand(nCountBands, 1, [&](int b, int) {
        std::vector<uint32_t>& rgCount = rgBandCount[size_t(b)];
        rgCount.assign(65536, 0);
        const uint16_t* p = pMap->GetBuffer(0, int(uint64_t(nHeight) * b / nCountBands));
        const uint16_t* e = pMap->GetBuffer(0, int(uint64_t(nHeight) * (b + 1) / nCountBands));
        for (; p < e; ++p)
            ++rgCount[*p];
        return true;
    });
    std::vector<uint32_t>& rgCount = rgBandCount[0];
    for (int b = 1; b < nCountBands; ++b)
        for (size_t v = 0; v < rgCount.size(); ++v)
            rgCount[v] += rgBandCount[size_t(b)][v];
    if (nHeight > 2)
        ForRowBands(int(nHeight) - 2, uint64_t(nHeight - 2) * nWidth, 1, [&](int nFrom, int nTo) {
            for (uint32_t y = 1 + uint32_t(nFrom); y < 1 + uint32_t(nTo); ++y)
            {
                uint16_t* pRow = pMap->GetBuffer(0, int(y));
                for (uint32_t x = 1; x + 1 < nWidth; ++x)
                    if (pRow[x] == SEGMENT_BORDER || rgCount[pRow[x]] < SEGMENT_MIN_GROUP_PIXELS)
                        pRow[x] = SEGMENT_NONE;
            }
        });
    return GroupGrows(true);
}

bool CImageSegment::BuildGroupPicture(const CChannel16* pMap, CHalvicImage8* pPicture)
{
    if (pMap == nullptr || pMap->m_pBits == nullptr || !pPicture->Create(pMap->m_nWidth, pMap->m_nHeight))
        return false;
    for (uint32_t o = 0; o < pMap->m_nTotalPixel; ++o)
    {
        const uint16_t v = pMap->m_pBits[o];
        if (v == SEGMENT_NONE)
            pPicture->m_pBits[o] = CPixel8();
        else
        {
            const uint8_t* c = GROUP_PALETTE[v % 12];
            pPicture->m_pBits[o] = CPixel8(c[0], c[1], c[2], 255);
        }
    }
    return true;
}

