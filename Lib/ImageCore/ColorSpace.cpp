// The gamma tables and the conversions between 8-bit encoded colour and the 16-bit linear working image. Every
// per-pixel gamma step is a table lookup; the change of primaries needs only two multiply-adds a pixel because
// sRGB and Adobe RGB share their green primary.
#include "Lib/ImageCore/ColorSpace.h"

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/CpuFeatures.h"
#include "Lib/ImageCore/Pixel/PrimaryChange.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define COLOR_SPACE_AVX2 1
#endif

uint16_t g_sRGB[256];
uint16_t g_AdobeRGB[256];
uint8_t g_sRGBTab[65536];
uint8_t g_AdobeRGBTab[65536];

namespace
{
// Adobe RGB (1998) gamma 563/256 and its inverse.
constexpr double ADOBE_GAMMA = 2.19921875;
constexpr double ADOBE_INV_GAMMA = 0.4547069271758437;

// 8-bit alpha 255 is fully opaque (65535); any other value v stands for v * 256.
inline uint16_t Alpha8To16(uint8_t a)
{
    return a == 255 ? uint16_t(65535) : static_cast<uint16_t>(a << 8);
}

using PrimaryChange::PrimaryToSRGB;
using PrimaryChange::SRGB_BLUE_FACTOR;
using PrimaryChange::SRGB_RED_FACTOR;

// The working red of an sRGB pair (red, green) and the working blue of (green, blue): the linear values through the
// change of primaries to Adobe RGB.
inline uint16_t WorkingRed(int nRed8, int nGreen8)
{
    return static_cast<uint16_t>(static_cast<int>(0.715146 * g_sRGB[nRed8] + 0.284856 * g_sRGB[nGreen8]));
}
inline uint16_t WorkingBlue(int nGreen8, int nBlue8)
{
    return static_cast<uint16_t>(static_cast<int>(0.041166 * g_sRGB[nGreen8] + 0.958839 * g_sRGB[nBlue8]));
}
// Both for every pair of 8-bit values (the first value in the high byte of the index), filled with the gamma
// tables: converting a pixel is then three lookups.
uint16_t g_rgWorkingRed[65536];
uint16_t g_rgWorkingBlue[65536];

inline CPixel16 PixelFromSRGB(const CPixel8& s)
{
    CPixel16 d;
    d.r = g_rgWorkingRed[(s.r << 8) | s.g];
    d.g = g_sRGB[s.g];
    d.b = g_rgWorkingBlue[(s.g << 8) | s.b];
    d.a = Alpha8To16(s.a);
    return d;
}

inline CPixel8 PixelToSRGB(const CPixel16& s)
{
    CPixel8 d;
    d.r = g_sRGBTab[PrimaryToSRGB(s.r, s.g, SRGB_RED_FACTOR)];
    d.g = g_sRGBTab[s.g];
    d.b = g_sRGBTab[PrimaryToSRGB(s.b, s.g, SRGB_BLUE_FACTOR)];
    d.a = static_cast<uint8_t>(s.a >> 8);
    return d;
}

void CheckPair(const CHalvicImage8* pBmp, const CHalvicImage16* pImage)
{
    CORE_ASSERT(pBmp);
    CORE_ASSERT(pImage);
    CORE_ASSERT(pBmp->m_nTotalPixel == pImage->m_nTotalPixel);
}

std::once_flag g_InitOnce;

void FillTables()
{
    for (int v = 0; v < 256; ++v)
    {
        g_sRGB[v] = static_cast<uint16_t>(static_cast<int>(65536.0 * CColorSpace::GammaToLine(v / 256.0) + 0.5));
        g_AdobeRGB[v] = static_cast<uint16_t>(static_cast<int>(65536.0 * std::pow(v / 256.0, ADOBE_GAMMA) + 0.5));
    }
    for (int u = 0; u < 65536; ++u)
    {
        const int nS = static_cast<int>(256.0 * CColorSpace::LineToGamma(u / 65536.0) + 0.5);
        g_sRGBTab[u] = static_cast<uint8_t>(std::min(255, nS));
        // No rounding term: the Adobe RGB encoding truncates.
        const int nA = static_cast<int>(256.0 * std::pow(u / 65536.0, ADOBE_INV_GAMMA));
        g_AdobeRGBTab[u] = static_cast<uint8_t>(std::min(255, nA));
    }
    for (int u = 0; u < 65536; ++u)
    {
        g_rgWorkingRed[u] = WorkingRed(u >> 8, u & 255);
        g_rgWorkingBlue[u] = WorkingBlue(u >> 8, u & 255);
    }
}
} // namespace

