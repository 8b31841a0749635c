// Sprite composition rows: the table form, and vector forms for SSE2 (4 pixels a step) and AVX2 (8 pixels), the
// widest the processor has picked once. The vector forms compute every table entry exactly: (x + 127) / 255 equals
// ((x + 128) * 257) >> 16 for every x in 0..65025, so all forms agree on every input. Runs of fully clear or fully
// opaque source pixels, the common case of interface sprites, are skipped or copied without arithmetic. The AVX2
// form spreads each pixel's coverage over its channels with one byte shuffle, and at full opacity (most sprites)
// takes the source alpha as the coverage without computing it.
#include "Lib/RenderWindow/Core/SpriteBlend.h"

#include "Lib/ImageCore/CpuFeatures.h"
#include "Lib/RenderWindow/Core/BlendTables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TREVIX_BLEND_X86 1
#endif

namespace
{
inline void BlendPixelTable(CPixel8& d, const CPixel8& s, const uint8_t* pFwd, const uint8_t* pBk, uint8_t nOpacity)
{
    const int a = pFwd[nOpacity * 256 + s.a];
    if (a == 0)
        return;
    if (a == 255)
    {
        d = s;
        return;
    }
    const uint8_t* pF = pFwd + a * 256;
    const uint8_t* pB = pBk + a * 256;
    d.b = static_cast<uint8_t>(pF[s.b] + pB[d.b]);
    d.g = static_cast<uint8_t>(pF[s.g] + pB[d.g]);
    d.r = static_cast<uint8_t>(pF[s.r] + pB[d.r]);
}

using BlendRowFn = int (*)(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity);

#ifdef TREVIX_BLEND_X86
// Each returns how many leading pixels it blended; the table form does the rest.

inline __m128i Div255x8(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

int BlendRowSse2(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(nOpacity);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i full = _mm_set1_epi32(255);
    const __m128i c255 = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 4 <= nCount; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
        const __m128i sAlpha = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sAlpha, zero)) == 0xffff)
            continue;
        if (nOpacity == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sAlpha, alphaMask)) == 0xffff)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst + i));
        const __m128i t = _mm_add_epi32(_mm_madd_epi16(_mm_srli_epi32(s, 24), opacity), _mm_set1_epi32(128));
        const __m128i a = _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
        const __m128i isFull = _mm_cmpeq_epi32(a, full);
        // a of each pixel over its four 16-bit lanes: pixels 0-1 and 2-3.
        const __m128i a16 = _mm_packs_epi32(a, a);
        const __m128i aPairs = _mm_unpacklo_epi16(a16, a16);
        const __m128i aLo = _mm_unpacklo_epi32(aPairs, aPairs);
        const __m128i aHi = _mm_unpackhi_epi32(aPairs, aPairs);
        const __m128i lo = _mm_add_epi16(Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo)),
                                         Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(c255, aLo))));
        const __m128i hi = _mm_add_epi16(Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi)),
                                         Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(c255, aHi))));
        // Alpha: the target's, or 255 where a is 255 (the source is then opaque and copied whole). Where a is 0
        // the colours come out as the target's: Fwd[0][v] = 0 and Bk[0][d] = d.
        const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaMask, _mm_packus_epi16(lo, hi)),
                                         _mm_and_si128(alphaMask, _mm_or_si128(d, isFull)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), out);
    }
    return i;
}

__attribute__((target("avx2"))) inline __m256i Div255x16(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Blue, green and red of 8 pixels: Fwd[a][s] + Bk[a][d], where aLo and aHi hold each pixel's coverage a in the 16-bit
// lanes of its colour channels (the lanes of unpacklo/unpackhi: pixels 0-1 and 2-3 of each 128-bit half) and 0 in
// its alpha lane. The alpha lane then comes out as Fwd[0][s] + Bk[0][d] = the target's alpha.
__attribute__((target("avx2"))) inline __m256i BlendColours16(__m256i s, __m256i d, __m256i aLo, __m256i aHi)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i lo =
        _mm256_add_epi16(Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), aLo)),
                         Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(c255, aLo))));
    const __m256i hi =
        _mm256_add_epi16(Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), aHi)),
                         Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(c255, aHi))));
    return _mm256_packus_epi16(lo, hi);
}

