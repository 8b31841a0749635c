// The coarse pass of the three-times channel enlargement: a variance factor per source pixel, every block set from
// its centre and its neighbours' deviations scaled by those factors, then every 2 x 2 cell re-interpolated along its
// smoothest pattern. The factors and block values are computed in float; everything else in integers.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
constexpr int SCALE = 3;
// Smallest and largest variance factor; every factor starts at the smallest.
constexpr float VAR_MIN = 0.01f;
constexpr float VAR_MAX = 1.0f;
// EstimateVar: the share of the pixel's own factor, the bias of both ratios, and the numerators for a smoother and
// a rougher neighbour.
constexpr float OWN_SHARE = 0.667f;
constexpr float RATIO_BIAS = 0.5f;
constexpr float SMOOTHER_NUMERATOR = 1.0f;
constexpr float ROUGHER_NUMERATOR = 1.4f;
// The block pass needs the factors of the 3 x 3 neighbours and their own 3 x 3 means: two source pixels each way.
constexpr int BLOCK_REACH = 2;
constexpr int NEIGHBOURS = 9;

float ClampVar(float v)
{
    return v > VAR_MAX ? VAR_MAX : (v < VAR_MIN ? VAR_MIN : v);
}

// The truncated mean of the 3 x 3 source values around p (row length w).
int Mean3x3(const uint16_t* p, ptrdiff_t w)
{
    int nSum = 0;
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++)
            nSum += p[j * w + i];
    return nSum / NEIGHBOURS;
}

// a4 + (ak - mean) x factor in float, cut to 0..65535 and truncated.
uint16_t Deviated(int a4, int ak, int nMean, float fFactor)
{
    const float v = static_cast<float>(a4) + static_cast<float>(ak - nMean) * fFactor;
    if (v < 0.0f)
        return 0;
    if (v > 65535.0f)
        return 65535;
    return static_cast<uint16_t>(v);
}

// The new values of the four output pixels of cell (x, y) between the centres of its four source pixels: P points
// at its top-left one (3x + 2, 3y + 2), W is the output row length. The two pixels on the smoother diagonal stay;
// every value read is one of them or lies on a block's centre row or column, which no cell writes.
void ReinterpolateCell(uint16_t* P, ptrdiff_t W, int nPattern, int nPair)
{
    auto O = [P, W](int i, int j) -> int { return P[j * W + i]; };
    auto set = [P, W](int i, int j, int v) { P[j * W + i] = static_cast<uint16_t>(v); };
    const int nCode = nPattern * 4 + nPair;
    switch (nCode)
    {
    case 0 * 4 + 1: // rising diagonal
        set(0, 0, (O(1, -1) + O(-1, 1)) / 2);
        set(1, 1, (O(2, 0) + O(0, 2)) / 2);
        break;
    case 1 * 4 + 3: // falling diagonal
        set(1, 0, (O(0, -1) + O(2, 1)) / 2);
        set(0, 1, (O(-1, 0) + O(1, 2)) / 2);
        break;
    case 2 * 4 + 1: // horizontal, rising diagonal kept
        set(0, 0, (O(-1, 0) + O(1, 0)) / 2);
        set(1, 1, (O(0, 1) + O(2, 1)) / 2);
        break;
    case 2 * 4 + 3: // horizontal, falling diagonal kept
        set(1, 0, (O(0, 0) + O(2, 0)) / 2);
        set(0, 1, (O(-1, 1) + O(1, 1)) / 2);
        break;
    case 3 * 4 + 1: // vertical, rising diagonal kept
        set(0, 0, (O(0, -1) + O(0, 1)) / 2);
        set(1, 1, (O(1, 0) + O(1, 2)) / 2);
        break;
    case 3 * 4 + 3: // vertical, falling diagonal kept
        set(1, 0, (O(1, -1) + O(1, 1)) / 2);
        set(0, 1, (O(0, 0) + O(0, 2)) / 2);
        break;
    default: // no code
        break;
    }
}
} // namespace

