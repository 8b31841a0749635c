// The resize algorithm's record, the nearest-neighbour resampler and the two bilinear resamplers: the table-driven
// fast enlargement and the 5x5 matrix sampler behind BilinearResize (also with sharpening weights and any spread, for
// the advanced reduction). All run their rows in strips on the helper pool when the image is large. The bilinear
// ones are separable in integers, giving exactly the per-pixel results: each source row is blended across once per
// strip into a row cache and the destination rows are blended or summed down from it; where every matrix sample falls
// on whole source columns (even-ratio reductions), rows are summed down first and the column sums added across, and
// an exact halving does both in one pass.
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>
#include "Src/Algorithm/Framework/SchemeStepTable.h"

namespace
{
constexpr uint16_t PARAM_SIZE = 48;
constexpr int32_t DEFAULT_ENHANCE = 1;
constexpr int32_t DEFAULT_QUALITY = 100;
// BilinearResize: samples at +-0.5 destination pixels.
constexpr double BILINEAR_SPREAD = 0.5;
// Rows at which BilinearResize reports progress and polls abort: i mod 40 = 10.
constexpr int PROGRESS_ROW_PERIOD = 40;
constexpr int PROGRESS_ROW_PHASE = 10;
// Divisor of the sharpening amount, and of the ring weight.
constexpr double SHARPEN_SCALE = 60.0;
constexpr double RING_SCALE = 32.0;

// One axis of a matrix sample: lower and upper neighbour (clamped to the last index) and the 8-bit weight taken
// after the clamping; a negative position reads index 0 with the weight 256.
struct AXIS
{
    int nLow, nHigh, nWeight;
};

inline AXIS SampleAxis(double f, int nSize)
{
    if (f < 0)
        return {0, 0, 256};
    // Positions are bounded by the destination size times the ratio; clamp before the conversion all the same.
    const double dLast = nSize - 1;
    const int nLow = static_cast<int>(std::min(f, dLast));
    const int nHigh = std::min(static_cast<int>(std::min(f, dLast + 1)) + 1, nSize - 1);
    const int nLowClamped = std::min(nLow, nSize - 1);
    return {nLowClamped, nHigh, static_cast<int>((std::min(f, dLast + 2) - nLowClamped) * 256)};
}

// Bilinear sample with 8-bit weights, each step cut to 16 bits.
inline uint16_t Lerp16(int a, int b, int w)
{
    return static_cast<uint16_t>(a + ((w * (b - a)) >> 8));
}

inline void SampleBilinear(const CHalvicImage16* pSrc, const AXIS& ax, const AXIS& ay, uint16_t rgOut[4])
{
    const uint16_t* p00 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nLow, ay.nLow));
    const uint16_t* p10 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nHigh, ay.nLow));
    const uint16_t* p01 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nLow, ay.nHigh));
    const uint16_t* p11 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nHigh, ay.nHigh));
    for (int c = 0; c < 4; c++)
    {
        const uint16_t top = Lerp16(p00[c], p10[c], ax.nWeight);
        const uint16_t bottom = Lerp16(p01[c], p11[c], ax.nWeight);
        rgOut[c] = Lerp16(top, bottom, ay.nWeight);
    }
}

// Row cache slots, more than the rows one destination row holds at once (the fast path two, the matrix path six,
// the matrix path with sharpening ten).
constexpr int FAST_CACHE_SLOTS = 3;
constexpr int MATRIX_CACHE_SLOTS = 8;
constexpr int FULL_MATRIX_CACHE_SLOTS = 12;
// Sample positions of the matrix sampler on each axis.
constexpr int MATRIX_TAPS = 5;
// Column chunks of the whole-pixel matrix path: destination pixels and the source pixels their sums cover.
constexpr int CHUNK_PIXELS = 256;
constexpr int CHUNK_SOURCE_PIXELS = 1024;

using TAP = CImageSize::TAP;

TAP MakeTap(const AXIS& a)
{
    // Blending a pixel with itself gives that pixel whatever the weight.
    return {a.nLow, a.nHigh, a.nLow == a.nHigh ? 0 : a.nWeight};
}

// The row kernels, built for AVX2 as well and picked at load time. Each is the per-pixel arithmetic of the samplers
// applied along a row, so they give exactly the same integers.

