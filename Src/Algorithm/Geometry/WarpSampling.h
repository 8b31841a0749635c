// What the free rotation and the barrel correction share: the bilinear fetch of a 16-bit source at a real position
// (pixel centres at whole coordinates, zeros beyond the picture, all four components alike, so a result's alpha is
// the coverage times the source's own alpha), the test of whether a position is fully covered, and the search for
// the largest centred rectangle of a given aspect ratio whose test points are all fully covered.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// One component of the blend of four neighbours with weights summing to 65536, rounded (the sum stays below 2^32).
inline uint16_t WarpBlend4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00, uint32_t w10,
                           uint32_t w01, uint32_t w11)
{
    return static_cast<uint16_t>((p00 * w00 + p10 * w10 + p01 * w01 + p11 * w11 + WARP_PRODUCT_HALF) >>
                                 (2 * WARP_WEIGHT_BITS));
}

// The source sampled at (x, y): the four pixels around it blended by their distances, pixels beyond the picture
// counted as four zeros. NaN and positions far outside give four zeros.
inline CPixel16 WarpSample(const CHalvicImage16& src, double x, double y)
{
    const int64_t nW = src.m_nWidth, nH = src.m_nHeight;
    // Beyond one pixel outside nothing of the picture reaches; this also keeps the int conversions below in range.
    if (!(x > -1.0 && y > -1.0 && x < double(nW) && y < double(nH)))
        return CPixel16(0, 0, 0, 0);
    const double fx0 = std::floor(x + WARP_SNAP), fy0 = std::floor(y + WARP_SNAP);
    const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
    const uint32_t ax = static_cast<uint32_t>(std::max(0.0, x - fx0) * WARP_WEIGHT_ONE);
    const uint32_t ay = static_cast<uint32_t>(std::max(0.0, y - fy0) * WARP_WEIGHT_ONE);
    const uint32_t w00 = (WARP_WEIGHT_ONE - ax) * (WARP_WEIGHT_ONE - ay), w10 = ax * (WARP_WEIGHT_ONE - ay);
    const uint32_t w01 = (WARP_WEIGHT_ONE - ax) * ay, w11 = ax * ay;
    CPixel16 p00, p10, p01, p11;
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < nW && y0 + 1 < nH)
    {
        const CPixel16* pRow = src.GetBuffer(x0, y0);
        p00 = pRow[0];
        p10 = pRow[1];
        p01 = pRow[nW];
        p11 = pRow[nW + 1];
    }
    else
    {
        const CPixel16 zero(0, 0, 0, 0);
        auto at = [&](int64_t xi, int64_t yi) {
            return xi >= 0 && yi >= 0 && xi < nW && yi < nH ? *src.GetBuffer(int(xi), int(yi)) : zero;
        };
        p00 = at(x0, y0);
        p10 = at(int64_t(x0) + 1, y0);
        p01 = at(x0, int64_t(y0) + 1);
        p11 = at(int64_t(x0) + 1, int64_t(y0) + 1);
    }
    CPixel16 out;
    out.b = WarpBlend4(p00.b, p10.b, p01.b, p11.b, w00, w10, w01, w11);
    out.g = WarpBlend4(p00.g, p10.g, p01.g, p11.g, w00, w10, w01, w11);
    out.r = WarpBlend4(p00.r, p10.r, p01.r, p11.r, w00, w10, w01, w11);
    out.a = WarpBlend4(p00.a, p10.a, p01.a, p11.a, w00, w10, w01, w11);
    return out;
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