void CColorSpace::Init()
{
    std::call_once(g_InitOnce, FillTables);
}

double CColorSpace::LineToGamma(double x)
{
    if (x < 0.0031308)
        return 12.92 * x;
    return 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

double CColorSpace::GammaToLine(double x)
{
    if (x < 0.0404499)
        return x / 12.92;
    return std::pow((x + 0.055) / 1.055, 2.4);
}

void CColorSpace::ToARGB16(const CHalvicImage8* pBmp, CHalvicImage16* pImage, int nType)
{
    if (nType == COLOR_SPACE_ADOBE_RGB)
        FromARGBTo16(pBmp, pImage);
    else if (nType == COLOR_SPACE_SRGB)
        FromSRGBTo16(pBmp, pImage);
}

void CColorSpace::FromSRGBTo16(const CHalvicImage8* pBmp, CHalvicImage16* pImage)
{
    CheckPair(pBmp, pImage);
    PixelFromSRGB8(pImage->m_pBits, pBmp->m_pBits, static_cast<int>(pBmp->m_nTotalPixel));
}

void CColorSpace::FromARGBTo16(const CHalvicImage8* pBmp, CHalvicImage16* pImage)
{
    CheckPair(pBmp, pImage);
    const CPixel8* s = pBmp->m_pBits;
    CPixel16* d = pImage->m_pBits;
    for (uint32_t i = 0; i < pBmp->m_nTotalPixel; ++i, ++s, ++d)
    {
        d->r = g_AdobeRGB[s->r];
        d->g = g_AdobeRGB[s->g];
        d->b = g_AdobeRGB[s->b];
        d->a = Alpha8To16(s->a);
    }
}

void CColorSpace::ToSRGB(const CHalvicImage16* pImage, CHalvicImage8* pBmp)
{
    CheckPair(pBmp, pImage);
    PixelToSRGB8(pImage->m_pBits, pBmp->m_pBits, static_cast<int>(pBmp->m_nTotalPixel));
}

void CColorSpace::ToAdobeRGB(const CHalvicImage16* pImage, CHalvicImage8* pBmp)
{
    CheckPair(pBmp, pImage);
    const CPixel16* s = pImage->m_pBits;
    CPixel8* d = pBmp->m_pBits;
    for (uint32_t i = 0; i < pBmp->m_nTotalPixel; ++i, ++s, ++d)
    {
        d->r = g_AdobeRGBTab[s->r];
        d->g = g_AdobeRGBTab[s->g];
        d->b = g_AdobeRGBTab[s->b];
        d->a = static_cast<uint8_t>(s->a >> 8);
    }
}

namespace
{
#ifdef COLOR_SPACE_AVX2
// PixelToSRGB on two pixels at a time: the change of primaries of blue and red (green and alpha ride along with a
// factor of 0) is the same double arithmetic, operation for operation, in vector lanes - a multiply and an add with
// no fused form, then truncation - so every value is the one the plain loop gives; the gamma steps stay lookups.
__attribute__((target("avx2"))) void PixelToSRGB8Avx2(const CPixel16* pSrc, CPixel8* pDst, int nCount)
{
    static_assert(sizeof(CPixel16) == 8 && sizeof(CPixel8) == 4, "pixels are packed b, g, r, a");
    const __m256d factors = _mm256_set_pd(0.0, SRGB_RED_FACTOR, 0.0, SRGB_BLUE_FACTOR); // lanes b, g, r, a
    const __m256i low = _mm256_setzero_si256();
    const __m256i high = _mm256_set1_epi32(65535);
    alignas(32) int32_t rgIndex[8];
    int i = 0;
    for (; i + 2 <= nCount; i += 2)
    {
        const __m256i values = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i)));
        const __m256i greens = _mm256_shuffle_epi32(values, 0x55);
        const __m256i diffs = _mm256_sub_epi32(values, greens);
        const __m256d v0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(values));
        const __m256d v1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1));
        const __m256d d0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(diffs));
        const __m256d d1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(diffs, 1));
        const __m128i r0 = _mm256_cvttpd_epi32(_mm256_add_pd(v0, _mm256_mul_pd(factors, d0)));
        const __m128i r1 = _mm256_cvttpd_epi32(_mm256_add_pd(v1, _mm256_mul_pd(factors, d1)));
        const __m256i index = _mm256_min_epi32(_mm256_max_epi32(_mm256_set_m128i(r1, r0), low), high);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rgIndex), index);
        for (int k = 0; k < 2; ++k)
        {
            CPixel8& d = pDst[i + k];
            d.b = g_sRGBTab[rgIndex[4 * k]];
            d.g = g_sRGBTab[rgIndex[4 * k + 1]];
            d.r = g_sRGBTab[rgIndex[4 * k + 2]];
            d.a = static_cast<uint8_t>(pSrc[i + k].a >> 8);
        }
    }
    for (; i < nCount; ++i)
        pDst[i] = PixelToSRGB(pSrc[i]);
}
#endif
} // namespace