// out[j] = blend of the tap's two pixels of row for each of nTaps taps (four components each).
TREVIX_CLONES_AVX2 void BlendTaps(const uint16_t* row, const TAP* pTaps, int nTaps, uint16_t* out)
{
    // The four components of a tap as one vector: Lerp16 lane by lane.
    typedef uint16_t PIXEL __attribute__((vector_size(8)));
    typedef int32_t WIDE __attribute__((vector_size(16)));
    for (int j = 0; j < nTaps; j++)
    {
        PIXEL p, q;
        std::memcpy(&p, row + 4 * static_cast<ptrdiff_t>(pTaps[j].nLow), sizeof(p));
        std::memcpy(&q, row + 4 * static_cast<ptrdiff_t>(pTaps[j].nHigh), sizeof(q));
        const WIDE a = __builtin_convertvector(p, WIDE);
        const WIDE d = __builtin_convertvector(q, WIDE) - a;
        const PIXEL v = __builtin_convertvector(a + ((pTaps[j].nWeight * d) >> 8), PIXEL);
        std::memcpy(out + 4 * static_cast<ptrdiff_t>(j), &v, sizeof(v));
    }
}

TREVIX_CLONES_AVX2 void BlendRows(const uint16_t* a, const uint16_t* b, int w, int n, uint16_t* out)
{
    for (int i = 0; i < n; i++)
        out[i] = Lerp16(a[i], b[i], w);
}

// pSum[i] = the sum of three rows' values i: the samples of three rows on whole pixels.
TREVIX_CLONES_AVX2 void SumRows(const uint16_t* a, const uint16_t* b, const uint16_t* c, int n, uint32_t* pSum)
{
    for (int i = 0; i < n; i++)
        pSum[i] = static_cast<uint32_t>(a[i]) + b[i] + c[i];
}

// pSum[i] = the sum of three row samples i, each blended down from its lower row rgpLow[r] to its upper row
// rgpHigh[r] by rgWeight[r] (a weight of 0 with both rows equal gives the lower row).
TREVIX_CLONES_AVX2 void SumBlendedRows(const uint16_t* const rgpLow[3], const uint16_t* const rgpHigh[3],
                                       const int rgWeight[3], int n, uint32_t* pSum)
{
    const uint16_t *a0 = rgpLow[0], *a1 = rgpLow[1], *a2 = rgpLow[2];
    const uint16_t *b0 = rgpHigh[0], *b1 = rgpHigh[1], *b2 = rgpHigh[2];
    const int w0 = rgWeight[0], w1 = rgWeight[1], w2 = rgWeight[2];
    for (int i = 0; i < n; i++)
        pSum[i] = static_cast<uint32_t>(Lerp16(a0[i], b0[i], w0)) + Lerp16(a1[i], b1[i], w1) + Lerp16(a2[i], b2[i], w2);
}

// The matrix sampler's rounding of nine samples: trunc(S / 9 + 0.5) = (2 S + 9) / 18, since S / 9 is never within
// rounding of a half.
inline uint16_t MeanOfNine(uint32_t nSum)
{
    return static_cast<uint16_t>((2 * nSum + 9) / 18);
}

// Blended taps: pSum holds the three tap planes of n values each; out gets the mean of their nine samples.
TREVIX_CLONES_AVX2 void StorePlaneMeans(const uint32_t* pSum, int n, uint16_t* out)
{
    for (int i = 0; i < n; i++)
        out[i] = MeanOfNine(pSum[i] + pSum[n + i] + pSum[2 * n + i]);
}

TREVIX_CLONES_AVX2 void StoreMeans(const uint32_t* pSum, int n, uint16_t* out)
{
    for (int i = 0; i < n; i++)
        out[i] = MeanOfNine(pSum[i]);
}

// Whole-pixel taps: pColumnSums holds the three row samples of source pixels nBase.. summed; pixel j of pSum adds
// up the sums at its three column taps pTaps[j], pTaps[nStride + j], pTaps[2 nStride + j] (four components moved as
// one 16-byte vector).
TREVIX_CLONES_AVX2 void GatherColumnSums(const uint32_t* pColumnSums, int nBase, const TAP* pTaps, int nStride,
                                         int nCount, uint32_t* pSum)
{
    typedef uint32_t QUAD __attribute__((vector_size(16)));
    auto at = [&](const TAP& t) { return pColumnSums + 4 * static_cast<ptrdiff_t>(t.nLow - nBase); };
    for (int j = 0; j < nCount; j++)
    {
        QUAD a, b, c;
        std::memcpy(&a, at(pTaps[j]), sizeof(QUAD));
        std::memcpy(&b, at(pTaps[nStride + j]), sizeof(QUAD));
        std::memcpy(&c, at(pTaps[2 * nStride + j]), sizeof(QUAD));
        const QUAD q = a + b + c;
        std::memcpy(pSum + 4 * static_cast<ptrdiff_t>(j), &q, sizeof(QUAD));
    }
}

