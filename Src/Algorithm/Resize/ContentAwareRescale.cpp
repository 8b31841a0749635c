// Content-aware scaling: a width or height built from the full-resolution source and a cached seam map. Every map
// entry stands for a pair of source pixels; an entry numbered 1..k is removed, so k seams go. Each removed run of
// 2r source pixels is folded half into the kept pixel on its left and half into the one on its right (a run at a
// row's start has nothing on its left and its first half is dropped, likewise the second half of a run at its end).
// A line is first turned into spans (first source pixel, count) of its result pixels, then filled from them.
#include "Src/Algorithm/Resize/ContentAwareScale.h"

#include <algorithm>
#include <vector>

#include "Src/Algorithm/Geometry/GeometryRows.h"

namespace
{
struct SPAN
{
    int nStart; // first source pixel along the line
    int nCount; // pixels averaged from there
};

// The nOut spans of one line: nEntries map entries nStep apart, over a source line of nSourceLength pixels. Past
// the map (an odd last source column or row) the source pixels follow one by one.
void BuildSpans(const uint16_t* pMap, ptrdiff_t nStep, int nEntries, uint32_t k, int nSourceLength, int nOut,
                SPAN* pSpans)
{
    const uint32_t nLimit = k + 1; // removed: non-zero and at most k
    int nOutDone = 0;
    int r = GetIgnoreLength(pMap, nStep, nLimit, nEntries);
    int j = r;
    int nSource = 2 * r;
    while (j < nEntries && nOutDone < nOut)
    {
        pSpans[nOutDone++] = {nSource - r, r + 1};
        if (nOutDone == nOut)
            break;
        const int nAfter = j + 1 < nEntries ? GetIgnoreLength(pMap + (j + 1) * nStep, nStep, nLimit, nEntries - j - 1)
                                             : 0;
        pSpans[nOutDone++] = {nSource + 1, nAfter + 1};
        nSource += 2 + 2 * nAfter;
        j += 1 + nAfter;
        r = nAfter;
    }
    while (nOutDone < nOut && nSource < nSourceLength)
        pSpans[nOutDone++] = {nSource++, 1};
    // Only reached with a map that does not reach k; the line ends on its last pixel rather than on black.
    for (; nOutDone < nOut; nOutDone++)
        pSpans[nOutDone] = nOutDone > 0 ? pSpans[nOutDone - 1] : SPAN{0, 1};
}

CPixel16 SpanPixel(const CPixel16* pLine, const SPAN& span, ptrdiff_t nStep)
{
    const CPixel16* p = pLine + span.nStart * nStep;
    return span.nCount == 1 ? *p : GetAveragePixel(p, span.nCount, nStep);
}

// Columns filled together in the vertical pass, walked down in step: a run of cache lines per row, which the
// processor's prefetch follows better than single lines a row apart.
constexpr int COLUMN_BLOCK = 64;
} // namespace

bool CContentAwareScale::ScaleByMap()
{
    const uint32_t nW = m_pSrcImage->m_nWidth, nH = m_pSrcImage->m_nHeight;
    const bool bNarrow = static_cast<uint32_t>(m_param.nx) < nW;
    const uint32_t nOutW = bNarrow ? static_cast<uint32_t>(m_param.nx) : nW;
    const uint32_t nOutH = bNarrow ? nH : static_cast<uint32_t>(m_param.ny);
    const uint32_t k = bNarrow ? (nW - nOutW) / 2 : (nH - nOutH) / 2;
    // Built in place unless the destination is the source itself.
    CHalvicImage16 temp;
    CHalvicImage16* pOut = m_pDstImage == m_pSrcImage ? &temp : m_pDstImage;
    if (!pOut->Create(nOutW, nOutH))
        return false;
    if (bNarrow)
        ScaleHorizontal(pOut, k);
    else
        ScaleVertical(pOut, k);
    if (pOut == &temp && !m_pDstImage->DuplicateFrom(&temp))
        return false;
    SetProgress(100);
    return true;
}

