// The three-times enlarger's direction map: per source pixel the direction of least colour change in its 5 x 5
// neighbourhood, the smoothest pattern of the 2 x 2 cell it starts, and how strongly it stands out as a local peak.
// Rows are independent, so the map is built in row strips; each row's three passes work on whole rows of separate
// R, G and B planes, so their inner loops vectorise.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
// Reach of each pass around its pixel, and so the borders where it writes nothing.
constexpr int DIRECTION_REACH = 2;
constexpr int PEAK_REACH = 1;
// The cell pass looks one pixel left of and above the cell and two right of and below its top-left pixel.
constexpr int CELL_BEFORE = 1;
constexpr int CELL_AFTER = 2;

// A grey range up to this is no peak.
constexpr int PEAK_MIN_RANGE = 500;
constexpr int PEAK_SCALE = 8;
constexpr int PEAK_MAX = 15;

constexpr int DIRECTIONS = 16;
constexpr int SAMPLES = 4;
constexpr int RGB = 3;

// One sample of a direction: the pixel at (dx, dy), moved nPercent % toward its neighbour at (dx + tx, dy + ty)
// when nPercent is not 0.
struct SAMPLE
{
    int dx, dy, tx, ty, nPercent;
};

// The four samples of each direction; the sixteen directions split the half circle in slope steps of 1/4 per 45
// degree sector (0 horizontal, 4 rising diagonal, 8 vertical, 12 falling diagonal).
constexpr SAMPLE DIRECTION_SAMPLES[DIRECTIONS][SAMPLES] = {
    {{-2, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}},
    {{-2, 0, 0, 1, 50}, {-1, 0, 0, 1, 25}, {1, 0, 0, -1, 25}, {2, 0, 0, -1, 50}},
    {{-2, 1, 0, 0, 0}, {-1, 0, 0, 1, 50}, {1, 0, 0, -1, 50}, {2, -1, 0, 0, 0}},
    {{-2, 1, 0, 1, 50}, {-1, 0, 0, 1, 75}, {1, 0, 0, -1, 75}, {2, -1, 0, -1, 50}},
    {{-2, 2, 0, 0, 0}, {-1, 1, 0, 0, 0}, {1, -1, 0, 0, 0}, {2, -2, 0, 0, 0}},
    {{-2, 2, 1, 0, 50}, {-1, 1, 1, 0, 25}, {1, -1, -1, 0, 25}, {1, -2, 1, 0, 50}},
    {{-1, 2, 0, 0, 0}, {-1, 1, 1, 0, 50}, {1, -1, -1, 0, 50}, {1, -2, 0, 0, 0}},
    {{-1, 2, 1, 0, 50}, {-1, 1, 1, 0, 75}, {1, -1, -1, 0, 75}, {0, -2, 1, 0, 50}},
    {{0, -2, 0, 0, 0}, {0, -1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 0, 0, 0}},
    {{0, -2, -1, 0, 50}, {0, -1, -1, 0, 25}, {0, 1, 1, 0, 25}, {0, 2, 1, 0, 50}},
    {{-1, -2, 0, 0, 0}, {0, -1, -1, 0, 50}, {0, 1, 1, 0, 50}, {1, 2, 0, 0, 0}},
    {{-1, -2, -1, 0, 50}, {0, -1, -1, 0, 75}, {0, 1, 1, 0, 75}, {1, 2, 1, 0, 50}},
    {{-2, -2, 0, 0, 0}, {-1, -1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 2, 0, 0, 0}},
    {{-2, -2, 0, 1, 50}, {-1, -1, 0, 1, 25}, {1, 1, 0, -1, 25}, {2, 2, 0, -1, 50}},
    {{-2, -1, 0, 0, 0}, {-1, -1, 0, 1, 50}, {1, 1, 0, -1, 50}, {2, 1, 0, 0, 0}},
    {{-2, -1, 0, 1, 50}, {-1, -1, 0, 1, 75}, {1, 1, 0, -1, 75}, {2, 1, 0, -1, 50}},
};

// trunc(n x PERCENT / 100) for the three percentages the table uses: each is a quarter step, so the quotient is
// exactly n / 4, n / 2 or 3n / 4, truncated toward zero like the percentage form.
template <int PERCENT>
inline int PartOf(int n)
{
    static_assert(PERCENT == 25 || PERCENT == 50 || PERCENT == 75, "quarter steps only");
    if constexpr (PERCENT == 25)
        return n / 4;
    else if constexpr (PERCENT == 50)
        return n / 2;
    else
        return 3 * n / 4;
}