// pSum[i] += dWeight * v[i]: one sample plane of the matrix sampler added in. Kept plain (no target clones), so the
// double arithmetic is the same as in GetPixelByMatrix.
void AddWeighted(const uint16_t* v, double dWeight, int n, double* pSum)
{
    for (int i = 0; i < n; i++)
        pSum[i] += dWeight * v[i];
}

// The matrix sampler's rounding: trunc(sum + 0.5) clamped to 0..65535.
void StoreRounded(const double* pSum, int n, uint16_t* out)
{
    for (int i = 0; i < n; i++)
        out[i] = static_cast<uint16_t>(std::clamp(std::trunc(pSum[i] + 0.5), 0.0, 65535.0));
}

// Destination columns [nFrom, nTo) whose whole-pixel taps read source columns [nSourceFrom, nSourceTo).
struct COLUMN_CHUNK
{
    int nFrom, nTo, nSourceFrom, nSourceTo;
};

// Splits the destination columns into chunks of at most CHUNK_PIXELS whose source columns fit CHUNK_SOURCE_PIXELS,
// so the column sums of a chunk stay in the first-level cache. Taps grow with the column and with k, so a chunk
// spans from its first pixel's first tap to its last pixel's third tap. A pixel whose own taps lie further apart
// (a reduction by over a thousand) is a chunk of its own wider than the limit.
void SplitColumns(const TAP* pTaps, int w, int nFrom, int nTo, std::vector<COLUMN_CHUNK>& chunks)
{
    for (int x = nFrom; x < nTo;)
    {
        const int nSourceFrom = pTaps[x].nLow;
        int x1 = x + 1;
        while (x1 < nTo && x1 - x < CHUNK_PIXELS && pTaps[2 * w + x1].nLow - nSourceFrom < CHUNK_SOURCE_PIXELS)
            x1++;
        chunks.push_back({x, x1, nSourceFrom, pTaps[2 * w + x1 - 1].nLow + 1});
        x = x1;
    }
}

// An exact halving on whole rows: destination pixel x (x = 0 .. nCount - 1, nCount even) is the mean of source
// pixels 2 x - 1, 2 x and 2 x + 1 of the three rows, the rows taken from pixel 2 x - 1 of the first destination pixel
// on. Two destination pixels at a time: the three rows are summed down over four source pixels, then across in
// pairs, the fifth (left) pixel carried from the pair before. Integer sums, so any order gives the same value. The
// rounding (2 S + 9) / 18 is taken in floats as trunc((S + 4.5) / 9) with 1/9 rounded to float: S + 4.5 is exact,
// the true quotient lies at least 1/18 from an integer and the float error stays below 1/128 (checked for every S
// of nine 16-bit samples).
TREVIX_CLONES_AVX2 void StoreHalvingMeans(const uint16_t* a, const uint16_t* b, const uint16_t* c, int nCount,
                                          uint16_t* out)
{
    typedef uint16_t HALVES __attribute__((vector_size(16)));
    typedef uint32_t PAIR __attribute__((vector_size(32)));
    typedef int32_t SIGNED_PAIR __attribute__((vector_size(32)));
    typedef float FLOAT_PAIR __attribute__((vector_size(32)));
    auto down = [&](ptrdiff_t n, PAIR& r) {
        HALVES u, v, t;
        std::memcpy(&u, a + n, sizeof(u));
        std::memcpy(&v, b + n, sizeof(v));
        std::memcpy(&t, c + n, sizeof(t));
        r = __builtin_convertvector(u, PAIR) + __builtin_convertvector(v, PAIR) + __builtin_convertvector(t, PAIR);
    };
    const float fNinth = 1.0f / 9;
    // Source pixels 2 x - 1 and 2 x: the left one is carried.
    PAIR left, p01, p23;
    down(0, left);
    for (int j = 0; j < nCount; j += 2)
    {
        const ptrdiff_t n = 4 * (2 * static_cast<ptrdiff_t>(j) + 1);
        down(n, p01);     // source pixels 2 x, 2 x + 1
        down(n + 8, p23); // source pixels 2 x + 2, 2 x + 3
        const PAIR even = __builtin_shufflevector(p01, p23, 0, 1, 2, 3, 8, 9, 10, 11);
        const PAIR odd = __builtin_shufflevector(p01, p23, 4, 5, 6, 7, 12, 13, 14, 15);
        const PAIR prior = __builtin_shufflevector(left, p01, 0, 1, 2, 3, 12, 13, 14, 15);
        const SIGNED_PAIR sum = reinterpret_cast<SIGNED_PAIR>(even + odd + prior);
        const FLOAT_PAIR mean = (__builtin_convertvector(sum, FLOAT_PAIR) + 4.5f) * fNinth;
        const HALVES result = __builtin_convertvector(__builtin_convertvector(mean, SIGNED_PAIR), HALVES);
        std::memcpy(out + 4 * static_cast<ptrdiff_t>(j), &result, sizeof(result));
        left = __builtin_shufflevector(p23, p23, 4, 5, 6, 7, 4, 5, 6, 7);
    }
}

