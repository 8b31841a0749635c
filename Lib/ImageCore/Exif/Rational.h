// RATIONAL: an EXIF rational; a denominator of 0 means the value is not set.
#pragma once

#include <cstdint>

struct RATIONAL
{
    int32_t nNumerator = 0;
    int32_t nDenominator = 0; // 0: not set

    // numerator / denominator; 0 when not set.
    double GetDouble() const;
    // Four decimals: numerator = x * 10000 + 0.5 truncated toward zero (clamped to the i32 range), denominator 10000.
    void SetDouble(double x);
    // An exposure time in seconds: below 1 s, stored as 1/n when 1/x lies within 1 % of an integer n (1/8000 s
    // stays 1/8000); otherwise as SetDouble.
    void SetExposureTime(double x);
    // A fraction of magnitude below 1 becomes ±1/±d when its reciprocal lies within 0.01 of an integer d
    // (10/1250 -> 1/125); anything else, and a zero part, is left unchanged.
    void Optimize();
};
