// The four-corner warp: each destination pixel finds its source column from where it lies between the left and right
// edges and its row from where it lies between the top and bottom edges, as an angle seen from the edges' vanishing
// point or, for parallel edges, as a distance; the fraction is raised to the exponent that puts the quadrilateral's
// centre on the source's centre. Rows are independent and run as strips of the helper pool into a scratch image.
#include "Src/Algorithm/Geometry/ShapeTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/WarpSampling.h"

static_assert(sizeof(CShapeTransform::_PARAM_) == 168, "the shape transform record is 168 bytes");
static_assert(offsetof(CShapeTransform::_PARAM_, m_rgPts) == 4 &&
                  offsetof(CShapeTransform::_PARAM_, m_rgReserved) == 56 &&
                  offsetof(CShapeTransform::_PARAM_, m_nWidth) == 152 &&
                  offsetof(CShapeTransform::_PARAM_, m_nStep) == 160,
              "shape transform record offsets");

namespace
{
// A record must reach the last field read, the step.
constexpr uint16_t SHAPE_RECORD_MIN_SIZE = offsetof(CShapeTransform::_PARAM_, m_nStep) + 1;
// GetInterPoint calls lines parallel below this determinant, and a first line horizontal below this |A|.
constexpr double PARALLEL_LIMIT = 0.0001;
// A vanishing point farther out than this (to the right or below) counts as none: the edges are nearly parallel.
constexpr int FAR_VANISH = 100000;
// Below this angular measure the edges are too close to parallel for the angle to resolve positions.
constexpr double MIN_VANISH_ANGLE = 0.05;
// The centre's angular measure when it comes out as 0 or no number.
constexpr double MIN_CENTRE_ANGLE = 0.01;
// Full quality takes four samples a pixel, a quarter pixel apart.
constexpr double QUARTER = 0.25;
constexpr int FULL_QUALITY_SAMPLES = 4;
constexpr uint8_t MIN_PREVIEW_STEP = 2;
constexpr uint8_t MAX_PREVIEW_STEP = 255;
constexpr int PROGRESS_DONE = 100;
// Source positions at or beyond this are no pixel of any image; below it they convert to integers safely.
constexpr double MAX_POSITION = 4.0e18;
// Bilinear weights: 8 fractional bits a direction, each pass truncated.
constexpr uint32_t WEIGHT_ONE = 256;
constexpr int WEIGHT_BITS = 8;

// The edges by which positions are measured, as the point pairs their signed distances are taken along: 0 top
// (corner 0 to 1), 1 bottom (3 to 2), 2 left (0 to 2), 3 right (3 to 1).
constexpr int EDGE_TOP = 0, EDGE_BOTTOM = 1, EDGE_LEFT = 2, EDGE_RIGHT = 3;
constexpr int EDGE_FROM[4] = {0, 3, 0, 3};
constexpr int EDGE_TO[4] = {1, 2, 2, 1};

using PT = CShapeTransform::VANISH_POINT;

PT ToPt(const CPointI& p)
{
    return {double(p.x), double(p.y)};
}

double Square(double d)
{
    return d * d;
}

CShapeTransform::_LINE_ LineThrough(PT a, PT b)
{
    CShapeTransform::_LINE_ line;
    line.A = b.y - a.y;
    line.B = a.x - b.x;
    line.C = -(line.A * a.x + line.B * a.y);
    return line;
}

// Rounds half up as the transform does (truncation of x + 0.5), kept inside the range of an int.
int RoundToInt(double d)
{
    const double r = d + 0.5;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

// The angular measure at a vertex V between the rays to Q and to X: with k the cosine of the angle between them
// (the law of cosines' (b^2 + c^2 - a^2) / (2 b c), b = |Q - V|, c = |X - V|, a = |Q - X|), acos(sqrt(k)). It is
// worked out from the dot and cross products of Q - V and X - V (dDot, dCross) and n = b c, as
// atan2(sqrt(1 - k), sqrt(k)) with 1 - k = cross^2 / (n (n + dot)): the same value without the cancellation of the
// law-of-cosines form near 0, which moved points on an edge by tenths of a source pixel. k is clamped to [0, 1]
// (rounding can take it just outside); a ray of length 0 gives no number.
double MeasureFrom(double dDot, double dCross, double n)
{
    if (!(n > 0) || std::isnan(dDot) || std::isnan(dCross))
        return std::nan("");
    if (dDot <= 0)
        return std::acos(0.0);
    const double k = std::min(1.0, dDot / n);
    const double dOneMinusK = std::min(1.0, dCross * dCross / (n * (n + dDot)));
    return std::atan2(std::sqrt(dOneMinusK), std::sqrt(k));
}

// The measure at v between the rays to q and to x.
double AngularMeasure(PT v, PT q, PT x)
{
    const double qx = q.x - v.x, qy = q.y - v.y, xx = x.x - v.x, xy = x.y - v.y;
    return MeasureFrom(qx * xx + qy * xy, qx * xy - qy * xx,
                       std::sqrt(Square(qx) + Square(qy)) * std::sqrt(Square(xx) + Square(xy)));
}

// d to the power e. An exponent of exactly 1 (the centre halfway between the edges, as in a rectangle or a
// parallelogram whose diagonals cross on a whole pixel) gives d itself, which is what pow returns for it, without the
// call that otherwise costs more than the rest of a sample's geometry.
double RaiseTo(double d, double e)
{
    return e == 1.0 ? d : std::pow(d, e);
}

// Where two lines cross, unrounded; false when GetInterPoint finds no crossing.
bool CrossLines(const CShapeTransform::_LINE_& a, const CShapeTransform::_LINE_& b, PT& pt)
{
    const double det = b.B * a.A - b.A * a.B;
    // A horizontal first line (A = 0) counts as parallel even when the lines cross: the rows then use distances.
    if (!(std::fabs(det) >= PARALLEL_LIMIT) || !(std::fabs(a.A) >= PARALLEL_LIMIT))
        return false;
    pt.y = (b.A * a.C - b.C * a.A) / det;
    pt.x = (a.C + a.B * pt.y) / -a.A;
    return std::isfinite(pt.x) && std::isfinite(pt.y);
}

using WarpDetail::U32X4;

CPixel16 ToPixel(U32X4 v)
{
    return CPixel16(uint16_t(v[2]), uint16_t(v[1]), uint16_t(v[0]), uint16_t(v[3]));
}

// Bilinear with 8-bit weights, truncated per pass, at the source position (nFixedU, nFixedV) / 256 (both >= 0). The
// left (top) index is kept at most width - 2 (height - 2) with its weight unchanged, so the right (bottom) edge reads
// the last two columns (rows). A source under 2 pixels wide or high is read with clamped coordinates.
CPixel16 SampleBilinearFixed(const CHalvicImage16& src, int64_t nFixedU, int64_t nFixedV)
{
    if (nFixedU < 0 || nFixedV < 0)
        return CPixel16(0, 0, 0, 0);
    const int64_t nW = src.m_nWidth, nH = src.m_nHeight;
    const uint32_t fx = uint32_t(nFixedU) & (WEIGHT_ONE - 1), fy = uint32_t(nFixedV) & (WEIGHT_ONE - 1);
    const int64_t ix = std::min(nFixedU >> WEIGHT_BITS, nW - 2), iy = std::min(nFixedV >> WEIGHT_BITS, nH - 2);
    U32X4 p00, p10, p01, p11;
    if (nW >= 2 && nH >= 2)
    {
        const CPixel16* p = src.GetBuffer(int(ix), int(iy));
        p00 = WarpDetail::Load(p);
        p10 = WarpDetail::Load(p + 1);
        p01 = WarpDetail::Load(p + nW);
        p11 = WarpDetail::Load(p + nW + 1);
    }
    else
    {
        CPixel16 rg[4] = {src.GetPixelSafe(int(ix), int(iy)), src.GetPixelSafe(int(ix + 1), int(iy)),
                          src.GetPixelSafe(int(ix), int(iy + 1)), src.GetPixelSafe(int(ix + 1), int(iy + 1))};
        p00 = WarpDetail::Load(&rg[0]);
        p10 = WarpDetail::Load(&rg[1]);
        p01 = WarpDetail::Load(&rg[2]);
        p11 = WarpDetail::Load(&rg[3]);
    }
    const U32X4 top = (p00 * (WEIGHT_ONE - fx) + p10 * fx) >> WEIGHT_BITS;
    const U32X4 bottom = (p01 * (WEIGHT_ONE - fx) + p11 * fx) >> WEIGHT_BITS;
    return ToPixel((top * (WEIGHT_ONE - fy) + bottom * fy) >> WEIGHT_BITS);
}

// Bilinear at the real position (u, v): its 1/256 steps, floored (u - its whole part is exact, and so is the
// product by 256), are what the weights read.
CPixel16 SampleBilinear(const CHalvicImage16& src, double u, double v)
{
    if (!(u >= 0 && v >= 0 && u < MAX_POSITION && v < MAX_POSITION))
        return CPixel16(0, 0, 0, 0);
    const int64_t ix = int64_t(u), iy = int64_t(v);
    const uint32_t fx = uint32_t(WEIGHT_ONE * (u - double(ix))), fy = uint32_t(WEIGHT_ONE * (v - double(iy)));
    // Indices past the picture are clamped anyway; clamping them first keeps the shifts in range.
    const int64_t nW = src.m_nWidth, nH = src.m_nHeight;
    return SampleBilinearFixed(src, (std::min(ix, nW) << WEIGHT_BITS) + fx, (std::min(iy, nH) << WEIGHT_BITS) + fy);
}

// The source pixel nearest to (u, v), transparent black outside the source.
CPixel16 SampleNearest(const CHalvicImage16& src, double u, double v)
{
    const double du = u + 0.5, dv = v + 0.5;
    if (!(du > -1.0 && dv > -1.0 && du < double(src.m_nWidth) && dv < double(src.m_nHeight)))
        return CPixel16(0, 0, 0, 0);
    return src.GetPixel(int(du), int(dv));
}

// The same pixel from the floors of u + 1/2 and v + 1/2.
CPixel16 SampleNearestFloor(const CHalvicImage16& src, int64_t nU, int64_t nV)
{
    if (nU < -1 || nV < -1 || nU >= int64_t(src.m_nWidth) || nV >= int64_t(src.m_nHeight))
        return CPixel16(0, 0, 0, 0);
    return src.GetPixel(int(std::max<int64_t>(nU, 0)), int(std::max<int64_t>(nV, 0)));
}

// Asks for the cache line at p. The instruction is written out: the compiler takes a function that does nothing but
// its prefetch builtin for one without effects, and drops its calls and those of every function that inlines it.
inline void PrefetchLine(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Asks for the cache line SampleNearestFloor will read.
void PrefetchNearestFloor(const CHalvicImage16& src, int64_t nU, int64_t nV)
{
    if (nU >= -1 && nV >= -1 && nU < int64_t(src.m_nWidth) && nV < int64_t(src.m_nHeight))
        PrefetchLine(src.GetBuffer(int(std::max<int64_t>(nU, 0)), int(std::max<int64_t>(nV, 0))));
}

// The vector mapping is used when every corner and the destination lie within this many pixels of the origin: the
// edge products then stay exact (whole multiples of a quarter below 2^44), so its inside test is the exact one.
constexpr int LANE_MAX_COORD = 1 << 20;
// and when the exponents lie within 1/256 .. 256, where its error stays far below its margin.
constexpr double LANE_MAX_EXP = 256;

// One half of a sample's geometry as the lanes' fields, nStride doubles apart.
void PutFields(const CShapeTransform::AXIS_TERMS& t, double* p, size_t nStride)
{
    for (int e = 0; e < 4; e++)
        p[size_t(e) * nStride] = t.rgEdge[e];
    for (int d = 0; d < 2; d++)
    {
        p[size_t(4 + 3 * d) * nStride] = t.rgVanish[d].d2;
        p[size_t(5 + 3 * d) * nStride] = t.rgVanish[d].dCross;
        p[size_t(6 + 3 * d) * nStride] = t.rgVanish[d].dDot;
    }
}

// Copies a row into the result past the caches where the processor can (the result is read back much later, by the
// view, and only in part).
void StreamRow(CPixel16* pDst, const CPixel16* pSrc, int nCount)
{
    size_t n = size_t(nCount) * sizeof(CPixel16);
    auto* pOut = reinterpret_cast<uint8_t*>(pDst);
    const auto* pIn = reinterpret_cast<const uint8_t*>(pSrc);
#if defined(__SSE2__)
    constexpr size_t VECTOR = sizeof(__m128i);
    const size_t nHead = std::min(n, (VECTOR - reinterpret_cast<uintptr_t>(pOut) % VECTOR) % VECTOR);
    std::memcpy(pOut, pIn, nHead);
    pOut += nHead, pIn += nHead, n -= nHead;
    for (; n >= VECTOR; pOut += VECTOR, pIn += VECTOR, n -= VECTOR)
        _mm_stream_si128(reinterpret_cast<__m128i*>(pOut), _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn)));
#endif
    std::memcpy(pOut, pIn, n);
}

// Orders the streamed rows before whatever the thread writes next (the strip's completion).
void StreamFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}
// Gives img the size nWidth x nHeight within its own block when that holds the pixels and is not more than twice
// what they need; the pixels are left as they are.
bool ReshapeWithin(CHalvicImage16& img, uint32_t nWidth, uint32_t nHeight)
{
    const uint64_t nNeed = uint64_t(nWidth) * nHeight * sizeof(CPixel16);
    if (img.m_pBits == nullptr || nNeed == 0 || nNeed > img.m_nbyteSize || nNeed * 2 < img.m_nbyteSize)
        return false;
    img.m_nWidth = nWidth;
    img.m_nHeight = nHeight;
    img.m_nTotalPixel = nWidth * nHeight;
    img.m_nbyteSize = uint32_t(nNeed);
    return true;
}
} // namespace