// The source as three planes (R, G, B) and their grey, so the row loops read one component at a time.
struct PLANES
{
    int W = 0, H = 0;
    std::vector<uint16_t> rgPlane[RGB];
    std::vector<uint16_t> rgGrey;

    const uint16_t* Row(int c, int y) const { return rgPlane[c].data() + static_cast<size_t>(y) * W; }
    const uint16_t* GreyRow(int y) const { return rgGrey.data() + static_cast<size_t>(y) * W; }
};

// Adds PxDis(sample, centre) over n pixels to rgCost; pA, pB and pC point at the sample pixel, the pixel it moves
// toward and the centre of the first pixel, one pointer per component.
template <int PERCENT>
TREVIX_CLONES_AVX2_TEMPLATE void AddSampleCost(int32_t* rgCost, const uint16_t* const pA[RGB],
                                               const uint16_t* const pB[RGB], const uint16_t* const pC[RGB], int n)
{
    for (int c = 0; c < RGB; c++)
    {
        const uint16_t* a = pA[c];
        const uint16_t* b = pB[c];
        const uint16_t* centre = pC[c];
        for (int i = 0; i < n; i++)
        {
            int v = a[i];
            if constexpr (PERCENT != 0)
                v += PartOf<PERCENT>(int(b[i]) - v);
            rgCost[i] += std::abs(v - int(centre[i]));
        }
    }
}

// Keeps the direction d where its cost is strictly below the best so far.
TREVIX_CLONES_AVX2 void KeepCheaper(const int32_t* rgCost, int32_t* rgBest, uint16_t* rgDirection, int d, int n)
{
    for (int i = 0; i < n; i++)
    {
        const bool bCheaper = rgCost[i] < rgBest[i];
        rgBest[i] = bCheaper ? rgCost[i] : rgBest[i];
        rgDirection[i] = bCheaper ? static_cast<uint16_t>(d) : rgDirection[i];
    }
}

// Direction pass of row y: the whole word of every pixel with 2 <= x < W - 2.
void DirectionRow(const PLANES& p, int y, uint16_t* pWord, std::vector<int32_t>& rgCost, std::vector<int32_t>& rgBest)
{
    const int x0 = DIRECTION_REACH, n = p.W - 2 * DIRECTION_REACH;
    rgCost.assign(n, 0);
    rgBest.assign(n, 0);
    uint16_t* rgDirection = pWord + x0;
    const uint16_t* pC[RGB];
    for (int c = 0; c < RGB; c++)
        pC[c] = p.Row(c, y) + x0;
    for (int d = 0; d < DIRECTIONS; d++)
    {
        std::fill(rgCost.begin(), rgCost.end(), 0);
        for (const SAMPLE& s : DIRECTION_SAMPLES[d])
        {
            const uint16_t* pA[RGB];
            const uint16_t* pB[RGB];
            for (int c = 0; c < RGB; c++)
            {
                pA[c] = p.Row(c, y + s.dy) + x0 + s.dx;
                pB[c] = p.Row(c, y + s.dy + s.ty) + x0 + s.dx + s.tx;
            }
            switch (s.nPercent)
            {
            case 25: AddSampleCost<25>(rgCost.data(), pA, pB, pC, n); break;
            case 50: AddSampleCost<50>(rgCost.data(), pA, pB, pC, n); break;
            case 75: AddSampleCost<75>(rgCost.data(), pA, pB, pC, n); break;
            default: AddSampleCost<0>(rgCost.data(), pA, pB, pC, n); break;
            }
        }
        // Direction 0 always beats the starting minimum (costs stay far below it), so it starts the search.
        if (d == 0)
        {
            std::copy(rgCost.begin(), rgCost.end(), rgBest.begin());
            std::fill(rgDirection, rgDirection + n, uint16_t(0));
        }
        else
            KeepCheaper(rgCost.data(), rgBest.data(), rgDirection, d, n);
    }
}

