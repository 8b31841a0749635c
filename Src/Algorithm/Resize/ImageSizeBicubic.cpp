// The bicubic resampler of CImageSize: a vertical cubic pass, a transpose, a second vertical pass on the transposed
// rows and a transpose back, run as two passes in row strips on the helper pool: each pass writes its rows straight
// into the columns of the next image, a block of rows at a time, so no transpose reads the image again. A
// destination row never sums its kernel
// window directly: the window's rows are split into the positive and the negative lobe of the kernel, paired and
// blended whole rows at a time with 8-bit weights, and only the two lobe averages are combined in floats. Each
// destination row depends only on its own window, so any strip split gives the same image.
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

float g_fCubicB = CImageSize::CUBIC_B;
float g_fCubicC = CImageSize::CUBIC_C;

namespace
{
// The kernel is stretched by whole steps once the reduction reaches 2 / 1.05 (about 1.905).
constexpr float STRETCH_FACTOR = 1.05f;
// The kernel reaches two stretched units each side of the centre.
constexpr int KERNEL_REACH = 2;
// 8-bit blend weights: a pair of weights sums to this.
constexpr int WEIGHT_ONE = 256;
// Progress of the four steps, in tenths of the sub-range.
constexpr int PROGRESS_FIRST_PASS = 4;
constexpr int PROGRESS_FIRST_TRANSPOSE = 5;
constexpr int PROGRESS_SECOND_PASS = 9;
constexpr int PROGRESS_TENTHS = 10;
// Square tiles of the transpose, so both sides stay in the cache.
constexpr int TRANSPOSE_BLOCK = 16;
// A pass written transposed makes blocks of this many rows by this many pixels: each destination row then receives
// 512 contiguous bytes, and the block (128 KB) stays in the second-level cache.
constexpr int TRANSPOSE_ROWS = 64;
constexpr int TRANSPOSE_SEGMENT = 256;

TREVIX_CLONES_AVX2 void BlendComponents(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int n, int a, int b)
{
    for (int i = 0; i < n; i++)
        pDst[i] = static_cast<uint16_t>((a * p[i] + b * q[i]) >> 8);
}

// v = P fP - N fN per component in floats; v <= 0 gives 0, v > 65535 gives 65535, else trunc(v + 0.5).
TREVIX_CLONES_AVX2 void CombineLobes(const uint16_t* p, const uint16_t* q, int n, float fP, float fN, uint16_t* out)
{
    // Clamping before the rounding gives the same values and lets the loop vectorise: v in (0, 0.5) still rounds
    // to 0, and anything from 65534.5 up to 65535.
    for (int i = 0; i < n; i++)
    {
        const float v = std::min(std::max(p[i] * fP - q[i] * fN, 0.0f), 65535.0f);
        out[i] = static_cast<uint16_t>(static_cast<int>(v + 0.5f));
    }
}

// Destination rows [nFrom, nTo) of a transpose: destination pixel (row j, column i) = source pixel (row i,
// column j), in square blocks.
void TransposeRows(CPixel16* pDst, int nDstStride, const CPixel16* pSrc, int nRows, int nSrcStride, int nFrom,
                   int nTo)
{
    for (int j0 = nFrom; j0 < nTo; j0 += TRANSPOSE_BLOCK)
    {
        const int j1 = std::min(nTo, j0 + TRANSPOSE_BLOCK);
        for (int i0 = 0; i0 < nRows; i0 += TRANSPOSE_BLOCK)
        {
            const int i1 = std::min(nRows, i0 + TRANSPOSE_BLOCK);
            for (int j = j0; j < j1; j++)
            {
                CPixel16* out = pDst + static_cast<ptrdiff_t>(j) * nDstStride;
                for (int i = i0; i < i1; i++)
                    out[i] = pSrc[static_cast<ptrdiff_t>(i) * nSrcStride + j];
            }
        }
    }
}

// One row group of a lobe: its pixels and its integer weight (256 times the kernel weights it stands for).
struct GROUP
{
    const uint16_t* pRow;
    int nWeight;
};

// The lobe's groups reduced as a tree: groups 2k and 2k + 1 become group k, blended into rgpStore[k] (which may be
// group 2k's own row: the blend is element by element); an odd last group moves down unchanged.
GROUP ReduceLobe(std::vector<GROUP>& groups, uint16_t* const* rgpStore, int nComponents)
{
    size_t nCount = groups.size();
    while (nCount >= 2)
    {
        const size_t nPairs = nCount / 2;
        for (size_t k = 0; k < nPairs; k++)
        {
            const GROUP& a = groups[2 * k];
            const GROUP& b = groups[2 * k + 1];
            const int nSum = a.nWeight + b.nWeight;
            // Two groups of weight 0 meet at the ends of some windows; their blend never reaches the result.
            const int e = nSum > 0 ? WEIGHT_ONE * a.nWeight / nSum : 0;
            BlendComponents(rgpStore[k], a.pRow, b.pRow, nComponents, e, WEIGHT_ONE - e);
            groups[k] = {rgpStore[k], nSum};
        }
        if (nCount % 2 != 0)
            groups[nPairs] = groups[nCount - 1];
        nCount = (nCount + 1) / 2;
    }
    return groups[0];
}
} // namespace