CShapeTransform::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = sizeof(*this);
    m_nStep = 1;
}

CShapeTransform::CShapeTransform() = default;

CShapeTransform::~CShapeTransform() = default;

CPointI CShapeTransform::GetInterPoint(const _LINE_& a, const _LINE_& b)
{
    PT pt;
    if (!CrossLines(a, b, pt))
        return CPointI(NO_INTERSECTION, NO_INTERSECTION);
    return CPointI(RoundToInt(pt.x), RoundToInt(pt.y));
}

CShapeTransform::AXIS_TERMS CShapeTransform::ColumnTerms(double x) const
{
    AXIS_TERMS t;
    for (int e = 0; e < 4; e++)
    {
        const PT a = ToPt(m_Param.m_rgPts[EDGE_FROM[e]]), b = ToPt(m_Param.m_rgPts[EDGE_TO[e]]);
        t.rgEdge[e] = (b.y - a.y) * (x - a.x);
    }
    const double x0 = m_Param.m_rgPts[0].x;
    for (int d = 0; d < 2; d++)
    {
        // q = corner 0 - V; the dot product's x part q.x (x - V.x), the cross product's q.y (x - V.x).
        const double dx = x - m_rgVanish[d].x, qx = x0 - m_rgVanish[d].x;
        const double qy = m_Param.m_rgPts[0].y - m_rgVanish[d].y;
        t.rgVanish[d] = {dx * dx, qy * dx, qx * dx};
    }
    return t;
}

