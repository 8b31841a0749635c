// Sprite composition rows: a table form and an SSE2 form. The vector form computes each table entry with the exact
// integer identity (x + 127) / 255 = (t + (t >> 8)) >> 8 with t = x + 128, which holds for every x in 0..65025,
// so both forms agree on every input.
#include "Lib/RenderWindow/Core/SpriteBlend.h"

#include "Lib/RenderWindow/Core/BlendTables.h"

#ifdef __SSE2__
#include <emmintrin.h>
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

#ifdef __SSE2__
// (x + 127) / 255 of each unsigned 16-bit lane, x <= 65025.
inline __m128i Div255(__m128i x)
{
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Fwd[a][v] + Bk[a][d] for the 8 channel lanes of two pixels, a replicated over each pixel's four lanes.
inline __m128i BlendHalf(__m128i s16, __m128i d16, __m128i a16)
{
    const __m128i ia16 = _mm_sub_epi16(_mm_set1_epi16(255), a16);
    return _mm_add_epi16(Div255(_mm_mullo_epi16(s16, a16)), Div255(_mm_mullo_epi16(d16, ia16)));
}
#endif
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
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(nOpacity);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i full = _mm_set1_epi32(255);
    for (; i + 4 <= nCount; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
        // a = Fwd[opacity][source alpha], one per 32-bit lane.
        const __m128i sa = _mm_srli_epi32(s, 24);
        const __m128i t = _mm_add_epi32(_mm_madd_epi16(sa, opacity), _mm_set1_epi32(128));
        const __m128i a = _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
        const __m128i isZero = _mm_cmpeq_epi32(a, zero);
        if (_mm_movemask_epi8(isZero) == 0xffff)
            continue;
        const __m128i isFull = _mm_cmpeq_epi32(a, full);
        if (_mm_movemask_epi8(isFull) == 0xffff)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst + i));
        // a in every byte of its pixel, then widened to 16-bit lanes.
        const __m128i aBytes = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                                            _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
        const __m128i lo = BlendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero),
                                     _mm_unpacklo_epi8(aBytes, zero));
        const __m128i hi = BlendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero),
                                     _mm_unpackhi_epi8(aBytes, zero));
        __m128i out = _mm_packus_epi16(lo, hi);
        // Alpha: the target's, or 255 where a is 255 (the source is then opaque and copied whole).
        out = _mm_or_si128(_mm_andnot_si128(alphaMask, out),
                           _mm_and_si128(alphaMask, _mm_or_si128(d, isFull)));
        // a = 0 keeps the target pixel untouched.
        out = _mm_or_si128(_mm_and_si128(isZero, d), _mm_andnot_si128(isZero, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), out);
    }
#endif
    BlendSpriteRowTable(pDst + i, pSrc + i, nCount - i, nOpacity);
}