void CContentAwareScale::ScaleHorizontal(CHalvicImage16* pDst, uint32_t k) const
{
    const int nMapW = static_cast<int>(m_pSrcImage->m_nWidth >> 1), nMapH = static_cast<int>(m_pSrcImage->m_nHeight >> 1);
    const int nOutW = static_cast<int>(pDst->m_nWidth), nRows = static_cast<int>(pDst->m_nHeight);
    ForRowBands(nRows, uint64_t(nOutW) * uint64_t(nRows), 2, [&](int nFrom, int nTo) {
        std::vector<SPAN> rgSpans(static_cast<size_t>(nOutW));
        int nSpansRow = -1;
        for (int i = nFrom; i < nTo; i++)
        {
            const int nMapRow = std::min(i / 2, nMapH - 1);
            if (nMapRow != nSpansRow)
            {
                BuildSpans(m_pHSeanMap.get() + size_t(nMapRow) * size_t(nMapW), 1, nMapW, k,
                           static_cast<int>(m_pSrcImage->m_nWidth), nOutW, rgSpans.data());
                nSpansRow = nMapRow;
            }
            const CPixel16* pSrc = m_pSrcImage->GetBuffer(0, i);
            CPixel16* pOut = pDst->GetBuffer(0, i);
            for (int x = 0; x < nOutW; x++)
                pOut[x] = SpanPixel(pSrc, rgSpans[size_t(x)], 1);
        }
    });
}

void CContentAwareScale::ScaleVertical(CHalvicImage16* pDst, uint32_t k) const
{
    const int nMapW = static_cast<int>(m_pSrcImage->m_nWidth >> 1), nMapH = static_cast<int>(m_pSrcImage->m_nHeight >> 1);
    const int nW = static_cast<int>(pDst->m_nWidth), nOutH = static_cast<int>(pDst->m_nHeight);
    const ptrdiff_t nStride = static_cast<ptrdiff_t>(m_pSrcImage->m_nWidth);
    const int nBlocks = (nW + COLUMN_BLOCK - 1) / COLUMN_BLOCK;
    ForRowBands(nBlocks, uint64_t(nW) * uint64_t(nOutH), 1, [&](int nFrom, int nTo) {
        // The spans of the map columns the block's columns read (two image columns share one).
        std::vector<SPAN> rgSpans(size_t(COLUMN_BLOCK / 2 + 1) * size_t(nOutH));
        for (int b = nFrom; b < nTo; b++)
        {
            const int x0 = b * COLUMN_BLOCK, x1 = std::min(nW, x0 + COLUMN_BLOCK);
            const int nFirstMapColumn = std::min(x0 / 2, nMapW - 1);
            int nLastSpans = -1;
            for (int x = x0; x < x1; x++)
            {
                const int nMapColumn = std::min(x / 2, nMapW - 1);
                if (nMapColumn != nLastSpans)
                {
                    BuildSpans(m_pVSeanMap.get() + nMapColumn, nMapW, nMapH, k,
                               static_cast<int>(m_pSrcImage->m_nHeight), nOutH,
                               &rgSpans[size_t(nMapColumn - nFirstMapColumn) * size_t(nOutH)]);
                    nLastSpans = nMapColumn;
                }
            }
            for (int y = 0; y < nOutH; y++)
            {
                CPixel16* pOut = pDst->GetBuffer(0, y);
                for (int x = x0; x < x1; x++)
                {
                    const int nMapColumn = std::min(x / 2, nMapW - 1);
                    const SPAN& span = rgSpans[size_t(nMapColumn - nFirstMapColumn) * size_t(nOutH) + size_t(y)];
                    pOut[x] = SpanPixel(m_pSrcImage->m_pBits + x, span, nStride);
                }
            }
        }
    });
}