// Source rows blended across by a tap table, kept for the next destination rows of a strip. Least recently used rows
// make room; with more slots than one destination row asks for, a row in use is never dropped.
class CTapRowCache
{
public:
    CTapRowCache(const CHalvicImage16* pSrc, const TAP* pTaps, int nTaps, int nSlots)
        : m_pSrc(pSrc), m_pTaps(pTaps), m_nTaps(nTaps), m_rgRow(nSlots, -1), m_rgUsed(nSlots, 0),
          m_buffer(static_cast<size_t>(nSlots) * nTaps * 4)
    {
    }

    const uint16_t* Get(int nRow)
    {
        m_nClock++;
        int nSlot = 0;
        for (int s = 0; s < static_cast<int>(m_rgRow.size()); s++)
        {
            if (m_rgRow[s] == nRow)
            {
                m_rgUsed[s] = m_nClock;
                return Slot(s);
            }
            if (m_rgUsed[s] < m_rgUsed[nSlot])
                nSlot = s;
        }
        BlendTaps(reinterpret_cast<const uint16_t*>(m_pSrc->GetBuffer(0, nRow)), m_pTaps, m_nTaps, Slot(nSlot));
        m_rgRow[nSlot] = nRow;
        m_rgUsed[nSlot] = m_nClock;
        return Slot(nSlot);
    }

private:
    uint16_t* Slot(int s) { return m_buffer.data() + static_cast<size_t>(s) * m_nTaps * 4; }

    const CHalvicImage16* m_pSrc;
    const TAP* m_pTaps;
    int m_nTaps;
    std::vector<int> m_rgRow;
    std::vector<uint64_t> m_rgUsed;
    std::vector<uint16_t> m_buffer;
    uint64_t m_nClock = 0;
};

} // namespace

bool CImageSize::ValidArguments(const CHalvicImage16* pSrc, const CHalvicImage16* pDst, int nWidth, int nHeight)
{
    return pSrc != nullptr && pSrc->m_pBits != nullptr && pDst != nullptr && pDst != pSrc && nWidth >= 1 &&
           nHeight >= 1;
}

CImageSize::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = PARAM_SIZE;
    m_pDoc = nullptr;
    m_bEnhance = DEFAULT_ENHANCE;
}

CImageSize::CImageSize()
{
    m_Param.m_nQuality = DEFAULT_QUALITY;
    m_Param.m_nSharpen = 0;
}

CImageSize::~CImageSize() = default;

void CImageSize::OnFinishTask(ALGORITHM_TASK* /*pTask*/)
{
}

void CImageSize::PrepareScaleMatrix(double m[5][5], int nSharpen)
{
    const double k = nSharpen / SHARPEN_SCALE;
    const double b = -k / RING_SCALE;
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++)
            m[i][j] = (1 + k) / 9;
    // The ring: corners b, the entries beside the corners 2b, the edge centres 3b.
    for (int i : {0, 4})
        for (int j = 0; j < 5; j++)
        {
            const double w = (j == 0 || j == 4) ? b : (j == 2 ? 3 * b : 2 * b);
            m[i][j] = w;
            m[j][i] = w;
        }
}

