// The fixed and adaptive methods and the halftone's last pass give each pixel its value from read-only planes, so
// their rows run as strips. Error diffusion and the halftone's cell quantising carry an error from pixel to pixel
// in row-major order and run on the worker alone.
#include "Src/Algorithm/Filters/Effects/Threshold.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Effects/EffectSource.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Random.h"
#include "Src/Algorithm/Resize/ImageSize.h"

static_assert(sizeof(CThreshold::_PARAM_) == 20, "the threshold record is 20 bytes");
static_assert(offsetof(CThreshold::_PARAM_, m_nMethod) == 4 && offsetof(CThreshold::_PARAM_, m_nThreshold) == 8 &&
                  offsetof(CThreshold::_PARAM_, m_nLevel) == 12 && offsetof(CThreshold::_PARAM_, m_nSize) == 16,
              "threshold record offsets");

namespace
{
constexpr int32_t THRESHOLD_DEFAULT = 30;
constexpr int32_t SIZE_DEFAULT = 5;
constexpr int FULL = 65535;
constexpr int HALF = 32768;

// Fixed method: the ramp reaches 20 levels per step of softness either side of the threshold; adaptive: 15.
constexpr int64_t FIXED_RAMP_STEP = 20;
constexpr int64_t ADAPTIVE_RAMP_STEP = 15;
// Adaptive method: the working copy's longer side, the blur of it, and the least local range (narrower ranges are
// widened towards the side away from their middle, so flat areas do not turn into noise).
constexpr int ADAPTIVE_SIDE = 100;
constexpr double ADAPTIVE_BLUR = 1.0;
constexpr int ADAPTIVE_MIN_RANGE = 30000;
// A window radius beyond the working copy's side changes nothing.
constexpr int ADAPTIVE_MAX_REACH = ADAPTIVE_SIDE + 1;

// Error diffusion: weights in percent to the pixels right, two right, below, two below and two below-right.
constexpr int DIFFUSE_NEAR = 28;
constexpr int DIFFUSE_FAR = 14;
// Jitter of each weight: (draw mod 16) - 8.
constexpr int JITTER_SPAN = 16;
constexpr int JITTER_OFFSET = 8;

// Halftone: 4 x 4 cells quantised in steps of 15 sRGB levels; the error goes 40 % right, 40 % down, 20 % diagonal.
constexpr int CELL = 4;
constexpr int CELL_STEP = 15;
constexpr int CELL_WEIGHT_SIDE = 40;
constexpr int CELL_WEIGHT_DIAGONAL = 20;
// The order in which a cell's pixels turn white as its level rises: from the centre outwards.
constexpr uint8_t DOT_ORDER[CELL][CELL] = {
    {13, 8, 12, 16},
    {9, 4, 3, 7},
    {5, 1, 2, 11},
    {14, 10, 6, 15},
};

constexpr int PROGRESS_ROWS = 100;

// The ramp: 0 below nLow, full from nHigh on, linear between.
inline uint16_t Ramp(int y, int64_t nLow, int64_t nHigh)
{
    if (y < nLow)
        return 0;
    if (y >= nHigh)
        return FULL;
    return static_cast<uint16_t>((y - nLow) * FULL / (nHigh - nLow));
}

inline void SetGrey(CPixel16& px, uint16_t v)
{
    px.r = px.g = px.b = v;
}

// A ramp pixel: the grey value with the source pixel's alpha, written whole.
inline void SetGrey(CPixel16& px, uint16_t v, const CPixel16& source)
{
    px = CPixel16(v, v, v, source.a);
}

// One step of the fast bilinear enlargement: a + w (b - a) / 256, cut to 16 bits.
inline uint16_t Blend16(int a, int b, int w)
{
    return static_cast<uint16_t>(a + ((w * (b - a)) >> 8));
}

// A threshold and softness for which the adaptive ramp's sums fit in 32 bits: (max - min) x threshold and the
// centre +- step x softness.
constexpr int32_t NARROW_THRESHOLD = 32767;
constexpr int32_t NARROW_LEVEL = 1000000;

// One row of the adaptive method, for a threshold and softness within the narrow bounds: each pixel's grey through
// the ramp around threshold percent of the way from its local min to its local max, the bounds blended down from
// two rows of the bounds plane. The same values as the general row, in 32-bit sums the compiler can put in vectors.
TREVIX_CLONES_AVX2 void AdaptiveRampRow(const CPixel16* pIn, const CPixel16* pLow, const CPixel16* pHigh, int nWeight,
                                        int nWidth, int32_t nThreshold, int32_t nLevel, CPixel16* pOut)
{
    const int32_t nReach = static_cast<int32_t>(ADAPTIVE_RAMP_STEP) * nLevel;
    for (int x = 0; x < nWidth; x++)
    {
        const int32_t mx = Blend16(pLow[x].r, pHigh[x].r, nWeight);
        const int32_t mn = Blend16(pLow[x].g, pHigh[x].g, nWeight);
        const int32_t nCentre = mn + (mx - mn) * nThreshold / 100;
        const int32_t nRampLow = std::max<int32_t>(0, nCentre - nReach);
        const int32_t nRampHigh = std::min<int32_t>(FULL, nCentre + nReach);
        const int32_t y = (3 * int32_t(pIn[x].r) + 6 * int32_t(pIn[x].g) + int32_t(pIn[x].b)) / 10;
        uint16_t v = y < nRampLow ? 0 : FULL;
        if (y >= nRampLow && y < nRampHigh)
            v = static_cast<uint16_t>(int64_t(y - nRampLow) * FULL / (nRampHigh - nRampLow));
        SetGrey(pOut[x], v, pIn[x]);
    }
}
} // namespace

