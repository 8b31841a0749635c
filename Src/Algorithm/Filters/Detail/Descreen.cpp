// Strips of 256 rows overlap by 32 and tiles of 256 columns step by 192, each tile reading what the previous one
// wrote; strip rows beyond the image are mirrored by the framework. A tile shorter than 256 rows repeats its last
// row downward. The transforms are orthonormal, so a plane that is not cleaned comes back to its 8-bit values.
#include "Src/Algorithm/Filters/Detail/Descreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Transform.h"

static_assert(sizeof(CDescreen::_PARAM_) == 16, "the descreen record is 16 bytes");
static_assert(offsetof(CDescreen::_PARAM_, m_nScreenSize) == 4 && offsetof(CDescreen::_PARAM_, m_nStrength) == 8 &&
                  offsetof(CDescreen::_PARAM_, m_bLumaOnly) == 12,
              "descreen record offsets");

namespace
{
constexpr int TILE_LOG2 = 8;
constexpr int TILE = CDescreen::TILE;
constexpr int TILE_STEP = TILE - 2 * CDescreen::OVERLAP; // 192 columns of each tile are its own
constexpr int BANDS = CDescreen::BANDS;
// A coefficient counts toward the robust mean while below this multiple of its band's plain mean.
constexpr double ROBUST_FACTOR = 4.0;
// Ratios above this multiple of the threshold remove a coefficient outright.
constexpr double REMOVE_FACTOR = 1.8;
// Cut-off bands of the three screen sizes: 256 / 3, 256 / 5, 256 / 12.
constexpr int CUT_OFF[3] = {256 / 3, 256 / 5, 256 / 12};
// Side of the square blocks in which a plane's magnitudes are turned.
constexpr int TRANSPOSE_BLOCK = 16;
// Colour slots of the planes: red (or luma), green, blue.
constexpr int PLANE_SLOTS[3] = {2, 1, 0};

inline int Band(int u, int v)
{
    return (u + v) / 2;
}

inline uint16_t& Slot(CPixel16& p, int nSlot)
{
    return reinterpret_cast<uint16_t*>(&p)[nSlot];
}

// Source column of tile column c (may lie outside the image): mirrored at both edges.
inline int MirrorColumn(int c, int nWidth)
{
    c = std::abs(c);
    if (c > nWidth - 1)
        c = std::max(0, 2 * nWidth - c - 2);
    return c;
}

// A transformed value back to an 8-bit level, for any double (a damaged strength can make a tile infinite).
inline int ToLevel(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v + 0.5, 0.0, 255.0));
}
} // namespace

CDescreen::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CDescreen::CDescreen()
{
    m_nBorderMode = BORDER_MIRROR;
}

CDescreen::~CDescreen() = default;

int CDescreen::CutOffBand(int nScreenSize)
{
    return nScreenSize >= 0 && nScreenSize <= 2 ? CUT_OFF[nScreenSize] : BANDS;
}

void CDescreen::GetAverageMap(const double* pMagnitudes, double* pMeans)
{
    double rgSum[BANDS] = {};
    int rgCount[BANDS] = {};
    for (int u = 0; u < TILE; u++)
        for (int v = 0; v < TILE; v++)
        {
            rgSum[Band(u, v)] += pMagnitudes[u * TILE + v];
            rgCount[Band(u, v)]++;
        }
    double rgLimit[BANDS];
    for (int b = 0; b < BANDS; b++)
    {
        rgLimit[b] = rgCount[b] ? ROBUST_FACTOR * rgSum[b] / rgCount[b] : 0.0;
        rgSum[b] = 0;
        rgCount[b] = 0;
    }
    for (int u = 0; u < TILE; u++)
        for (int v = 0; v < TILE; v++)
        {
            const double m = pMagnitudes[u * TILE + v];
            const int b = Band(u, v);
            if (m < rgLimit[b])
            {
                rgSum[b] += m;
                rgCount[b]++;
            }
        }
    for (int b = 0; b < BANDS; b++)
        pMeans[b] = rgCount[b] ? rgSum[b] / rgCount[b] : 0.0;
}