float CImageSize::Cubic(float x, float s)
{
    const float B = g_fCubicB, C = g_fCubicC;
    const float t = std::fabs(x / s);
    if (t < 1)
        return (12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B);
    if (t < 2)
        return (-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C);
    return 0;
}

void CImageSize::BlendLine(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int nPixels, int nStep, int a, int b)
{
    if (nStep == 4)
    {
        BlendComponents(pDst, p, q, 4 * nPixels, a, b);
        return;
    }
    for (int i = 0; i < nPixels; i++)
        BlendComponents(pDst + static_cast<ptrdiff_t>(i) * nStep, p + static_cast<ptrdiff_t>(i) * nStep,
                        q + static_cast<ptrdiff_t>(i) * nStep, 4, a, b);
}

void CImageSize::Transpose(CPixel16* pDst, int nDstStride, const CPixel16* pSrc, int nPixels, int nRows,
                           int nSrcStride)
{
    TransposeRows(pDst, nDstStride, pSrc, nRows, nSrcStride, 0, nPixels);
}

bool CImageSize::CubicZoomOnHeight(uint16_t* pDst, const uint16_t* pSrc, int nPixels, int nStride, int nSrcRows,
                                   int nDstRows)
{
    if (pDst == nullptr || pSrc == nullptr || nPixels < 1 || nStride < 4 * nPixels || nSrcRows < 1 || nDstRows < 1)
        return false;
    return RunCubicPass(pDst, nStride, false, pSrc, nStride, nPixels, nSrcRows, nDstRows);
}