// Byte shuffles that spread one byte of each 32-bit pixel over the colour lanes of the unpacked pixels (alpha lane
// 0): nByte 3 spreads a source's own alpha, nByte 0 a coverage computed in the low byte.
__attribute__((target("avx2"))) inline __m256i SpreadMask(int nFirstPixel, int nByte)
{
    alignas(32) int8_t rg[32];
    for (int half = 0; half < 2; half++)
        for (int lane = 0; lane < 8; lane++)
        {
            const int nPixel = nFirstPixel + lane / 4;
            const bool bColour = lane % 4 != 3;
            rg[half * 16 + lane * 2] = static_cast<int8_t>(bColour ? nPixel * 4 + nByte : -128);
            rg[half * 16 + lane * 2 + 1] = -128;
        }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(rg));
}

// Opacity 255: the coverage is the source's alpha itself (Fwd[255][v] = v), spread straight from the source bytes.
// Coverage 255 (an opaque source pixel) copies the pixel whole, so its alpha becomes 255.
__attribute__((target("avx2"))) int BlendRowAvx2Opaque(CPixel8* pDst, const CPixel8* pSrc, int nCount)
{
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i spreadLo = SpreadMask(0, 3), spreadHi = SpreadMask(2, 3);
    int i = 0;
    for (; i + 8 <= nCount; i += 8)
    {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc + i));
        if (_mm256_testz_si256(s, alphaMask))
            continue; // all clear
        if (_mm256_testc_si256(s, alphaMask))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + i), s); // all opaque
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + i));
        const __m256i colours =
            BlendColours16(s, d, _mm256_shuffle_epi8(s, spreadLo), _mm256_shuffle_epi8(s, spreadHi));
        const __m256i opaque = _mm256_and_si256(_mm256_cmpeq_epi8(s, ones), alphaMask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + i), _mm256_or_si256(colours, opaque));
    }
    return i;
}

// Any other opacity: a = Fwd[opacity][source alpha] computed per pixel, never 255 (only 255 x 255 reaches it), so
// the target keeps its alpha everywhere.
__attribute__((target("avx2"))) int BlendRowAvx2(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity)
{
    if (nOpacity == 255)
        return BlendRowAvx2Opaque(pDst, pSrc, nCount);
    const __m256i opacity = _mm256_set1_epi32(nOpacity);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i spreadLo = SpreadMask(0, 0), spreadHi = SpreadMask(2, 0);
    int i = 0;
    for (; i + 8 <= nCount; i += 8)
    {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc + i));
        if (_mm256_testz_si256(s, alphaMask))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + i));
        const __m256i t =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_srli_epi32(s, 24), opacity), _mm256_set1_epi32(128));
        const __m256i a = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
        const __m256i colours =
            BlendColours16(s, d, _mm256_shuffle_epi8(a, spreadLo), _mm256_shuffle_epi8(a, spreadHi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + i), colours);
    }
    return i;
}
#endif

int BlendRowNone(CPixel8*, const CPixel8*, int, uint8_t)
{
    return 0;
}

BlendRowFn PickBlendRow()
{
#ifdef TREVIX_BLEND_X86
    if (CpuFeatures::HasAvx2())
        return BlendRowAvx2;
    if (CpuFeatures::HasSse2())
        return BlendRowSse2;
#endif
    return BlendRowNone;
}
} // namespace

void BlendSpriteRowTable(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity)
{
    const uint8_t* pFwd = g_pFwdBlendTab.get();
    const uint8_t* pBk = g_pBkBlendTab.get();
    for (int i = 0; i < nCount; i++)
        BlendPixelTable(pDst[i], pSrc[i], pFwd, pBk, nOpacity);
}

void BlendSpriteRow(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity)
{
    if (nOpacity == 0 || nCount <= 0)
        return; // every coverage is 0: the target stays as it is
    static const BlendRowFn s_fnVector = PickBlendRow();
    const int nDone = s_fnVector(pDst, pSrc, nCount, nOpacity);
    BlendSpriteRowTable(pDst + nDone, pSrc + nDone, nCount - nDone, nOpacity);
}

int BlendSpriteRowSse2(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity)
{
#ifdef TREVIX_BLEND_X86
    if (CpuFeatures::HasSse2() && nOpacity != 0)
        return BlendRowSse2(pDst, pSrc, nCount, nOpacity);
#endif
    return 0;
}