void CDescreen::CleanPanel(CTransform* pPlane) const
{
    const int T = CutOffBand(m_Param.m_nScreenSize);
    // The magnitudes go into the band statistics with u (the plane's column) as the outer index: the plane is
    // turned in square blocks that stay in the first-level cache.
    std::vector<double> rgMagnitude(size_t(TILE) * TILE);
    for (int v0 = 0; v0 < TILE; v0 += TRANSPOSE_BLOCK)
        for (int u0 = 0; u0 < TILE; u0 += TRANSPOSE_BLOCK)
            for (int v = v0; v < v0 + TRANSPOSE_BLOCK; v++)
            {
                const double* pRow = pPlane->GetResultBuf(0, v);
                for (int u = u0; u < u0 + TRANSPOSE_BLOCK; u++)
                    rgMagnitude[u * TILE + v] = std::fabs(pRow[u]);
            }
    double rgMean[BANDS];
    GetAverageMap(rgMagnitude.data(), rgMean);
    const double s = m_Param.m_nStrength;
    const double t = (100.0 - s) / 40.0 + 1.0;
    const double k = s / 10.0;
    // Each coefficient is damped on its own, so the plane is walked row by row.
    for (int v = 0; v < TILE; v++)
    {
        double* pRow = pPlane->GetResultBuf(0, v);
        for (int u = std::max(0, 2 * (T + 1) - v); u < TILE; u++)
        {
            const int b = Band(u, v);
            if (b <= T)
                continue;
            const double m = std::fabs(pRow[u]);
            const double dMean = rgMean[b];
            double ratio = 0;
            if (!(dMean > m))
                ratio = dMean > 0 ? m / dMean : (m > 0 ? INFINITY : 0.0);
            if (ratio > REMOVE_FACTOR * t)
                pRow[u] = 0;
            else if (ratio > t)
                pRow[u] /= 1 + (ratio - t) * k;
        }
    }
}

bool CDescreen::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    if (!SplitToTasks(OVERLAP, TILE))
        return false;
    return RunTasks();
}

bool CDescreen::DoProcess(ALGORITHM_TASK* pTask)
{
    if (AssertAbort())
        return true;
    CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    CORE_ASSERT(H <= TILE);
    if (H > TILE || (pDst != pSrc && !pDst->DuplicateFrom(pSrc)))
        return false;
    const bool bLuma = m_Param.m_bLumaOnly != 0;
    const int nPlanes = bLuma ? 1 : 3;
    if (bLuma)
        pDst->ToYUV();
    const bool bClean = CutOffBand(m_Param.m_nScreenSize) < BANDS;
    CTransform rgPlane[3];
    for (int p = 0; p < nPlanes; p++)
        if (!rgPlane[p].Create(TILE_LOG2))
            return false;

    // Each plane reads and writes only its own colour slot, so a tile's planes are all read in one pass over its
    // pixels before any is cleaned, and all written back in one pass after.
    const int nTiles = (W + TILE_STEP - 1) / TILE_STEP;
    int rgColumn[TILE];
    for (int j = 0; j < nTiles; j++)
    {
        const int nLeft = TILE_STEP * j - OVERLAP;
        for (int c = 0; c < TILE; c++)
            rgColumn[c] = MirrorColumn(nLeft + c, W);
        for (int k = 0; k < TILE; k++)
        {
            const CPixel16* pRow = pDst->GetBuffer(0, std::min(k, H - 1));
            for (int p = 0; p < nPlanes; p++)
            {
                const int nSlot = PLANE_SLOTS[p];
                double* pOut = rgPlane[p].GetResultBuf(0, k);
                for (int c = 0; c < TILE; c++)
                    pOut[c] = g_sRGBTab[reinterpret_cast<const uint16_t*>(&pRow[rgColumn[c]])[nSlot]];
            }
        }
        // Nothing above the cut-off: the transforms would give the same 8-bit values back.
        if (bClean)
            for (int p = 0; p < nPlanes; p++)
            {
                rgPlane[p].Dct(true);
                CleanPanel(&rgPlane[p]);
                rgPlane[p].Dct(false);
            }
        const int cFirst = std::max(0, -nLeft), cEnd = std::min(TILE, W - nLeft);
        for (int k = 0; k < H; k++)
        {
            CPixel16* pRow = pDst->GetBuffer(0, k);
            for (int p = 0; p < nPlanes; p++)
            {
                const int nSlot = PLANE_SLOTS[p];
                const double* pIn = rgPlane[p].GetResultBuf(0, k);
                for (int c = cFirst; c < cEnd; c++)
                    Slot(pRow[nLeft + c], nSlot) = g_sRGB[ToLevel(pIn[c])];
            }
        }
    }
    if (bLuma)
        pDst->ToRGB();
    return true;
}

SCHEME_STEP_ALGORITHM(32, CDescreen);
