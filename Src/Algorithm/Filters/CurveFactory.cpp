// Tone curve builders, the curve look-up over an image component, the 132-sample stored form and the Hermite segment.
#include "Src/Algorithm/Filters/CurveFactory.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int LEVEL_MAX = 65535;
constexpr int MID_GREY = 32768;
// Widest shoulder of the contrast curve: the distance from mid-grey to black.
constexpr int CONTRAST_SHOULDER_MAX = 32766;
// The sine contrast uses these two constants as shipped (not 2*pi and 65535), so stored curves keep their shape.
constexpr double SINE_PERIOD = 6.283;
constexpr double SINE_SCALE = 65536.0;
// Stored-form positions: six dense samples up to 1024, then every 512 levels, then the top level.
constexpr int DENSE_POSITIONS[6] = {0, 128, 300, 512, 700, 1024};
constexpr int SPARSE_STEP = 512;
// Makes the sparse run continue the dense one: sample 6 lies at 512 * (6 - 3) = 1536, one step
// after sample 5 at 1024.
constexpr int SPARSE_OFFSET = 3;

// TruncBounded comes first because casting an out-of-range double to int is undefined: 1e300
// becomes 1e12, then INT32_MAX.
int ParamToInt(double d)
{
    return static_cast<int>(std::clamp<int64_t>(TruncBounded(d), INT32_MIN, INT32_MAX));
}

uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// Slope between two control points; points on one input level give 0, so no infinity reaches the Hermite segment.
double Secant(const CURVE_POINT& a, const CURVE_POINT& b)
{
    if (b.nX == a.nX)
        return 0.0;
    return static_cast<double>(b.nY - a.nY) / static_cast<double>(b.nX - a.nX);
}

// Slopes of a smooth curve: the secant of the neighbours inside, and at both ends a one-sided three-point estimate.
void SmoothTangents(const CURVE_POINT* p, int n, double* pTangents)
{
    // Reads the third point from either end, so n must be at least 3. For (0,0), (100,200),
    // (200,200) the secants 2 and 1 give a start slope of 1.5 * 2 - 0.5 * 1 = 2.5.
    pTangents[0] = 1.5 * Secant(p[0], p[1]) - 0.5 * Secant(p[0], p[2]);
    pTangents[n - 1] = 1.5 * Secant(p[n - 2], p[n - 1]) - 0.5 * Secant(p[n - 3], p[n - 1]);
    for (int j = 1; j < n - 1; j++)
        pTangents[j] = Secant(p[j - 1], p[j + 1]);
}

uint16_t RoundToLevel(double v)
{
    // Only a NaN differs from itself; std::clamp would pass it through to the cast.
    if (!(v == v))
        return 0;
    // Clamping before adding 0.5 gives at most 65535.5, which truncates to 65535 instead of
    // wrapping to 0.
    return static_cast<uint16_t>(static_cast<int>(std::clamp(v, 0.0, static_cast<double>(LEVEL_MAX)) + 0.5));
}
} // namespace

int64_t TruncBounded(double d)
{
    // Leaves headroom in 64 bits: the shoulder blends multiply a bounded value by up to 256 before
    // shifting back.
    constexpr double LIMIT = 1e12;
    if (!(d == d))
        return 0;
    return static_cast<int64_t>(std::clamp(d, -LIMIT, LIMIT));
}

void CCurveFactory::MakeCurve(uint16_t* pCurve, int nType, double dP1, double dP2, void* /*pExtra*/)
{
    if (!pCurve)
        return;
    // Shapes that read the table need this flag when the caller's table is not yet filled. It acts
    // before the shape is chosen, so an unknown shape still leaves an identity table.
    if (nType & CURVE_IDENTITY_FIRST)
        for (int i = 0; i < CURVE_ENTRIES; i++)
            pCurve[i] = static_cast<uint16_t>(i);
    switch (nType & 0xFF)
    {
    case CURVE_LINE: MakeLineCurve(pCurve, dP1, ParamToInt(dP2)); break;
    case CURVE_GAMMA: MakeGammaCurve(pCurve, dP1); break;
    case CURVE_CONTRAST: MakeContrastCurve(pCurve, dP1, ParamToInt(dP2)); break;
    case CURVE_SINE: MakeSinConCurve(pCurve, dP1); break;
    case CURVE_LEVEL: MakeLevelCurve(pCurve, ParamToInt(dP1), ParamToInt(dP2)); break;
    case CURVE_LEVEL8: MakeLevelCurve8(pCurve, ParamToInt(dP1), ParamToInt(dP2)); break;
    default: break;
    }
}

