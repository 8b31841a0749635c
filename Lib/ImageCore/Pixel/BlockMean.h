// Block-mean reduction shared by the channel and 16-bit image level resamplers: each output element averages
// (truncating) the n x n block of interleaved samples it covers, blocks cut by the right or bottom edge averaging
// only what they hold. nComponents samples make one element; sums are 64-bit, so any n is safe.
// Used through LevelReduce, which also sizes the destination.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// pSrc: nSrcW x nSrcH elements; pDst: nDstW x nDstH elements with nDstW <= ceil(nSrcW / n) (likewise the height).
// Throws std::bad_alloc when its row of sums cannot be had.
template <class Sample, int nComponents>
void BlockMeanReduce(const Sample* pSrc, uint32_t nSrcW, uint32_t nSrcH, Sample* pDst, uint32_t nDstW,
                     uint32_t nDstH, uint32_t n)
{
    std::vector<uint64_t> rgSum(size_t(nDstW) * nComponents);
    for (uint32_t j = 0; j < nDstH; ++j)
    {
        const uint32_t nTop = j * n;
        const uint32_t nBottom = std::min(nTop + n, nSrcH);
        std::fill(rgSum.begin(), rgSum.end(), 0);
        for (uint32_t sy = nTop; sy < nBottom; ++sy)
        {
            const Sample* pRow = pSrc + size_t(sy) * nSrcW * nComponents;
            for (uint32_t i = 0; i < nDstW; ++i)
            {
                const uint32_t nRight = std::min(i * n + n, nSrcW);
                uint64_t* pSum = &rgSum[size_t(i) * nComponents];
                for (uint32_t sx = i * n; sx < nRight; ++sx)
                    for (int c = 0; c < nComponents; ++c)
                        pSum[c] += pRow[size_t(sx) * nComponents + c];
            }
        }
        Sample* pOut = pDst + size_t(j) * nDstW * nComponents;
        for (uint32_t i = 0; i < nDstW; ++i)
        {
            const uint64_t nCount = uint64_t(std::min(i * n + n, nSrcW) - i * n) * (nBottom - nTop);
            for (int c = 0; c < nComponents; ++c)
                pOut[size_t(i) * nComponents + c] = static_cast<Sample>(rgSum[size_t(i) * nComponents + c] / nCount);
        }
    }
}

// pDst (a channel or image: m_pBits, m_nWidth, m_nHeight, Create) becomes the n-level reduction of pSrc, of
// ceil (bRoundUp) or floor of width / n by height / n. n must be at least 2. False when pDst cannot be created or
// the sums cannot be had.
template <class Sample, int nComponents, class Plane>
bool LevelReduce(const Plane* pSrc, Plane* pDst, uint32_t n, bool bRoundUp)
{
    const uint32_t nW = pSrc->m_nWidth;
    const uint32_t nH = pSrc->m_nHeight;
    const uint32_t nDstW = bRoundUp ? (nW + n - 1) / n : nW / n;
    const uint32_t nDstH = bRoundUp ? (nH + n - 1) / n : nH / n;
    if (!pDst->Create(nDstW, nDstH))
        return false;
    try
    {
        BlockMeanReduce<Sample, nComponents>(reinterpret_cast<const Sample*>(pSrc->m_pBits), nW, nH,
                                             reinterpret_cast<Sample*>(pDst->m_pBits), pDst->m_nWidth,
                                             pDst->m_nHeight, n);
    }
    catch (...)
    {
        return false;
    }
    return true;
}