CPixel16 CImageSize::GetPixelByMatrix(const CHalvicImage16* pSrc, double x, double y, int nDstWidth, int nDstHeight,
                                      const double m[5][5], double dSpread)
{
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    double rgSum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 5; i++)
    {
        const AXIS ay = SampleAxis(((i - 2) * dSpread + y) * H / nDstHeight, H);
        for (int k = 0; k < 5; k++)
        {
            const AXIS ax = SampleAxis(((k - 2) * dSpread + x) * W / nDstWidth, W);
            uint16_t v[4];
            SampleBilinear(pSrc, ax, ay, v);
            for (int c = 0; c < 4; c++)
                rgSum[c] += m[i][k] * v[c];
        }
    }
    uint16_t rgOut[4];
    for (int c = 0; c < 4; c++)
        rgOut[c] = static_cast<uint16_t>(std::clamp(std::trunc(rgSum[c] + 0.5), 0.0, 65535.0));
    CPixel16 px;
    px.b = rgOut[0];
    px.g = rgOut[1];
    px.r = rgOut[2];
    px.a = rgOut[3];
    return px;
}

bool CImageSize::PrepareJob(int nKind, const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight,
                            const TAP* pColumns, const TAP* pRows)
{
    if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    m_job = JOB();
    m_job.nKind = nKind;
    m_job.pSrc = pSrc;
    m_job.pDst = pDst;
    m_job.pColumns = pColumns;
    m_job.pRows = pRows;
    return true;
}

