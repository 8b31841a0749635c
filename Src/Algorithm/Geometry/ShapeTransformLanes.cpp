// Vector mapping of the shape transform. For a vanishing direction the exact code takes, with k = dot / n and
// 1 - k = cross^2 / (n (n + dot)), atan2(sqrt(1 - k), sqrt(k)): the same angle is atan(|cross| / sqrt(dot (n + dot))),
// worked out here from a table of atan(i / 32) and a short series around the nearest entry. The power f^e is
// exp(e log f) with table-driven logarithm and exponential. Each result is then scaled and kept only when the
// interval of its possible error (REL_MARGIN of the value plus ABS_MARGIN) holds no whole number, so the floor is
// the exact code's floor; the approximations' own errors are below 1e-13 of the value for the exponents admitted.
#include "Src/Algorithm/Geometry/ShapeTransformLanes.h"

#include <cmath>

#include "Lib/ImageCore/CPU.h"
#include "Lib/ImageCore/CpuFeatures.h"

#if defined(__x86_64__)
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
constexpr int ALL_OUTSIDE = 0xf; // the lane mask of a group wholly outside the quadrilateral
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

#define SHAPE_LANES_AVX2 __attribute__((target("avx2")))

SHAPE_LANES_AVX2 inline __m256d Set(double d)
{
    return _mm256_set1_pd(d);
}

SHAPE_LANES_AVX2 inline __m256d AllLanes()
{
    return _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
}

// A whole-numbered double (|x| < 2^51) as a 64-bit integer.
SHAPE_LANES_AVX2 inline __m256i ToInt64(__m256d x)
{
    const __m256d magic = Set(ROUND_MAGIC);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(x, magic)), _mm256_castpd_si256(magic));
}

// A 64-bit integer (|i| < 2^51) as a double.
SHAPE_LANES_AVX2 inline __m256d FromInt64(__m256i i)
{
    const __m256d magic = Set(ROUND_MAGIC);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(i, _mm256_castpd_si256(magic))), magic);
}

// atan(lo / hi) for 0 <= lo <= hi, hi > 0: the table entry c = i / 32 nearest the quotient (found with a rough
// reciprocal), then atan of (lo - c hi) / (hi + c lo) by its series. bOk loses lanes whose step came out too long.
SHAPE_LANES_AVX2 inline __m256d AtanRatio(__m256d lo, __m256d hi, const TABLES& t, __m256d& ok)
{
    const __m256d rough = _mm256_mul_pd(lo, _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(hi))));
    __m256d i = _mm256_round_pd(_mm256_mul_pd(rough, Set(ATAN_STEPS)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    i = _mm256_min_pd(_mm256_max_pd(i, Set(0)), Set(ATAN_STEPS)); // no number -> 0
    const __m256d c = _mm256_mul_pd(i, Set(1.0 / ATAN_STEPS));
    const __m256d z = _mm256_div_pd(_mm256_sub_pd(lo, _mm256_mul_pd(c, hi)), _mm256_add_pd(hi, _mm256_mul_pd(c, lo)));
    const __m256d az = _mm256_andnot_pd(Set(-0.0), z);
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(az, Set(MAX_ATAN_STEP), _CMP_LE_OQ));
    const __m256d z2 = _mm256_mul_pd(z, z);
    __m256d p = Set(1.0 / 9);
    p = _mm256_add_pd(_mm256_mul_pd(p, z2), Set(-1.0 / 7));
    p = _mm256_add_pd(_mm256_mul_pd(p, z2), Set(1.0 / 5));
    p = _mm256_add_pd(_mm256_mul_pd(p, z2), Set(-1.0 / 3));
    const __m256d series = _mm256_add_pd(z, _mm256_mul_pd(_mm256_mul_pd(z, z2), p));
    const __m256d base = _mm256_mask_i32gather_pd(Set(0), t.rgAtan, _mm256_cvtpd_epi32(i), AllLanes(), 8);
    return _mm256_add_pd(base, series);
}

