// The bicubic resampler of CImageSize: a vertical cubic pass, then the same pass along the rows, run in bands of
// rows on the helper pool. A destination row never sums its kernel window directly: the window's rows are split into
// the positive and the negative lobe of the kernel, paired and blended whole rows at a time with 8-bit weights, and
// only the two lobe averages are combined in floats. A band's rows are made by the vertical pass, turned so that
// their columns become rows, passed again and turned back into the destination: no intermediate image of the whole
// picture is made, and each destination row depends only on its own windows, so any strip split gives the same image.
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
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
// Progress after the passes, in tenths of the sub-range.
constexpr int PROGRESS_FIRST_PASS = 4;
constexpr int PROGRESS_FIRST_TRANSPOSE = 5;
constexpr int PROGRESS_SECOND_PASS = 9;
constexpr int PROGRESS_TENTHS = 10;
// Square tiles of the transposes, so both sides stay in the cache.
constexpr int TRANSPOSE_BLOCK = 16;
// Tiles of both passes: rows by destination columns. Their three work planes (rows, turned rows, turned results)
// take a few tens of kilobytes and stay in the cache.
constexpr int BAND_ROWS = 8;
constexpr int TILE_COLUMNS = 256;
// Strips are whole numbers of this many rows, so each strip's work planes serve many bands.
constexpr int STRIP_ROWS = 8 * BAND_ROWS;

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
// column j), in square tiles.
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

using CUBIC_WINDOW = CImageSize::CUBIC_WINDOW;

// Makes destination rows from their kernel windows: the lobes' pairing, trees and final combination, with group
// stores for rows of up to nComponents values. One per strip and row length.
class CCubicRowMaker
{
public:
    CCubicRowMaker(int nMaxWindow, int nComponents)
        : m_nMaxGroups((nMaxWindow + 1) / 2),
          m_store(new uint16_t[2 * static_cast<size_t>(m_nMaxGroups) * nComponents]), m_rgpPositive(m_nMaxGroups),
          m_rgpNegative(m_nMaxGroups)
    {
        for (int g = 0; g < m_nMaxGroups; g++)
        {
            m_rgpPositive[g] = m_store.get() + static_cast<size_t>(g) * nComponents;
            m_rgpNegative[g] = m_store.get() + static_cast<size_t>(m_nMaxGroups + g) * nComponents;
        }
        m_positive.reserve(m_nMaxGroups);
        m_negative.reserve(m_nMaxGroups);
    }

    // out (n values) from the window's rows pBase + r * nStride with the window's weights.
    void Make(const uint16_t* pBase, ptrdiff_t nStride, const CUBIC_WINDOW& win, const float* pWeights, int n,
              uint16_t* out)
    {
        auto sourceRow = [&](int r) { return pBase + static_cast<ptrdiff_t>(r) * nStride; };
        auto copyRow = [&](const uint16_t* row) { std::memcpy(out, row, static_cast<size_t>(n) * sizeof(uint16_t)); };
        if (win.nCount == 1)
            return copyRow(sourceRow(win.nFirst));
        // Rows of each lobe paired in arrival order; an odd last row is a group of its own.
        m_positive.clear();
        m_negative.clear();
        const uint16_t* rgpWaiting[2] = {nullptr, nullptr};
        float rgfWaiting[2] = {0, 0};
        for (int k = 0; k < win.nCount; k++)
        {
            const float w = pWeights[win.nWeightAt + k];
            const int nLobe = w > 0 ? 0 : 1;
            const float fWeight = std::fabs(w);
            std::vector<GROUP>& groups = nLobe == 0 ? m_positive : m_negative;
            if (rgpWaiting[nLobe] == nullptr)
            {
                rgpWaiting[nLobe] = sourceRow(win.nFirst + k);
                rgfWaiting[nLobe] = fWeight;
                continue;
            }
            const float fSum = rgfWaiting[nLobe] + fWeight;
            const int e = fSum > 0 ? static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe] / fSum) : 0;
            uint16_t* pGroup = (nLobe == 0 ? m_rgpPositive : m_rgpNegative)[groups.size()];
            BlendComponents(pGroup, rgpWaiting[nLobe], sourceRow(win.nFirst + k), n, e, WEIGHT_ONE - e);
            groups.push_back({pGroup, static_cast<int>(WEIGHT_ONE * fSum)});
            rgpWaiting[nLobe] = nullptr;
        }
        for (int nLobe = 0; nLobe < 2; nLobe++)
            if (rgpWaiting[nLobe] != nullptr)
                (nLobe == 0 ? m_positive : m_negative)
                    .push_back({rgpWaiting[nLobe], static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe])});
        const GROUP p = ReduceLobe(m_positive, m_rgpPositive.data(), n);
        if (m_negative.empty())
            return copyRow(p.pRow);
        const GROUP q = ReduceLobe(m_negative, m_rgpNegative.data(), n);
        const int D = p.nWeight - q.nWeight;
        // A negative lobe as heavy as the positive one would divide by zero or flip the sign: keep the positive
        // average then.
        if (D <= 0)
            return copyRow(p.pRow);
        CombineLobes(p.pRow, q.pRow, n, static_cast<float>(p.nWeight) / static_cast<float>(D),
                     static_cast<float>(q.nWeight) / static_cast<float>(D), out);
    }