CShapeTransform::AXIS_TERMS CShapeTransform::RowTerms(double y) const
{
    AXIS_TERMS t;
    for (int e = 0; e < 4; e++)
    {
        const PT a = ToPt(m_Param.m_rgPts[EDGE_FROM[e]]), b = ToPt(m_Param.m_rgPts[EDGE_TO[e]]);
        t.rgEdge[e] = (b.x - a.x) * (y - a.y);
    }
    const double y0 = m_Param.m_rgPts[0].y;
    for (int d = 0; d < 2; d++)
    {
        // The dot product's y part q.y (y - V.y), the cross product's q.x (y - V.y).
        const double dy = y - m_rgVanish[d].y, qy = y0 - m_rgVanish[d].y;
        const double qx = m_Param.m_rgPts[0].x - m_rgVanish[d].x;
        t.rgVanish[d] = {dy * dy, qx * dy, qy * dy};
    }
    return t;
}

bool CShapeTransform::PositionFromTerms(const AXIS_TERMS& col, const AXIS_TERMS& row, uint32_t nSrcW,
                                        uint32_t nSrcH, double& u, double& v) const
{
    // Signed distances from the edges: ((y2 - y1)(x - x1) - (x2 - x1)(y - y1)) / |p2 - p1|. A point on an edge
    // (product 0) counts as inside.
    double rgDist[4];
    for (int e = 0; e < 4; e++)
        rgDist[e] = (col.rgEdge[e] - row.rgEdge[e]) / m_rgEdgeLength[e];
    const double dT = rgDist[EDGE_TOP], dB = rgDist[EDGE_BOTTOM], dL = rgDist[EDGE_LEFT], dR = rgDist[EDGE_RIGHT];
    if (dT * dB < 0 || dL * dR < 0)
        return false;
    double dColFrac, dRowFrac;
    // The angle between corner 0 and the point seen from a vanishing point: dot = q.x dx + q.y dy, cross =
    // q.x dy - q.y dx, n = |q| |(dx, dy)|.
    auto measure = [&](int d, double dDist) {
        const VANISH_TERMS &c = col.rgVanish[d], &r = row.rgVanish[d];
        return MeasureFrom(c.dDot + r.dDot, r.dCross - c.dCross, dDist * std::sqrt(c.d2 + r.d2));
    };
    if (m_bColVanish)
        dColFrac = measure(VANISH_COLUMNS, m_dColDist) / m_dColAngle;
    else
        dColFrac = dL / (dL + dR);
    if (m_bRowVanish)
        dRowFrac = measure(VANISH_ROWS, m_dRowDist) / m_dRowAngle;
    else
        dRowFrac = dT / (dT + dB);
    u = RaiseTo(dColFrac, m_dColExp) * nSrcW;
    v = RaiseTo(dRowFrac, m_dRowExp) * nSrcH;
    // Undefined measures (no number) give no position: the pixel stays transparent.
    return std::isfinite(u) && std::isfinite(v);
}