void CColorSpace::PixelToSRGB8(const CPixel16* pSrc, CPixel8* pDst, int nCount)
{
#ifdef COLOR_SPACE_AVX2
    if (CpuFeatures::HasAvx2())
        return PixelToSRGB8Avx2(pSrc, pDst, nCount);
#endif
    for (int i = 0; i < nCount; ++i)
        pDst[i] = PixelToSRGB(pSrc[i]);
}

void CColorSpace::PixelFromSRGB8(CPixel16* pDst, const CPixel8* pSrc, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        pDst[i] = PixelFromSRGB(pSrc[i]);
}

void CColorSpace::TosRGB16(CHalvicImage16* pImage)
{
    CORE_ASSERT(pImage);
    CPixel16* p = pImage->m_pBits;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i, ++p)
        *p = TosRGB16(*p);
}

CPixel16 CColorSpace::TosRGB16(CPixel16 px)
{
    return PrimaryChange::TosRGB16(px);
}

void CColorSpace::RGBToHSL(CPixel16* pPixels, int nCount)
{
    for (int i = 0; i < nCount; ++i)
    {
        CPixel16& p = pPixels[i];
        const double r = p.r / 65535.0, g = p.g / 65535.0, b = p.b / 65535.0;
        const double dMax = std::max(r, std::max(g, b));
        const double dMin = std::min(r, std::min(g, b));
        const double d = dMax - dMin;
        const double L = (dMax + dMin) / 2;
        double H = 0, S = 0;
        if (d != 0)
        {
            S = L < 0.5 ? d / (dMax + dMin) : d / (2 - dMax - dMin);
            const double dr = ((dMax - r) / 6 + d / 2) / d;
            const double dg = ((dMax - g) / 6 + d / 2) / d;
            const double db = ((dMax - b) / 6 + d / 2) / d;
            if (std::fabs(r - dMax) < 0.00001)
                H = db - dg;
            else if (std::fabs(g - dMax) < 0.00001)
                H = 1.0 / 3 + dr - db;
            else if (std::fabs(b - dMax) < 0.00001)
                H = 2.0 / 3 + dg - dr;
            if (H < 0)
                H += 1;
            if (H > 1)
                H -= 1;
        }
        p.r = static_cast<uint16_t>(H * 65535);
        p.g = static_cast<uint16_t>(S * 65535);
        p.b = static_cast<uint16_t>(L * 65535);
    }
}

void CColorSpace::HSLToRGB(CPixel16* pPixels, int nCount)
{
    for (int i = 0; i < nCount; ++i)
    {
        CPixel16& p = pPixels[i];
        if (p.g == 0)
        {
            // Grey: all three take the lightness (b already holds it).
            p.r = p.b;
            p.g = p.b;
            continue;
        }
        const double h = p.r / 65535.0, s = p.g / 65535.0, l = p.b / 65535.0;
        const double m2 = l < 0.5 ? l * (1 + s) : (l + s) - s * l;
        const double m1 = 2 * l - m2;
        p.r = static_cast<uint16_t>(Hue2RGB(m1, m2, h + 1.0 / 3) * 65535);
        p.g = static_cast<uint16_t>(Hue2RGB(m1, m2, h) * 65535);
        p.b = static_cast<uint16_t>(Hue2RGB(m1, m2, h - 1.0 / 3) * 65535);
    }
}

double Hue2RGB(double m1, double m2, double dHue)
{
    if (dHue < 0)
        dHue += 1;
    if (dHue > 1)
        dHue -= 1;
    if (6 * dHue < 1)
        return m1 + (m2 - m1) * 6 * dHue;
    if (2 * dHue < 1)
        return m2;
    if (3 * dHue < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - dHue) * 6;
    return m1;
}
