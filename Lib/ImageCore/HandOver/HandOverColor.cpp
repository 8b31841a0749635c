// sRGB curves and primaries for the plug-in hand-over.
#include "Lib/ImageCore/HandOver/HandOverColor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double FULL = 65535.0;

// Truncation toward zero of the exact value: the small allowance keeps results that are whole numbers on paper
// (1.055 - 0.055 is 1, so white encodes to 65535) from dropping a step through floating-point rounding.
uint16_t ClampTrunc(double v)
{
    constexpr double ALLOWANCE = 1e-6;
    v += ALLOWANCE;
    if (!(v > 0.0))
        return 0;
    if (v >= FULL)
        return 65535;
    return static_cast<uint16_t>(v);
}

double DecodeSrgb(double x)
{
    return x < 0.0404499 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double EncodeSrgb(double x)
{
    return x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

// One table per curve, v -> curve(v), filled once from the single-value formulas.
struct CURVE_TABLES
{
    std::vector<uint16_t> rgToLine;
    std::vector<uint16_t> rgToGamma;
    CURVE_TABLES() : rgToLine(65536), rgToGamma(65536)
    {
        for (int v = 0; v < 65536; ++v)
        {
            rgToLine[size_t(v)] = ClampTrunc(DecodeSrgb(v / FULL) * FULL);
            rgToGamma[size_t(v)] = ClampTrunc(EncodeSrgb(v / FULL) * FULL);
        }
    }
};

const CURVE_TABLES& Tables()
{
    static const CURVE_TABLES tables;
    return tables;
}

// Linear sRGB primaries to linear Adobe RGB primaries (green is kept), and back.
inline CPixel16 SrgbToAdobe(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    return CPixel16(ClampTrunc(0.715146 * r + 0.284856 * g), g, ClampTrunc(0.041166 * g + 0.958839 * b), a);
}

inline void AdobeToSrgb(CPixel16 px, uint16_t* pR, uint16_t* pB)
{
    *pR = ClampTrunc(px.r + 0.39832 * (double(px.r) - px.g));
    *pB = ClampTrunc(px.b + 0.0429289 * (double(px.b) - px.g));
}
} // namespace

uint16_t GammaToLine(uint16_t v)
{
    return Tables().rgToLine[v];
}

uint16_t LineToGamma(uint16_t v)
{
    return Tables().rgToGamma[v];
}

CPixel16 aRGBToGamma16(CPixel16 px)
{
    uint16_t r, b;
    AdobeToSrgb(px, &r, &b);
    return CPixel16(LineToGamma(r), LineToGamma(px.g), LineToGamma(b), px.a);
}

CPixel16 GammaToWorking16(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    return SrgbToAdobe(GammaToLine(r), GammaToLine(g), GammaToLine(b), a);
}

void HandOverRowToWorking(const uint16_t* pSamples, int nPlanes, CPixel16* pOut, int nCount)
{
    const uint16_t* pToLine = Tables().rgToLine.data();
    for (int i = 0; i < nCount; ++i, pSamples += nPlanes)
    {
        const uint16_t a = nPlanes == 4 ? pSamples[3] : 65535;
        pOut[i] = SrgbToAdobe(pToLine[pSamples[0]], pToLine[pSamples[1]], pToLine[pSamples[2]], a);
    }
}

void WorkingRowToHandOver(const CPixel16* pIn, uint16_t* pSamples, int nCount)
{
    const uint16_t* pToGamma = Tables().rgToGamma.data();
    for (int i = 0; i < nCount; ++i, pSamples += 4)
    {
        uint16_t r, b;
        AdobeToSrgb(pIn[i], &r, &b);
        pSamples[0] = pToGamma[r];
        pSamples[1] = pToGamma[pIn[i].g];
        pSamples[2] = pToGamma[b];
        pSamples[3] = pIn[i].a;
    }
}
