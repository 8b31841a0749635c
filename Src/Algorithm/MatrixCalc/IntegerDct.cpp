// Both directions run the full butterflies on every row and column (no shortcut for empty columns). The forward
// transform of a block of 8-bit samples (the JPEG optimiser's case) runs in 32-bit lanes, eight lines at a time;
// any other block, and the inverse, form their sums in 64 bits, since the 13-bit constants and the second pass's
// gain overflow 32 bits for wider samples. Both forms give the same coefficients.
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/TargetClones.h"

const uint8_t DCT_ZIGZAG[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

namespace
{
using I64 = int64_t;

// The factorisation's constants: cosine products times 2^13, rounded.
constexpr int32_t FIX_0_298631336 = 2446;
constexpr int32_t FIX_0_390180644 = 3196;
constexpr int32_t FIX_0_541196100 = 4433;
constexpr int32_t FIX_0_765366865 = 6270;
constexpr int32_t FIX_0_899976223 = 7373;
constexpr int32_t FIX_1_175875602 = 9633;
constexpr int32_t FIX_1_501321110 = 12299;
constexpr int32_t FIX_1_847759065 = 15137;
constexpr int32_t FIX_1_961570560 = 16069;
constexpr int32_t FIX_2_053119869 = 16819;
constexpr int32_t FIX_2_562915447 = 20995;
constexpr int32_t FIX_3_072711026 = 25172;
constexpr int CONST_BITS = 13;
// The second pass of each direction also divides by 8: the first pass keeps the 8-times gain of a plain sum.
constexpr int PASS2_EXTRA_BITS = 3;

// Eight 32-bit lanes: one line of the block each. The lanes never cross a call between translation units (every
// function taking them is inlined here), so the processor-dependent passing of 32-byte vectors does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef int32_t V8 __attribute__((vector_size(32)));
// Samples up to this magnitude keep every 32-bit sum of the forward transform in range (the largest sum is below
// 2.6e6 times the magnitude).
constexpr int NARROW_SAMPLE_MAX = 255;

// out = (x + 2^(n-1)) >> n: rounds half up. By reference, so no lane vector is passed by value.
template <class T>
inline void Descale(T& out, const T& x, int n)
{
    out = (x + (1 << (n - 1))) >> n;
}

// One forward 1-D transform of the values d[0..7] into the frequencies w[0..7]; the sum and difference terms (0 and
// 4) are shifted by nPlainShift (0: not at all), the rotated terms by nRotShift.
template <class T>
inline void ForwardLine(const T* d, T* w, int nPlainShift, int nRotShift)
{
    using I64 = T; // the sums' type: 64-bit scalars or 32-bit lanes
    const I64 t0 = d[0] + d[7], t7 = d[0] - d[7];
    const I64 t1 = d[1] + d[6], t6 = d[1] - d[6];
    const I64 t2 = d[2] + d[5], t5 = d[2] - d[5];
    const I64 t3 = d[3] + d[4], t4 = d[3] - d[4];

    const I64 t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    w[0] = t10 + t11;
    w[4] = t10 - t11;
    if (nPlainShift)
    {
        Descale(w[0], w[0], nPlainShift);
        Descale(w[4], w[4], nPlainShift);
    }
    const I64 z1e = (t12 + t13) * FIX_0_541196100;
    Descale(w[2], z1e + t13 * FIX_0_765366865, nRotShift);
    Descale(w[6], z1e - t12 * FIX_1_847759065, nRotShift);

    I64 z1 = t4 + t7, z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
    const I64 z5 = (z3 + z4) * FIX_1_175875602;
    const I64 p4 = t4 * FIX_0_298631336, p5 = t5 * FIX_2_053119869;
    const I64 p6 = t6 * FIX_3_072711026, p7 = t7 * FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    Descale(w[7], p4 + z1 + z3, nRotShift);
    Descale(w[5], p5 + z2 + z4, nRotShift);
    Descale(w[3], p6 + z2 + z3, nRotShift);
    Descale(w[1], p7 + z1 + z4, nRotShift);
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

    Descale(v[0], t10 + p3, nShift);
    Descale(v[7], t10 - p3, nShift);
    Descale(v[1], t11 + p2, nShift);
    Descale(v[6], t11 - p2, nShift);
    Descale(v[2], t12 + p1, nShift);
    Descale(v[5], t12 - p1, nShift);
    Descale(v[3], t13 + p0, nShift);
    Descale(v[4], t13 - p0, nShift);
}
#if defined(__clang__)
// Clang's two-vector shuffle takes its lanes as constants only: the pick lane by lane, which it turns into shuffles
// again once the constant masks are known.
inline V8 ShuffleLanes(V8 a, V8 b, V8 mask)
{
    V8 v;
    for (int i = 0; i < 8; i++)
        v[i] = mask[i] < 8 ? a[mask[i]] : b[mask[i] - 8];
    return v;
}
#define TREVIX_SHUFFLE2 ShuffleLanes
#else
#define TREVIX_SHUFFLE2 __builtin_shuffle
#endif

// An 8 x 8 transpose of eight rows of lanes: o[j][i] = r[i][j], in three rounds of two-vector shuffles.
inline void Transpose(const V8* r, V8* o)
{
    const V8 EVEN = {0, 8, 2, 10, 4, 12, 6, 14}, ODD = {1, 9, 3, 11, 5, 13, 7, 15};
    const V8 PAIRS_LO = {0, 1, 8, 9, 4, 5, 12, 13}, PAIRS_HI = {2, 3, 10, 11, 6, 7, 14, 15};
    const V8 HALF_LO = {0, 1, 2, 3, 8, 9, 10, 11}, HALF_HI = {4, 5, 6, 7, 12, 13, 14, 15};
    V8 t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = TREVIX_SHUFFLE2(r[i], r[i + 1], EVEN);
        t[i + 1] = TREVIX_SHUFFLE2(r[i], r[i + 1], ODD);
    }
    for (int i = 0; i < 8; i += 4)
        for (int k = 0; k < 2; k++)
        {
            u[i + k] = TREVIX_SHUFFLE2(t[i + k], t[i + 2 + k], PAIRS_LO);
            u[i + 2 + k] = TREVIX_SHUFFLE2(t[i + k], t[i + 2 + k], PAIRS_HI);
        }
    for (int k = 0; k < 4; k++)
    {
        o[k] = TREVIX_SHUFFLE2(u[k], u[4 + k], HALF_LO);
        o[4 + k] = TREVIX_SHUFFLE2(u[k], u[4 + k], HALF_HI);
    }
}

// The forward transform of a block whose samples all lie within NARROW_SAMPLE_MAX, eight lines at a time: the
// rows' pass with one row a lane, then the columns' pass on the transposed result with one column a lane. False,
// with nothing written, for a block with a wider sample.
TREVIX_CLONES_AVX2 bool ForwardNarrow(const int* pSamples, int16_t* pCoefficients, int nStride)
{
    V8 rows[8], d[8], w[8];
    V8 wide = {};
    for (int row = 0; row < 8; row++)
    {
        std::memcpy(&rows[row], pSamples + static_cast<std::ptrdiff_t>(row) * nStride, sizeof(V8));
        wide |= (rows[row] > NARROW_SAMPLE_MAX) | (rows[row] < -NARROW_SAMPLE_MAX);
    }
    for (int k = 0; k < 8; k++)
        if (wide[k])
            return false;
    Transpose(rows, d);
    ForwardLine(d, w, 0, CONST_BITS);
    Transpose(w, d);
    ForwardLine(d, w, PASS2_EXTRA_BITS, CONST_BITS + PASS2_EXTRA_BITS);
    for (int u = 0; u < 8; u++)
        for (int v = 0; v < 8; v++)
            pCoefficients[DCT_ZIGZAG[8 * u + v]] = static_cast<int16_t>(w[u][v]);
    return true;
}
} // namespace

void CDct(const int* pSamples, int16_t* pCoefficients, int nStride)
{
    if (ForwardNarrow(pSamples, pCoefficients, nStride))
        return;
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
