// The bicubic resampler of CImageSize: a vertical cubic pass, then the same pass along the rows, run in bands of
// rows on the helper pool. A destination row never sums its kernel window directly: the window's rows are split into
// the positive and the negative lobe of the kernel, paired and blended whole rows at a time with 8-bit weights, and
// only the two lobe averages are combined in floats. Which rows pair with which, and every weight, depends only on
// the sizes: each pass makes its rows' recipes once, before the strips, and the strips only run them. A band's rows
// are made by the vertical pass, turned so that their columns become rows, passed again and turned back into the
// destination: no intermediate image of the whole picture is made, and each destination row depends only on its own
// windows, so any strip split gives the same image.
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/CpuFeatures.h"
#include "Lib/ImageCore/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TREVIX_CUBIC_X86 1
#endif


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
// take a few hundred kilobytes and stay in the second-level cache, and the pass along the rows blends rows of 32
// pixels, long enough for the vector loops.
constexpr int BAND_ROWS = 32;
constexpr int TILE_COLUMNS = 256;
// Strips are whole bands.
constexpr int STRIP_ROWS = BAND_ROWS;

TREVIX_CLONES_AVX2 void BlendComponents(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int n, int a, int b)
{
    for (int i = 0; i < n; i++)
        pDst[i] = static_cast<uint16_t>((a * p[i] + b * q[i]) >> 8);
}

#ifdef TREVIX_CUBIC_X86
// BlendComponents with the weights e and 256 - e, sixteen values at a time in 16-bit lanes: with both values moved
// down by 32768 into signed range, the pair product sum e (p - 32768) + (256 - e) (q - 32768) is the true sum less
// 2^23, a multiple of 256, so after the arithmetic shift adding 32768 back gives exactly (e p + (256 - e) q) >> 8.
__attribute__((target("avx2"))) void BlendPairAvx2(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int n, int e)
{
    const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(WEIGHT_ONE - e) << 16) |
                                                                   static_cast<uint32_t>(e)));
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), bias);
        const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i)), bias);
        const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), 8);
        const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + i), _mm256_xor_si256(_mm256_packs_epi32(lo, hi), bias));
    }
    BlendComponents(pDst + i, p + i, q + i, n - i, e, WEIGHT_ONE - e);
}
#endif

using BlendPairFn = void (*)(uint16_t*, const uint16_t*, const uint16_t*, int, int);

void BlendPairPlain(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int n, int e)
{
    BlendComponents(pDst, p, q, n, e, WEIGHT_ONE - e);
}

BlendPairFn PickBlendPair()
{
#ifdef TREVIX_CUBIC_X86
    if (CpuFeatures::HasAvx2())
        return BlendPairAvx2;
#endif
    return BlendPairPlain;
}

// (e p + (256 - e) q) >> 8 per value: the blend of two rows of a recipe.
void BlendPair(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int n, int e)
{
    static const BlendPairFn s_fnBlend = PickBlendPair();
    s_fnBlend(pDst, p, q, n, e);
}

// v = P fP - N fN per component in floats; v <= 0 gives 0, v > 65535 gives 65535, else trunc(v + 0.5).
TREVIX_CLONES_AVX2 void CombineLobes(const uint16_t* p, const uint16_t* q, int n, float fP, float fN, uint16_t* out)
{
    // Clamping before the rounding gives the same values: v in (0, 0.5) still rounds to 0, and anything from
    // 65534.5 up to 65535. Written on vectors, since the compiler keeps a clamp of plain floats as branches.
    typedef uint16_t SHORTS __attribute__((vector_size(16)));
    typedef int32_t INTS __attribute__((vector_size(32)));
    typedef float FLOATS __attribute__((vector_size(32)));
    constexpr int LANES = 8;
    const FLOATS zero = {}, top = zero + 65535.0f;
    int i = 0;
    for (; i + LANES <= n; i += LANES)
    {
        SHORTS a, b;
        std::memcpy(&a, p + i, sizeof(a));
        std::memcpy(&b, q + i, sizeof(b));
        FLOATS v = __builtin_convertvector(a, FLOATS) * fP - __builtin_convertvector(b, FLOATS) * fN;
        v = v > zero ? v : zero;
        v = v < top ? v : top;
        const SHORTS r = __builtin_convertvector(__builtin_convertvector(v + 0.5f, INTS), SHORTS);
        std::memcpy(out + i, &r, sizeof(r));
    }
    for (; i < n; i++)
    {
        float v = p[i] * fP - q[i] * fN;
        v = v > 0.0f ? v : 0.0f;
        v = v < 65535.0f ? v : 65535.0f;
        out[i] = static_cast<uint16_t>(static_cast<int>(v + 0.5f));
    }
}

