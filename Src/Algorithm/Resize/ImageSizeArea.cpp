// The reductions of CImageSize: the area-averaging reduction (a separable box with fractional end weights, then an
// optional sharpening) and the advanced resize that picks between it, the 5x5 matrix sampler and BilinearResize.
// The area reduction runs in row strips on the helper pool, each strip making both passes for its own rows; each
// output depends only on its own taps.
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Src/Algorithm/Resize/AreaHalving.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace
{
// Quality 100 keeps the box one destination pixel wide; each step below widens it by 1/400 pixel on each side.
constexpr double QUALITY_FULL = 100.0;
constexpr double QUALITY_WIDEN_DIVISOR = 400.0;
// Matrix spread of the advanced reduction: 2/3 of a destination pixel at quality 0 narrowing to 1/3 at 100.
constexpr double SPREAD_AT_QUALITY_0 = 0.666666;
constexpr double SPREAD_PER_QUALITY = 0.00333333;
constexpr int PERCENT_MAX = 100;
// Integer sums of 16-bit values stay within 32 bits up to this many taps.
constexpr int MAX_WHOLE_TAPS = 65536;
// A quotient of weighted sums lands a few units of the last place below an exact integer when the pixels are equal;
// this guard keeps a flat image flat through the truncation, far below any real fraction of a 16-bit level.
constexpr double TRUNCATION_GUARD = 1e-7;
// Strips are whole numbers of this many destination rows, so the rows that two strips both pass stay few.
constexpr int STRIP_ROWS = 32;
// Progress at destination rows l with l mod 100 = 10.
constexpr int AREA_PROGRESS_PERIOD = 100;
constexpr int AREA_PROGRESS_PHASE = 10;
// The blur behind the sharpening, and where its result lands.
constexpr int32_t SHARPEN_BLUR[9] = {4, 6, 4, 6, 8, 6, 4, 6, 4};
constexpr int32_t SHARPEN_BLUR_DIVISOR = 48;
constexpr int SHARPEN_BLUR_SIZE = 3;
constexpr int SHARPEN_BLUR_ANCHOR = 1;

using AREA_TAP = CImageSize::AREA_TAP;

inline int Percent(int n)
{
    return std::clamp(n, 0, PERCENT_MAX);
}

inline uint16_t TruncateQuotient(double dSum, double dWeightSum)
{
    return static_cast<uint16_t>(std::min(65535.0, std::trunc(dSum / dWeightSum + TRUNCATION_GUARD)));
}

// One pixel of a pass along a row: four components of the tap's source pixels summed with their weights (the four
// components move as one vector).
inline void SumTapPixel(const uint16_t* row, const AREA_TAP& t, bool bWhole, uint16_t* out)
{
    typedef uint16_t PIXEL __attribute__((vector_size(8)));
    typedef uint32_t QUAD __attribute__((vector_size(16)));
    typedef double DOUBLES __attribute__((vector_size(32)));
    auto load = [&](int k) {
        PIXEL p;
        std::memcpy(&p, row + 4 * static_cast<ptrdiff_t>(k), sizeof(p));
        return p;
    };
    if (bWhole)
    {
        QUAD sum = {0, 0, 0, 0};
        for (int k = t.nFirst; k <= t.nLast; k++)
            sum += __builtin_convertvector(load(k), QUAD);
        // The quotient by a shift when the count is a power of two, else in doubles: both are exact (the sum is
        // below 2^32), and neither leaves the vector as an integer division would.
        const uint32_t n = static_cast<uint32_t>(t.nLast - t.nFirst + 1);
        PIXEL v;
        if ((n & (n - 1)) == 0)
            v = __builtin_convertvector(sum >> static_cast<uint32_t>(__builtin_ctz(n)), PIXEL);
        else
            v = __builtin_convertvector(__builtin_convertvector(sum, DOUBLES) / static_cast<double>(n), PIXEL);
        std::memcpy(out, &v, sizeof(v));
        return;
    }
    DOUBLES sum = t.dFirstWeight * __builtin_convertvector(load(t.nFirst), DOUBLES);
    for (int k = t.nFirst + 1; k < t.nLast; k++)
        sum += __builtin_convertvector(load(k), DOUBLES);
    if (t.nLast > t.nFirst)
        sum += t.dLastWeight * __builtin_convertvector(load(t.nLast), DOUBLES);
    for (int c = 0; c < 4; c++)
        out[c] = TruncateQuotient(sum[c], t.dWeightSum);
}

// Whole rows of a pass down the columns: pSum accumulates n values of each tap row with its weight.
TREVIX_CLONES_AVX2 void AddRow(const uint16_t* row, double dWeight, int n, double* pSum)
{
    for (int i = 0; i < n; i++)
        pSum[i] += dWeight * row[i];
}

TREVIX_CLONES_AVX2 void AddWholeRow(const uint16_t* row, int n, uint32_t* pSum)
{
    for (int i = 0; i < n; i++)
        pSum[i] += row[i];
}

TREVIX_CLONES_AVX2 void StoreQuotients(const double* pSum, double dWeightSum, int n, uint16_t* out)
{
    for (int i = 0; i < n; i++)
        out[i] = TruncateQuotient(pSum[i], dWeightSum);
}

TREVIX_CLONES_AVX2 void StoreWholeQuotients(const uint32_t* pSum, uint32_t nCount, int n, uint16_t* out)
{
    // A power of two divides by a shift, any other count in doubles (exact for sums below 2^32): both vectorise,
    // an integer division would not.
    if ((nCount & (nCount - 1)) == 0)
    {
        const int nShift = __builtin_ctz(nCount);
        for (int i = 0; i < n; i++)
            out[i] = static_cast<uint16_t>(pSum[i] >> nShift);
        return;
    }
    const double dCount = nCount;
    for (int i = 0; i < n; i++)
        out[i] = static_cast<uint16_t>(static_cast<double>(pSum[i]) / dCount);
}
} // namespace

