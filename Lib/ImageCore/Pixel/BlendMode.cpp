// The nine layer blend modes on 16-bit components.
#include "Lib/ImageCore/Pixel/BlendMode.h"

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Pixel/EditMath.h"

#include <cmath>
#include <cstdint>

namespace
{
const BLEND_MODE_INFO g_rgBlendModes[] = {
    {BLEND_NORMAL, "bmnormal", nullptr},
    {BLEND_DARKEN, "bmdarken", "mtipDarken"},
    {BLEND_LIGHTEN, "bmlighten", "mtipLighten"},
    {BLEND_MULTIPLY, "bmmul", "mtipMul"},
    {BLEND_SCREEN, "bmscreen", "mtipScreen"},
    {BLEND_OVERLAY, "bmoverlay", "mtipOverlay"},
    {BLEND_HARD_LIGHT, "bmhardlight", "mtipHard"},
    {BLEND_SOFT_LIGHT, "bmsoftlight", "mtipSoft"},
    {BLEND_DIFFERENCE, "bmdif", "mtipdif"},
};

constexpr int64_t FULL = 65535;
constexpr int64_t HALF = 32768;

// Multiply below half, screen above: the deciding component picks the branch (backdrop for overlay, source for
// hard light); the products are doubled by the shift of 15.
inline int HardMix(int64_t b, int64_t s, int64_t nDecider)
{
    if (nDecider < HALF)
        return static_cast<int>((b * s) >> 15);
    return static_cast<int>(FULL - (((FULL - b) * (FULL - s)) >> 15));
}

// Soft light: the backdrop picks the branch and the source enters through its square root.
inline int SoftLight(int64_t nB, int64_t nS)
{
    const double b = nB / 65535.0;
    const double s = std::sqrt(nS / 65535.0);
    double d;
    if (b <= 0.5)
        d = s - (1 - 2 * b) * s * (1 - s);
    else
        d = s + (2 * b - 1) * (SoftLightF(s) - s);
    return static_cast<int>(d * 65535);
}

inline int BlendComponent(int64_t b, int64_t s, int nMode)
{
    switch (nMode)
    {
    case BLEND_DARKEN:
        return Min(static_cast<int>(b), static_cast<int>(s));
    case BLEND_LIGHTEN:
        return Max(static_cast<int>(b), static_cast<int>(s));
    case BLEND_MULTIPLY:
        return static_cast<int>((b * s + 32767) >> 16);
    case BLEND_SCREEN:
        return static_cast<int>(FULL - ((FULL - b) * (FULL - s) + 32767) / FULL);
    case BLEND_OVERLAY:
        return HardMix(b, s, b);
    case BLEND_HARD_LIGHT:
        return HardMix(b, s, s);
    case BLEND_SOFT_LIGHT:
        return SoftLight(b, s);
    case BLEND_DIFFERENCE:
        return Fabs(static_cast<int>(b - s));
    default:
        return static_cast<int>(s);
    }
}

inline bool IsBlendingMode(int nMode)
{
    return nMode == BLEND_DARKEN || nMode == BLEND_LIGHTEN || (nMode >= BLEND_MULTIPLY && nMode <= BLEND_DIFFERENCE);
}
} // namespace

const BLEND_MODE_INFO* GetBlendModes(int& nCount)
{
    nCount = static_cast<int>(sizeof(g_rgBlendModes) / sizeof(g_rgBlendModes[0]));
    return g_rgBlendModes;
}

void BlendPixel(const CPixel16* pBackdrop, const CPixel16* pSource, CPixel16* pResult, int nMode)
{
    CORE_ASSERT(pBackdrop && pSource && pResult);
    if (!IsBlendingMode(nMode))
    {
        *pResult = *pSource;
        return;
    }
    // Read both pixels before writing, so the result may alias either input.
    const CPixel16 b = *pBackdrop, s = *pSource;
    pResult->r = static_cast<uint16_t>(BlendComponent(b.r, s.r, nMode));
    pResult->g = static_cast<uint16_t>(BlendComponent(b.g, s.g, nMode));
    pResult->b = static_cast<uint16_t>(BlendComponent(b.b, s.b, nMode));
}