bool CShapeTransform::GetSourcePosition(double x, double y, uint32_t nSrcW, uint32_t nSrcH, double& u,
                                        double& v) const
{
    return PositionFromTerms(ColumnTerms(x), RowTerms(y), nSrcW, nSrcH, u, v);
}

CPixel16 CShapeTransform::GetSinglePixel(double x, double y, const CHalvicImage16* pSrc, bool bNearest) const
{
    double u = 0, v = 0;
    if (pSrc == nullptr || pSrc->m_pBits == nullptr ||
        !GetSourcePosition(x, y, pSrc->m_nWidth, pSrc->m_nHeight, u, v))
        return CPixel16(0, 0, 0, 0);
    return bNearest ? SampleNearest(*pSrc, u, v) : SampleBilinear(*pSrc, u, v);
}

bool CShapeTransform::CaculateCenterPoint()
{
    const PT p0 = ToPt(m_Param.m_rgPts[0]), p1 = ToPt(m_Param.m_rgPts[1]);
    const PT p2 = ToPt(m_Param.m_rgPts[2]), p3 = ToPt(m_Param.m_rgPts[3]);
    m_rgLines[0] = LineThrough(p0, p1);
    m_rgLines[1] = LineThrough(p1, p3);
    m_rgLines[2] = LineThrough(p3, p2);
    m_rgLines[3] = LineThrough(p2, p0);
    m_bRowVanish = m_bColVanish = false;
    m_rgVanish[VANISH_ROWS] = m_rgVanish[VANISH_COLUMNS] = VANISH_POINT{0, 0};
    for (int e = 0; e < 4; e++)
    {
        const PT a = ToPt(m_Param.m_rgPts[EDGE_FROM[e]]), b = ToPt(m_Param.m_rgPts[EDGE_TO[e]]);
        m_rgEdgeLength[e] = std::sqrt(Square(b.x - a.x) + Square(b.y - a.y));
    }

    m_ptCenter = GetInterPoint(LineThrough(p1, p2), LineThrough(p0, p3));
    if (m_ptCenter == CPointI(NO_INTERSECTION, NO_INTERSECTION) || m_ptCenter.x < 0 || m_ptCenter.y < 0 ||
        m_ptCenter.x >= m_Param.m_nWidth || m_ptCenter.y >= m_Param.m_nHeight)
        return false;
    const PT c = ToPt(m_ptCenter);
    auto distanceForLine = [](PT x, PT a, PT b) {
        return ((b.y - a.y) * (x.x - a.x) - (b.x - a.x) * (x.y - a.y)) /
               std::sqrt(Square(b.x - a.x) + Square(b.y - a.y));
    };
    // The exponent that takes the centre's fraction m to one half. A fraction of 0 or 1 gives an infinite
    // exponent, and one outside (0, 1) an inverted mapping: neither is usable.
    auto exponentFor = [](double m, double& dExp) {
        if (!(m > 0 && m < 1))
            return false;
        dExp = std::log(0.5) / std::log(m);
        return std::isfinite(dExp);
    };
    // One direction: the two opposite edge lines, the corner the angle is measured to from corner 0, and the
    // corners whose edges give the distances of the parallel case.
    auto direction = [&](const _LINE_& edgeA, const _LINE_& edgeB, PT far, PT a0, PT a1, PT b0, PT b1,
                         CPointI& ptVanish, PT& v, bool& bVanish, double& dDist, double& dAngle, double& dExp) {
        // The rounded point decides whether the edges meet near enough; the angles are measured from the exact one.
        ptVanish = GetInterPoint(edgeA, edgeB);
        bVanish = !(ptVanish.x > FAR_VANISH || ptVanish.y > FAR_VANISH) && CrossLines(edgeA, edgeB, v);
        if (bVanish)
        {
            dDist = std::hypot(p0.x - v.x, p0.y - v.y);
            dAngle = AngularMeasure(v, p0, far);
            bVanish = dAngle >= MIN_VANISH_ANGLE;
        }
        double m;
        if (bVanish)
        {
            double g = AngularMeasure(v, p0, c);
            if (!(g > 0))
                g = MIN_CENTRE_ANGLE;
            m = g / dAngle;
        }
        else
        {
            const double d0 = distanceForLine(c, a0, a1), d1 = distanceForLine(c, b0, b1);
            if (d0 * d1 < 0)
                return false;
            m = d0 / (d0 + d1);
        }
        return exponentFor(m, dExp);
    };
    // Rows: the top and bottom edges, the angle of the left edge; columns: the right and left edges, the angle of
    // the top edge.
    return direction(m_rgLines[0], m_rgLines[2], p2, p0, p1, p3, p2, m_ptRowVanish, m_rgVanish[VANISH_ROWS],
                     m_bRowVanish, m_dRowDist, m_dRowAngle, m_dRowExp) &&
           direction(m_rgLines[1], m_rgLines[3], p1, p0, p2, p3, p1, m_ptColVanish, m_rgVanish[VANISH_COLUMNS],
                     m_bColVanish, m_dColDist, m_dColAngle, m_dColExp);
}

