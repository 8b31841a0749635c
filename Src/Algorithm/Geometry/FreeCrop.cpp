// The four-corner free crop: a quadrilateral of a one-layer document straightened into an upright rectangle.
//
// The map blends four affine corner models, each exact at three of the corners, with bilinear weights over the unit
// square. Written out, the blend is the bilinear patch of the four corners,
//   X(u, v) = P0 + (P1 - P0) u + (P2 - P0) v + (P0 + P3 - P1 - P2) u v,
// exact at every corner and linear along each result row, which is how the resampler walks it: one start and one
// step a row, in 32.32 fixed point, so an axis-aligned rectangle reads whole source pixels exactly.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Corners and coefficients are refused beyond this magnitude, so that positions in 32.32 fixed point and the
// orientation products of the corner checks stay far inside 64 bits. No picture comes near it.
constexpr double MAX_COORDINATE = double(1 << 28);
// 32.32 fixed point.
constexpr int FIXED_SHIFT = 32;
constexpr double FIXED_ONE = 4294967296.0;
constexpr uint64_t FRACTION_MASK = 0xFFFFFFFFull;
// 8-bit blend weights: a position's fraction f gives the left (or top) sample the weight trunc((1 - f) * 256).
constexpr int WEIGHT_ONE = 256;
constexpr int WEIGHT_SHIFT = 8;
constexpr int FRACTION_TO_WEIGHT_SHIFT = FIXED_SHIFT - WEIGHT_SHIFT;
constexpr uint16_t OPAQUE = 65535;

double Distance(const CPointI& p, const CPointI& q)
{
    return std::hypot(double(p.x) - q.x, double(p.y) - q.y);
}

// trunc(d / 2 + 0.5) of a sum of two edge lengths; 0 beyond the int range.
int MeanEdge(double dSum)
{
    const double d = std::trunc(dSum / 2 + 0.5);
    return d <= double(std::numeric_limits<int>::max()) ? int(d) : 0;
}

// Twice the signed area of triangle (a, b, c): positive when it turns the way the unit square's corners 0, 1, 3
// do on screen (y down).
int64_t Turn(const CPointI& a, const CPointI& b, const CPointI& c)
{
    return (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
}

bool OnSegment(const CPointI& a, const CPointI& b, const CPointI& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// True when segments ab and cd share a point.
bool SegmentsMeet(const CPointI& a, const CPointI& b, const CPointI& c, const CPointI& d)
{
    const int64_t t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
    if (((t1 > 0 && t2 < 0) || (t1 < 0 && t2 > 0)) && ((t3 > 0 && t4 < 0) || (t3 < 0 && t4 > 0)))
        return true;
    return (t1 == 0 && OnSegment(a, b, c)) || (t2 == 0 && OnSegment(a, b, d)) || (t3 == 0 && OnSegment(c, d, a)) ||
           (t4 == 0 && OnSegment(c, d, b));
}

// The corners form a quadrilateral the free crop can straighten: every coordinate in range, the outline
// 0 - 1 - 3 - 2 does not cross or touch itself, and it runs the way the unit square's does (a concave outline is
// accepted).
bool CornersInOrder(const CPointI* P)
{
    for (int i = 0; i < CSimpleTransform::CORNERS; i++)
        if (std::abs(double(P[i].x)) > MAX_COORDINATE || std::abs(double(P[i].y)) > MAX_COORDINATE)
            return false;
    const CPointI& p0 = P[CSimpleTransform::CORNER_TOP_LEFT];
    const CPointI& p1 = P[CSimpleTransform::CORNER_TOP_RIGHT];
    const CPointI& p2 = P[CSimpleTransform::CORNER_BOTTOM_LEFT];
    const CPointI& p3 = P[CSimpleTransform::CORNER_BOTTOM_RIGHT];
    if (SegmentsMeet(p0, p1, p3, p2) || SegmentsMeet(p1, p3, p2, p0))
        return false;
    // Twice the signed area of the outline (shoelace).
    const int64_t nArea = Turn(p0, p1, p3) + Turn(p0, p3, p2);
    return nArea > 0;
}

// One result row's walk through the source: the position of column 0 and the step a column, in 32.32 fixed point.
struct ROW_WALK
{
    int64_t x0, y0, dx, dy;
};

int64_t ToFixed(double d)
{
    return std::llround(d * FIXED_ONE);
}

// The colours of the source at a fixed-point position, as the free crop blends them: a position below 0 is raised
// to 0, the left (top) sample is lowered to the last-but-one column (row) after the weights were taken, and a source
// one pixel wide (high) reads its one column (row) twice.
struct SAMPLE_AXIS
{
    int i0, i1, w;
};

// The left (top) sample's weight of a fixed-point position at or above 0.
inline int Weight(int64_t fx)
{
    return int(((uint64_t(1) << FIXED_SHIFT) - (uint64_t(fx) & FRACTION_MASK)) >> FRACTION_TO_WEIGHT_SHIFT);
}

SAMPLE_AXIS Axis(int64_t fx, int nSize)
{
    if (fx < 0)
        return {0, nSize > 1 ? 1 : 0, WEIGHT_ONE};
    int64_t i = fx >> FIXED_SHIFT;
    const int w = Weight(fx);
    const int nLast = std::max(0, nSize - 2);
    if (i > nLast)
        i = nLast;
    return {int(i), std::min(int(i) + 1, nSize - 1), w};
}

#if defined(__SSE2__)
// The blend below with all four components at once, exactly: each 8-bit weight pair multiplies a pair of samples
// biased by -32768 into signed 16 bits (pmaddwd), and adding 256 * 32768 back gives w * p + (256 - w) * q.
constexpr int SAMPLE_BIAS = 32768;
constexpr int PRODUCT_BIAS = SAMPLE_BIAS * WEIGHT_ONE;

inline __m128i WeightPair(int w)
{
    return _mm_set1_epi32(int((uint32_t(WEIGHT_ONE - w) << 16) | uint32_t(w)));
}

// (w * p + (256 - w) * q) >> 8 of the biased 16-bit lanes pq = (p0, q0, p1, q1, ...), as four 32-bit lanes.
inline __m128i BlendPairs(__m128i pq, __m128i weights)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pq, weights), _mm_set1_epi32(PRODUCT_BIAS)), WEIGHT_SHIFT);
}