// Destination rows [nFrom, nTo) of a transpose: destination pixel (row j, column i) = source pixel (row i,
// column j), in square tiles.
void TransposeRowsPlain(CPixel16* pDst, int nDstStride, const CPixel16* pSrc, int nRows, int nSrcStride, int nFrom,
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

#ifdef TREVIX_CUBIC_X86
// The same transpose in blocks of 4 x 4 pixels (a pixel is one 64-bit lane), the ragged edges pixel by pixel.
__attribute__((target("avx2"))) void TransposeRowsAvx2(CPixel16* pDst, int nDstStride, const CPixel16* pSrc,
                                                       int nRows, int nSrcStride, int nFrom, int nTo)
{
    constexpr int QUAD = 4;
    const int nRowsQuad = nRows / QUAD * QUAD, nToQuad = nFrom + (nTo - nFrom) / QUAD * QUAD;
    auto at = [](const CPixel16* p, ptrdiff_t nStride, int nRow, int nColumn) {
        return reinterpret_cast<const __m256i*>(p + nRow * nStride + nColumn);
    };
    for (int j0 = nFrom; j0 < nToQuad; j0 += TRANSPOSE_BLOCK)
    {
        const int j1 = std::min(nToQuad, j0 + TRANSPOSE_BLOCK);
        for (int i0 = 0; i0 < nRowsQuad; i0 += TRANSPOSE_BLOCK)
        {
            const int i1 = std::min(nRowsQuad, i0 + TRANSPOSE_BLOCK);
            for (int j = j0; j < j1; j += QUAD)
                for (int i = i0; i < i1; i += QUAD)
                {
                    const __m256i r0 = _mm256_loadu_si256(at(pSrc, nSrcStride, i, j));
                    const __m256i r1 = _mm256_loadu_si256(at(pSrc, nSrcStride, i + 1, j));
                    const __m256i r2 = _mm256_loadu_si256(at(pSrc, nSrcStride, i + 2, j));
                    const __m256i r3 = _mm256_loadu_si256(at(pSrc, nSrcStride, i + 3, j));
                    const __m256i t0 = _mm256_unpacklo_epi64(r0, r1), t1 = _mm256_unpackhi_epi64(r0, r1);
                    const __m256i t2 = _mm256_unpacklo_epi64(r2, r3), t3 = _mm256_unpackhi_epi64(r2, r3);
                    CPixel16* out = pDst + static_cast<ptrdiff_t>(j) * nDstStride + i;
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(t0, t2, 0x20));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + nDstStride),
                                        _mm256_permute2x128_si256(t1, t3, 0x20));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * static_cast<ptrdiff_t>(nDstStride)),
                                        _mm256_permute2x128_si256(t0, t2, 0x31));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * static_cast<ptrdiff_t>(nDstStride)),
                                        _mm256_permute2x128_si256(t1, t3, 0x31));
                }
        }
    }
    // The columns past the last whole block of four of the rows done above, then the rows left.
    for (int j = nFrom; j < nToQuad; j++)
        for (int i = nRowsQuad; i < nRows; i++)
            pDst[static_cast<ptrdiff_t>(j) * nDstStride + i] = pSrc[static_cast<ptrdiff_t>(i) * nSrcStride + j];
    TransposeRowsPlain(pDst, nDstStride, pSrc, nRows, nSrcStride, nToQuad, nTo);
}
#endif

using TransposeRowsFn = void (*)(CPixel16*, int, const CPixel16*, int, int, int, int);

TransposeRowsFn PickTransposeRows()
{
#ifdef TREVIX_CUBIC_X86
    if (CpuFeatures::HasAvx2())
        return TransposeRowsAvx2;
#endif
    return TransposeRowsPlain;
}

void TransposeRows(CPixel16* pDst, int nDstStride, const CPixel16* pSrc, int nRows, int nSrcStride, int nFrom,
                   int nTo)
{
    static const TransposeRowsFn s_fnTranspose = PickTransposeRows();
    s_fnTranspose(pDst, nDstStride, pSrc, nRows, nSrcStride, nFrom, nTo);
}

} // namespace