uint8_t CShapeTransform::PreviewStep(double dRatio)
{
    if (!(dRatio > 0))
        return MIN_PREVIEW_STEP;
    const double dPixels = 1.0 / dRatio;
    if (!(dPixels < MAX_PREVIEW_STEP))
        return MAX_PREVIEW_STEP;
    return std::max<uint8_t>(MIN_PREVIEW_STEP, uint8_t(dPixels));
}

CPixel16 CShapeTransform::ExactSample(const AXIS_TERMS& col, const AXIS_TERMS& row, bool bNearest) const
{
    const CHalvicImage16& src = *m_pSource;
    double u = 0, v = 0;
    if (!PositionFromTerms(col, row, src.m_nWidth, src.m_nHeight, u, v))
        return CPixel16(0, 0, 0, 0);
    return bNearest ? SampleNearest(src, u, v) : SampleBilinear(src, u, v);
}

bool CShapeTransform::ProcessRows(int nFrom, int nTo)
{
    if (m_Param.m_nStep == 1)
        FullQualityRows(nFrom, nTo);
    else
        PreviewRows(nFrom, nTo);
    StreamFence();
    return true;
}

void CShapeTransform::FullQualityRows(int nFrom, int nTo)
{
    const CHalvicImage16& src = *m_pSource;
    const int nWidth = int(m_imgResult.m_nWidth);
    // The vector mapping's answers for one row: four lanes a pixel.
    const size_t nLanes = m_bLanes ? m_nLaneColumns * 2 : 0;
    std::vector<int64_t> rgU(nLanes), rgV(nLanes);
    std::vector<uint8_t> rgState(nLanes);
    double rgRowLanes[ShapeLanes::FIELDS * 4];
    for (int i = nFrom; i < nTo; i++)
    {
        if (AssertAbort())
            break;
        CPixel16* pOut = m_imgResult.GetBuffer(0, i);
        const AXIS_TERMS row0 = RowTerms(i), row1 = RowTerms(i + QUARTER);
        if (m_bLanes)
        {
            for (int l = 0; l < 4; l++)
                PutFields(l < 2 ? row0 : row1, rgRowLanes + l, 4);
            ShapeLanes::MapLanes(m_lanes, m_rgLaneColumns.data(), m_nLaneColumns, rgRowLanes, nWidth, true,
                                 rgU.data(), rgV.data(), rgState.data());
        }
        for (int j = 0; j < nWidth; j++)
        {
            const AXIS_TERMS& col0 = m_rgColumns[2 * size_t(j)];
            const AXIS_TERMS& col1 = m_rgColumns[2 * size_t(j) + 1];
            U32X4 sum = {0, 0, 0, 0};
            auto add = [&](const CPixel16& px) { sum += WarpDetail::Load(&px); };
            if (m_bLanes)
            {
                // Lanes (col0, row0), (col1, row0), (col0, row1), (col1, row1).
                for (int l = 0; l < FULL_QUALITY_SAMPLES; l++)
                {
                    const size_t k = 4 * size_t(j) + l;
                    if (rgState[k] == ShapeLanes::LANE_FIXED)
                        add(SampleBilinearFixed(src, rgU[k], rgV[k]));
                    else if (rgState[k] == ShapeLanes::LANE_EXACT)
                        add(ExactSample(l & 1 ? col1 : col0, l < 2 ? row0 : row1, false));
                }
            }
            else
            {
                add(ExactSample(col0, row0, false));
                add(ExactSample(col1, row0, false));
                add(ExactSample(col0, row1, false));
                add(ExactSample(col1, row1, false));
            }
            pOut[j] = ToPixel(sum / uint32_t(FULL_QUALITY_SAMPLES));
        }
    }
}