bool CImageSize::FastBilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (!(nWidth > W && nHeight > H))
        return BilinearResize(pSrc, pDst, nWidth, nHeight);
    try
    {
        const std::vector<TAP> columns = FastBilinearTaps(nWidth, W);
        const std::vector<TAP> rows = FastBilinearTaps(nHeight, H);
        if (!PrepareJob(JOB_FAST, pSrc, pDst, nWidth, nHeight, columns.data(), rows.data()))
            return false;
        return RunRowStrips(nHeight, static_cast<uint64_t>(nWidth) * nHeight);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::vector<CImageSize::TAP> CImageSize::FastBilinearTaps(int nDst, int nSrc)
{
    // x0, x1 and the 8-bit weight of every destination pixel (32-bit entries, so sides of 65536 and more are served
    // too).
    std::vector<TAP> t(static_cast<size_t>(std::max(0, nDst)));
    for (int j = 0; j < nDst; j++)
    {
        const double f = static_cast<double>(j) * nSrc / nDst;
        const uint32_t x0 = static_cast<uint32_t>(f);
        const bool bInside = static_cast<int>(x0) < nSrc - 1;
        t[j].nLow = static_cast<int32_t>(x0);
        t[j].nHigh = static_cast<int32_t>(bInside ? x0 + 1 : x0);
        t[j].nWeight = bInside ? static_cast<int32_t>(256 * (f - x0)) : 0;
    }
    return t;
}

bool CImageSize::BilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    try
    {
        // With the sharpening at 0 only the inner 3x3 of the 5x5 weights is non-zero, each 1/9: the ring adds exact
        // zeros to the double sum, so a pixel is the rounded mean of its nine samples, at the offsets -e, 0, +e.
        const double e = BILINEAR_SPREAD;
        std::vector<TAP> columns(static_cast<size_t>(nWidth) * 3);
        bool bWhole = true;
        for (int k = 0; k < 3; k++)
            for (int x = 0; x < nWidth; x++)
            {
                const TAP t = MakeTap(SampleAxis(((k - 1) * e + x) * W / nWidth, W));
                columns[static_cast<size_t>(k) * nWidth + x] = t;
                bWhole = bWhole && t.nWeight == 0;
            }
        std::vector<TAP> rows(static_cast<size_t>(nHeight) * 3);
        for (int y = 0; y < nHeight; y++)
            for (int i = 0; i < 3; i++)
                rows[3 * static_cast<size_t>(y) + i] = MakeTap(SampleAxis(((i - 1) * e + y) * H / nHeight, H));
        if (!PrepareJob(JOB_MATRIX, pSrc, pDst, nWidth, nHeight, columns.data(), rows.data()))
            return false;
        m_job.bWholeColumns = bWhole;
        if (bWhole)
        {
            auto halves = [&](int x) {
                for (int k = 0; k < 3; k++)
                    if (columns[static_cast<size_t>(k) * nWidth + x].nLow != 2 * x - 1 + k)
                        return false;
                return true;
            };
            int x0 = 0;
            while (x0 < nWidth && !halves(x0))
                x0++;
            int x1 = x0;
            while (x1 < nWidth && halves(x1))
                x1++;
            m_job.nHalvingFrom = x0;
            m_job.nHalvingTo = x0 + ((x1 - x0) & ~1);
        }
        // Whole-pixel columns: a destination row costs three source rows summed, plus its own nine samples. Blended
        // columns: strips about three times longer, since each strip blends its first source rows afresh.
        const uint64_t nRowWork = bWhole ? 3 * static_cast<uint64_t>(W) + 9 * static_cast<uint64_t>(nWidth)
                                         : 3 * static_cast<uint64_t>(nWidth);
        return RunRowStrips(nHeight, nRowWork * nHeight);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ProcessRows(int nFrom, int nTo)
{
    switch (m_job.nKind)
    {
    case JOB_FAST: return ProcessFastRows(nFrom, nTo);
    case JOB_MATRIX: return ProcessMatrixRows(nFrom, nTo);
    case JOB_FULL_MATRIX: return ProcessFullMatrixRows(nFrom, nTo);
    case JOB_NEAREST: return ProcessNearestRows(nFrom, nTo);
    case JOB_CUBIC: return ProcessCubicRows(nFrom, nTo);
    case JOB_AREA: return ProcessAreaRows(nFrom, nTo);
    default: return false;
    }
}

bool CImageSize::ProcessFastRows(int nFrom, int nTo) const
{
    // top and bottom of a destination pixel depend only on its column and source row, so each source row is blended
    // across once and the destination rows are blended down from the cached rows.
    const int w = static_cast<int>(m_job.pDst->m_nWidth);
    CTapRowCache cache(m_job.pSrc, m_job.pColumns, w, FAST_CACHE_SLOTS);
    for (int i = nFrom; i < nTo; i++)
    {
        const TAP& r = m_job.pRows[i];
        uint16_t* out = reinterpret_cast<uint16_t*>(m_job.pDst->GetBuffer(0, i));
        const uint16_t* top = cache.Get(r.nLow);
        if (r.nWeight == 0)
            std::memcpy(out, top, static_cast<size_t>(w) * sizeof(CPixel16));
        else
            BlendRows(top, cache.Get(r.nHigh), r.nWeight, 4 * w, out);
    }
    return true;
}

bool CImageSize::ProcessMatrixRows(int nFrom, int nTo)
{
    const CHalvicImage16* pSrc = m_job.pSrc;
    CHalvicImage16* pDst = m_job.pDst;
    const int w = static_cast<int>(pDst->m_nWidth), h = static_cast<int>(pDst->m_nHeight);
    // Whole-pixel column taps: a sample is the row blend of one source pixel, so the three row samples of each source
    // pixel are summed first and each destination pixel adds up three of those sums, chunk by chunk of columns.
    // Otherwise every source row is blended across into its three tap planes (cached), and the nine samples are
    // blended down and summed in planes. Integer sums in any order, so both give the literal sampler's value.
    const bool bWhole = m_job.bWholeColumns;
    std::vector<COLUMN_CHUNK> chunks;
    std::vector<uint32_t> planes;
    std::unique_ptr<CTapRowCache> pCache;
    // Whole-pixel columns: chunks outside the halving range, and chunks inside it for rows that blend.
    std::vector<COLUMN_CHUNK> halvingChunks;
    if (bWhole)
    {
        SplitColumns(m_job.pColumns, w, 0, m_job.nHalvingFrom, chunks);
        SplitColumns(m_job.pColumns, w, m_job.nHalvingTo, w, chunks);
        SplitColumns(m_job.pColumns, w, m_job.nHalvingFrom, m_job.nHalvingTo, halvingChunks);
    }
    else
    {
        planes.resize(12 * static_cast<size_t>(w));
        pCache = std::make_unique<CTapRowCache>(pSrc, m_job.pColumns, 3 * w, MATRIX_CACHE_SLOTS);
    }
    for (int y = nFrom; y < nTo; y++)
    {
        const TAP* pRowTaps = m_job.pRows + 3 * static_cast<size_t>(y);
        const uint16_t* rgpLow[3];
        const uint16_t* rgpHigh[3];
        int rgWeight[3];
        bool bWholeRows = true;
        for (int i = 0; i < 3; i++)
        {
            const TAP& t = pRowTaps[i];
            auto row = [&](int nRow) {
                return bWhole ? reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(0, nRow)) : pCache->Get(nRow);
            };
            rgpLow[i] = row(t.nLow);
            rgpHigh[i] = t.nWeight == 0 ? rgpLow[i] : row(t.nHigh);
            rgWeight[i] = t.nWeight;
            bWholeRows = bWholeRows && t.nWeight == 0;
        }
        // Sums the three row samples of n values from offset nAt of the rows.
        auto sumRows = [&](ptrdiff_t nAt, int n, uint32_t* pSum) {
            if (bWholeRows)
                SumRows(rgpLow[0] + nAt, rgpLow[1] + nAt, rgpLow[2] + nAt, n, pSum);
            else
            {
                const uint16_t* const rgpL[3] = {rgpLow[0] + nAt, rgpLow[1] + nAt, rgpLow[2] + nAt};
                const uint16_t* const rgpH[3] = {rgpHigh[0] + nAt, rgpHigh[1] + nAt, rgpHigh[2] + nAt};
                SumBlendedRows(rgpL, rgpH, rgWeight, n, pSum);
            }
        };
        uint16_t* out = reinterpret_cast<uint16_t*>(pDst->GetBuffer(0, y));
        if (!bWhole)
        {
            sumRows(0, 12 * w, planes.data());
            StorePlaneMeans(planes.data(), 4 * w, out);
        }
        auto sumChunk = [&](const COLUMN_CHUNK& c) {
            uint32_t rgSums[4 * CHUNK_SOURCE_PIXELS];
            uint32_t rgGathered[4 * CHUNK_PIXELS];
            if (c.nSourceTo - c.nSourceFrom <= CHUNK_SOURCE_PIXELS)
            {
                sumRows(4 * static_cast<ptrdiff_t>(c.nSourceFrom), 4 * (c.nSourceTo - c.nSourceFrom), rgSums);
                GatherColumnSums(rgSums, c.nSourceFrom, m_job.pColumns + c.nFrom, w, c.nTo - c.nFrom, rgGathered);
            }
            else
            {
                // One pixel with far-apart taps: only its three source columns are summed.
                for (int k = 0; k < 3; k++)
                    sumRows(4 * static_cast<ptrdiff_t>(m_job.pColumns[k * w + c.nFrom].nLow), 4, rgSums + 4 * k);
                for (int n = 0; n < 4; n++)
                    rgGathered[n] = rgSums[n] + rgSums[4 + n] + rgSums[8 + n];
            }
            StoreMeans(rgGathered, 4 * (c.nTo - c.nFrom), out + 4 * static_cast<ptrdiff_t>(c.nFrom));
        };
        for (const COLUMN_CHUNK& c : chunks)
            sumChunk(c);
        if (!bWholeRows)
        {
            for (const COLUMN_CHUNK& c : halvingChunks)
                sumChunk(c);
        }
        else if (m_job.nHalvingTo > m_job.nHalvingFrom)
        {
            const ptrdiff_t nAt = 4 * (2 * static_cast<ptrdiff_t>(m_job.nHalvingFrom) - 1);
            StoreHalvingMeans(rgpLow[0] + nAt, rgpLow[1] + nAt, rgpLow[2] + nAt, m_job.nHalvingTo - m_job.nHalvingFrom,
                              out + 4 * static_cast<ptrdiff_t>(m_job.nHalvingFrom));
        }
        // Only a job of the worker can be aborted; elsewhere this is always false.
        if (y % PROGRESS_ROW_PERIOD == PROGRESS_ROW_PHASE &&
            ReportAndCheckAbort(m_nSubProgStart + y * (m_nSubProgEnd - m_nSubProgStart) / h))
            return true;
    }
    return true;
}

void CImageSize::ReportSubProgress(int64_t k, int64_t n)
{
    if (n > 0)
        SetProgress(static_cast<int>(m_nSubProgStart + k * (m_nSubProgEnd - m_nSubProgStart) / n));
}

bool CImageSize::MatrixResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight,
                              const double rgMatrix[5][5], double dSpread)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    try
    {
        // The five sample axes of every destination column and row, exactly as GetPixelByMatrix finds them.
        std::vector<TAP> columns(static_cast<size_t>(nWidth) * MATRIX_TAPS);
        for (int k = 0; k < MATRIX_TAPS; k++)
            for (int x = 0; x < nWidth; x++)
                columns[static_cast<size_t>(k) * nWidth + x] =
                    MakeTap(SampleAxis(((k - 2) * dSpread + x) * W / nWidth, W));
        std::vector<TAP> rows(static_cast<size_t>(nHeight) * MATRIX_TAPS);
        for (int y = 0; y < nHeight; y++)
            for (int i = 0; i < MATRIX_TAPS; i++)
                rows[MATRIX_TAPS * static_cast<size_t>(y) + i] =
                    MakeTap(SampleAxis(((i - 2) * dSpread + y) * H / nHeight, H));
        if (!PrepareJob(JOB_FULL_MATRIX, pSrc, pDst, nWidth, nHeight, columns.data(), rows.data()))
            return false;
        m_job.pMatrix = rgMatrix;
        return RunRowStrips(nHeight, static_cast<uint64_t>(MATRIX_TAPS) * MATRIX_TAPS * nWidth * nHeight);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ProcessFullMatrixRows(int nFrom, int nTo)
{
    // Each source row is blended across once into its five column-tap planes (cached); a destination row blends its
    // five row taps down from those planes and adds the 25 samples into doubles in GetPixelByMatrix's order (row tap
    // outer, column tap inner), so every pixel gets that function's exact sum.
    const int w = static_cast<int>(m_job.pDst->m_nWidth), h = static_cast<int>(m_job.pDst->m_nHeight);
    const size_t nPlane = 4 * static_cast<size_t>(w);
    CTapRowCache cache(m_job.pSrc, m_job.pColumns, MATRIX_TAPS * w, FULL_MATRIX_CACHE_SLOTS);
    std::vector<double> sums(nPlane);
    std::vector<uint16_t> samples(MATRIX_TAPS * nPlane);
    for (int y = nFrom; y < nTo; y++)
    {
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int i = 0; i < MATRIX_TAPS; i++)
        {
            const TAP& t = m_job.pRows[MATRIX_TAPS * static_cast<size_t>(y) + i];
            const uint16_t* low = cache.Get(t.nLow);
            if (t.nWeight == 0)
                std::memcpy(samples.data(), low, samples.size() * sizeof(uint16_t));
            else
                BlendRows(low, cache.Get(t.nHigh), t.nWeight, static_cast<int>(samples.size()), samples.data());
            for (int k = 0; k < MATRIX_TAPS; k++)
                AddWeighted(samples.data() + k * nPlane, m_job.pMatrix[i][k], static_cast<int>(nPlane), sums.data());
        }
        StoreRounded(sums.data(), static_cast<int>(nPlane), reinterpret_cast<uint16_t*>(m_job.pDst->GetBuffer(0, y)));
        if (y % PROGRESS_ROW_PERIOD == PROGRESS_ROW_PHASE &&
            ReportAndCheckAbort(m_nSubProgStart + y * (m_nSubProgEnd - m_nSubProgStart) / h))
            return true;
    }
    return true;
}