inline void BlendPixel(const CPixel16* p00, const CPixel16* p10, const CPixel16* p01, const CPixel16* p11, int wx,
                       int wy, CPixel16* pOut)
{
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    const __m128i wxPair = WeightPair(wx);
    const __m128i top = BlendPairs(
        _mm_xor_si128(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p10))),
                      bias),
        wxPair);
    const __m128i bottom = BlendPairs(
        _mm_xor_si128(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p01)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p11))),
                      bias),
        wxPair);
    // Both rows back to biased 16 bits, interleaved as (top, bottom) pairs.
    const __m128i sampleBias = _mm_set1_epi32(SAMPLE_BIAS);
    const __m128i tb = _mm_unpacklo_epi16(_mm_packs_epi32(_mm_sub_epi32(top, sampleBias), sampleBias),
                                          _mm_packs_epi32(_mm_sub_epi32(bottom, sampleBias), sampleBias));
    const __m128i value = BlendPairs(tb, WeightPair(wy));
    // To unsigned 16 bits (biased pack, bias removed), alpha made opaque.
    __m128i out = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(value, sampleBias), sampleBias), bias);
    out = _mm_or_si128(out, _mm_set_epi32(0, 0, int(0xFFFF0000u), 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), out);
}
#else
inline uint16_t Blend(int w, uint16_t p, uint16_t q)
{
    return uint16_t((w * p + (WEIGHT_ONE - w) * q) >> WEIGHT_SHIFT);
}

inline void BlendPixel(const CPixel16* p00, const CPixel16* p10, const CPixel16* p01, const CPixel16* p11, int wx,
                       int wy, CPixel16* pOut)
{
    pOut->b = Blend(wy, Blend(wx, p00->b, p10->b), Blend(wx, p01->b, p11->b));
    pOut->g = Blend(wy, Blend(wx, p00->g, p10->g), Blend(wx, p01->g, p11->g));
    pOut->r = Blend(wy, Blend(wx, p00->r, p10->r), Blend(wx, p01->r, p11->r));
    pOut->a = OPAQUE;
}
#endif

// True when every position of a row of nWidth steps lies at or above 0 and below the last column and row of a W x H
// source, where Axis neither raises nor lowers anything. The walk is linear, so its two ends decide.
bool RowInside(const ROW_WALK& walk, int nWidth, int W, int H)
{
    if (W < 2 || H < 2)
        return false;
    const int64_t nLast = nWidth - 1;
    const int64_t xEnd = walk.x0 + walk.dx * nLast, yEnd = walk.y0 + walk.dy * nLast;
    // Positions below (size - 1) << 32 truncate to at most size - 2.
    const int64_t xLimit = int64_t(W - 1) << FIXED_SHIFT, yLimit = int64_t(H - 1) << FIXED_SHIFT;
    return std::min(walk.x0, xEnd) >= 0 && std::min(walk.y0, yEnd) >= 0 && std::max(walk.x0, xEnd) < xLimit &&
           std::max(walk.y0, yEnd) < yLimit;
}