void CShapeTransform::PreviewRows(int nFrom, int nTo)
{
    // A preview is made of s x s blocks of one nearest sample: each block row is worked out once into rgRow, and its
    // s rows are written from there past the caches (the result is far larger than they are). The samples are
    // scattered over the source, a cache line each: the next block row is mapped before this one is read, and its
    // samples are asked for while this one's are read, so they wait in the cache when their turn comes.
    const CHalvicImage16& src = *m_pSource;
    const int nWidth = int(m_imgResult.m_nWidth);
    const int s = m_Param.m_nStep;
    struct BLOCK_ROW
    {
        std::vector<int64_t> rgU, rgV;
        std::vector<uint8_t> rgState;
        AXIS_TERMS row;
    };
    BLOCK_ROW rgMaps[2];
    for (BLOCK_ROW& m : rgMaps)
    {
        m.rgU.resize(m_nLaneColumns);
        m.rgV.resize(m_nLaneColumns);
        m.rgState.resize(m_nLaneColumns);
    }
    double rgRowLanes[ShapeLanes::FIELDS * 4];
    auto map = [&](int y, BLOCK_ROW& m) {
        m.row = RowTerms(y);
        if (!m_bLanes)
            return;
        for (int l = 0; l < 4; l++)
            PutFields(m.row, rgRowLanes + l, 4);
        ShapeLanes::MapLanes(m_lanes, m_rgLaneColumns.data(), m_nLaneColumns, rgRowLanes, int(m_nLaneColumns / 4),
                             false, m.rgU.data(), m.rgV.data(), m.rgState.data());
    };
    auto prefetch = [&](const BLOCK_ROW& m, size_t b) {
        if (m.rgState[b] == ShapeLanes::LANE_FIXED)
            PrefetchNearestFloor(src, m.rgU[b], m.rgV[b]);
    };
    std::vector<CPixel16> rgRow(static_cast<size_t>(nWidth));
    const int nFirst = nFrom - nFrom % s;
    map(nFirst, rgMaps[0]);
    for (size_t b = 0; b < m_nLaneColumns; b++)
        prefetch(rgMaps[0], b);
    for (int y = nFirst, k = 0; y < nTo; y += s, k ^= 1)
    {
        const BLOCK_ROW& cur = rgMaps[k];
        const bool bNext = y + s < nTo;
        if (bNext)
            map(y + s, rgMaps[k ^ 1]);
        for (int j = 0, b = 0; j < nWidth; j += s, b++)
        {
            CPixel16 px(0, 0, 0, 0);
            if (bNext && m_bLanes)
                prefetch(rgMaps[k ^ 1], size_t(b));
            if (m_bLanes && cur.rgState[size_t(b)] != ShapeLanes::LANE_EXACT)
            {
                if (cur.rgState[size_t(b)] == ShapeLanes::LANE_FIXED)
                    px = SampleNearestFloor(src, cur.rgU[size_t(b)], cur.rgV[size_t(b)]);
            }
            else
                px = ExactSample(m_rgColumns[size_t(j)], cur.row, true);
            std::fill(rgRow.begin() + j, rgRow.begin() + std::min(nWidth, j + s), px);
        }
        for (int i = std::max(y, nFrom); i < std::min(y + s, nTo); i++)
        {
            if (AssertAbort())
                return;
            StreamRow(m_imgResult.GetBuffer(0, i), rgRow.data(), nWidth);
        }
    }
}