void CCurveFactory::MakeLineCurve(uint16_t* pCurve, double dGain, int nShoulder)
{
    const int64_t s = nShoulder;
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        const int64_t v = pCurve[i];
        int64_t b = TruncBounded(v * dGain + 0.5);
        // Over the top s levels the gained value blends back into the input, reaching it at 65535.
        if (s > 0 && v > LEVEL_MAX - s)
        {
            // The weight c runs up to 256 in whole steps. With gain 0.5 and s = 1000, level 65035
            // gives c = 128 and b = 32518, blended to 48776. Testing s > 0 first also keeps this
            // division from dividing by zero.
            const int64_t c = ((v - (LEVEL_MAX - s)) * 256) / s;
            b = (b * (256 - c) + v * c) >> 8;
        }
        pCurve[i] = ClampLevel(b);
    }
}

void CCurveFactory::MakeGammaCurve(uint16_t* pCurve, double dExponent)
{
    // A negative exponent makes entry 0 infinite, which TruncBounded and ClampLevel turn into
    // 65535. With exponent 2, entry 32768 becomes 16384.
    for (int i = 0; i < CURVE_ENTRIES; i++)
        pCurve[i] = ClampLevel(TruncBounded(std::pow(i / double(LEVEL_MAX), dExponent) * LEVEL_MAX + 0.5));
}

void CCurveFactory::MakeContrastCurve(uint16_t* pCurve, double dGain, int nShoulder)
{
    // The cap keeps a at 2 or more; a zero or negative shoulder skips the blend below.
    const int64_t n = std::min(nShoulder, CONTRAST_SHOULDER_MAX);
    const int64_t a = MID_GREY - n;
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        const int64_t v = pCurve[i];
        // The gain scales the distance from mid-grey and the side is put back at the end: with
        // gain 1.5 and no shoulder, 40768 is 8000 above, so it becomes 32768 + 12000 = 44768.
        const int64_t d = v > MID_GREY ? v - MID_GREY : MID_GREY - v;
        int64_t c = TruncBounded(d * dGain + 0.5);
        // The last n levels toward black and white blend back to the unscaled distance.
        if (n > 0 && d > a)
        {
            const int64_t k = ((d - a) * 256) / n;
            c = (c * (256 - k) + d * k) >> 8;
        }
        // One cap serves both sides: 32768 + 32767 is exactly the top level, and the dark side
        // goes no lower than 1.
        c = std::min<int64_t>(c, MID_GREY - 1);
        pCurve[i] = ClampLevel(v > MID_GREY - 1 ? MID_GREY + c : MID_GREY - c);
    }
}

void CCurveFactory::MakeSinConCurve(uint16_t* pCurve, double dAmount)
{
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        const double a = pCurve[i] / SINE_SCALE;
        // A positive amount lifts the lower half and lowers the upper half, flattening contrast; a
        // negative one steepens it. With amount 0.1, entry 16384 (a = 0.25) becomes 0.35 * 65536,
        // truncated to 22937.
        pCurve[i] = ClampLevel(TruncBounded((a + std::sin(a * SINE_PERIOD) * dAmount) * SINE_SCALE));
    }
}

void CCurveFactory::MakeLevelCurve(uint16_t* pCurve, int nBlack, int nWhite)
{
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        // Testing black first means the division is reached only when nWhite exceeds nBlack; equal
        // or reversed levels give a hard step at nBlack. For 10000 and 30000, entry 20000 becomes
        // 32767.
        if (i < nBlack)
            pCurve[i] = 0;
        else if (i < nWhite)
            pCurve[i] = ClampLevel(TruncBounded((i - double(nBlack)) * LEVEL_MAX / (double(nWhite) - nBlack)));
        else
            pCurve[i] = LEVEL_MAX;
    }
}

void CCurveFactory::MakeLevelCurve8(uint16_t* pCurve, int nBlack, int nWhite)
{
    CColorSpace cs;
    // The limits go through the same encoding as the entries, so the stretch is linear in encoded
    // values and its result is turned back to linear light. The two comparisons below leave the
    // division only cases where gw is above gb.
    const double gb = cs.LineToGamma(nBlack / double(LEVEL_MAX));
    const double gw = cs.LineToGamma(nWhite / double(LEVEL_MAX));
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        const double g = cs.LineToGamma(i / double(LEVEL_MAX));
        if (g <= gb)
            pCurve[i] = 0;
        else if (g >= gw)
            pCurve[i] = LEVEL_MAX;
        else
            pCurve[i] = ClampLevel(TruncBounded(cs.GammaToLine((g - gb) / (gw - gb)) * LEVEL_MAX + 0.5));
    }
}

bool CCurveFactory::ApplyCurve(const uint16_t* pCurve, CHalvicImage16* pImage, int nComponent,
                               const CHalvicImage16* pSrc)
{
    if (!pCurve || !pImage || !pImage->m_pBits || nComponent < 0 || nComponent > 3)
        return false;
    if (!pSrc)
        pSrc = pImage;
    // Only pixel counts are compared; pixels pair up by index, whatever the widths.
    if (!pSrc->m_pBits || pSrc->m_nTotalPixel < pImage->m_nTotalPixel)
        return false;
    const uint16_t* pIn = reinterpret_cast<const uint16_t*>(pSrc->m_pBits) + nComponent;
    uint16_t* pOut = reinterpret_cast<uint16_t*>(pImage->m_pBits) + nComponent;
    const size_t nCount = pImage->m_nTotalPixel;
    // The stride of 4 leaves the other three components of pImage untouched, even with a separate
    // source. Working in place is fine because each entry is read before it is overwritten.
    for (size_t i = 0; i < nCount; i++)
        pOut[4 * i] = pCurve[pIn[4 * i]];
    return true;
}