bool CImageSize::NearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const uint64_t W = pSrc->m_nWidth;
    try
    {
        // The source column of every destination column; 64-bit products, so no side overflows.
        std::vector<TAP> columns(static_cast<size_t>(nWidth));
        for (int j = 0; j < nWidth; j++)
            columns[j] = {static_cast<int32_t>(j * W / static_cast<uint64_t>(nWidth)), 0, 0};
        if (!PrepareJob(JOB_NEAREST, pSrc, pDst, nWidth, nHeight, columns.data(), nullptr))
            return false;
        return RunRowStrips(nHeight, static_cast<uint64_t>(nWidth) * nHeight);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ProcessNearestRows(int nFrom, int nTo)
{
    const int w = static_cast<int>(m_job.pDst->m_nWidth), h = static_cast<int>(m_job.pDst->m_nHeight);
    const uint64_t H = m_job.pSrc->m_nHeight;
    for (int i = nFrom; i < nTo; i++)
    {
        const CPixel16* row = m_job.pSrc->GetBuffer(0, static_cast<int>(i * H / static_cast<uint64_t>(h)));
        CPixel16* out = m_job.pDst->GetBuffer(0, i);
        for (int j = 0; j < w; j++)
            out[j] = row[m_job.pColumns[j].nLow];
        if (i % PROGRESS_ROW_PERIOD == 0 &&
            ReportAndCheckAbort(m_nSubProgStart + i * (m_nSubProgEnd - m_nSubProgStart) / h))
            return true;
    }
    return true;
}

SCHEME_STEP_ALGORITHM(12, CImageSize);