// rgOut[i] = PxDis of the pair of pixels (xFrom + i + sx, y + sy) and (xFrom + i + ex, y + ey), for i < n.
TREVIX_CLONES_AVX2 void PairDistances(const PLANES& p, int xFrom, int n, int y, int sx, int sy, int ex, int ey,
                                      int32_t* rgOut)
{
    std::fill(rgOut, rgOut + n, 0);
    for (int c = 0; c < RGB; c++)
    {
        const uint16_t* a = p.Row(c, y + sy) + xFrom + sx;
        const uint16_t* b = p.Row(c, y + ey) + xFrom + ex;
        for (int i = 0; i < n; i++)
            rgOut[i] += std::abs(int(a[i]) - int(b[i]));
    }
}

// Cell pass of rows [yFrom, yTo) (within 1 .. H - 3): adds the cell code x 256 to each word with 1 <= x < W - 2.
// The four smoothness sums are made of PxDis between neighbours, so each row keeps the distances of its pairs:
// rising diagonal R(x, r) = (x + 1, r)-(x, r + 1), falling F(x, r) = (x, r)-(x + 1, r + 1), horizontal
// Hz(x, r) = (x, r)-(x + 1, r) and vertical V(x, r) = (x, r)-(x, r + 1), for the rows r = y - 1, y, y + 1.
void CellRows(const PLANES& p, int yFrom, int yTo, CChannel16& chMap)
{
    const int W = p.W;
    const int n = W - 1; // pairs reaching one pixel right exist for x < W - 1
    std::vector<int32_t> rgRise(3 * static_cast<size_t>(n)), rgFall(3 * static_cast<size_t>(n)),
        rgHor(3 * static_cast<size_t>(n)), rgVer(3 * static_cast<size_t>(n));
    auto slot = [n](std::vector<int32_t>& v, int r) { return v.data() + static_cast<size_t>((r + 3) % 3) * n; };
    auto fill = [&](int r) {
        PairDistances(p, 0, n, r, 1, 0, 0, 1, slot(rgRise, r));
        PairDistances(p, 0, n, r, 0, 0, 1, 1, slot(rgFall, r));
        PairDistances(p, 0, n, r, 0, 0, 1, 0, slot(rgHor, r));
        PairDistances(p, 0, n, r, 0, 0, 0, 1, slot(rgVer, r));
    };
    fill(yFrom - 1);
    fill(yFrom);
    for (int y = yFrom; y < yTo; y++)
    {
        fill(y + 1);
        const int32_t *R0 = slot(rgRise, y - 1), *R1 = slot(rgRise, y), *R2 = slot(rgRise, y + 1);
        const int32_t *F0 = slot(rgFall, y - 1), *F1 = slot(rgFall, y), *F2 = slot(rgFall, y + 1);
        const int32_t *H1 = slot(rgHor, y), *H2 = slot(rgHor, y + 1);
        const int32_t *V0 = slot(rgVer, y - 1), *V1 = slot(rgVer, y), *V2 = slot(rgVer, y + 1);
        uint16_t* pWord = chMap.GetBuffer(0, y);
        for (int x = CELL_BEFORE; x < W - CELL_AFTER; x++)
        {
            const int S0 = (R0[x] + R1[x - 1] + R0[x + 1] + R1[x] + R2[x - 1] + R1[x + 1] + R2[x]) / 7;
            const int S1 = (F1[x - 1] + F2[x] + F0[x - 1] + F1[x] + F2[x + 1] + F0[x] + F1[x + 1]) / 7;
            const int S2 = (H1[x - 1] + H1[x] + H1[x + 1] + H2[x - 1] + H2[x] + H2[x + 1]) / 6;
            const int S3 = (V0[x] + V1[x] + V2[x] + V0[x + 1] + V1[x + 1] + V2[x + 1]) / 6;
            // The diagonals first: their winner gives the pair code; a sum replaces the minimum only when
            // strictly smaller, so ties keep the earlier pattern.
            int nBest = S1 < S0 ? 1 : 0;
            int nMin = nBest == 1 ? S1 : S0;
            const int nPair = nBest * 2 + 1;
            if (S2 < nMin)
            {
                nBest = 2;
                nMin = S2;
            }
            if (S3 < nMin)
                nBest = 3;
            pWord[x] = static_cast<uint16_t>(pWord[x] + ((nBest * 4 + nPair) << X3Word::CELL_SHIFT));
        }
    }
}

