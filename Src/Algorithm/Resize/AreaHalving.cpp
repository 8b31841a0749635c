// The exact halving of the area reduction: four pixels of two rows into one, with the same two truncations as the
// general box (along the row, then down). The truncating average of two 16-bit values is (a & b) + ((a ^ b) >> 1),
// so the whole computation stays in 16-bit lanes; the AVX2 form does four destination pixels at a time.
#include "Src/Algorithm/Resize/AreaHalving.h"

#include "Lib/ImageCore/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TREVIX_HALVING_X86 1
#endif

namespace
{
constexpr int COMPONENTS = 4;

inline uint16_t Average(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>((a & b) + ((a ^ b) >> 1));
}

// Destination pixels [nFrom, w) one component at a time; nFrom >= 1.
void HalveRowsPlain(uint16_t* pOut, const uint16_t* pRow0, const uint16_t* pRow1, int nFrom, int w)
{
    for (int j = nFrom; j < w; j++)
    {
        const ptrdiff_t nLeft = COMPONENTS * (2 * static_cast<ptrdiff_t>(j) - 1);
        const ptrdiff_t nRight = nLeft + COMPONENTS;
        for (int c = 0; c < COMPONENTS; c++)
            pOut[COMPONENTS * static_cast<ptrdiff_t>(j) + c] =
                Average(Average(pRow0[nLeft + c], pRow0[nRight + c]), Average(pRow1[nLeft + c], pRow1[nRight + c]));
    }
}

#ifdef TREVIX_HALVING_X86
__attribute__((target("avx2"))) inline __m256i Average16(__m256i a, __m256i b)
{
    return _mm256_add_epi16(_mm256_and_si256(a, b), _mm256_srli_epi16(_mm256_xor_si256(a, b), 1));
}

// Source pixels 2j - 1 .. 2j + 6 of one row halved into destination pixels j, j + 2, j + 1, j + 3 (the lane order
// of the 64-bit unpacks).
__attribute__((target("avx2"))) inline __m256i HalveFour(const uint16_t* pRow, int j)
{
    const uint16_t* p = pRow + COMPONENTS * (2 * static_cast<ptrdiff_t>(j) - 1);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    return Average16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
}

// Destination pixels [1, w): four at a time while the eight source pixels lie inside the row (2j + 6 <= 2w - 2),
// the rest one by one.
__attribute__((target("avx2"))) void HalveRowsAvx2(uint16_t* pOut, const uint16_t* pRow0, const uint16_t* pRow1,
                                                   int w)
{
    int j = 1;
    for (; j + 4 <= w; j += 4)
    {
        const __m256i v = Average16(HalveFour(pRow0, j), HalveFour(pRow1, j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut + COMPONENTS * static_cast<ptrdiff_t>(j)),
                            _mm256_permute4x64_epi64(v, 0xD8));
    }
    HalveRowsPlain(pOut, pRow0, pRow1, j, w);
}
#endif

using HalveRowsFn = void (*)(uint16_t*, const uint16_t*, const uint16_t*, int);

void HalveRowsFromOne(uint16_t* pOut, const uint16_t* pRow0, const uint16_t* pRow1, int w)
{
    HalveRowsPlain(pOut, pRow0, pRow1, 1, w);
}

HalveRowsFn PickHalveRows()
{
#ifdef TREVIX_HALVING_X86
    if (CpuFeatures::HasAvx2())
        return HalveRowsAvx2;
#endif
    return HalveRowsFromOne;
}
} // namespace

namespace AreaHalving
{
bool IsHalving(const std::vector<CImageSize::AREA_TAP>& taps)
{
    for (size_t j = 0; j < taps.size(); j++)
    {
        const CImageSize::AREA_TAP& t = taps[j];
        const int32_t nFirst = j == 0 ? 0 : static_cast<int32_t>(2 * j - 1);
        if (t.nFirst != nFirst || t.nLast != static_cast<int32_t>(2 * j) || t.dFirstWeight != 1.0 ||
            t.dLastWeight != 1.0)
            return false;
    }
    return !taps.empty();
}

void HalveRows(uint16_t* pOut, const uint16_t* pRow0, const uint16_t* pRow1, int w)
{
    static const HalveRowsFn s_fnHalve = PickHalveRows();
    if (w <= 0)
        return;
    // Pixel 0 takes source pixel 0 alone.
    for (int c = 0; c < COMPONENTS; c++)
        pOut[c] = Average(pRow0[c], pRow1[c]);
    s_fnHalve(pOut, pRow0, pRow1, w);
}
} // namespace AreaHalving