// log x for normal positive x: x = 2^E m, m in [1, 2); m = (1 / inv) (1 + r) with inv from the table entry nearest
// m, |r| <= 1/128, and log(1 + r) by its series.
SHAPE_LANES_AVX2 inline __m256d Log(__m256d x, const TABLES& t)
{
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i mant = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL));
    const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mant, _mm256_set1_epi64x(0x3ff0000000000000LL)));
    const __m256i e = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
    // The top seven mantissa bits rounded to six: the entry nearest m, 0..64.
    const __m256i i = _mm256_srli_epi64(_mm256_add_epi64(_mm256_srli_epi64(mant, 45), _mm256_set1_epi64x(1)), 1);
    const __m256d inv = _mm256_mask_i64gather_pd(Set(0), t.rgInv, i, AllLanes(), 8);
    const __m256d logc = _mm256_mask_i64gather_pd(Set(0), t.rgLogC, i, AllLanes(), 8);
    const __m256d r = _mm256_sub_pd(_mm256_mul_pd(m, inv), Set(1));
    __m256d p = Set(1.0 / 7);
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(-1.0 / 6));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 5));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(-1.0 / 4));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 3));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(-1.0 / 2));
    const __m256d log1p = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, r), p));
    const __m256d ed = FromInt64(e);
    return _mm256_add_pd(_mm256_mul_pd(ed, Set(LN2_HI)),
                         _mm256_add_pd(logc, _mm256_add_pd(log1p, _mm256_mul_pd(ed, Set(LN2_LO)))));
}

// exp x for x in [-700, 700]: x = (64 q + j) ln2 / 64 + r, |r| <= ln2 / 128, exp x = 2^q 2^(j/64) exp r.
SHAPE_LANES_AVX2 inline __m256d Exp(__m256d x, const TABLES& t)
{
    const __m256d k = _mm256_round_pd(_mm256_mul_pd(x, Set(EXP_STEPS / 0.69314718055994530942)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(k, Set(LN2_HI / EXP_STEPS))),
                                    _mm256_mul_pd(k, Set(LN2_LO / EXP_STEPS)));
    const __m256i ki = ToInt64(k);
    const __m256i j = _mm256_and_si256(ki, _mm256_set1_epi64x(EXP_STEPS - 1));
    __m256d p = Set(1.0 / 720);
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 120));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 24));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 6));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1.0 / 2));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), Set(1));
    const __m256d y = _mm256_mul_pd(_mm256_mask_i64gather_pd(Set(0), t.rgExp2, j, AllLanes(), 8), p);
    // 2^q: (k - j) is 64 q, so shifting it by 46 puts q into the exponent field.
    const __m256i q = _mm256_slli_epi64(_mm256_sub_epi64(ki, j), 46);
    return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(y), q));
}

// One axis's scaled position, its floor and whether the floor is certain (lanes of ok are cleared otherwise).
SHAPE_LANES_AVX2 inline __m256d AxisFloor(const AXIS& a, const __m256d* col, const __m256d* row, const __m256d* num,
                                          double dOffset, const TABLES& t, __m256d& ok)
{
    __m256d frac;
    if (a.bVanish)
    {
        const int f = 4 + 3 * a.nVanish;
        const __m256d d2 = _mm256_add_pd(col[f], row[f]);
        const __m256d cross = _mm256_sub_pd(row[f + 1], col[f + 1]);
        const __m256d dot = _mm256_add_pd(col[f + 2], row[f + 2]);
        const __m256d n = _mm256_mul_pd(Set(a.dDist), _mm256_sqrt_pd(d2));
        const __m256d den = _mm256_sqrt_pd(_mm256_mul_pd(dot, _mm256_add_pd(n, dot)));
        const __m256d across = _mm256_andnot_pd(Set(-0.0), cross);
        ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_cmp_pd(dot, Set(0), _CMP_GT_OQ),
                                             _mm256_cmp_pd(n, Set(0), _CMP_GT_OQ)));
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(den, Set(0), _CMP_GT_OQ));
        const __m256d lo = _mm256_min_pd(across, den), hi = _mm256_max_pd(across, den);
        const __m256d angle = AtanRatio(lo, hi, t, ok);
        const __m256d steep = _mm256_cmp_pd(across, den, _CMP_GT_OQ);
        const __m256d measure = _mm256_blendv_pd(angle, _mm256_sub_pd(Set(HALF_PI), angle), steep);
        frac = _mm256_mul_pd(measure, Set(a.dInvAngle));
    }
    else
    {
        const __m256d nearPart = _mm256_mul_pd(num[a.nNear], Set(a.dFarLen));
        frac = _mm256_div_pd(nearPart, _mm256_add_pd(nearPart, _mm256_mul_pd(num[a.nFar], Set(a.dNearLen))));
    }
    if (a.dExp != 1.0)
    {
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(frac, Set(MIN_FRACTION), _CMP_GE_OQ));
        const __m256d safe = _mm256_blendv_pd(Set(1), frac, ok);
        const __m256d e = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(Set(a.dExp), Log(safe, t)), Set(-MAX_POWER_LOG)),
                                        Set(MAX_POWER_LOG));
        frac = Exp(e, t);
    }
    const __m256d d = _mm256_add_pd(_mm256_mul_pd(frac, Set(a.dScale)), Set(dOffset));
    const __m256d margin = _mm256_add_pd(_mm256_mul_pd(_mm256_andnot_pd(Set(-0.0), d), Set(REL_MARGIN)),
                                         Set(ABS_MARGIN));
    const __m256d lo = _mm256_floor_pd(_mm256_sub_pd(d, margin));
    const __m256d hi = _mm256_floor_pd(_mm256_add_pd(d, margin));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(lo, hi, _CMP_EQ_OQ));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(Set(-0.0), d), Set(MAX_SCALED), _CMP_LT_OQ));
    return _mm256_blendv_pd(Set(0), lo, ok);
}