// Peak pass of row y: or-s the strength into each word with 1 <= x < W - 1.
void PeakRow(const PLANES& p, int y, uint16_t* pWord)
{
    const uint16_t* up = p.GreyRow(y - 1);
    const uint16_t* mid = p.GreyRow(y);
    const uint16_t* down = p.GreyRow(y + 1);
    for (int x = PEAK_REACH; x < p.W - PEAK_REACH; x++)
    {
        int hi = mid[x], lo = mid[x];
        for (int dx = -1; dx <= 1; dx++)
        {
            hi = std::max({hi, int(up[x + dx]), int(mid[x + dx]), int(down[x + dx])});
            lo = std::min({lo, int(up[x + dx]), int(mid[x + dx]), int(down[x + dx])});
        }
        if (hi - lo <= PEAK_MIN_RANGE)
            continue;
        const uint16_t c = mid[x];
        const int s = GetPeakValue(mid[x - 1], c, mid[x + 1]) + GetPeakValue(up[x], c, down[x]) +
                      GetPeakValue(up[x - 1], c, down[x + 1]) + GetPeakValue(up[x + 1], c, down[x - 1]);
        const int nStrength = std::min(PEAK_MAX, s * PEAK_SCALE / (hi - lo));
        pWord[x] = static_cast<uint16_t>(pWord[x] | (nStrength << X3Word::STRENGTH_SHIFT));
    }
}
} // namespace

int PxDis(const CPixel16& p, const CPixel16& q)
{
    return std::abs(int(p.r) - int(q.r)) + std::abs(int(p.g) - int(q.g)) + std::abs(int(p.b) - int(q.b));
}

CPixel16 BPx(const CPixel16& p, const CPixel16& q, int nPercent)
{
    CPixel16 out = p;
    out.r = static_cast<uint16_t>(p.r + (int(q.r) - int(p.r)) * nPercent / 100);
    out.g = static_cast<uint16_t>(p.g + (int(q.g) - int(p.g)) * nPercent / 100);
    out.b = static_cast<uint16_t>(p.b + (int(q.b) - int(p.b)) * nPercent / 100);
    return out;
}

int GetPeakValue(uint16_t a, uint16_t b, uint16_t c)
{
    const double dProduct = (double(b) - double(a)) * (double(b) - double(c));
    return static_cast<int>(std::sqrt(std::max(0.0, dProduct)));
}

bool CX3Enlarge::CreateDirMap(const CHalvicImage16* pSrc)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || !m_chDirMap.Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    std::fill(m_chDirMap.m_pBits, m_chDirMap.m_pBits + m_chDirMap.m_nTotalPixel, uint16_t(0));
    try
    {
        PLANES p;
        p.W = W;
        p.H = H;
        for (auto& v : p.rgPlane)
            v.resize(pSrc->m_nTotalPixel);
        p.rgGrey.resize(pSrc->m_nTotalPixel);
        for (uint32_t i = 0; i < pSrc->m_nTotalPixel; i++)
        {
            const CPixel16& px = pSrc->m_pBits[i];
            p.rgPlane[0][i] = px.r;
            p.rgPlane[1][i] = px.g;
            p.rgPlane[2][i] = px.b;
            p.rgGrey[i] = static_cast<uint16_t>(px.GetGray2()); // at most 65535
        }
        return RunPointRows(W, H, [&](int nFrom, int nTo) {
            std::vector<int32_t> rgCost, rgBest;
            if (W > 2 * DIRECTION_REACH)
                for (int y = std::max(nFrom, DIRECTION_REACH); y < std::min(nTo, H - DIRECTION_REACH); y++)
                    DirectionRow(p, y, m_chDirMap.GetBuffer(0, y), rgCost, rgBest);
            const int yCellFrom = std::max(nFrom, CELL_BEFORE), yCellTo = std::min(nTo, H - CELL_AFTER);
            if (yCellFrom < yCellTo && W > CELL_BEFORE + CELL_AFTER)
                CellRows(p, yCellFrom, yCellTo, m_chDirMap);
            for (int y = std::max(nFrom, PEAK_REACH); y < std::min(nTo, H - PEAK_REACH); y++)
                PeakRow(p, y, m_chDirMap.GetBuffer(0, y));
            return true;
        });
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
