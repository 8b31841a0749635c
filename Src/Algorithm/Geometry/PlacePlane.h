// One plane placed on another of a given size: the crops (a window of the source, placed at minus its corner) and
// the canvas-size change (the old picture placed at an offset on a filled canvas) share it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"

// pDst becomes a plane of size whose sample (x, y) is src's sample (x - ptAt.x, y - ptAt.y) where that lies inside
// src, else fill. False when src has no samples, the size is below 1 or pDst cannot be created (pDst then has no
// plane). pDst must not be src.
template <class PLANE, class SAMPLE>
bool PlacePlane(const PLANE& src, CPointI ptAt, CSizeI size, SAMPLE fill, PLANE* pDst)
{
    if (src.m_pBits == nullptr || size.width < 1 || size.height < 1 || pDst == &src)
        return false;
    if (!pDst->Create(uint32_t(size.width), uint32_t(size.height)))
        return false;
    const int64_t nSrcW = src.m_nWidth, nSrcH = src.m_nHeight;
    // The destination columns [x0, x1) that read the source; empty when the source lies beside the destination.
    const int64_t x0 = std::clamp<int64_t>(ptAt.x, 0, size.width);
    const int64_t x1 = std::clamp<int64_t>(int64_t(ptAt.x) + nSrcW, x0, size.width);
    ForRowBands(size.height, uint64_t(size.width) * uint64_t(size.height), 1, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            auto* pOut = pDst->GetBuffer(0, y);
            const int64_t sy = int64_t(y) - ptAt.y;
            if (sy < 0 || sy >= nSrcH || x0 >= x1)
            {
                std::fill(pOut, pOut + size.width, fill);
                continue;
            }
            std::fill(pOut, pOut + x0, fill);
            const auto* pIn = src.GetBuffer(int(x0 - ptAt.x), int(sy));
            std::copy(pIn, pIn + (x1 - x0), pOut + x0);
            std::fill(pOut + x1, pOut + size.width, fill);
        }
    });
    return true;
}

// The window rc of src (which must lie inside it) as a new plane in pDst.
template <class PLANE>
bool CopyWindow(const PLANE& src, const CRectI& rc, PLANE* pDst)
{
    using SAMPLE = std::remove_pointer_t<decltype(src.m_pBits)>;
    return PlacePlane(src, CPointI(-rc.x, -rc.y), CSizeI(rc.width, rc.height), SAMPLE(), pDst);
}

// rc put in order (a rectangle given backwards spans the same pixels forwards) in pOut; true when it is not empty
// and lies wholly inside a plane of nWidth x nHeight. Edges are computed wide, so no rectangle can overflow them.
inline bool OrderedInsidePlane(const CRectI& rc, int64_t nWidth, int64_t nHeight, CRectI* pOut)
{
    const int64_t x0 = rc.x, x1 = int64_t(rc.x) + rc.width, y0 = rc.y, y1 = int64_t(rc.y) + rc.height;
    const int64_t nLeft = std::min(x0, x1), nRight = std::max(x0, x1);
    const int64_t nTop = std::min(y0, y1), nBottom = std::max(y0, y1);
    if (nLeft < 0 || nTop < 0 || nRight > nWidth || nBottom > nHeight || nRight == nLeft || nBottom == nTop)
        return false;
    *pOut = CRectI(int(nLeft), int(nTop), int(nRight - nLeft), int(nBottom - nTop));
    return true;
}
