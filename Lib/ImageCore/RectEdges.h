// The two ways a rectangle is given by its edges, named so they never mix. CRectI keeps exclusive right and bottom
// edges (one past the last column and row); a crop box or a marked region is often given by its first and last
// pixel instead, both of which belong to it.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"

// From exclusive edges: right and bottom one past the last column and row. (2, 3, 12, 7) gives (2, 3, 10, 4).
inline CRectI RectFromEdges(int nLeft, int nTop, int nRight, int nBottom)
{
    return CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

// From inclusive corners: the first and the last pixel that belong to it, in either order. (2, 3) and (5, 3) give
// (2, 3, 4, 1); the whole W x H canvas is (0, 0) .. (W - 1, H - 1).
inline CRectI RectFromInclusiveCorners(const CPointI& ptA, const CPointI& ptB)
{
    const int nLeft = ptA.x < ptB.x ? ptA.x : ptB.x, nRight = ptA.x < ptB.x ? ptB.x : ptA.x;
    const int nTop = ptA.y < ptB.y ? ptA.y : ptB.y, nBottom = ptA.y < ptB.y ? ptB.y : ptA.y;
    return RectFromEdges(nLeft, nTop, nRight + 1, nBottom + 1);
}