uint16_t CImageSize::GetSharpValue(uint16_t nBlur, uint16_t nOrig, int nStrength)
{
    const int nDiff = static_cast<int>(nOrig) - static_cast<int>(nBlur);
    const int t = std::abs(nDiff) * nStrength / PERCENT_MAX;
    const int v = nDiff >= 0 ? nOrig + t : nOrig - t / 2;
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

bool CImageSize::BuildAreaTaps(int nSrc, int nDst, double dWiden, std::vector<AREA_TAP>& taps)
{
    taps.resize(static_cast<size_t>(nDst));
    bool bWhole = true;
    const double dLast = nSrc - 1;
    for (int j = 0; j < nDst; j++)
    {
        const double a = std::max((j - 0.5 - dWiden) * nSrc / nDst, 0.0);
        const double b = std::min((j + 0.5 + dWiden) * nSrc / nDst, dLast);
        AREA_TAP t;
        t.nFirst = static_cast<int32_t>(a);
        t.nLast = static_cast<int32_t>(b);
        t.dLastWeight = b - t.nLast;
        t.dFirstWeight = t.nFirst == t.nLast ? t.dLastWeight : 1 - (a - t.nFirst);
        // A last pixel of weight 0 adds an exact zero: leave it out, its neighbour then ends the box with weight 1.
        if (t.nLast > t.nFirst && t.dLastWeight == 0)
        {
            t.nLast--;
            t.dLastWeight = t.nLast > t.nFirst ? 1.0 : t.dFirstWeight;
        }
        // The box always holds some weight (b - a is at least one source pixel), but never divide by zero.
        if (t.dFirstWeight <= 0 && t.nLast == t.nFirst)
            t.dFirstWeight = t.dLastWeight = 1.0;
        // Summed in the order of the pixels, as the weighted values are.
        t.dWeightSum = t.dFirstWeight;
        for (int k = t.nFirst + 1; k < t.nLast; k++)
            t.dWeightSum += 1.0;
        if (t.nLast > t.nFirst)
            t.dWeightSum += t.dLastWeight;
        bWhole = bWhole && t.dFirstWeight == 1.0 && t.dLastWeight == 1.0 && t.nLast - t.nFirst < MAX_WHOLE_TAPS;
        taps[j] = t;
    }
    return bWhole;
}

bool CImageSize::AverageScaleDown(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (nWidth >= W || nHeight >= H)
        return false;
    const double dWiden = (QUALITY_FULL - Percent(m_Param.m_nQuality)) / QUALITY_WIDEN_DIVISOR;
    try
    {
        // Along the rows into 16-bit values, then down the columns. Each strip makes the row-pass rows its
        // destination rows need in a buffer of its own, so no intermediate image of the whole picture is made.
        std::vector<AREA_TAP> columns, rows;
        const bool bWholeColumns = BuildAreaTaps(W, nWidth, dWiden, columns);
        const bool bWholeRows = BuildAreaTaps(H, nHeight, dWiden, rows);
        if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
            return false;
        m_job = JOB();
        m_job.nKind = JOB_AREA;
        m_job.pAreaColumnTaps = columns.data();
        m_job.pAreaRowTaps = rows.data();
        m_job.bWholeColumnWeights = bWholeColumns;
        m_job.bWholeRowWeights = bWholeRows;
        m_job.bHalvingColumns = AreaHalving::IsHalving(columns);
        m_job.bHalvingRows = AreaHalving::IsHalving(rows);
        m_job.pAreaSrc = pSrc;
        m_job.pAreaDst = pDst;
        if (!RunRowStrips(nHeight, static_cast<uint64_t>(W) * H, STRIP_ROWS))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    SetProgress(m_nSubProgEnd);
    const int nSharpen = Percent(m_Param.m_nSharpen);
    if (nSharpen == 0 || nWidth < 3 || nHeight < 3)
        return true;
    // Detail against a small blur, on the colour components of the inner pixels only.
    CPatternProcess blur;
    CHalvicImage16 blurred;
    if (!blur.SetPattern(SHARPEN_BLUR, SHARPEN_BLUR_DIVISOR, SHARPEN_BLUR_SIZE, SHARPEN_BLUR_SIZE, SHARPEN_BLUR_ANCHOR,
                         SHARPEN_BLUR_ANCHOR) ||
        !blur.Apply(pDst, &blurred, 0, -1))
        return false;
    for (int y = 1; y < nHeight - 1; y++)
    {
        CPixel16* out = pDst->GetBuffer(0, y);
        const CPixel16* soft = blurred.GetBuffer(0, y);
        for (int x = 1; x < nWidth - 1; x++)
        {
            out[x].b = GetSharpValue(soft[x].b, out[x].b, nSharpen);
            out[x].g = GetSharpValue(soft[x].g, out[x].g, nSharpen);
            out[x].r = GetSharpValue(soft[x].r, out[x].r, nSharpen);
        }
    }
    return true;
}

bool CImageSize::ProcessAreaRows(int nFrom, int nTo)
{
    const int w = static_cast<int>(m_job.pAreaDst->m_nWidth), h = static_cast<int>(m_job.pAreaDst->m_nHeight);
    const int n = 4 * w;
    const int nRange = m_nSubProgEnd - m_nSubProgStart;
    auto sourceRow = [&](int r) { return reinterpret_cast<const uint16_t*>(m_job.pAreaSrc->GetBuffer(0, r)); };
    if (m_job.bHalvingColumns && m_job.bHalvingRows)
    {
        // Both passes at once from source rows 2l - 1 and 2l (row 0 alone for l = 0).
        for (int l = nFrom; l < nTo; l++)
        {
            AreaHalving::HalveRows(reinterpret_cast<uint16_t*>(m_job.pAreaDst->GetBuffer(0, l)),
                                   sourceRow(l == 0 ? 0 : 2 * l - 1), sourceRow(2 * l), w);
            if (l % AREA_PROGRESS_PERIOD == AREA_PROGRESS_PHASE &&
                ReportAndCheckAbort(m_nSubProgStart + static_cast<int>(static_cast<int64_t>(l) * nRange / h)))
                return true;
        }
        return true;
    }
    // The row-pass rows the destination rows take, made as they are first needed into a ring: a destination row's
    // taps are at most nRing consecutive rows and move down with the row, so they never share a slot.
    int nRing = 1;
    for (int l = nFrom; l < nTo; l++)
        nRing = std::max(nRing, m_job.pAreaRowTaps[l].nLast - m_job.pAreaRowTaps[l].nFirst + 1);
    // Left uninitialised: every row is passed before it is read.
    std::unique_ptr<uint16_t[]> ring(new uint16_t[static_cast<size_t>(nRing) * n]);
    std::vector<int> rgSlotRow(static_cast<size_t>(nRing), -1);
    auto row = [&](int r) {
        const int nSlot = r % nRing;
        uint16_t* out = ring.get() + static_cast<size_t>(nSlot) * n;
        if (rgSlotRow[nSlot] != r)
        {
            const uint16_t* src = sourceRow(r);
            if (m_job.bHalvingColumns)
                AreaHalving::HalveRows(out, src, src, w);
            else
                for (int j = 0; j < w; j++)
                    SumTapPixel(src, m_job.pAreaColumnTaps[j], m_job.bWholeColumnWeights,
                                out + 4 * static_cast<ptrdiff_t>(j));
            rgSlotRow[nSlot] = r;
        }
        return static_cast<const uint16_t*>(out);
    };
    std::vector<double> sums;
    std::vector<uint32_t> wholeSums;
    if (m_job.bWholeRowWeights)
        wholeSums.resize(static_cast<size_t>(n));
    else
        sums.resize(static_cast<size_t>(n));
    for (int l = nFrom; l < nTo; l++)
    {
        const AREA_TAP& t = m_job.pAreaRowTaps[l];
        uint16_t* out = reinterpret_cast<uint16_t*>(m_job.pAreaDst->GetBuffer(0, l));
        if (m_job.bWholeRowWeights)
        {
            std::fill(wholeSums.begin(), wholeSums.end(), 0u);
            for (int k = t.nFirst; k <= t.nLast; k++)
                AddWholeRow(row(k), n, wholeSums.data());
            StoreWholeQuotients(wholeSums.data(), static_cast<uint32_t>(t.nLast - t.nFirst + 1), n, out);
        }
        else
        {
            // The same order of terms as along the rows: first pixel, the whole ones, the last.
            std::fill(sums.begin(), sums.end(), 0.0);
            AddRow(row(t.nFirst), t.dFirstWeight, n, sums.data());
            for (int k = t.nFirst + 1; k < t.nLast; k++)
                AddRow(row(k), 1.0, n, sums.data());
            if (t.nLast > t.nFirst)
                AddRow(row(t.nLast), t.dLastWeight, n, sums.data());
            StoreQuotients(sums.data(), t.dWeightSum, n, out);
        }
        if (l % AREA_PROGRESS_PERIOD == AREA_PROGRESS_PHASE &&
            ReportAndCheckAbort(m_nSubProgStart + static_cast<int>(static_cast<int64_t>(l) * nRange / h)))
            return true;
    }
    return true;
}

bool CImageSize::AdvancedResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (nWidth == W && nHeight == H)
        return pDst->DuplicateFrom(pSrc);
    const double fx = static_cast<double>(nWidth) / W, fy = static_cast<double>(nHeight) / H;
    const double f = std::max(fx, fy);
    if (f > 1)
        return EnlargeInBands(pSrc, pDst, nWidth, nHeight);
    if (f == 1)
        return BilinearResize(pSrc, pDst, nWidth, nHeight);
    // A reduction on both axes: the horizontal factor alone picks the sampler.
    if (fx <= 0.5)
        return AverageScaleDown(pSrc, pDst, nWidth, nHeight);
    double m[5][5];
    PrepareScaleMatrix(m, Percent(m_Param.m_nSharpen));
    const double dSpread = SPREAD_AT_QUALITY_0 - Percent(m_Param.m_nQuality) * SPREAD_PER_QUALITY;
    return MatrixResize(pSrc, pDst, nWidth, nHeight, m, dSpread);
}
