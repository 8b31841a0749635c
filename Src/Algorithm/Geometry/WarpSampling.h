// What the free rotation and the barrel correction share: the bilinear fetch of a 16-bit source at a real position
// (pixel centres at whole coordinates, zeros beyond the picture, all four components alike, so a result's alpha is
// the coverage times the source's own alpha), the test of whether a position is fully covered, and the search for
// the largest centred rectangle of a given aspect ratio whose test points are all fully covered.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

// Fixed-point weights: 8 fractional bits a direction, so a pair of weights sums to 256 and the four weights of a
// bilinear fetch to 65536. An opaque interior pixel stays at 65535 and colours are not darkened.
constexpr int WARP_WEIGHT_BITS = 8;
constexpr uint32_t WARP_WEIGHT_ONE = 1u << WARP_WEIGHT_BITS;
constexpr uint32_t WARP_PRODUCT_HALF = 1u << (2 * WARP_WEIGHT_BITS - 1);
// Positions this close below a whole pixel count as on it: a quarter turn computed with a cosine of 6e-17 would
// otherwise blend 1/256 of the neighbour into every pixel.
constexpr double WARP_SNAP = 1e-9;

// Positions in fixed point: WARP_WEIGHT_BITS fractional bits, floor semantics (an arithmetic shift gives the pixel,
// the low bits the weight towards the next one).
using WARP_FIXED = int64_t;
constexpr WARP_FIXED WARP_FIXED_ONE = WARP_FIXED(1) << WARP_WEIGHT_BITS;

namespace WarpDetail
{
typedef uint16_t U16X4 __attribute__((vector_size(8)));
typedef uint32_t U32X4 __attribute__((vector_size(16)));

inline U32X4 Load(const CPixel16* p)
{
    U16X4 v;
    std::memcpy(&v, p, sizeof(v));
    return __builtin_convertvector(v, U32X4);
}

// The four components of the blend of four neighbours with weights summing to 65536, rounded (each sum stays
// below 2^32).
inline CPixel16 Blend(U32X4 p00, U32X4 p10, U32X4 p01, U32X4 p11, uint32_t ax, uint32_t ay)
{
    const uint32_t w00 = (WARP_WEIGHT_ONE - ax) * (WARP_WEIGHT_ONE - ay), w10 = ax * (WARP_WEIGHT_ONE - ay);
    const uint32_t w01 = (WARP_WEIGHT_ONE - ax) * ay, w11 = ax * ay;
    const U32X4 sum = (p00 * w00 + p10 * w10 + p01 * w01 + p11 * w11 + WARP_PRODUCT_HALF) >> (2 * WARP_WEIGHT_BITS);
    const U16X4 out = __builtin_convertvector(sum, U16X4);
    CPixel16 px;
    std::memcpy(static_cast<void*>(&px), &out, sizeof(px));
    return px;
}
} // namespace WarpDetail

// The source sampled at the fixed-point position (nX, nY): the four pixels around it blended by their distances,
// pixels beyond the picture counted as four zeros.
inline CPixel16 WarpSampleFixed(const CHalvicImage16& src, WARP_FIXED nX, WARP_FIXED nY)
{
    using namespace WarpDetail;
    const int64_t nW = src.m_nWidth, nH = src.m_nHeight;
    const int64_t x0 = nX >> WARP_WEIGHT_BITS, y0 = nY >> WARP_WEIGHT_BITS;
    const uint32_t ax = uint32_t(nX & (WARP_FIXED_ONE - 1)), ay = uint32_t(nY & (WARP_FIXED_ONE - 1));
    if (uint64_t(x0) < uint64_t(nW - 1) && uint64_t(y0) < uint64_t(nH - 1))
    {
        const CPixel16* pRow = src.GetBuffer(int(x0), int(y0));
        return Blend(Load(pRow), Load(pRow + 1), Load(pRow + nW), Load(pRow + nW + 1), ax, ay);
    }
    // Beyond one pixel outside nothing of the picture reaches.
    if (x0 < -1 || y0 < -1 || x0 >= nW || y0 >= nH)
        return CPixel16(0, 0, 0, 0);
    const U32X4 zero = {0, 0, 0, 0};
    auto at = [&](int64_t xi, int64_t yi) {
        return xi >= 0 && yi >= 0 && xi < nW && yi < nH ? Load(src.GetBuffer(int(xi), int(yi))) : zero;
    };
    return Blend(at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1), ax, ay);
}