void AddDif(CPixel16* pPixel, int nError, int nWeight, int nDraw)
{
    const int w = nWeight + nDraw % JITTER_SPAN - JITTER_OFFSET;
    if (w <= 0)
        return;
    pPixel->a = static_cast<uint16_t>(std::clamp(pPixel->a + nError * w / 100, 0, FULL));
}

void AddDif(uint8_t* pValue, int nError, int nWeight)
{
    *pValue = static_cast<uint8_t>(std::clamp(*pValue + nError * nWeight / 100, 0, 255));
}

CThreshold::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_nThreshold = THRESHOLD_DEFAULT;
    m_nSize = SIZE_DEFAULT;
}

CThreshold::CThreshold() = default;

CThreshold::~CThreshold() = default;

bool CThreshold::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    // The ramp methods write every component of every row (alpha from the source), so a separate destination
    // needs no copy of the source first; it gets one only when the rows were not all written.
    const bool bRamp = m_Param.m_nMethod == METHOD_FIXED || m_Param.m_nMethod == METHOD_ADAPTIVE;
    const bool bCopyLater = bRamp && m_pDstImage != m_pSrcImage;
    if (bCopyLater)
        m_pSource = m_pDstImage->Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight) ? m_pSrcImage : nullptr;
    else
        m_pSource = CopySourceToDestination(m_pSrcImage, m_pDstImage, m_imgSourceCopy);
    if (m_pSource == nullptr)
        return false;
    m_pTarget = m_pDstImage;
    m_bRowsWritten = false;
    switch (m_Param.m_nMethod)
    {
    case METHOD_FIXED: NormalBW(); break;
    case METHOD_ADAPTIVE: AdaptiveBW(); break;
    case METHOD_DIFFUSE: ShakeBW(); break;
    case METHOD_HALFTONE: HalftoneBW(); break;
    default: break; // an unknown method keeps the copy
    }
    if (bCopyLater && !m_bRowsWritten)
        m_pDstImage->DuplicateFrom(m_pSrcImage); // same size: no allocation
    m_imgSourceCopy.Free();
    m_pBounds = nullptr;
    m_pCells = nullptr;
    SetProgress(100);
    return true;
}