bool CImageSize::RunCubicPass(uint16_t* pDst, int nDstStride, bool bTransposeOut, const uint16_t* pSrc,
                              int nSrcStride, int nPixels, int nSrcRows, int nDstRows)
{
    try
    {
        // Row centres accumulated in floats, as every caller's rows have always been placed: row 0 sits on source
        // row 0, with no half-pixel centring.
        const float fScale = static_cast<float>(nSrcRows) / static_cast<float>(nDstRows);
        std::vector<float> centres(static_cast<size_t>(nDstRows));
        float u = -fScale;
        for (float& c : centres)
        {
            u += fScale;
            c = u;
        }
        m_job = JOB();
        m_job.nKind = JOB_CUBIC;
        m_job.pSrcBits = pSrc;
        m_job.pDstBits = pDst;
        m_job.nSrcStride = nSrcStride;
        m_job.nDstStride = nDstStride;
        m_job.bTransposeOut = bTransposeOut;
        m_job.nPixels = nPixels;
        m_job.nSrcRows = nSrcRows;
        m_job.nDstRows = nDstRows;
        m_job.pCentres = centres.data();
        m_job.nStretch = std::max(1, static_cast<int>(STRETCH_FACTOR * fScale));
        const uint64_t nWindow = 2 * KERNEL_REACH * static_cast<uint64_t>(m_job.nStretch) + 1;
        return RunRowStrips(nDstRows, nWindow * nPixels * nDstRows, bTransposeOut ? TRANSPOSE_ROWS : 1);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ProcessCubicRows(int nFrom, int nTo) const
{
    const int s = m_job.nStretch, H = m_job.nSrcRows;
    // Rows are made whole, or in segments of columns when they go out transposed (the blends work component by
    // component, so a segment gets exactly the values of the whole row).
    const int nSegmentPixels = m_job.bTransposeOut ? std::min(m_job.nPixels, TRANSPOSE_SEGMENT) : m_job.nPixels;
    const int nSegment = 4 * nSegmentPixels;
    // A window holds at most 4 s + 1 rows, so each lobe at most 2 s + 1 groups; one stored row per group.
    const int nMaxGroups = KERNEL_REACH * s + 1;
    std::vector<uint16_t> store(2 * static_cast<size_t>(nMaxGroups) * nSegment);
    std::vector<uint16_t*> rgpPositive(nMaxGroups), rgpNegative(nMaxGroups);
    for (int g = 0; g < nMaxGroups; g++)
    {
        rgpPositive[g] = store.data() + static_cast<size_t>(g) * nSegment;
        rgpNegative[g] = store.data() + static_cast<size_t>(nMaxGroups + g) * nSegment;
    }
    std::vector<GROUP> positive, negative;
    positive.reserve(nMaxGroups);
    negative.reserve(nMaxGroups);
    const float fStretch = static_cast<float>(s);

    // Components [nAt, nAt + n) of destination row i into out.
    auto makeRow = [&](int i, ptrdiff_t nAt, int n, uint16_t* out) {
        auto sourceRow = [&](int r) { return m_job.pSrcBits + static_cast<ptrdiff_t>(r) * m_job.nSrcStride + nAt; };
        auto copyRow = [&](const uint16_t* row) { std::memcpy(out, row, static_cast<size_t>(n) * sizeof(uint16_t)); };
        const float u = m_job.pCentres[i];
        const int nFirst = std::max(0, static_cast<int>(u - KERNEL_REACH * fStretch));
        const int nLast = std::min(H - 1, static_cast<int>(u + KERNEL_REACH * fStretch));
        if (nFirst >= nLast)
            return copyRow(sourceRow(nFirst));
        // Rows of each lobe paired in arrival order; an odd last row is a group of its own.
        positive.clear();
        negative.clear();
        const uint16_t* rgpWaiting[2] = {nullptr, nullptr};
        float rgfWaiting[2] = {0, 0};
        for (int r = nFirst; r <= nLast; r++)
        {
            const float w = Cubic(static_cast<float>(r) - u, fStretch);
            const int nLobe = w > 0 ? 0 : 1;
            const float fWeight = std::fabs(w);
            std::vector<GROUP>& groups = nLobe == 0 ? positive : negative;
            if (rgpWaiting[nLobe] == nullptr)
            {
                rgpWaiting[nLobe] = sourceRow(r);
                rgfWaiting[nLobe] = fWeight;
                continue;
            }
            const float fSum = rgfWaiting[nLobe] + fWeight;
            const int e = fSum > 0 ? static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe] / fSum) : 0;
            uint16_t* pGroup = (nLobe == 0 ? rgpPositive : rgpNegative)[groups.size()];
            BlendComponents(pGroup, rgpWaiting[nLobe], sourceRow(r), n, e, WEIGHT_ONE - e);
            groups.push_back({pGroup, static_cast<int>(WEIGHT_ONE * fSum)});
            rgpWaiting[nLobe] = nullptr;
        }
        for (int nLobe = 0; nLobe < 2; nLobe++)
            if (rgpWaiting[nLobe] != nullptr)
                (nLobe == 0 ? positive : negative)
                    .push_back({rgpWaiting[nLobe], static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe])});
        const GROUP p = ReduceLobe(positive, rgpPositive.data(), n);
        if (negative.empty())
            return copyRow(p.pRow);
        const GROUP q = ReduceLobe(negative, rgpNegative.data(), n);
        const int D = p.nWeight - q.nWeight;
        // A negative lobe as heavy as the positive one would divide by zero or flip the sign: keep the positive
        // average then.
        if (D <= 0)
            return copyRow(p.pRow);
        CombineLobes(p.pRow, q.pRow, n, static_cast<float>(p.nWeight) / static_cast<float>(D),
                     static_cast<float>(q.nWeight) / static_cast<float>(D), out);
    };

    if (!m_job.bTransposeOut)
    {
        for (int i = nFrom; i < nTo; i++)
            makeRow(i, 0, nSegment, m_job.pDstBits + static_cast<ptrdiff_t>(i) * m_job.nDstStride);
        return true;
    }
    // Transposed output: a block of rows by a segment of columns is made here and then written across the
    // destination, so each destination row receives a run of whole pixels and the block stays in the cache.
    std::vector<uint16_t> block(static_cast<size_t>(TRANSPOSE_ROWS) * nSegment);
    for (int i0 = nFrom; i0 < nTo; i0 += TRANSPOSE_ROWS)
    {
        const int nRows = std::min(TRANSPOSE_ROWS, nTo - i0);
        for (int c0 = 0; c0 < m_job.nPixels; c0 += nSegmentPixels)
        {
            const int nPixels = std::min(nSegmentPixels, m_job.nPixels - c0);
            for (int k = 0; k < nRows; k++)
                makeRow(i0 + k, 4 * static_cast<ptrdiff_t>(c0), 4 * nPixels,
                        block.data() + static_cast<size_t>(k) * 4 * nPixels);
            TransposeRows(reinterpret_cast<CPixel16*>(m_job.pDstBits) + static_cast<ptrdiff_t>(c0) * m_job.nDstStride +
                              i0,
                          m_job.nDstStride, reinterpret_cast<const CPixel16*>(block.data()), nRows, nPixels, 0,
                          nPixels);
        }
    }
    return true;
}