float EstimateVar(float fp, float fn, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    const float r = OWN_SHARE * fp / (fp + fn);
    if (a == b)
        return r;
    const float fSpan = static_cast<float>(int(b) - int(a));
    const float t1 = static_cast<float>(int(b) - int(c)) / fSpan + RATIO_BIAS;
    const float t2 = static_cast<float>(int(d) - int(a)) / fSpan + RATIO_BIAS;
    const float fSum = t1 + t2 * fn / fp;
    if (fSum < VAR_MIN)
        return r;
    const float fRatio = (fn >= fp ? SMOOTHER_NUMERATOR : ROUGHER_NUMERATOR) / fSum;
    return ClampVar(std::min(fRatio, fp));
}

void CX3Enlarge::GetFracalInitVar(const uint16_t a[3][3], const uint16_t b[3][3], float* pVar)
{
    int nSum = 0, hi = b[0][0], lo = b[0][0];
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
        {
            nSum += a[j][i];
            hi = std::max(hi, int(b[j][i]));
            lo = std::min(lo, int(b[j][i]));
        }
    const int nMean = nSum / NEIGHBOURS;
    const int nCentre = a[1][1];
    if (hi == nMean || lo == nMean || hi == lo)
    {
        *pVar = VAR_MIN;
        return;
    }
    const float v = nCentre > nMean ? static_cast<float>(hi - nCentre) / static_cast<float>(hi - nMean)
                                    : static_cast<float>(nCentre - lo) / static_cast<float>(nMean - lo);
    *pVar = ClampVar(v);
}

void CX3Enlarge::ValidPattern(const uint16_t /*a*/[3][3], int x, int y, uint8_t rgFlags[4])
{
    constexpr int RISING = 1, FALLING = 3;
    rgFlags[0] = X3Word::PairCode(m_chDirMap.Get(x - 1, y - 1)) == RISING ? 1 : 0;
    rgFlags[1] = X3Word::PairCode(m_chDirMap.Get(x, y - 1)) == FALLING ? 1 : 0;
    rgFlags[2] = X3Word::PairCode(m_chDirMap.Get(x - 1, y)) == FALLING ? 1 : 0;
    rgFlags[3] = X3Word::PairCode(m_chDirMap.Get(x, y)) == RISING ? 1 : 0;
}

void CX3Enlarge::AdjustVarAndSetValues(const uint16_t* pSrc, uint16_t* pOut, const float* pVar, int nSrcWidth,
                                       int nOutWidth, int x, int y)
{
    const ptrdiff_t w = nSrcWidth, W = nOutWidth;
    uint16_t a[3][3];
    int nSum = 0;
    int lo = pOut[W + 1], hi = pOut[W + 1];
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
        {
            a[j][i] = pSrc[(j - 1) * w + (i - 1)];
            nSum += a[j][i];
            lo = std::min(lo, int(a[j][i]));
            hi = std::max(hi, int(a[j][i]));
        }
    const int nMean = nSum / NEIGHBOURS;
    uint8_t rgFlags[4];
    ValidPattern(a, x, y, rgFlags);

    const int a4 = a[1][1];
    const float fOwn = pVar[0];
    // The factor toward the neighbour at (i - 1, j - 1).
    auto factor = [&](int i, int j) {
        const ptrdiff_t nOffset = (j - 1) * w + (i - 1);
        return EstimateVar(fOwn, pVar[nOffset], a[1][1], a[j][i], static_cast<uint16_t>(nMean),
                           static_cast<uint16_t>(Mean3x3(pSrc + nOffset, w)));
    };
    const float vU = factor(1, 0), vL = factor(0, 1), vR = factor(2, 1), vD = factor(1, 2);
    const float vC = (vL + vU + vR + vD) / 4.0f;

    pOut[1] = Deviated(a4, a[0][1], nMean, vU);
    pOut[W] = Deviated(a4, a[1][0], nMean, vL);
    pOut[W + 1] = Deviated(a4, a4, nMean, vC);
    pOut[W + 2] = Deviated(a4, a[1][2], nMean, vR);
    pOut[2 * W + 1] = Deviated(a4, a[2][1], nMean, vD);
    // Corners the cell re-interpolation sets later keep their values here.
    if (rgFlags[0] == 0)
        pOut[0] = Deviated(a4, a[0][0], nMean, factor(0, 0));
    if (rgFlags[1] == 0)
        pOut[2] = Deviated(a4, a[0][2], nMean, factor(2, 0));
    if (rgFlags[2] == 0)
        pOut[2 * W] = Deviated(a4, a[2][0], nMean, factor(0, 2));
    if (rgFlags[3] == 0)
        pOut[2 * W + 2] = Deviated(a4, a[2][2], nMean, factor(2, 2));

    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            pOut[j * W + i] = static_cast<uint16_t>(std::clamp(int(pOut[j * W + i]), lo, hi));
}