struct CImageSize::CUBIC_PASS
{
    // One blend of a recipe: slot nDst = (nE a + (256 - nE) b) >> 8 of slots nA and nB. Slots from 0 up are the rows
    // of the destination row's kernel window, slot -1 - g is group store g.
    struct BLEND
    {
        int32_t nDst, nA, nB, nE;
    };
    // One destination row: its window (nCount source rows from nFirst), its blends (nBlends of them from nBlendAt),
    // and its result: a copy of slot nP, or with bCombine the lobe averages in slots nP and nN combined with the
    // weights fP and fN.
    struct RECIPE
    {
        int32_t nFirst, nCount, nBlendAt, nBlends, nP, nN;
        float fP, fN;
        bool bCombine;
    };
    std::vector<RECIPE> recipes;
    std::vector<BLEND> blends;
    int nStores = 1; // group stores a row of this pass needs
};

namespace
{
using CUBIC_PASS = CImageSize::CUBIC_PASS;

// One row group of a lobe while a recipe is made: its slot and its integer weight (256 times the kernel weights it
// stands for).
struct GROUP
{
    int32_t nSlot;
    int nWeight;
};

inline int32_t StoreSlot(int nStore)
{
    return -1 - nStore;
}

// The lobe's groups reduced as a tree: groups 2k and 2k + 1 become group k, blended into store nStoreBase + k (which
// may be group 2k's own store: the blend is element by element); an odd last group moves down unchanged.
GROUP ReduceLobe(std::vector<GROUP>& groups, int nStoreBase, std::vector<CUBIC_PASS::BLEND>& blends)
{
    size_t nCount = groups.size();
    while (nCount >= 2)
    {
        const size_t nPairs = nCount / 2;
        for (size_t k = 0; k < nPairs; k++)
        {
            const GROUP a = groups[2 * k];
            const GROUP b = groups[2 * k + 1];
            const int nSum = a.nWeight + b.nWeight;
            // Two groups of weight 0 meet at the ends of some windows; their blend never reaches the result.
            const int e = nSum > 0 ? WEIGHT_ONE * a.nWeight / nSum : 0;
            const int32_t nStore = StoreSlot(nStoreBase + static_cast<int>(k));
            blends.push_back({nStore, a.nSlot, b.nSlot, e});
            groups[k] = {nStore, nSum};
        }
        if (nCount % 2 != 0)
            groups[nPairs] = groups[nCount - 1];
        nCount = (nCount + 1) / 2;
    }
    return groups[0];
}

// The recipes of a cubic pass from nSrc rows to nDst. Each destination row's window of source rows is split into the
// positive and the negative lobe of the kernel (zero weights go with the negative one); within each lobe the rows
// are paired in arrival order (an odd last row is a group of its own), the groups reduced as a tree, and the two lobe
// averages combined at the end.
void BuildCubicPass(int nSrc, int nDst, float fB, float fC, CUBIC_PASS& pass)
{
    // Row centres accumulated in floats, as every caller's rows have always been placed: row 0 sits on source row 0,
    // with no half-pixel centring. The stretch widens the kernel for strong reductions, in whole steps.
    const float fScale = static_cast<float>(nSrc) / static_cast<float>(nDst);
    const int s = std::max(1, static_cast<int>(STRETCH_FACTOR * fScale));
    const float fStretch = static_cast<float>(s);
    pass.recipes.resize(static_cast<size_t>(nDst));
    pass.blends.clear();
    std::vector<float> centres(static_cast<size_t>(nDst));
    int nMaxWindow = 1;
    float u = -fScale;
    for (int i = 0; i < nDst; i++)
    {
        u += fScale;
        const int nFirst = std::max(0, static_cast<int>(u - KERNEL_REACH * fStretch));
        const int nLast = std::min(nSrc - 1, static_cast<int>(u + KERNEL_REACH * fStretch));
        pass.recipes[i] = {nFirst, std::max(1, nLast - nFirst + 1), 0, 0, 0, 0, 0, 0, false};
        centres[i] = u;
        nMaxWindow = std::max(nMaxWindow, pass.recipes[i].nCount);
    }
    // Each lobe's pairing leaves at most half the window's rows (rounded up) as groups, each in a store of its own.
    const int nLobeStores = (nMaxWindow + 1) / 2;
    pass.nStores = 2 * nLobeStores;
    std::vector<GROUP> lobes[2];
    std::vector<float> weights;
    for (int i = 0; i < nDst; i++)
    {
        CUBIC_PASS::RECIPE& r = pass.recipes[i];
        r.nBlendAt = static_cast<int32_t>(pass.blends.size());
        if (r.nCount == 1)
            continue;
        const int nFirst = r.nFirst, nLast = r.nFirst + r.nCount - 1;
        u = centres[i];
        weights.clear();
        for (int k = nFirst; k <= nLast; k++)
            weights.push_back(CImageSize::Cubic(static_cast<float>(k) - u, fStretch, fB, fC));
        lobes[0].clear();
        lobes[1].clear();
        int32_t rgnWaiting[2] = {-1, -1};
        float rgfWaiting[2] = {0, 0};
        for (int k = 0; k < r.nCount; k++)
        {
            const float w = weights[static_cast<size_t>(k)];
            const int nLobe = w > 0 ? 0 : 1;
            const float fWeight = std::fabs(w);
            std::vector<GROUP>& groups = lobes[nLobe];
            if (rgnWaiting[nLobe] < 0)
            {
                rgnWaiting[nLobe] = k;
                rgfWaiting[nLobe] = fWeight;
                continue;
            }
            const float fSum = rgfWaiting[nLobe] + fWeight;
            const int e = fSum > 0 ? static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe] / fSum) : 0;
            const int32_t nStore = StoreSlot(nLobe * nLobeStores + static_cast<int>(groups.size()));
            pass.blends.push_back({nStore, rgnWaiting[nLobe], k, e});
            groups.push_back({nStore, static_cast<int>(WEIGHT_ONE * fSum)});
            rgnWaiting[nLobe] = -1;
        }
        for (int nLobe = 0; nLobe < 2; nLobe++)
            if (rgnWaiting[nLobe] >= 0)
                lobes[nLobe].push_back({rgnWaiting[nLobe], static_cast<int>(WEIGHT_ONE * rgfWaiting[nLobe])});
        // The row nearest the centre always weighs in positively; an empty positive lobe is never met.
        const GROUP p = lobes[0].empty() ? GROUP{0, 0} : ReduceLobe(lobes[0], 0, pass.blends);
        r.nP = p.nSlot;
        if (!lobes[1].empty())
        {
            const GROUP q = ReduceLobe(lobes[1], nLobeStores, pass.blends);
            const int D = p.nWeight - q.nWeight;
            // A negative lobe as heavy as the positive one would divide by zero or flip the sign: keep the positive
            // average then.
            if (D > 0)
            {
                r.nN = q.nSlot;
                r.fP = static_cast<float>(p.nWeight) / static_cast<float>(D);
                r.fN = static_cast<float>(q.nWeight) / static_cast<float>(D);
                r.bCombine = true;
            }
        }
        r.nBlends = static_cast<int32_t>(pass.blends.size()) - r.nBlendAt;
    }
}

