// Small integer and curve helpers of the edit view, shared with the layer blend modes.
#pragma once

// The smaller of a and b (b when b is less than a).
inline int Min(int a, int b)
{
    return b < a ? b : a;
}

// The larger of a and b (a when b is less than a).
inline int Max(int a, int b)
{
    return b < a ? a : b;
}

// Absolute value of an int.
inline int Fabs(int v)
{
    return v <= 0 ? -v : v;
}

// The soft-light lift: ((16x - 12) x + 4) x up to x = 0.25, x itself above.
inline double SoftLightF(double x)
{
    if (x <= 0.25)
        return ((16 * x - 12) * x + 4) * x;
    return x;
}
