// Integer-kernel correlation. Each source row is copied once into a padded row (edge pixels repeated by the
// kernel's reach on both sides), so every output pixel, at the border or inside, is the same straight sum over
// the padded rows; the sums run tap by tap over chunks of a row, which vectorises.
#include "Src/Algorithm/PatternProcess.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Components summed per pass over the taps: 8 KB of 32-bit sums, which stay in the first-level cache while every
// tap adds into them.
constexpr int ACC_CHUNK = 2048;

constexpr int32_t MAX_VALUE_16 = 65535;
constexpr int32_t MAX_VALUE_8 = 255;
constexpr int IMAGE_COMPONENTS = 4; // B, G, R, A
constexpr int IMAGE_COLOURS = 3;    // B, G, R are filtered; alpha is not

struct PATTERN_TAP
{
    int nRow;        // kernel row k
    int nColumn;     // kernel column l
    int32_t nWeight; // non-zero
};

struct PATTERN_VIEW
{
    std::vector<PATTERN_TAP> rgTaps; // the non-zero cells
    int32_t nDivisor;
    int nWidth, nHeight, nOffsetX, nOffsetY;
};

// The 32-bit paths: used when no sum can leave the 32-bit range. Built for AVX2 as well, picked at load time.
TREVIX_CLONES_AVX2 void AccumulateTap(int32_t* pAcc, const uint16_t* pSrc,
                                                                     int nCount, int32_t nWeight)
{
    for (int i = 0; i < nCount; ++i)
        pAcc[i] += nWeight * static_cast<int32_t>(pSrc[i]);
}

TREVIX_CLONES_AVX2 void AccumulateTap(int32_t* pAcc, const uint8_t* pSrc, int nCount,
                                                                     int32_t nWeight)
{
    for (int i = 0; i < nCount; ++i)
        pAcc[i] += nWeight * static_cast<int32_t>(pSrc[i]);
}

// Truncating division through double: for |sum| < 2^31 the rounded quotient never reaches the next integer, so it
// truncates to exactly sum / divisor, and the division vectorises where the integer one cannot.
TREVIX_CLONES_AVX2 void DivideChunk(const int32_t* pAcc, int32_t* pOut, int nCount,
                                                                   int32_t nDivisor)
{
    const double dDivisor = nDivisor;
    for (int i = 0; i < nCount; ++i)
        pOut[i] = static_cast<int32_t>(static_cast<double>(pAcc[i]) / dDivisor);
}

// The 64-bit paths, for kernels whose sums could overflow 32 bits.
template <typename T>
void AccumulateTap(int64_t* pAcc, const T* pSrc, int nCount, int32_t nWeight)
{
    for (int i = 0; i < nCount; ++i)
        pAcc[i] += static_cast<int64_t>(nWeight) * pSrc[i];
}

void DivideChunk(const int64_t* pAcc, int64_t* pOut, int nCount, int32_t nDivisor)
{
    for (int i = 0; i < nCount; ++i)
        pOut[i] = pAcc[i] / nDivisor;
}

template <typename T>
void BuildPaddedRow(const T* pRow, int nWidth, int nComp, const PATTERN_VIEW& pat, T* pPad)
{
    const int nLeft = pat.nOffsetX;                     // padded columns before source column 0
    const int nPadWidth = nWidth + pat.nWidth - 1;
    for (int j = 0; j < nPadWidth; ++j)
    {
        const int x = std::clamp(j - nLeft, 0, nWidth - 1);
        std::memcpy(pPad + static_cast<size_t>(j) * nComp, pRow + static_cast<size_t>(x) * nComp, sizeof(T) * nComp);
    }
}

// Filters a plane of nWidth x nHeight pixels of nComp components into pDst (same layout, a different buffer),
// writing components 0 .. nStore - 1 of each pixel, clamped to 0 .. nMax. False when memory runs out.
template <typename TAcc, typename T>
bool FilterPlane(const T* pSrc, int nWidth, int nHeight, int nComp, T* pDst, int nStore, const PATTERN_VIEW& pat,
                 int32_t nMax)
{
    const size_t nPadStride = static_cast<size_t>(nWidth + pat.nWidth - 1) * nComp;
    const size_t nRowComps = static_cast<size_t>(nWidth) * nComp;
    std::unique_ptr<T[]> pPad(new (std::nothrow) T[nPadStride * pat.nHeight]);
    std::unique_ptr<TAcc[]> pAcc(new (std::nothrow) TAcc[2 * ACC_CHUNK]);
    if (!pPad || !pAcc)
        return false;
    TAcc* pSum = pAcc.get();
    TAcc* pQuot = pSum + ACC_CHUNK;
    // Padded rows live in a ring of kernel-height slots, slot = source row mod height: the rows one output row
    // needs are consecutive source rows (repeated at the edges), so they never share a slot.
    std::vector<int> rgSlotRow(pat.nHeight, -1);
    std::vector<const T*> rgRows(pat.nHeight);
    const int nChunk = (ACC_CHUNK / nComp) * nComp; // whole pixels

    for (int y = 0; y < nHeight; ++y)
    {
        for (int k = 0; k < pat.nHeight; ++k)
        {
            const int cy = std::clamp(y - pat.nOffsetY + k, 0, nHeight - 1);
            const int nSlot = cy % pat.nHeight;
            T* pSlot = pPad.get() + nPadStride * nSlot;
            if (rgSlotRow[nSlot] != cy)
            {
                BuildPaddedRow(pSrc + nRowComps * cy, nWidth, nComp, pat, pSlot);
                rgSlotRow[nSlot] = cy;
            }
            rgRows[k] = pSlot;
        }
        T* pOutRow = pDst + nRowComps * y;
        for (size_t i0 = 0; i0 < nRowComps; i0 += nChunk)
        {
            const int nCount = static_cast<int>(std::min<size_t>(nChunk, nRowComps - i0));
            std::fill(pSum, pSum + nCount, TAcc(0));
            for (const PATTERN_TAP& tap : pat.rgTaps)
                AccumulateTap(pSum, rgRows[tap.nRow] + static_cast<size_t>(tap.nColumn) * nComp + i0, nCount,
                              tap.nWeight);
            DivideChunk(pSum, pQuot, nCount, pat.nDivisor);
            T* pOut = pOutRow + i0;
            for (int p = 0; p < nCount; p += nComp)
                for (int c = 0; c < nStore; ++c)
                    pOut[p + c] = static_cast<T>(std::clamp<TAcc>(pQuot[p + c], 0, nMax));
        }
    }
    return true;
}

