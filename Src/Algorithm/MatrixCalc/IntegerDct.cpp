// Both directions run the full butterflies on every row and column (no shortcut for empty columns), so the result
// does not depend on the data. Sums are formed in 64 bits: the 13-bit constants and the second pass's gain would
// overflow 32 bits for samples beyond 12 bits, and the cost on a 64-bit processor is the same.
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"

#include <algorithm>

const uint8_t DCT_ZIGZAG[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

namespace
{
using I64 = int64_t;

// The factorisation's constants: cosine products times 2^13, rounded.
constexpr I64 FIX_0_298631336 = 2446;
constexpr I64 FIX_0_390180644 = 3196;
constexpr I64 FIX_0_541196100 = 4433;
constexpr I64 FIX_0_765366865 = 6270;
constexpr I64 FIX_0_899976223 = 7373;
constexpr I64 FIX_1_175875602 = 9633;
constexpr I64 FIX_1_501321110 = 12299;
constexpr I64 FIX_1_847759065 = 15137;
constexpr I64 FIX_1_961570560 = 16069;
constexpr I64 FIX_2_053119869 = 16819;
constexpr I64 FIX_2_562915447 = 20995;
constexpr I64 FIX_3_072711026 = 25172;
constexpr int CONST_BITS = 13;
// The second pass of each direction also divides by 8: the first pass keeps the 8-times gain of a plain sum.
constexpr int PASS2_EXTRA_BITS = 3;

// (x + 2^(n-1)) >> n: rounds half up.
inline I64 Descale(I64 x, int n)
{
    return (x + (I64{1} << (n - 1))) >> n;
}

// One forward 1-D transform of the values d[0..7] into the frequencies w[0..7]; the sum and difference terms (0 and
// 4) are shifted by nPlainShift (0: not at all), the rotated terms by nRotShift.
inline void ForwardLine(const I64* d, I64* w, int nPlainShift, int nRotShift)
{
    const I64 t0 = d[0] + d[7], t7 = d[0] - d[7];
    const I64 t1 = d[1] + d[6], t6 = d[1] - d[6];
    const I64 t2 = d[2] + d[5], t5 = d[2] - d[5];
    const I64 t3 = d[3] + d[4], t4 = d[3] - d[4];

    const I64 t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    w[0] = nPlainShift ? Descale(t10 + t11, nPlainShift) : t10 + t11;
    w[4] = nPlainShift ? Descale(t10 - t11, nPlainShift) : t10 - t11;
    const I64 z1e = (t12 + t13) * FIX_0_541196100;
    w[2] = Descale(z1e + t13 * FIX_0_765366865, nRotShift);
    w[6] = Descale(z1e - t12 * FIX_1_847759065, nRotShift);

    I64 z1 = t4 + t7, z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
    const I64 z5 = (z3 + z4) * FIX_1_175875602;
    const I64 p4 = t4 * FIX_0_298631336, p5 = t5 * FIX_2_053119869;
    const I64 p6 = t6 * FIX_3_072711026, p7 = t7 * FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    w[7] = Descale(p4 + z1 + z3, nRotShift);
    w[5] = Descale(p5 + z2 + z4, nRotShift);
    w[3] = Descale(p6 + z2 + z3, nRotShift);
    w[1] = Descale(p7 + z1 + z4, nRotShift);
}

// One inverse 1-D transform of the frequencies c[0..7] into the values v[0..7], each shifted by nShift.
inline void InverseLine(const I64* c, I64* v, int nShift)
{
    const I64 z1e = (c[2] + c[6]) * FIX_0_541196100;
    const I64 t2 = z1e - c[6] * FIX_1_847759065;
    const I64 t3 = z1e + c[2] * FIX_0_765366865;
    const I64 t0 = (c[0] + c[4]) * (I64{1} << CONST_BITS);
    const I64 t1 = (c[0] - c[4]) * (I64{1} << CONST_BITS);
    const I64 t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;

    I64 p0 = c[7], p1 = c[5], p2 = c[3], p3 = c[1];
    I64 z1 = p0 + p3, z2 = p1 + p2, z3 = p0 + p2, z4 = p1 + p3;
    const I64 z5 = (z3 + z4) * FIX_1_175875602;
    p0 *= FIX_0_298631336;
    p1 *= FIX_2_053119869;
    p2 *= FIX_3_072711026;
    p3 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    p0 += z1 + z3;
    p1 += z2 + z4;
    p2 += z2 + z3;
    p3 += z1 + z4;

    v[0] = Descale(t10 + p3, nShift);
    v[7] = Descale(t10 - p3, nShift);
    v[1] = Descale(t11 + p2, nShift);
    v[6] = Descale(t11 - p2, nShift);
    v[2] = Descale(t12 + p1, nShift);
    v[5] = Descale(t12 - p1, nShift);
    v[3] = Descale(t13 + p0, nShift);
    v[4] = Descale(t13 - p0, nShift);
}
} // namespace

void CDct(const int* pSamples, int16_t* pCoefficients, int nStride)
{
    I64 work[64];
    for (int row = 0; row < 8; row++)
    {
        const int* s = pSamples + static_cast<std::ptrdiff_t>(row) * nStride;
        const I64 d[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
        ForwardLine(d, work + 8 * row, 0, CONST_BITS);
    }
    for (int v = 0; v < 8; v++)
    {
        const I64 d[8] = {work[v], work[8 + v], work[16 + v], work[24 + v],
                          work[32 + v], work[40 + v], work[48 + v], work[56 + v]};
        I64 c[8];
        ForwardLine(d, c, PASS2_EXTRA_BITS, CONST_BITS + PASS2_EXTRA_BITS);
        for (int u = 0; u < 8; u++)
            pCoefficients[DCT_ZIGZAG[8 * u + v]] = static_cast<int16_t>(std::clamp<I64>(c[u], INT16_MIN, INT16_MAX));
    }
}

void idct(const int16_t* pCoefficients, int* pOutput, int nStride)
{
    I64 work[64];
    for (int v = 0; v < 8; v++)
    {
        I64 c[8];
        for (int u = 0; u < 8; u++)
            c[u] = pCoefficients[DCT_ZIGZAG[8 * u + v]];
        I64 col[8];
        InverseLine(c, col, CONST_BITS);
        for (int u = 0; u < 8; u++)
            work[8 * u + v] = col[u];
    }
    for (int row = 0; row < 8; row++)
    {
        I64 out[8];
        InverseLine(work + 8 * row, out, CONST_BITS + PASS2_EXTRA_BITS);
        int* o = pOutput + static_cast<std::ptrdiff_t>(row) * nStride;
        for (int x = 0; x < 8; x++)
            o[x] = static_cast<int>(std::clamp<I64>(out[x], INT32_MIN, INT32_MAX));
    }
}