bool CImageSize::BicubicResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight, float fB,
                               float fC)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    g_fCubicB = fB;
    g_fCubicC = fC;
    const int nRange = m_nSubProgEnd - m_nSubProgStart;
    // Columns first: the vertical pass makes nHeight rows of W pixels, stored transposed (nHeight x W turned into
    // W rows of nHeight pixels).
    CHalvicImage16 temp;
    if (!temp.Create(static_cast<uint32_t>(nHeight), static_cast<uint32_t>(W)) ||
        !RunCubicPass(reinterpret_cast<uint16_t*>(temp.m_pBits), nHeight, true,
                      reinterpret_cast<const uint16_t*>(pSrc->m_pBits), 4 * W, W, H, nHeight))
        return false;
    SetProgress(m_nSubProgStart + PROGRESS_FIRST_PASS * nRange / PROGRESS_TENTHS);
    SetProgress(m_nSubProgStart + PROGRESS_FIRST_TRANSPOSE * nRange / PROGRESS_TENTHS);
    // Rows next, as columns of the transposed image, stored transposed back into the destination.
    if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)) ||
        !RunCubicPass(reinterpret_cast<uint16_t*>(pDst->m_pBits), nWidth, true,
                      reinterpret_cast<const uint16_t*>(temp.m_pBits), 4 * nHeight, nHeight, W, nWidth))
        return false;
    SetProgress(m_nSubProgStart + PROGRESS_SECOND_PASS * nRange / PROGRESS_TENTHS);
    SetProgress(m_nSubProgEnd);
    return true;
}
