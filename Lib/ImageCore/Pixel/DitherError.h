// The error diffusion shared by the 16-to-8-bit dithers: how one pixel is quantised, how its error is shared among
// its neighbours and how a share is added.
#pragma once

#include <algorithm>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/PrimaryChange.h"

namespace DitherError
{
inline uint16_t Clamp16(int v)
{
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

// Adds the shares to r, g, b, each sum clamped to 0..65535; alpha untouched.
inline void AddClamped(CPixel16* p, int nR, int nG, int nB)
{
    p->r = Clamp16(p->r + nR);
    p->g = Clamp16(p->g + nG);
    p->b = Clamp16(p->b + nB);
}

// One pixel's error split into its shares: 2/5 right, 2/5 below and 1/5 below-right (each truncated toward zero).
struct CShares
{
    CShares() = default;
    CShares(int nErrR, int nErrG, int nErrB)
        : nR2(2 * nErrR / 5), nG2(2 * nErrG / 5), nB2(2 * nErrB / 5), nR1(nErrR / 5), nG1(nErrG / 5), nB1(nErrB / 5)
    {
    }
    int nR2 = 0, nG2 = 0, nB2 = 0; // right and below
    int nR1 = 0, nG1 = 0, nB1 = 0; // below-right
};

// A working pixel in 8 bits (its primaries changed to sRGB first for type COLOR_SPACE_SRGB) and the error left.
struct CQuantised
{
    CPixel8 px;
    int nErrR, nErrG, nErrB;
};
inline CQuantised Quantise(CPixel16 p, int nType)
{
    if (nType == COLOR_SPACE_SRGB)
        p = PrimaryChange::TosRGB16(p);
    const uint8_t nR = g_sRGBTab[p.r], nG = g_sRGBTab[p.g], nB = g_sRGBTab[p.b];
    return {CPixel8(nR, nG, nB, static_cast<uint8_t>(p.a >> 8)), p.r - g_sRGB[nR], p.g - g_sRGB[nG],
            p.b - g_sRGB[nB]};
}

// Spreads one pixel's error; pBelow is the pixel under pPixel.
inline void SpreadError(CPixel16* pPixel, CPixel16* pBelow, int nErrR, int nErrG, int nErrB)
{
    const CShares s(nErrR, nErrG, nErrB);
    AddClamped(pPixel + 1, s.nR2, s.nG2, s.nB2);
    AddClamped(pBelow, s.nR2, s.nG2, s.nB2);
    AddClamped(pBelow + 1, s.nR1, s.nG1, s.nB1);
}
} // namespace DitherError