int CurveSamplePosition(int k)
{
    if (k < 6)
        return DENSE_POSITIONS[std::max(k, 0)];
    // The formula below would give 512 * 128 = 65536 for sample 131, one past the table's end.
    if (k >= CURVE_SAMPLES - 1)
        return LEVEL_MAX;
    return SPARSE_STEP * (k - SPARSE_OFFSET);
}

void CompressCurve(const uint16_t* pCurve, uint8_t* pBlock)
{
    for (int k = 0; k < CURVE_SAMPLES; k++)
    {
        const uint16_t v = pCurve[CurveSamplePosition(k)];
        // Splitting into bytes by hand fixes the stored order on any machine and needs no
        // alignment of pBlock.
        pBlock[2 * k] = static_cast<uint8_t>(v & 0xFF);
        pBlock[2 * k + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void DecompressCurve(uint16_t* pCurve, const uint8_t* pBlock)
{
    int s[CURVE_SAMPLES];
    for (int k = 0; k < CURVE_SAMPLES; k++)
        s[k] = pBlock[2 * k] | (pBlock[2 * k + 1] << 8);
    for (int k = 0; k + 1 < CURVE_SAMPLES; k++)
    {
        const int p0 = CurveSamplePosition(k);
        const int p1 = CurveSamplePosition(k + 1);
        // Signed arithmetic lets falling segments work. The inclusive end writes entry 65535;
        // inner sample positions are written twice with the same value. Samples 0 and 256 at
        // positions 0 and 128 put 128 at entry 64.
        for (int j = p0; j <= p1; j++)
            pCurve[j] = static_cast<uint16_t>(s[k] + ((s[k + 1] - s[k]) * (j - p0)) / (p1 - p0));
    }
}

void CurveFromControlPoints(const CURVE_POINT* pPoints, int nCount, bool bSmooth, uint16_t* pCurve, double* pTangents)
{
    if (!pCurve)
        return;
    std::fill(pCurve, pCurve + CURVE_ENTRIES, uint16_t{0});
    // Leaves here with the zero table, and pTangents is not written.
    if (!pPoints || nCount < 2)
        return;
    std::vector<double> rgTangents(static_cast<size_t>(nCount), 1.0);
    const bool bHermite = bSmooth && nCount > 2;
    if (bHermite)
        SmoothTangents(pPoints, nCount, rgTangents.data());
    if (pTangents)
        std::copy(rgTangents.begin(), rgTangents.end(), pTangents);

    const CURVE_POINT& last = pPoints[nCount - 1];
    // Goes before the segments, which stop short of their right-hand point, so the last point's
    // own entry comes from this fill.
    std::fill(pCurve + std::clamp(last.nX, 0, LEVEL_MAX), pCurve + CURVE_ENTRIES, ClampLevel(last.nY));
    for (int k = 0; k + 1 < nCount; k++)
    {
        const CURVE_POINT& a = pPoints[k];
        const CURVE_POINT& b = pPoints[k + 1];
        const int nFrom = std::max(a.nX, 0);
        const int nTo = std::min(b.nX, CURVE_ENTRIES);
        // The loop is empty when b.nX is not above a.nX, which also keeps both interpolations from
        // dividing by zero.
        for (int x = nFrom; x < nTo; x++)
        {
            if (bHermite)
            {
                // A Hermite segment can overshoot its end points, so the clamp in RoundToLevel
                // matters here.
                pCurve[x] = RoundToLevel(hermite(a.nX, b.nX, a.nY, b.nY, rgTangents[k], rgTangents[k + 1], x));
            }
            else
            {
                const double t = static_cast<double>(x - a.nX) / (b.nX - a.nX);
                pCurve[x] = RoundToLevel(a.nY * (1 - t) + b.nY * t);
            }
        }
    }
}

double hermite(double x0, double x1, double y0, double y1, double m0, double m1, double x)
{
    // t runs from 0 to 1 and u is 1 - t, so each end's value and slope fade out toward the other
    // end; x0 and x1 must differ. From (0, 0) to (100, 100) with zero slopes, x = 25 gives 100 *
    // 0.0625 * 2.5 = 15.625.
    const double t = (x - x0) / (x1 - x0);
    const double u = (x - x1) / (x0 - x1);
    return y0 * u * u * (1 + 2 * t) + y1 * t * t * (1 + 2 * u) + m0 * u * u * (x - x0) + m1 * t * t * (x - x1);
}