bool CThreshold::ProcessRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth);
    for (int y = nFrom; y < nTo; y++)
    {
        CPixel16* pOut = m_pTarget->GetBuffer(0, y);
        if (m_stage == STAGE::HALFTONE)
        {
            const uint8_t* pCells = m_pCells + static_cast<size_t>(y / CELL) * m_nCellsWide;
            const uint8_t* pOrder = DOT_ORDER[y % CELL];
            for (int x = 0; x < W; x++)
                SetGrey(pOut[x], pCells[x / CELL] >= pOrder[x % CELL] ? FULL : 0);
            continue;
        }
        const CPixel16* pIn = m_pSource->GetBuffer(0, y);
        if (m_pBounds == nullptr)
        {
            for (int x = 0; x < W; x++)
                SetGrey(pOut[x], Ramp(pIn[x].GetGray2(), m_nFixedLow, m_nFixedHigh), pIn[x]);
            continue;
        }
        const CImageSize::TAP& tap = m_rgBoundRows[static_cast<size_t>(y)];
        const CPixel16* pLow = m_pBounds->GetBuffer(0, tap.nLow);
        const CPixel16* pHigh = m_pBounds->GetBuffer(0, tap.nHigh);
        const int nWeight = tap.nWeight;
        if (m_Param.m_nThreshold >= -NARROW_THRESHOLD && m_Param.m_nThreshold <= NARROW_THRESHOLD &&
            m_Param.m_nLevel >= -NARROW_LEVEL && m_Param.m_nLevel <= NARROW_LEVEL)
        {
            AdaptiveRampRow(pIn, pLow, pHigh, nWeight, W, m_Param.m_nThreshold, m_Param.m_nLevel, pOut);
            continue;
        }
        const int64_t nLevel = m_Param.m_nLevel;
        for (int x = 0; x < W; x++)
        {
            const int64_t mx = Blend16(pLow[x].r, pHigh[x].r, nWeight);
            const int64_t mn = Blend16(pLow[x].g, pHigh[x].g, nWeight);
            const int64_t nCentre = mn + (mx - mn) * m_Param.m_nThreshold / 100;
            const int64_t nLow = std::max<int64_t>(0, nCentre - ADAPTIVE_RAMP_STEP * nLevel);
            const int64_t nHigh = std::min<int64_t>(FULL, nCentre + ADAPTIVE_RAMP_STEP * nLevel);
            SetGrey(pOut[x], Ramp(pIn[x].GetGray2(), nLow, nHigh), pIn[x]);
        }
    }
    if (m_stage == STAGE::RAMP)
        m_nRampRows += nTo - nFrom;
    return true;
}

void CThreshold::NormalBW()
{
    // Wide arithmetic: a stored record may hold any 32-bit values.
    const int64_t T = int64_t(m_Param.m_nThreshold) * FULL / 100;
    m_nFixedLow = static_cast<int>(std::clamp<int64_t>(T - FIXED_RAMP_STEP * m_Param.m_nLevel, 0, INT32_MAX));
    m_nFixedHigh = static_cast<int>(std::clamp<int64_t>(T + FIXED_RAMP_STEP * m_Param.m_nLevel, INT32_MIN, FULL));
    m_pBounds = nullptr;
    m_stage = STAGE::RAMP;
    m_nRampRows = 0;
    RunRowStrips(static_cast<int>(m_pTarget->m_nHeight), m_pTarget->m_nTotalPixel);
    m_bRowsWritten = m_nRampRows == static_cast<int>(m_pTarget->m_nHeight);
}