private:
    int m_nMaxGroups;
    std::unique_ptr<uint16_t[]> m_store; // left uninitialised: every group row is written before it is read
    std::vector<uint16_t*> m_rgpPositive, m_rgpNegative;
    std::vector<GROUP> m_positive, m_negative;
};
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

void CImageSize::BuildCubicWindows(int nSrc, int nDst, std::vector<CUBIC_WINDOW>& windows, std::vector<float>& weights)
{
    // Row centres accumulated in floats, as every caller's rows have always been placed: row 0 sits on source row 0,
    // with no half-pixel centring. The stretch widens the kernel for strong reductions, in whole steps.
    const float fScale = static_cast<float>(nSrc) / static_cast<float>(nDst);
    const int s = std::max(1, static_cast<int>(STRETCH_FACTOR * fScale));
    const float fStretch = static_cast<float>(s);
    windows.resize(static_cast<size_t>(nDst));
    weights.clear();
    float u = -fScale;
    for (int i = 0; i < nDst; i++)
    {
        u += fScale;
        const int nFirst = std::max(0, static_cast<int>(u - KERNEL_REACH * fStretch));
        const int nLast = std::min(nSrc - 1, static_cast<int>(u + KERNEL_REACH * fStretch));
        windows[i] = {nFirst, std::max(1, nLast - nFirst + 1), static_cast<int>(weights.size())};
        for (int r = nFirst; r <= nLast; r++)
            weights.push_back(Cubic(static_cast<float>(r) - u, fStretch));
    }
}