void CShapeTransform::PrepareLanes(const CHalvicImage16& src)
{
    m_bLanes = false;
    m_rgLaneColumns.clear();
    m_nLaneColumns = 0;
    m_lanes.nForm = ShapeLanes::UsableForm();
    if (m_lanes.nForm == ShapeLanes::FORM_NONE || src.m_nWidth < 2 || src.m_nHeight < 2 || m_Param.m_nWidth > LANE_MAX_COORD ||
        m_Param.m_nHeight > LANE_MAX_COORD)
        return;
    for (int i = 0; i < 4; i++)
        if (std::abs(int64_t(m_Param.m_rgPts[i].x)) > LANE_MAX_COORD ||
            std::abs(int64_t(m_Param.m_rgPts[i].y)) > LANE_MAX_COORD)
            return;
    for (double dLength : m_rgEdgeLength)
        if (!(dLength > 0 && std::isfinite(dLength)))
            return;
    const int s = m_Param.m_nStep;
    const double dUnits = s == 1 ? WEIGHT_ONE : 1;
    auto axis = [&](bool bVanish, int nVanish, double dDist, double dAngle, int nNear, int nFar, double dExp,
                    uint32_t nSize, ShapeLanes::AXIS& a) {
        if (!(dExp >= 1 / LANE_MAX_EXP && dExp <= LANE_MAX_EXP))
            return false;
        if (bVanish && !(dDist > 0 && std::isfinite(dDist) && dAngle > 0 && std::isfinite(dAngle)))
            return false;
        a.bVanish = bVanish;
        a.nVanish = nVanish;
        a.dDist = dDist;
        a.dInvAngle = bVanish ? 1 / dAngle : 0;
        a.nNear = nNear;
        a.nFar = nFar;
        a.dNearLen = m_rgEdgeLength[nNear];
        a.dFarLen = m_rgEdgeLength[nFar];
        a.dExp = dExp;
        a.dScale = nSize * dUnits;
        return true;
    };
    if (!axis(m_bColVanish, VANISH_COLUMNS, m_dColDist, m_dColAngle, EDGE_LEFT, EDGE_RIGHT, m_dColExp, src.m_nWidth,
              m_lanes.rgAxis[0]) ||
        !axis(m_bRowVanish, VANISH_ROWS, m_dRowDist, m_dRowAngle, EDGE_TOP, EDGE_BOTTOM, m_dRowExp, src.m_nHeight,
              m_lanes.rgAxis[1]))
        return;
    m_lanes.dOffset = s == 1 ? 0 : 0.5;
    // Full quality: the columns x = j and j + a quarter, as m_rgColumns holds them; a preview: one column a block,
    // padded to whole groups of four.
    const int nWidth = m_Param.m_nWidth;
    m_nLaneColumns = s == 1 ? 2 * size_t(nWidth) : 4 * size_t(CeilDiv(CeilDiv(nWidth, s), 4));
    m_rgLaneColumns.resize(m_nLaneColumns * ShapeLanes::FIELDS);
    for (size_t c = 0; c < m_nLaneColumns; c++)
        PutFields(s == 1 ? m_rgColumns[c] : ColumnTerms(double(c) * s), m_rgLaneColumns.data() + c, m_nLaneColumns);
    m_bLanes = true;
}

