// The change of primaries from Adobe RGB to sRGB on linear 16-bit values, inline for the per-pixel loops that need
// it (CColorSpace::TosRGB16 is this on one pixel).
#pragma once

#include <algorithm>

#include "Lib/ImageCore/HalvicImage.h"

namespace PrimaryChange
{
// Red and blue move away from green.
inline int PrimaryToSRGB(int nValue, int nGreen, double dFactor)
{
    const int v = static_cast<int>(nValue + dFactor * (nValue - nGreen));
    return std::max(std::min(v, 65535), 0);
}
constexpr double SRGB_RED_FACTOR = 0.39832;
constexpr double SRGB_BLUE_FACTOR = 0.0429289;

inline CPixel16 TosRGB16(CPixel16 px)
{
    px.r = static_cast<uint16_t>(PrimaryToSRGB(px.r, px.g, SRGB_RED_FACTOR));
    px.b = static_cast<uint16_t>(PrimaryToSRGB(px.b, px.g, SRGB_BLUE_FACTOR));
    return px;
}
} // namespace PrimaryChange