// Makes destination rows of a pass from their recipes, with group stores for rows of up to nComponents values. One
// per strip and row length.
class CCubicRowMaker
{
public:
    CCubicRowMaker(const CUBIC_PASS& pass, int nComponents)
        : m_pass(pass), m_nComponents(nComponents),
          m_store(new uint16_t[static_cast<size_t>(pass.nStores) * nComponents])
    {
    }

    // out (n values, n at most nComponents) of destination row i from the source rows: source row r at
    // pBase + (r - nBaseRow) nStride.
    void Make(int i, const uint16_t* pBase, int nBaseRow, ptrdiff_t nStride, int n, uint16_t* out)
    {
        const CUBIC_PASS::RECIPE& r = m_pass.recipes[static_cast<size_t>(i)];
        const uint16_t* pWindow = pBase + static_cast<ptrdiff_t>(r.nFirst - nBaseRow) * nStride;
        auto slot = [&](int32_t nSlot) -> uint16_t* {
            if (nSlot >= 0)
                return const_cast<uint16_t*>(pWindow + static_cast<ptrdiff_t>(nSlot) * nStride);
            return m_store.get() + static_cast<size_t>(-1 - nSlot) * m_nComponents;
        };
        const CUBIC_PASS::BLEND* pBlend = m_pass.blends.data() + r.nBlendAt;
        for (int b = 0; b < r.nBlends; b++, pBlend++)
            BlendPair(slot(pBlend->nDst), slot(pBlend->nA), slot(pBlend->nB), n, pBlend->nE);
        if (r.bCombine)
            CombineLobes(slot(r.nP), slot(r.nN), n, r.fP, r.fN, out);
        else
            std::memcpy(out, slot(r.nP), static_cast<size_t>(n) * sizeof(uint16_t));
    }

private:
    const CUBIC_PASS& m_pass;
    int m_nComponents;
    std::unique_ptr<uint16_t[]> m_store; // left uninitialised: every store is written before it is read
};

int MaxWindow(const CUBIC_PASS& pass)
{
    int n = 1;
    for (const CUBIC_PASS::RECIPE& r : pass.recipes)
        n = std::max(n, r.nCount);
    return n;
}
} // namespace