// Picks 32-bit sums when the largest possible |sum| fits, else 64-bit ones; both give the exact sum.
template <typename T>
bool FilterPlaneExact(const T* pSrc, int nWidth, int nHeight, int nComp, T* pDst, int nStore,
                      const PATTERN_VIEW& pat, int32_t nMax)
{
    int64_t nAbsSum = 0;
    for (const PATTERN_TAP& tap : pat.rgTaps)
        nAbsSum += std::llabs(static_cast<long long>(tap.nWeight));
    if (nAbsSum <= INT32_MAX / nMax)
        return FilterPlane<int32_t>(pSrc, nWidth, nHeight, nComp, pDst, nStore, pat, nMax);
    return FilterPlane<int64_t>(pSrc, nWidth, nHeight, nComp, pDst, nStore, pat, nMax);
}

bool MakeView(const int32_t* pnKernel, int32_t nDivisor, int nWidth, int nHeight, int nOffsetX, int nOffsetY,
              PATTERN_VIEW& view)
{
    if (!pnKernel)
        return false;
    view.nDivisor = nDivisor;
    view.nWidth = nWidth;
    view.nHeight = nHeight;
    view.nOffsetX = nOffsetX;
    view.nOffsetY = nOffsetY;
    try
    {
        view.rgTaps.clear();
        for (int k = 0; k < nHeight; ++k)
            for (int l = 0; l < nWidth; ++l)
                if (const int32_t w = pnKernel[static_cast<size_t>(k) * nWidth + l])
                    view.rgTaps.push_back({k, l, w});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
} // namespace

bool CPatternProcess::SetPattern(const int32_t* pKernel, int32_t nDivisor, int nWidth, int nHeight, int nOffsetX,
                                 int nOffsetY)
{
    m_pnKernel = nullptr;
    if (!pKernel || nDivisor == 0 || nWidth < 1 || nHeight < 1 || nOffsetX < 0 || nOffsetX >= nWidth ||
        nOffsetY < 0 || nOffsetY >= nHeight)
        return false;
    m_pnKernel = pKernel;
    m_nDivisor = nDivisor;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nOffsetX = nOffsetX;
    m_nOffsetY = nOffsetY;
    return true;
}

bool CPatternProcess::Apply(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int /*nIgnored*/, int nChannels)
{
    PATTERN_VIEW view;
    if (!pSrc || !pDst || pSrc == pDst || !pSrc->m_pBits || nChannels != -1 ||
        !MakeView(m_pnKernel, m_nDivisor, m_nWidth, m_nHeight, m_nOffsetX, m_nOffsetY, view))
        return false;
    // The copy gives dst its size and alpha; a failed copy leaves nothing to filter into.
    if (!pDst->DuplicateFrom(pSrc))
        return false;
    return FilterPlaneExact(reinterpret_cast<const uint16_t*>(pSrc->m_pBits), static_cast<int>(pSrc->m_nWidth),
                            static_cast<int>(pSrc->m_nHeight), IMAGE_COMPONENTS,
                            reinterpret_cast<uint16_t*>(pDst->m_pBits), IMAGE_COLOURS, view, MAX_VALUE_16);
}

bool CPatternProcess::Apply(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int /*nIgnored*/, int nChannels)
{
    PATTERN_VIEW view;
    if (!pSrc || !pDst || pSrc == pDst || !pSrc->m_pBits || !pDst->m_pBits ||
        pSrc->m_nTotalPixel != pDst->m_nTotalPixel || nChannels != -1 ||
        !MakeView(m_pnKernel, m_nDivisor, m_nWidth, m_nHeight, m_nOffsetX, m_nOffsetY, view))
        return false;
    // Clamped rather than wrapped: identical for kernels of non-negative weights summing to the divisor, and
    // sound for any other.
    return FilterPlaneExact(reinterpret_cast<const uint8_t*>(pSrc->m_pBits), static_cast<int>(pSrc->m_nWidth),
                            static_cast<int>(pSrc->m_nHeight), IMAGE_COMPONENTS,
                            reinterpret_cast<uint8_t*>(pDst->m_pBits), IMAGE_COLOURS, view, MAX_VALUE_8);
}

bool CPatternProcess::Apply(const CChannel16* pSrc, CChannel16* pDst)
{
    PATTERN_VIEW view;
    if (!pSrc || !pDst || pSrc == pDst || !pSrc->m_pBits || !pDst->m_pBits ||
        pSrc->m_nTotalPixel != pDst->m_nTotalPixel ||
        !MakeView(m_pnKernel, m_nDivisor, m_nWidth, m_nHeight, m_nOffsetX, m_nOffsetY, view))
        return false;
    return FilterPlaneExact(pSrc->m_pBits, static_cast<int>(pSrc->m_nWidth), static_cast<int>(pSrc->m_nHeight), 1,
                            pDst->m_pBits, 1, view, MAX_VALUE_16);
}