bool CShapeTransform::Transform(CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam)
{
    m_imgResult.Free();
    m_rgColumns.clear();
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr ||
        ParamRecordSize(pParam) < SHAPE_RECORD_MIN_SIZE)
        return false;
    if (pParam != &m_Param && !CopyParamRecord(m_Param, pParam))
        return false;
    m_Param.m_nSize = sizeof(_PARAM_);
    if (m_Param.m_nWidth <= 0 || m_Param.m_nHeight <= 0 || m_Param.m_nStep == 0 || !CaculateCenterPoint())
        return false;
    const int nWidth = m_Param.m_nWidth, nHeight = m_Param.m_nHeight, s = m_Param.m_nStep;
    bool bOk = false;
    try
    {
        // Every pixel of the result is written below, so offered planes need no clearing.
        if (ReshapeWithin(m_imgOffered, uint32_t(nWidth), uint32_t(nHeight)))
            SwapPlanes(m_imgResult, m_imgOffered);
        m_imgOffered.Free();
        if (m_imgResult.Create(uint32_t(nWidth), uint32_t(nHeight)))
        {
            // The column halves of every sample's geometry, once for the run: x = j, and j + a quarter for full
            // quality.
            const int nPerColumn = s == 1 ? 2 : 1;
            m_rgColumns.resize(size_t(nWidth) * nPerColumn);
            for (int j = 0; j < nWidth; j++)
                for (int k = 0; k < nPerColumn; k++)
                    m_rgColumns[size_t(j) * nPerColumn + k] = ColumnTerms(j + k * QUARTER);
            PrepareLanes(*pSrc);
            m_pSource = pSrc;
            // The work a row: four samples a pixel at full quality; a preview takes one sample a block but writes
            // every pixel, and its strips must be small enough for the helpers to even out the rows inside the frame
            // (costly) and those beside it (only written).
            const uint64_t nPixels = uint64_t(nWidth) * uint64_t(nHeight);
            const uint64_t nWork = s == 1 ? nPixels * FULL_QUALITY_SAMPLES : nPixels;
            bOk = RunRowStrips(nHeight, nWork, s) && !AssertAbort();
        }
    }
    catch (const std::exception&)
    {
        bOk = false;
    }
    m_pSource = nullptr;
    m_rgColumns = std::vector<AXIS_TERMS>();
    m_rgLaneColumns = std::vector<double>();
    m_bLanes = false;
    if (!bOk)
    {
        m_imgResult.Free();
        return false;
    }
    SwapPlanes(*pDst, m_imgResult);
    m_imgResult.Free();
    if (s == 1)
        SetProgress(PROGRESS_DONE);
    return true;
}

void CShapeTransform::OfferPlanes(CHalvicImage16& img)
{
    m_imgOffered.Free();
    SwapPlanes(m_imgOffered, img);
}

bool CShapeTransform::DoAlgorithm()
{
    return Transform(m_pSrcImage, m_pDstImage, m_pParam);
}