void ResampleRows(const CHalvicImage16& src, CHalvicImage16* pDst, const CSimpleTransform::_FREE_CROP_& fc,
                  int nFrom, int nTo)
{
    // The bilinear patch from the record: P0 = c, d of model 012, its edges A (along u) and B (along v), and the
    // defect D of the parallelogram, which model 023 adds to A.
    const double P0x = fc.c[CSimpleTransform::MODEL_012], P0y = fc.f[CSimpleTransform::MODEL_012];
    const double Ax = fc.a[CSimpleTransform::MODEL_012], Ay = fc.d[CSimpleTransform::MODEL_012];
    const double Bx = fc.b[CSimpleTransform::MODEL_012], By = fc.e[CSimpleTransform::MODEL_012];
    const double Dx = fc.a[CSimpleTransform::MODEL_023] - Ax, Dy = fc.d[CSimpleTransform::MODEL_023] - Ay;
    const int W = int(src.m_nWidth), H = int(src.m_nHeight);
    for (int i = nFrom; i < nTo; i++)
    {
        // v = i / height; products first, one division each, so whole-pixel positions come out whole.
        ROW_WALK walk;
        walk.x0 = ToFixed(P0x + Bx * i / fc.nHeight);
        walk.y0 = ToFixed(P0y + By * i / fc.nHeight);
        walk.dx = ToFixed((Ax + Dx * i / fc.nHeight) / fc.nWidth);
        walk.dy = ToFixed((Ay + Dy * i / fc.nHeight) / fc.nWidth);
        CPixel16* pOut = pDst->GetBuffer(0, i);
        int64_t fx = walk.x0, fy = walk.y0;
        if (RowInside(walk, fc.nWidth, W, H))
        {
            // No position of the row needs raising or lowering: the four samples are neighbours.
            const ptrdiff_t nStride = W;
            for (int j = 0; j < fc.nWidth; j++, fx += walk.dx, fy += walk.dy)
            {
                const CPixel16* p = src.m_pBits + (fy >> FIXED_SHIFT) * nStride + (fx >> FIXED_SHIFT);
                BlendPixel(p, p + 1, p + nStride, p + nStride + 1, Weight(fx), Weight(fy), pOut + j);
            }
            continue;
        }
        for (int j = 0; j < fc.nWidth; j++, fx += walk.dx, fy += walk.dy)
        {
            const SAMPLE_AXIS ax = Axis(fx, W), ay = Axis(fy, H);
            const CPixel16* pRow0 = src.GetBuffer(0, ay.i0);
            const CPixel16* pRow1 = src.GetBuffer(0, ay.i1);
            BlendPixel(pRow0 + ax.i0, pRow0 + ax.i1, pRow1 + ax.i0, pRow1 + ax.i1, ax.w, ay.w, pOut + j);
        }
    }
}

bool CoefficientsInRange(const CSimpleTransform::_FREE_CROP_& fc)
{
    for (const double* rg : {fc.a, fc.b, fc.c, fc.d, fc.e, fc.f})
        for (int i = 0; i < CSimpleTransform::CORNERS; i++)
            if (!(std::abs(rg[i]) <= 4 * MAX_COORDINATE))
                return false;
    return true;
}
// The source straightened into pResult, created at the record's size. False for an empty source, a record without a
// size or with coefficients out of range, or no memory.
bool Straighten(const CHalvicImage16& src, const CSimpleTransform::_FREE_CROP_& fc, CHalvicImage16* pResult)
{
    if (src.m_pBits == nullptr || fc.nWidth < 1 || fc.nHeight < 1 || !CoefficientsInRange(fc) ||
        !pResult->Create(uint32_t(fc.nWidth), uint32_t(fc.nHeight)))
        return false;
    ForRowBands(fc.nHeight, uint64_t(fc.nWidth) * uint64_t(fc.nHeight), 1,
                [&](int nFrom, int nTo) { ResampleRows(src, pResult, fc, nFrom, nTo); });
    return true;
}
} // namespace

void CaculatePerspective012(const CPointI* P, double& a, double& b, double& c, double& d, double& e, double& f)
{
    a = double(P[1].x) - P[0].x;
    b = double(P[2].x) - P[0].x;
    c = P[0].x;
    d = double(P[1].y) - P[0].y;
    e = double(P[2].y) - P[0].y;
    f = P[0].y;
}

void CaculatePerspective013(const CPointI* P, double& a, double& b, double& c, double& d, double& e, double& f)
{
    a = double(P[1].x) - P[0].x;
    b = double(P[3].x) - P[0].x - a;
    c = P[0].x;
    d = double(P[1].y) - P[0].y;
    e = double(P[3].y) - P[0].y - d;
    f = P[0].y;
}

