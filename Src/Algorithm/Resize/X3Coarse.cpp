// The coarse pass of the three-times channel enlargement: a variance factor per source pixel, every block set from
// its centre and its neighbours' deviations scaled by those factors, then every 2 x 2 cell re-interpolated along its
// smoothest pattern. The factors and block values are computed in float; everything else in integers.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "Lib/ImageCore/TargetClones.h"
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

// EstimateVar's formula without branches, so the loops over a run of blocks vectorise: both outcomes are computed
// and one is chosen (the unused one may divide by zero, which yields no trap).
inline float EstimateVarFormula(float fp, float fn, int a, int b, int c, int d)
{
    const float r = OWN_SHARE * fp / (fp + fn);
    const float fSpan = static_cast<float>(b - a);
    const float t1 = static_cast<float>(b - c) / fSpan + RATIO_BIAS;
    const float t2 = static_cast<float>(d - a) / fSpan + RATIO_BIAS;
    const float fSum = t1 + t2 * fn / fp;
    const float fRatio = (fn >= fp ? SMOOTHER_NUMERATOR : ROUGHER_NUMERATOR) / fSum;
    const float fCapped = ClampVar(std::min(fRatio, fp));
    return (a == b || fSum < VAR_MIN) ? r : fCapped;
}

// GetFracalInitVar's formula from the 3 x 3 sum of the source, its centre and the range of the block centres.
inline float InitVarFormula(int nSum, int nCentre, int hi, int lo)
{
    const int nMean = nSum / NEIGHBOURS;
    const float fNum = static_cast<float>(nCentre > nMean ? hi - nCentre : nCentre - lo);
    const float fDen = static_cast<float>(nCentre > nMean ? hi - nMean : nMean - lo);
    const float v = ClampVar(fNum / fDen);
    return (hi == nMean || lo == nMean || hi == lo) ? VAR_MIN : v;
}

// a4 + (ak - mean) x factor in float, cut to 0..65535 and truncated.
inline int Deviated(int a4, int ak, int nMean, float fFactor)
{
    const float v = static_cast<float>(a4) + static_cast<float>(ak - nMean) * fFactor;
    return v < 0.0f ? 0 : (v > 65535.0f ? 65535 : static_cast<int>(v));
}

// Initial factors of n pixels in a row: s points at the first source value (row length w), c at the matching block
// centre in a plane of centres of the same layout, v at its factor.
TREVIX_CLONES_AVX2 void InitVarRun(const uint16_t* s, const uint16_t* c, float* v, ptrdiff_t w, int n)
{
    for (int i = 0; i < n; i++)
    {
        int nSum = 0, hi = c[i], lo = c[i];
        for (int j = -1; j <= 1; j++)
            for (int k = -1; k <= 1; k++)
            {
                nSum += s[i + j * w + k];
                hi = std::max(hi, int(c[i + j * w + k]));
                lo = std::min(lo, int(c[i + j * w + k]));
            }
        v[i] = InitVarFormula(nSum, s[i], hi, lo);
    }
}

// Pair codes that make the cell re-interpolation set a pixel on the rising, or the falling, diagonal.
constexpr int RISING = 1;
constexpr int FALLING = 3;

// The corners of the block at pWord (a map word, row length nStride) that the cell re-interpolation sets: top-left,
// top-right, bottom-left, bottom-right.
inline void CornerFlags(const uint16_t* pWord, ptrdiff_t nStride, uint8_t rgFlags[4])
{
    rgFlags[0] = X3Word::PairCode(pWord[-nStride - 1]) == RISING ? 1 : 0;
    rgFlags[1] = X3Word::PairCode(pWord[-nStride]) == FALLING ? 1 : 0;
    rgFlags[2] = X3Word::PairCode(pWord[-1]) == FALLING ? 1 : 0;
    rgFlags[3] = X3Word::PairCode(pWord[0]) == RISING ? 1 : 0;
}

// Blocks are set in chunks of this many, with their intermediate values in arrays on the stack.
constexpr int CHUNK = 128;