// The source sampled at the real position (x, y), pixel centres at whole coordinates. Positions this close below a
// whole pixel count as on it (a quarter turn computed with a cosine of 6e-17 would otherwise blend 1/256 of the
// neighbour into every pixel). NaN and positions a pixel or more outside give four zeros.
inline CPixel16 WarpSample(const CHalvicImage16& src, double x, double y)
{
    if (!(x > -1.0 && y > -1.0 && x < double(src.m_nWidth) && y < double(src.m_nHeight)))
        return CPixel16(0, 0, 0, 0);
    // Above -1 a shift by one pixel makes the value positive, so truncation is the floor.
    constexpr double SNAP = WARP_SNAP * WARP_FIXED_ONE;
    const WARP_FIXED nX = WARP_FIXED(x * WARP_FIXED_ONE + (SNAP + WARP_FIXED_ONE)) - WARP_FIXED_ONE;
    const WARP_FIXED nY = WARP_FIXED(y * WARP_FIXED_ONE + (SNAP + WARP_FIXED_ONE)) - WARP_FIXED_ONE;
    return WarpSampleFixed(src, nX, nY);
}

// True when every neighbour with a weight at (x, y) lies inside a picture of nWidth x nHeight: the fetch there is
// the source's own alpha, not part coverage. False for NaN.
inline bool WarpFullyCovered(double x, double y, uint32_t nWidth, uint32_t nHeight)
{
    return x >= -WARP_SNAP && y >= -WARP_SNAP && x <= double(nWidth) - 1.0 && y <= double(nHeight) - 1.0;
}

// Test points of a crop rectangle: its four corner pixels, or those and the middles of its four edges (a
// pincushion result caves in at the middle of its edges rather than at its corners).
enum class CropPoints
{
    Corners,
    CornersAndMidpoints,
};

// The largest rectangle of aspect nAspectW : nAspectH in a result of nWidth x nHeight, centred on (dCx, dCy) (pixel
// centres at whole coordinates), whose test pixels all satisfy fnCovered(x, y); found by a binary search on the
// distance from the centre to its corner pixels. Exclusive right and bottom edges; empty when even the smallest
// fails.
template <class FN>
CRectI FindCentredCrop(uint32_t nWidth, uint32_t nHeight, double dCx, double dCy, uint32_t nAspectW,
                       uint32_t nAspectH, CropPoints points, const FN& fnCovered)
{
    // The search stops when the distance is known to a hundredth of a pixel, finer than the rounding of the edges.
    constexpr double PRECISION = 0.01;
    const double dAspect = std::hypot(double(nAspectW), double(nAspectH));
    if (nWidth == 0 || nHeight == 0 || dAspect <= 0 || !std::isfinite(dCx) || !std::isfinite(dCy))
        return CRectI();
    const double dUnitX = nAspectW / dAspect, dUnitY = nAspectH / dAspect;
    auto rectOf = [&](double r) {
        const double dx = r * dUnitX, dy = r * dUnitY;
        // The whole pixels inside the real rectangle of half-sides dx, dy.
        const int64_t nLeft = std::max<int64_t>(0, int64_t(std::ceil(dCx - dx)));
        const int64_t nLast = std::min<int64_t>(int64_t(nWidth) - 1, int64_t(std::floor(dCx + dx)));
        const int64_t nTop = std::max<int64_t>(0, int64_t(std::ceil(dCy - dy)));
        const int64_t nBottomLast = std::min<int64_t>(int64_t(nHeight) - 1, int64_t(std::floor(dCy + dy)));
        return CRectI(int(nLeft), int(nTop), int(std::max<int64_t>(0, nLast - nLeft + 1)),
                      int(std::max<int64_t>(0, nBottomLast - nTop + 1)));
    };
    auto passes = [&](const CRectI& rc) {
        if (rc.width <= 0 || rc.height <= 0)
            return false;
        const int l = rc.x, t = rc.y, r = rc.x + rc.width - 1, b = rc.y + rc.height - 1;
        if (!fnCovered(l, t) || !fnCovered(r, t) || !fnCovered(l, b) || !fnCovered(r, b))
            return false;
        if (points == CropPoints::Corners)
            return true;
        const int mx = l + (r - l) / 2, my = t + (b - t) / 2;
        return fnCovered(l, my) && fnCovered(r, my) && fnCovered(mx, t) && fnCovered(mx, b);
    };
    double dLow = 0, dHigh = std::hypot(double(nWidth), double(nHeight));
    CRectI rcBest;
    if (passes(rectOf(dLow)))
        rcBest = rectOf(dLow);
    while (dHigh - dLow > PRECISION)
    {
        const double r = (dLow + dHigh) / 2;
        const CRectI rc = rectOf(r);
        if (passes(rc))
        {
            dLow = r;
            rcBest = rc;
        }
        else
            dHigh = r;
    }
    return rcBest;
}
