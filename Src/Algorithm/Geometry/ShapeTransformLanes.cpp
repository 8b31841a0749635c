// Vector mapping of the shape transform. For a vanishing direction the exact code takes, with k = dot / n and
// 1 - k = cross^2 / (n (n + dot)), atan2(sqrt(1 - k), sqrt(k)): the same angle is atan(|cross| / sqrt(dot (n + dot))),
// worked out here from a table of atan(i / 32) and a short series around the nearest entry. The power f^e is
// exp(e log f) with table-driven logarithm and exponential. Each result is then scaled and kept only when the
// interval of its possible error (REL_MARGIN of the value plus ABS_MARGIN) holds no whole number, so the floor is
// the exact code's floor; the approximations' own errors are below 1e-13 of the value for the exponents admitted.
#include "Src/Algorithm/Geometry/ShapeTransformLanes.h"

#include <algorithm>
#include <cmath>

#include "Lib/ImageCore/CPU.h"
#include "Lib/ImageCore/CpuFeatures.h"

#if defined(__x86_64__)
// The compiler's AVX-512 intrinsics start some results from a deliberately undefined register, which it then reports
// as read uninitialised wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace ShapeLanes
{
#if defined(__x86_64__)
namespace
{
constexpr double REL_MARGIN = 0x1p-36;
constexpr double ABS_MARGIN = 0x1p-30;
// Scaled positions beyond this are left to the exact code (no integer conversion trouble below it).
constexpr double MAX_SCALED = 0x1p50;
// Logarithms of powers are clamped to +-this before the exponential, whose range it is: a power that small is 0 at
// any scale, and one that large no position in a source.
constexpr double MAX_POWER_LOG = 700.0;
// Fractions below this (denormals) are left to the exact code.
constexpr double MIN_FRACTION = 0x1p-1000;
// The series around a table entry is good to 1e-20 for |z| up to 1/62; beyond 1/32 the lane goes to the exact code.
constexpr double MAX_ATAN_STEP = 1.0 / 32;
constexpr int ATAN_STEPS = 32;
constexpr int LOG_STEPS = 64;
constexpr int EXP_STEPS = 64;
// ln 2 split so that a multiple of the high part by a whole number below 2^20 is exact.
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double HALF_PI = 1.57079632679489661923;
// Adding this to a double below 2^51 in size rounds it to a whole number held in the low bits.
constexpr double ROUND_MAGIC = 0x1.8p52;

struct TABLES
{
    double rgAtan[ATAN_STEPS + 1];  // atan(i / 32)
    double rgInv[LOG_STEPS + 1];    // 1 / (1 + i / 64), rounded
    double rgLogC[LOG_STEPS + 1];   // -log(rgInv[i])
    double rgExp2[EXP_STEPS];       // 2^(i / 64)
};

const TABLES& Tables()
{
    static const TABLES s_tables = [] {
        TABLES t{};
        for (int i = 0; i <= ATAN_STEPS; i++)
            t.rgAtan[i] = std::atan(double(i) / ATAN_STEPS);
        for (int i = 0; i <= LOG_STEPS; i++)
        {
            t.rgInv[i] = 1.0 / (1.0 + double(i) / LOG_STEPS);
            t.rgLogC[i] = -std::log(t.rgInv[i]);
        }
        for (int i = 0; i < EXP_STEPS; i++)
            t.rgExp2[i] = std::exp2(double(i) / EXP_STEPS);
        return t;
    }();
    return s_tables;
}

} // namespace

// Four lanes on AVX2.
namespace Avx2
{
namespace
{
#define LANE_FN __attribute__((target("avx2"))) inline
using VD = __m256d;
using VI = __m256i;
using VM = __m256d; // all bits set in a lane that is in
constexpr int LANES = 4;
constexpr int GROUPS = 1;
constexpr unsigned ALL_LANES = 0xf;

LANE_FN VD Set(double d) { return _mm256_set1_pd(d); }
LANE_FN VD Add(VD a, VD b) { return _mm256_add_pd(a, b); }
LANE_FN VD Sub(VD a, VD b) { return _mm256_sub_pd(a, b); }
LANE_FN VD Mul(VD a, VD b) { return _mm256_mul_pd(a, b); }
LANE_FN VD Div(VD a, VD b) { return _mm256_div_pd(a, b); }
LANE_FN VD Sqrt(VD a) { return _mm256_sqrt_pd(a); }
LANE_FN VD Min(VD a, VD b) { return _mm256_min_pd(a, b); }
LANE_FN VD Max(VD a, VD b) { return _mm256_max_pd(a, b); }
LANE_FN VD Abs(VD a) { return _mm256_andnot_pd(Set(-0.0), a); }
LANE_FN VD Floor(VD a) { return _mm256_floor_pd(a); }
LANE_FN VD RoundToNearest(VD a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// A rough 1 / a through single precision.
LANE_FN VD RoughReciprocal(VD a) { return _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(a))); }
LANE_FN VM CmpLT(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
LANE_FN VM CmpLE(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
LANE_FN VM CmpGT(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
LANE_FN VM CmpGE(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
LANE_FN VM CmpEQ(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
LANE_FN VM And(VM a, VM b) { return _mm256_and_pd(a, b); }
LANE_FN VM Or(VM a, VM b) { return _mm256_or_pd(a, b); }
LANE_FN VM AllTrue() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
LANE_FN unsigned MaskBits(VM m) { return unsigned(_mm256_movemask_pd(m)); }
// a where m is out, b where it is in.
LANE_FN VD Blend(VM m, VD a, VD b) { return _mm256_blendv_pd(a, b, m); }
LANE_FN VI ISet(int64_t i) { return _mm256_set1_epi64x(i); }
LANE_FN VI IAdd(VI a, VI b) { return _mm256_add_epi64(a, b); }
LANE_FN VI ISub(VI a, VI b) { return _mm256_sub_epi64(a, b); }
LANE_FN VI IAnd(VI a, VI b) { return _mm256_and_si256(a, b); }
LANE_FN VI IOr(VI a, VI b) { return _mm256_or_si256(a, b); }
LANE_FN VI IShiftRight(VI a, int n) { return _mm256_srli_epi64(a, n); }
LANE_FN VI IShiftLeft(VI a, int n) { return _mm256_slli_epi64(a, n); }
LANE_FN VI BitsOf(VD a) { return _mm256_castpd_si256(a); }
LANE_FN VD DoubleBits(VI a) { return _mm256_castsi256_pd(a); }
LANE_FN VD Gather(const double* pTable, VI i) { return _mm256_i64gather_pd(pTable, i, 8); }
LANE_FN void StoreInt64(int64_t* p, VI a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
// A whole-numbered double (|x| < 2^51) as a 64-bit integer.
LANE_FN VI ToInt64(VD x) { return ISub(BitsOf(Add(x, Set(ROUND_MAGIC))), BitsOf(Set(ROUND_MAGIC))); }
// A 64-bit integer (|i| < 2^51) as a double.
LANE_FN VD FromInt64(VI i) { return Sub(DoubleBits(IAdd(i, BitsOf(Set(ROUND_MAGIC)))), Set(ROUND_MAGIC)); }
// The row fields of the four lanes.
LANE_FN VD LoadRowLanes(const double* p) { return _mm256_loadu_pd(p); }
// One field of group g's columns: 2g, 2g + 1 twice over in pairs mode, else 4g .. 4g + 3.
LANE_FN VD LoadColumnLanes(const double* p, int g, bool bPairs)
{
    return bPairs ? _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p + 2 * size_t(g)))
                  : _mm256_loadu_pd(p + 4 * size_t(g));
}

#include "Src/Algorithm/Geometry/ShapeTransformLanesBody.h"
#undef LANE_FN
} // namespace
} // namespace Avx2

// Eight lanes (two groups) on AVX-512.
namespace Avx512
{
namespace
{
// No fused multiply-adds: each lane rounds every product as the four-lane form does (clang fuses only within one
// expression, which these functions never span).
#if defined(__clang__)
#define LANE_FN __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) inline
#else
#define LANE_FN __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"), optimize("fp-contract=off"))) inline
#endif
using VD = __m512d;
using VI = __m512i;
using VM = __mmask8;
constexpr int LANES = 8;
constexpr int GROUPS = 2;
constexpr unsigned ALL_LANES = 0xff;

LANE_FN VD Set(double d) { return _mm512_set1_pd(d); }
LANE_FN VD Add(VD a, VD b) { return _mm512_add_pd(a, b); }
LANE_FN VD Sub(VD a, VD b) { return _mm512_sub_pd(a, b); }
LANE_FN VD Mul(VD a, VD b) { return _mm512_mul_pd(a, b); }
LANE_FN VD Div(VD a, VD b) { return _mm512_div_pd(a, b); }
LANE_FN VD Sqrt(VD a) { return _mm512_sqrt_pd(a); }
LANE_FN VD Min(VD a, VD b) { return _mm512_min_pd(a, b); }
LANE_FN VD Max(VD a, VD b) { return _mm512_max_pd(a, b); }
LANE_FN VD Abs(VD a) { return _mm512_andnot_pd(Set(-0.0), a); }
LANE_FN VD Floor(VD a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
LANE_FN VD RoundToNearest(VD a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// The same single-precision estimate as the four-lane form, eight at a time.
LANE_FN VD RoughReciprocal(VD a) { return _mm512_cvtps_pd(_mm256_rcp_ps(_mm512_cvtpd_ps(a))); }
LANE_FN VM CmpLT(VD a, VD b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
LANE_FN VM CmpLE(VD a, VD b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
LANE_FN VM CmpGT(VD a, VD b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
LANE_FN VM CmpGE(VD a, VD b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
LANE_FN VM CmpEQ(VD a, VD b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
LANE_FN VM And(VM a, VM b) { return VM(a & b); }
LANE_FN VM Or(VM a, VM b) { return VM(a | b); }
LANE_FN VM AllTrue() { return VM(0xff); }
LANE_FN unsigned MaskBits(VM m) { return unsigned(m); }
LANE_FN VD Blend(VM m, VD a, VD b) { return _mm512_mask_blend_pd(m, a, b); }
LANE_FN VI ISet(int64_t i) { return _mm512_set1_epi64(i); }
LANE_FN VI IAdd(VI a, VI b) { return _mm512_add_epi64(a, b); }
LANE_FN VI ISub(VI a, VI b) { return _mm512_sub_epi64(a, b); }
LANE_FN VI IAnd(VI a, VI b) { return _mm512_and_si512(a, b); }
LANE_FN VI IOr(VI a, VI b) { return _mm512_or_si512(a, b); }
LANE_FN VI IShiftRight(VI a, int n) { return _mm512_srli_epi64(a, unsigned(n)); }
LANE_FN VI IShiftLeft(VI a, int n) { return _mm512_slli_epi64(a, unsigned(n)); }
LANE_FN VI BitsOf(VD a) { return _mm512_castpd_si512(a); }
LANE_FN VD DoubleBits(VI a) { return _mm512_castsi512_pd(a); }
LANE_FN VD Gather(const double* pTable, VI i) { return _mm512_i64gather_pd(i, pTable, 8); }
LANE_FN void StoreInt64(int64_t* p, VI a) { _mm512_storeu_si512(p, a); }
LANE_FN VI ToInt64(VD x) { return ISub(BitsOf(Add(x, Set(ROUND_MAGIC))), BitsOf(Set(ROUND_MAGIC))); }
LANE_FN VD FromInt64(VI i) { return Sub(DoubleBits(IAdd(i, BitsOf(Set(ROUND_MAGIC)))), Set(ROUND_MAGIC)); }
// The four row lanes twice: lanes 4..7 are the next group's, which has the same rows.
LANE_FN VD LoadRowLanes(const double* p) { return _mm512_broadcast_f64x4(_mm256_loadu_pd(p)); }
// Groups g and g + 1: columns 2g .. 2g + 3 as (2g, 2g + 1, 2g, 2g + 1, 2g + 2, 2g + 3, 2g + 2, 2g + 3) in pairs
// mode, else 4g .. 4g + 7.
LANE_FN VD LoadColumnLanes(const double* p, int g, bool bPairs)
{
    if (!bPairs)
        return _mm512_loadu_pd(p + 4 * size_t(g));
    const VD four = _mm512_castpd256_pd512(_mm256_loadu_pd(p + 2 * size_t(g)));
    return _mm512_permutexvar_pd(_mm512_set_epi64(3, 2, 3, 2, 1, 0, 1, 0), four);
}

#include "Src/Algorithm/Geometry/ShapeTransformLanesBody.h"
#undef LANE_FN
} // namespace
} // namespace Avx512

namespace
{
FORM g_nFormLimit = FORM_AVX512;
} // namespace

FORM UsableForm()
{
    if (!CCPU().m_bAVX || !CpuFeatures::HasAvx2())
        return FORM_NONE;
    return std::min(g_nFormLimit, CpuFeatures::HasAvx512() ? FORM_AVX512 : FORM_AVX2);
}

void LimitForm(FORM nForm)
{
    g_nFormLimit = nForm;
}

void MapLanes(const CONSTS& c, const double* pCols, size_t nColStride, const double* pRowLanes, int nGroups,
              bool bPairs, int64_t* pU, int64_t* pV, uint8_t* pState)
{
    int g = 0;
    if (c.nForm == FORM_AVX512)
        g = Avx512::MapGroups(c, pCols, nColStride, pRowLanes, nGroups, bPairs, pU, pV, pState);
    // What is left (one group at most after the wide form) in fours.
    const size_t nCol = size_t(g) * (bPairs ? 2 : 4), nLane = 4 * size_t(g);
    Avx2::MapGroups(c, pCols + nCol, nColStride, pRowLanes, nGroups - g, bPairs, pU + nLane, pV + nLane,
                    pState + nLane);
}
#else
FORM UsableForm()
{
    return FORM_NONE;
}

void LimitForm(FORM)
{
}

void MapLanes(const CONSTS&, const double*, size_t, const double*, int, bool, int64_t*, int64_t*, uint8_t*)
{
}
#endif
} // namespace ShapeLanes

#if defined(__x86_64__)
#pragma GCC diagnostic pop
#endif