float CImageSize::Cubic(float x, float s, float fB, float fC)
{
    const float B = fB, C = fC;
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
                                   int nDstRows, float fB, float fC)
{
    if (pDst == nullptr || pSrc == nullptr || nPixels < 1 || nStride < 4 * nPixels || nSrcRows < 1 || nDstRows < 1)
        return false;
    try
    {
        CUBIC_PASS pass;
        BuildCubicPass(nSrcRows, nDstRows, fB, fC, pass);
        m_job = JOB();
        m_job.nKind = JOB_CUBIC;
        m_job.pSrcBits = pSrc;
        m_job.pDstBits = pDst;
        m_job.nSrcStride = nStride;
        m_job.nDstStride = nStride;
        m_job.nPixels = nPixels;
        m_job.pRowPass = &pass;
        return RunRowStrips(nDstRows, static_cast<uint64_t>(MaxWindow(pass)) * nPixels * nDstRows);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ProcessCubicRows(int nFrom, int nTo) const
{
    if (m_job.pColumnPass == nullptr)
    {
        const int nRow = 4 * m_job.nPixels;
        CCubicRowMaker rows(*m_job.pRowPass, nRow);
        for (int i = nFrom; i < nTo; i++)
            rows.Make(i, m_job.pSrcBits, 0, m_job.nSrcStride, nRow,
                      m_job.pDstBits + static_cast<ptrdiff_t>(i) * m_job.nDstStride);
        return true;
    }
    // Both passes, a tile of BAND_ROWS rows by TILE_COLUMNS destination columns at a time: the tile's rows from the
    // vertical pass over just the source columns its column windows read, turned so that each source column is a
    // row of the band's height, the same pass down those (the horizontal pass), and turned back into the
    // destination. The vertical pass works component by component, so a part of a row gets exactly the values of
    // the whole row; the work planes stay small and in the cache.
    const int w = m_job.nDstPixels;
    const std::vector<CUBIC_PASS::RECIPE>& columns = m_job.pColumnPass->recipes;
    auto sourceEnd = [&](int j0, int j1) {
        int nEnd = 0;
        for (int j = j0; j < j1; j++)
            nEnd = std::max(nEnd, columns[j].nFirst + columns[j].nCount);
        return nEnd;
    };
    int nMaxSegment = 1;
    for (int j0 = 0; j0 < w; j0 += TILE_COLUMNS)
        nMaxSegment = std::max(nMaxSegment, sourceEnd(j0, std::min(w, j0 + TILE_COLUMNS)) - columns[j0].nFirst);
    CCubicRowMaker rowMaker(*m_job.pRowPass, 4 * nMaxSegment);
    CCubicRowMaker columnMaker(*m_job.pColumnPass, 4 * BAND_ROWS);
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
            const int c0 = columns[j0].nFirst, nSegment = sourceEnd(j0, j1) - c0;
            for (int t = 0; t < k; t++)
                rowMaker.Make(i0 + t, m_job.pSrcBits + 4 * static_cast<ptrdiff_t>(c0), 0, m_job.nSrcStride, 4 * nSegment,
                              reinterpret_cast<uint16_t*>(band + static_cast<size_t>(t) * nSegment));
            TransposeRows(turned, k, band, k, nSegment, 0, nSegment);
            // Row 0 of the turned band is source column c0.
            for (int j = j0; j < j1; j++)
                columnMaker.Make(j, reinterpret_cast<const uint16_t*>(turned), c0, 4 * k, 4 * k,
                                 reinterpret_cast<uint16_t*>(results + static_cast<size_t>(j - j0) * k));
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
    const int nRange = m_nSubProgEnd - m_nSubProgStart;
    try
    {
        CUBIC_PASS rowPass, columnPass;
        BuildCubicPass(H, nHeight, fB, fC, rowPass);
        BuildCubicPass(W, nWidth, fB, fC, columnPass);
        if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
            return false;
        m_job = JOB();
        m_job.nKind = JOB_CUBIC;
        m_job.pSrcBits = reinterpret_cast<const uint16_t*>(pSrc->m_pBits);
        m_job.pDstBits = reinterpret_cast<uint16_t*>(pDst->m_pBits);
        m_job.nSrcStride = 4 * W;
        m_job.nPixels = W;
        m_job.nDstPixels = nWidth;
        m_job.pRowPass = &rowPass;
        m_job.pColumnPass = &columnPass;
        const uint64_t nRowWork = static_cast<uint64_t>(MaxWindow(rowPass)) * W +
                                  static_cast<uint64_t>(MaxWindow(columnPass)) * nWidth;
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