void CThreshold::AdaptiveBW()
{
    const int W = static_cast<int>(m_pSource->m_nWidth), H = static_cast<int>(m_pSource->m_nHeight);
    const int nLong = std::max(W, H);
    // A very long thin picture keeps at least one pixel across.
    const int w = std::max(1, static_cast<int>(int64_t(W) * ADAPTIVE_SIDE / nLong));
    const int h = std::max(1, static_cast<int>(int64_t(H) * ADAPTIVE_SIDE / nLong));
    CHalvicImage16 small, blurred;
    CImageSize sizer;
    sizer.SetProgressInfo(this, 0, 10);
    if (!sizer.BicubicResize(m_pSource, &small, w, h, CImageSize::CUBIC_B, CImageSize::CUBIC_C))
        return;
    SetProgress(10);
    if (AssertAbort())
        return;
    CGaussBlur blur;
    if (!blur.GaussBlur(&small, &blurred, ADAPTIVE_BLUR))
        return;
    for (uint32_t i = 0; i < blurred.m_nTotalPixel; i++)
        blurred.m_pBits[i].a = static_cast<uint16_t>(blurred.m_pBits[i].GetGray2());
    SetProgress(20);
    if (AssertAbort())
        return;

    const int R = static_cast<int>(std::clamp<int64_t>(int64_t(m_Param.m_nSize) / 5 + 1, 1, ADAPTIVE_MAX_REACH));
    for (int y = 0; y < h; y++)
    {
        const int yFirst = std::max(0, y - R), yEnd = std::min(y + R, h);
        for (int x = 0; x < w; x++)
        {
            const int xFirst = std::max(0, x - R), xEnd = std::min(x + R, w);
            int mx = 0, mn = FULL;
            for (int j = yFirst; j < yEnd; j++)
            {
                const CPixel16* pRow = blurred.GetBuffer(0, j);
                for (int i = xFirst; i < xEnd; i++)
                {
                    mx = std::max<int>(mx, pRow[i].a);
                    mn = std::min<int>(mn, pRow[i].a);
                }
            }
            if (mx - mn < ADAPTIVE_MIN_RANGE)
            {
                const int d = ADAPTIVE_MIN_RANGE - (mx - mn);
                if ((mx + mn) / 2 > HALF)
                    mn -= d;
                else
                    mx += d;
                mx = std::min(mx, FULL);
                mn = std::max(0, mn - d / 2);
            }
            CPixel16& px = *small.GetBuffer(x, y);
            px.r = static_cast<uint16_t>(mx);
            px.g = static_cast<uint16_t>(mn);
            px.b = 0;
            px.a = 0;
        }
    }
    blurred.Free();
    SetProgress(50);
    if (AssertAbort())
        return;
    // The picture's bounds are the working copy's enlarged to the picture's size. An enlargement on both axes (the
    // fast bilinear one) is made here a row at a time by the strips, from the working copy's rows enlarged across
    // once; any other size is resized whole and its rows taken as they are.
    CHalvicImage16 bounds;
    try
    {
        if (W > w && H > h)
        {
            const std::vector<CImageSize::TAP> rgColumns = CImageSize::FastBilinearTaps(W, w);
            m_rgBoundRows = CImageSize::FastBilinearTaps(H, h);
            if (!bounds.Create(static_cast<uint32_t>(W), static_cast<uint32_t>(h)))
                return;
            for (int y = 0; y < h; y++)
            {
                const CPixel16* pIn = small.GetBuffer(0, y);
                CPixel16* pOut = bounds.GetBuffer(0, y);
                for (int x = 0; x < W; x++)
                {
                    const CImageSize::TAP& tap = rgColumns[static_cast<size_t>(x)];
                    pOut[x].r = Blend16(pIn[tap.nLow].r, pIn[tap.nHigh].r, tap.nWeight);
                    pOut[x].g = Blend16(pIn[tap.nLow].g, pIn[tap.nHigh].g, tap.nWeight);
                }
            }
        }
        else
        {
            sizer.SetProgressInfo(this, 50, 80);
            if (!sizer.FastBilinearResize(&small, &bounds, W, H))
                return;
            m_rgBoundRows.resize(static_cast<size_t>(H));
            for (int y = 0; y < H; y++)
                m_rgBoundRows[static_cast<size_t>(y)] = {y, y, 0};
        }
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    SetProgress(80);
    if (AssertAbort())
        return;
    m_pBounds = &bounds;
    m_stage = STAGE::RAMP;
    m_nRampRows = 0;
    RunRowStrips(H, m_pTarget->m_nTotalPixel);
    m_bRowsWritten = m_nRampRows == H;
    m_pBounds = nullptr;
    m_rgBoundRows = {};
}

void CThreshold::ShakeBW()
{
    CHalvicImage16* pDst = m_pTarget;
    const int W = static_cast<int>(pDst->m_nWidth), H = static_cast<int>(pDst->m_nHeight);
    for (uint32_t i = 0; i < pDst->m_nTotalPixel; i++)
        pDst->m_pBits[i].a = static_cast<uint16_t>(m_pSource->m_pBits[i].GetGray2());
    CRandom random(m_uSeed != 0 ? m_uSeed : CRandom::FreshSeed());
    for (int y = 0; y < H; y++)
    {
        CPixel16* pRow = pDst->GetBuffer(0, y);
        const bool bDown = y < H - 2;
        for (int x = 0; x < W; x++)
        {
            const int b = pRow[x].a;
            const int e = b > HALF ? b - FULL : b;
            SetGrey(pRow[x], b > HALF ? FULL : 0);
            if (e == 0)
                continue;
            // One draw gives the jitter of all five weights, four bits each.
            const int nDraw = random.Next();
            const bool bRight = x < W - 2;
            if (bRight)
            {
                AddDif(pRow + x + 1, e, DIFFUSE_NEAR, nDraw);
                AddDif(pRow + x + 2, e, DIFFUSE_FAR, nDraw >> 4);
            }
            if (bDown)
            {
                AddDif(pRow + x + W, e, DIFFUSE_NEAR, nDraw >> 8);
                AddDif(pRow + x + 2 * W, e, DIFFUSE_FAR, nDraw >> 12);
                if (bRight)
                    AddDif(pRow + x + 2 * W + 2, e, DIFFUSE_FAR, nDraw >> 16);
            }
        }
        if (y % PROGRESS_ROWS == 0)
            SetProgress(static_cast<int>(int64_t(95) * y / H));
    }
    for (uint32_t i = 0; i < pDst->m_nTotalPixel; i++)
        pDst->m_pBits[i].a = m_pSource->m_pBits[i].a;
}

void CThreshold::HalftoneBW()
{
    const int W = static_cast<int>(m_pSource->m_nWidth), H = static_cast<int>(m_pSource->m_nHeight);
    const int cw = (W + CELL - 1) / CELL, ch = (H + CELL - 1) / CELL;
    std::vector<uint8_t> rgCells;
    try
    {
        rgCells.assign(static_cast<size_t>(cw) * ch, 0);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    for (int cy = 0; cy < ch; cy++)
        for (int cx = 0; cx < cw; cx++)
        {
            const int x0 = cx * CELL, y0 = cy * CELL;
            const int x1 = std::min(x0 + CELL, W), y1 = std::min(y0 + CELL, H);
            int64_t nSum = 0;
            for (int y = y0; y < y1; y++)
            {
                const CPixel16* pRow = m_pSource->GetBuffer(0, y);
                for (int x = x0; x < x1; x++)
                    nSum += pRow[x].GetGray2();
            }
            rgCells[static_cast<size_t>(cy) * cw + cx] = g_sRGBTab[nSum / ((x1 - x0) * (y1 - y0))];
        }
    SetProgress(10);
    for (int cy = 0; cy < ch; cy++)
    {
        uint8_t* pRow = &rgCells[static_cast<size_t>(cy) * cw];
        for (int cx = 0; cx < cw; cx++)
        {
            const int v = pRow[cx];
            const int q = v / CELL_STEP;
            const int e = v - CELL_STEP * q;
            pRow[cx] = static_cast<uint8_t>(q);
            if (cx + 1 < cw)
                AddDif(pRow + cx + 1, e, CELL_WEIGHT_SIDE);
            if (cy + 1 < ch)
            {
                AddDif(pRow + cx + cw, e, CELL_WEIGHT_SIDE);
                if (cx + 1 < cw)
                    AddDif(pRow + cx + cw + 1, e, CELL_WEIGHT_DIAGONAL);
            }
        }
    }
    SetProgress(50);
    m_pCells = rgCells.data();
    m_nCellsWide = cw;
    m_stage = STAGE::HALFTONE;
    TempModifyProgressRange(50, 100);
    RunRowStrips(H, m_pTarget->m_nTotalPixel);
    RecoverPreviousProg();
    m_pCells = nullptr;
}

SCHEME_STEP_ALGORITHM(24, CThreshold);