// The block values of up to CHUNK consecutive source pixels: s at the first source value (row length w), o at its
// block's top-left output value (row length W), v at its factor, pWord at its map word (row length w).
TREVIX_CLONES_AVX2 void CoarseBlockChunk(const uint16_t* s, uint16_t* o, const float* v, const uint16_t* pWord,
                                         ptrdiff_t w, ptrdiff_t W, int n)
{
    // The 3 x 3 means around the pixels of the three rows y - 1, y, y + 1, one column further each way.
    int rgMean[3][CHUNK + 2];
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < n + 2; i++)
        {
            const uint16_t* p = s + (r - 1) * w + (i - 1);
            int nSum = 0;
            for (int j = -1; j <= 1; j++)
                nSum += p[j * w - 1] + p[j * w] + p[j * w + 1];
            rgMean[r][i] = nSum / NEIGHBOURS;
        }
    // The nine neighbours in reading order (a0 .. a8) as offsets in the source, and where their means lie.
    const ptrdiff_t rgOffset[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
    float rgFactor[9][CHUNK];
    for (int k = 0; k < 9; k++)
    {
        if (k == 4)
            continue;
        const ptrdiff_t d = rgOffset[k];
        const int* pMean = rgMean[k / 3] + (k % 3);
        for (int i = 0; i < n; i++)
            rgFactor[k][i] = EstimateVarFormula(v[i], v[i + d], s[i], s[i + d], rgMean[1][i + 1], pMean[i]);
    }
    for (int i = 0; i < n; i++)
        rgFactor[4][i] = (rgFactor[3][i] + rgFactor[1][i] + rgFactor[5][i] + rgFactor[7][i]) / 4.0f;
    int rgValue[9][CHUNK];
    int rgLo[CHUNK], rgHi[CHUNK];
    for (int i = 0; i < n; i++)
    {
        rgLo[i] = s[i];
        rgHi[i] = s[i];
    }
    for (int k = 0; k < 9; k++)
    {
        const ptrdiff_t d = rgOffset[k];
        for (int i = 0; i < n; i++)
        {
            rgValue[k][i] = Deviated(s[i], s[i + d], rgMean[1][i + 1], rgFactor[k][i]);
            rgLo[i] = std::min(rgLo[i], int(s[i + d]));
            rgHi[i] = std::max(rgHi[i], int(s[i + d]));
        }
    }
    // Written block by block: corners the cell re-interpolation sets keep their values; then all nine are held to
    // the range of the 3 x 3 source values and the block's centre as it was.
    for (int i = 0; i < n; i++)
    {
        uint16_t* b = o + 3 * i;
        const int lo = std::min(rgLo[i], int(b[W + 1])), hi = std::max(rgHi[i], int(b[W + 1]));
        uint8_t rgFlags[4];
        CornerFlags(pWord + i, w, rgFlags);
        const ptrdiff_t rgPos[9] = {0, 1, 2, W, W + 1, W + 2, 2 * W, 2 * W + 1, 2 * W + 2};
        const bool rgKeep[9] = {rgFlags[0] != 0, false, rgFlags[1] != 0, false, false, false,
                                rgFlags[2] != 0, false, rgFlags[3] != 0};
        for (int k = 0; k < 9; k++)
        {
            const int nValue = rgKeep[k] ? b[rgPos[k]] : rgValue[k][i];
            b[rgPos[k]] = static_cast<uint16_t>(std::clamp(nValue, lo, hi));
        }
    }
}

// The blocks of n consecutive source pixels of one row, in chunks.
void CoarseBlockRun(const uint16_t* s, uint16_t* o, const float* v, const uint16_t* pWord, ptrdiff_t w, ptrdiff_t W,
                    int n)
{
    for (int i = 0; i < n; i += CHUNK)
    {
        const int m = std::min(CHUNK, n - i);
        CoarseBlockChunk(s + i, o + SCALE * i, v + i, pWord + i, w, W, m);
    }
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
    return EstimateVarFormula(fp, fn, a, b, c, d);
}

void CX3Enlarge::GetFracalInitVar(const uint16_t a[3][3], const uint16_t b[3][3], float* pVar)
{
    InitVarRun(&a[1][1], &b[1][1], pVar, 3, 1);
}

void CX3Enlarge::ValidPattern(const uint16_t /*a*/[3][3], int x, int y, uint8_t rgFlags[4])
{
    CornerFlags(m_chDirMap.GetBuffer(x, y), m_chDirMap.m_nWidth, rgFlags);
}

void CX3Enlarge::AdjustVarAndSetValues(const uint16_t* pSrc, uint16_t* pOut, const float* pVar, int nSrcWidth,
                                       int nOutWidth, int x, int y)
{
    CoarseBlockRun(pSrc, pOut, pVar, m_chDirMap.GetBuffer(x, y), nSrcWidth, nOutWidth, 1);
}

bool CX3Enlarge::CoarseInterpolate(CChannel16* pSrc, CChannel16* pDst)
{
    const int w = static_cast<int>(pSrc->m_nWidth), h = static_cast<int>(pSrc->m_nHeight);
    const ptrdiff_t W = pDst->m_nWidth;
    std::vector<float>& rgVar = m_rgVar;
    std::vector<uint16_t>& rgCentre = m_rgCentre;
    try
    {
        rgVar.assign(pSrc->m_nTotalPixel, VAR_MIN);
        rgCentre.resize(pSrc->m_nTotalPixel);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The block centres as the peak push left them, in the source's layout.
    for (int y = 0; y < h; y++)
    {
        const uint16_t* pCentre = pDst->GetBuffer(1, SCALE * y + 1);
        uint16_t* pOut = &rgCentre[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; x++)
            pOut[x] = pCentre[SCALE * x];
    }

    // The initial factors, from the source and those centres.
    bool bOk = RunPointRows(w, std::max(h - 2, 0), [&](int nFrom, int nTo) {
        for (int y = nFrom + 1; y < nTo + 1; y++)
        {
            const size_t i = static_cast<size_t>(y) * w + 1;
            InitVarRun(pSrc->GetBuffer(1, y), &rgCentre[i], &rgVar[i], w, w - 2);
        }
        return true;
    });

    // The pushed centres become the source values the blocks are set from (not column 0 nor the last row).
    for (int y = 0; y <= h - 2; y++)
        std::copy(&rgCentre[static_cast<size_t>(y) * w + 1], &rgCentre[static_cast<size_t>(y) * w + w],
                  pSrc->GetBuffer(1, y));

    // Each block reads the source, the factors and its own values only, and writes itself.
    bOk = bOk && RunPointRows(w, std::max(h - 2 * BLOCK_REACH, 0), [&](int nFrom, int nTo) {
        for (int y = nFrom + BLOCK_REACH; y < nTo + BLOCK_REACH; y++)
            CoarseBlockRun(pSrc->GetBuffer(BLOCK_REACH, y), pDst->GetBuffer(SCALE * BLOCK_REACH, SCALE * y),
                           &rgVar[static_cast<size_t>(y) * w + BLOCK_REACH], m_chDirMap.GetBuffer(BLOCK_REACH, y), w,
                           W, w - 2 * BLOCK_REACH);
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
