// RATIONAL: conversions of an EXIF rational.
#include "Lib/ImageCore/Exif/Rational.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Fixed denominator of SetDouble: four decimals.
constexpr int32_t DECIMAL_SCALE = 10000;
// Largest distance of a reciprocal from an integer that Optimize still rounds.
constexpr double OPTIMIZE_TOLERANCE = 0.01;
// Relative distance of an exposure's reciprocal from an integer that still stores it as 1/n.
constexpr double EXPOSURE_TOLERANCE = 0.01;

int32_t ClampToI32(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}
} // namespace

double RATIONAL::GetDouble() const
{
    return nDenominator == 0 ? 0.0 : static_cast<double>(nNumerator) / nDenominator;
}

void RATIONAL::SetDouble(double x)
{
    nNumerator = ClampToI32(x * DECIMAL_SCALE + 0.5);
    nDenominator = DECIMAL_SCALE;
}

void RATIONAL::SetExposureTime(double x)
{
    if (x > 0 && x < 1)
    {
        double q = 1.0 / x;
        double n = std::floor(q + 0.5);
        if (n >= 1 && n <= std::numeric_limits<int32_t>::max() && std::fabs(q - n) <= EXPOSURE_TOLERANCE * n)
        {
            nNumerator = 1;
            nDenominator = static_cast<int32_t>(n);
            return;
        }
    }
    SetDouble(x);
}

void RATIONAL::Optimize()
{
    if (nNumerator == 0 || nDenominator == 0)
        return;
    double dNum = std::fabs(static_cast<double>(nNumerator));
    double dDen = std::fabs(static_cast<double>(nDenominator));
    if (dNum >= dDen)
        return;
    double q = dDen / dNum;
    double d = std::floor(q + 0.5);
    if (std::fabs(q - d) > OPTIMIZE_TOLERANCE || d > std::numeric_limits<int32_t>::max())
        return;
    nNumerator = nNumerator > 0 ? 1 : -1;
    nDenominator = nDenominator > 0 ? static_cast<int32_t>(d) : -static_cast<int32_t>(d);
}