bool CX3Enlarge::CoarseInterpolate(CChannel16* pSrc, CChannel16* pDst)
{
    const int w = static_cast<int>(pSrc->m_nWidth), h = static_cast<int>(pSrc->m_nHeight);
    const ptrdiff_t W = pDst->m_nWidth;
    std::vector<float> rgVar;
    try
    {
        rgVar.assign(pSrc->m_nTotalPixel, VAR_MIN);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    auto centre = [pDst](int x, int y) { return pDst->Get(SCALE * x + 1, SCALE * y + 1); };

    // The initial factors, from the source and the block centres as the peak push left them.
    bool bOk = RunPointRows(w, std::max(h - 2, 0), [&](int nFrom, int nTo) {
        uint16_t a[3][3], b[3][3];
        for (int y = nFrom + 1; y < nTo + 1; y++)
            for (int x = 1; x < w - 1; x++)
            {
                for (int j = 0; j < 3; j++)
                    for (int i = 0; i < 3; i++)
                    {
                        a[j][i] = pSrc->Get(x + i - 1, y + j - 1);
                        b[j][i] = centre(x + i - 1, y + j - 1);
                    }
                GetFracalInitVar(a, b, &rgVar[static_cast<size_t>(y) * w + x]);
            }
        return true;
    });

    // The pushed centres become the source values the blocks are set from (not column 0 nor the last row).
    for (int y = 0; y <= h - 2; y++)
        for (int x = 1; x <= w - 1; x++)
            pSrc->Set(x, y, centre(x, y));

    // Each block reads the source and the factors only and writes itself.
    bOk = bOk && RunPointRows(w, std::max(h - 2 * BLOCK_REACH, 0), [&](int nFrom, int nTo) {
        for (int y = nFrom + BLOCK_REACH; y < nTo + BLOCK_REACH; y++)
            for (int x = BLOCK_REACH; x < w - BLOCK_REACH; x++)
                AdjustVarAndSetValues(pSrc->GetBuffer(x, y), pDst->GetBuffer(SCALE * x, SCALE * y),
                                      &rgVar[static_cast<size_t>(y) * w + x], w, static_cast<int>(W), x, y);
        return true;
    });

    // Cells write only their own four pixels, at rows 3y + 2 and 3y + 3.
    bOk = bOk && RunPointRows(w, std::max(h - 3, 0), [&](int nFrom, int nTo) {
        for (int y = nFrom + 1; y < nTo + 1; y++)
            for (int x = 1; x < w - 2; x++)
            {
                const uint16_t nWord = m_chDirMap.Get(x, y);
                ReinterpolateCell(pDst->GetBuffer(SCALE * x + 2, SCALE * y + 2), W, X3Word::BestPattern(nWord),
                                  X3Word::PairCode(nWord));
            }
        return true;
    });
    return bOk;
}