// Lanes where a and b have strictly opposite signs.
SHAPE_LANES_AVX2 inline __m256d Opposite(__m256d a, __m256d b)
{
    const __m256d zero = Set(0);
    return _mm256_or_pd(_mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_LT_OQ), _mm256_cmp_pd(b, zero, _CMP_GT_OQ)),
                        _mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_GT_OQ), _mm256_cmp_pd(b, zero, _CMP_LT_OQ)));
}

SHAPE_LANES_AVX2 void MapLanesAvx2(const CONSTS& c, const double* pCols, size_t nColStride, const double* pRowLanes,
                                   int nGroups, bool bPairs, int64_t* pU, int64_t* pV, uint8_t* pState)
{
    const TABLES& t = Tables();
    __m256d row[FIELDS];
    for (int f = 0; f < FIELDS; f++)
        row[f] = _mm256_loadu_pd(pRowLanes + 4 * f);
    for (int g = 0; g < nGroups; g++)
    {
        __m256d col[FIELDS];
        for (int f = 0; f < FIELDS; f++)
        {
            const double* p = pCols + size_t(f) * nColStride;
            col[f] = bPairs ? _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p + 2 * size_t(g)))
                            : _mm256_loadu_pd(p + 4 * size_t(g));
        }
        __m256d num[4];
        for (int e = 0; e < 4; e++)
            num[e] = _mm256_sub_pd(col[e], row[e]);
        // Outside: a pair of opposite edges with distances of strictly opposite signs (the edge products are exact,
        // so these signs are the exact code's).
        const int nOutside = _mm256_movemask_pd(_mm256_or_pd(Opposite(num[0], num[1]), Opposite(num[2], num[3])));
        if (nOutside == ALL_OUTSIDE)
        {
            for (int l = 0; l < 4; l++)
                pState[4 * size_t(g) + l] = LANE_OUTSIDE;
            continue;
        }
        __m256d ok = AllLanes();
        const __m256d u = AxisFloor(c.rgAxis[0], col, row, num, c.dOffset, t, ok);
        const __m256d v = AxisFloor(c.rgAxis[1], col, row, num, c.dOffset, t, ok);
        const int nOk = _mm256_movemask_pd(ok);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pU + 4 * size_t(g)), ToInt64(u));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pV + 4 * size_t(g)), ToInt64(v));
        for (int l = 0; l < 4; l++)
            pState[4 * size_t(g) + l] = (nOutside >> l & 1) ? LANE_OUTSIDE : (nOk >> l & 1) ? LANE_FIXED : LANE_EXACT;
    }
}
} // namespace

bool Available()
{
    return CCPU().m_bAVX && CpuFeatures::HasAvx2();
}

void MapLanes(const CONSTS& c, const double* pCols, size_t nColStride, const double* pRowLanes, int nGroups,
              bool bPairs, int64_t* pU, int64_t* pV, uint8_t* pState)
{
    MapLanesAvx2(c, pCols, nColStride, pRowLanes, nGroups, bPairs, pU, pV, pState);
}
#else
bool Available()
{
    return false;
}

void MapLanes(const CONSTS&, const double*, size_t, const double*, int, bool, int64_t*, int64_t*, uint8_t*)
{
}
#endif
} // namespace ShapeLanes