bool CImageSize::CubicZoomOnHeight(uint16_t* pDst, const uint16_t* pSrc, int nPixels, int nStride, int nSrcRows,
                                   int nDstRows)
{
    if (pDst == nullptr || pSrc == nullptr || nPixels < 1 || nStride < 4 * nPixels || nSrcRows < 1 || nDstRows < 1)
        return false;
    try
    {
        std::vector<CUBIC_WINDOW> windows;
        std::vector<float> weights;
        BuildCubicWindows(nSrcRows, nDstRows, windows, weights);
        m_job = JOB();
        m_job.nKind = JOB_CUBIC;
        m_job.pSrcBits = pSrc;
        m_job.pDstBits = pDst;
        m_job.nSrcStride = nStride;
        m_job.nDstStride = nStride;
        m_job.nPixels = nPixels;
        m_job.pRowWindows = windows.data();
        m_job.pRowWeights = weights.data();
        m_job.nMaxRowWindow = MaxWindow(windows);
        return RunRowStrips(nDstRows, static_cast<uint64_t>(m_job.nMaxRowWindow) * nPixels * nDstRows);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int CImageSize::MaxWindow(const std::vector<CUBIC_WINDOW>& windows)
{
    int n = 1;
    for (const CUBIC_WINDOW& w : windows)
        n = std::max(n, w.nCount);
    return n;
}

bool CImageSize::ProcessCubicRows(int nFrom, int nTo) const
{
    if (m_job.pColumnWindows == nullptr)
    {
        const int nRow = 4 * m_job.nPixels;
        CCubicRowMaker rows(m_job.nMaxRowWindow, nRow);
        for (int i = nFrom; i < nTo; i++)
            rows.Make(m_job.pSrcBits, m_job.nSrcStride, m_job.pRowWindows[i], m_job.pRowWeights, nRow,
                      m_job.pDstBits + static_cast<ptrdiff_t>(i) * m_job.nDstStride);
        return true;
    }
    // Both passes, a tile of BAND_ROWS rows by TILE_COLUMNS destination columns at a time: the tile's rows from the
    // vertical pass over just the source columns its column windows read, turned so that each source column is a
    // row of the band's height, the same pass down those (the horizontal pass), and turned back into the
    // destination. The vertical pass works component by component, so a part of a row gets exactly the values of
    // the whole row; the work planes stay small and in the cache.
    const int w = m_job.nDstPixels;
    const CUBIC_WINDOW* pColumns = m_job.pColumnWindows;
    auto sourceEnd = [&](int j0, int j1) {
        int nEnd = 0;
        for (int j = j0; j < j1; j++)
            nEnd = std::max(nEnd, pColumns[j].nFirst + pColumns[j].nCount);
        return nEnd;
    };
    int nMaxSegment = 1;
    for (int j0 = 0; j0 < w; j0 += TILE_COLUMNS)
        nMaxSegment = std::max(nMaxSegment, sourceEnd(j0, std::min(w, j0 + TILE_COLUMNS)) - pColumns[j0].nFirst);
    CCubicRowMaker rows(m_job.nMaxRowWindow, 4 * nMaxSegment);
    CCubicRowMaker columns(m_job.nMaxColumnWindow, 4 * BAND_ROWS);
    // Work planes left uninitialised: each tile writes what it reads.
    const size_t nBand = static_cast<size_t>(BAND_ROWS) * nMaxSegment;
    std::unique_ptr<CPixel16[]> planes(new CPixel16[2 * nBand + static_cast<size_t>(BAND_ROWS) * TILE_COLUMNS]);
    CPixel16* const band = planes.get();
    CPixel16* const turned = band + nBand;
    CPixel16* const results = turned + nBand;
    CPixel16* pDst = reinterpret_cast<CPixel16*>(m_job.pDstBits);
    for (int i0 = nFrom; i0 < nTo; i0 += BAND_ROWS)
    {
        const int k = std::min(BAND_ROWS, nTo - i0);
        for (int j0 = 0; j0 < w; j0 += TILE_COLUMNS)
        {
            const int j1 = std::min(w, j0 + TILE_COLUMNS);
            const int c0 = pColumns[j0].nFirst, nSegment = sourceEnd(j0, j1) - c0;
            for (int t = 0; t < k; t++)
                rows.Make(m_job.pSrcBits + 4 * static_cast<ptrdiff_t>(c0), m_job.nSrcStride, m_job.pRowWindows[i0 + t],
                          m_job.pRowWeights, 4 * nSegment,
                          reinterpret_cast<uint16_t*>(band + static_cast<size_t>(t) * nSegment));
            TransposeRows(turned, k, band, k, nSegment, 0, nSegment);
            for (int j = j0; j < j1; j++)
            {
                CUBIC_WINDOW win = pColumns[j];
                win.nFirst -= c0;
                columns.Make(reinterpret_cast<const uint16_t*>(turned), 4 * k, win, m_job.pColumnWeights, 4 * k,
                             reinterpret_cast<uint16_t*>(results + static_cast<size_t>(j - j0) * k));
            }
            TransposeRows(pDst + static_cast<ptrdiff_t>(i0) * w + j0, w, results, j1 - j0, k, 0, k);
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
    try
    {
        std::vector<CUBIC_WINDOW> rowWindows, columnWindows;
        std::vector<float> rowWeights, columnWeights;
        BuildCubicWindows(H, nHeight, rowWindows, rowWeights);
        BuildCubicWindows(W, nWidth, columnWindows, columnWeights);
        if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
            return false;
        m_job = JOB();
        m_job.nKind = JOB_CUBIC;
        m_job.pSrcBits = reinterpret_cast<const uint16_t*>(pSrc->m_pBits);
        m_job.pDstBits = reinterpret_cast<uint16_t*>(pDst->m_pBits);
        m_job.nSrcStride = 4 * W;
        m_job.nPixels = W;
        m_job.nDstPixels = nWidth;
        m_job.pRowWindows = rowWindows.data();
        m_job.pRowWeights = rowWeights.data();
        m_job.nMaxRowWindow = MaxWindow(rowWindows);
        m_job.pColumnWindows = columnWindows.data();
        m_job.pColumnWeights = columnWeights.data();
        m_job.nMaxColumnWindow = MaxWindow(columnWindows);
        const uint64_t nRowWork = static_cast<uint64_t>(m_job.nMaxRowWindow) * W +
                                  static_cast<uint64_t>(m_job.nMaxColumnWindow) * nWidth;
        if (!RunRowStrips(nHeight, nRowWork * nHeight, STRIP_ROWS))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    SetProgress(m_nSubProgStart + PROGRESS_FIRST_PASS * nRange / PROGRESS_TENTHS);
    SetProgress(m_nSubProgStart + PROGRESS_FIRST_TRANSPOSE * nRange / PROGRESS_TENTHS);
    SetProgress(m_nSubProgStart + PROGRESS_SECOND_PASS * nRange / PROGRESS_TENTHS);
    SetProgress(m_nSubProgEnd);
    return true;
}