void CaculatePerspective023(const CPointI* P, double& a, double& b, double& c, double& d, double& e, double& f)
{
    b = double(P[2].x) - P[0].x;
    a = double(P[3].x) - P[0].x - b;
    c = P[0].x;
    e = double(P[2].y) - P[0].y;
    d = double(P[3].y) - P[0].y - e;
    f = P[0].y;
}

void CaculatePerspective123(const CPointI* P, double& a, double& b, double& c, double& d, double& e, double& f)
{
    a = double(P[3].x) - P[2].x;
    b = double(P[3].x) - P[1].x;
    c = P[3].x - a - b;
    d = double(P[3].y) - P[2].y;
    e = double(P[3].y) - P[1].y;
    f = P[3].y - d - e;
}

double ComputeParamInside(const double* rgFour, double u, double v)
{
    return (rgFour[0] * (1 - u) + rgFour[1] * u) * (1 - v) + (rgFour[2] * (1 - u) + rgFour[3] * u) * v;
}

void CSimpleTransform::FCCaculateParam(const CPointI* rgCorners)
{
    _FREE_CROP_& fc = m_FreeCrop;
    CaculatePerspective012(rgCorners, fc.a[MODEL_012], fc.b[MODEL_012], fc.c[MODEL_012], fc.d[MODEL_012],
                           fc.e[MODEL_012], fc.f[MODEL_012]);
    CaculatePerspective013(rgCorners, fc.a[MODEL_013], fc.b[MODEL_013], fc.c[MODEL_013], fc.d[MODEL_013],
                           fc.e[MODEL_013], fc.f[MODEL_013]);
    CaculatePerspective023(rgCorners, fc.a[MODEL_023], fc.b[MODEL_023], fc.c[MODEL_023], fc.d[MODEL_023],
                           fc.e[MODEL_023], fc.f[MODEL_023]);
    CaculatePerspective123(rgCorners, fc.a[MODEL_123], fc.b[MODEL_123], fc.c[MODEL_123], fc.d[MODEL_123],
                           fc.e[MODEL_123], fc.f[MODEL_123]);
}

void CSimpleTransform::FCCaculateSize(const CPointI* P)
{
    m_FreeCrop.nWidth = MeanEdge(Distance(P[CORNER_TOP_LEFT], P[CORNER_TOP_RIGHT]) +
                                 Distance(P[CORNER_BOTTOM_LEFT], P[CORNER_BOTTOM_RIGHT]));
    m_FreeCrop.nHeight = MeanEdge(Distance(P[CORNER_TOP_LEFT], P[CORNER_BOTTOM_LEFT]) +
                                  Distance(P[CORNER_TOP_RIGHT], P[CORNER_BOTTOM_RIGHT]));
}

void CSimpleTransform::CaculateTrans(double& u, double& v) const
{
    const _FREE_CROP_& fc = m_FreeCrop;
    const double X = ComputeParamInside(fc.a, u, v) * u + ComputeParamInside(fc.b, u, v) * v +
                     ComputeParamInside(fc.c, u, v);
    const double Y = ComputeParamInside(fc.d, u, v) * u + ComputeParamInside(fc.e, u, v) * v +
                     ComputeParamInside(fc.f, u, v);
    u = X;
    v = Y;
}

bool CSimpleTransform::FreeCrop(CHalvicImage16* pImage)
{
    CHalvicImage16 result;
    if (pImage == nullptr || !Straighten(*pImage, m_FreeCrop, &result))
        return false;
    SwapPlanes(*pImage, result);
    return true;
}

bool CSimpleTransform::FreeCrop(COVDoc* pDoc, const CPointI* rgCorners)
{
    if (pDoc == nullptr || rgCorners == nullptr || pDoc->GetLayerCount() != 1 || !pDoc->m_rgpLayers[0] ||
        !CornersInOrder(rgCorners))
        return false;
    FCCaculateParam(rgCorners);
    FCCaculateSize(rgCorners);
    if (m_FreeCrop.nWidth < FREE_CROP_MIN_SIDE || m_FreeCrop.nHeight < FREE_CROP_MIN_SIDE)
        return false;
    // The layer is read without the locks (only this thread changes the document); they guard the commit.
    COVLayer& layer = *pDoc->m_rgpLayers[0];
    CHalvicImage16 result;
    if (!Straighten(layer.m_Bmp, m_FreeCrop, &result))
        return false;
    std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
    {
        std::lock_guard<std::recursive_mutex> layerLock(layer.m_csLock);
        SwapPlanes(layer.m_Bmp, result);
    }
    pDoc->m_nCurLayer = 0;
    pDoc->m_sizeCavas = CSizeI(m_FreeCrop.nWidth, m_FreeCrop.nHeight);
    pDoc->m_chSelection.Free();
    pDoc->m_rgpMasks.clear();
    pDoc->SetContentChangedFlag();
    return true;
}
