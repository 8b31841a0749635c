// Rectangles from exclusive edges and from inclusive corners.
#include "Lib/ImageCore/RectEdges.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(RectEdges, ExclusiveEdgesEndOnePastTheLastPixel)
{
    EXPECT_EQ(RectFromEdges(2, 3, 12, 7), CRectI(2, 3, 10, 4));
    EXPECT_EQ(RectFromEdges(4, 4, 4, 9).width, 0);
    EXPECT_EQ(RectFromEdges(8, 10, 2, 4), CRectI(8, 10, -6, -6)); // backwards, as NormalizeRect expects it
}

TEST(RectEdges, InclusiveCornersKeepBothCornerPixels)
{
    const struct
    {
        CPointI ptA, ptB;
        CRectI rcWant;
    } rgCases[] = {
        {CPointI(2, 3), CPointI(5, 3), CRectI(2, 3, 4, 1)},
        {CPointI(5, 9), CPointI(2, 3), CRectI(2, 3, 4, 7)},
        {CPointI(7, 1), CPointI(0, 4), CRectI(0, 1, 8, 4)},
        {CPointI(-3, -2), CPointI(-3, -2), CRectI(-3, -2, 1, 1)},
        {CPointI(0, 0), CPointI(299, 199), CRectI(0, 0, 300, 200)}, // a 300 x 200 canvas from corner to corner
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.ptA.x << "," << c.ptA.y << " .. " << c.ptB.x << "," << c.ptB.y);
        const CRectI rc = RectFromInclusiveCorners(c.ptA, c.ptB);
        EXPECT_EQ(rc, c.rcWant);
        EXPECT_EQ(rc.Right() - 1, std::max(c.ptA.x, c.ptB.x));  // the last column is a corner's
        EXPECT_EQ(rc.Bottom() - 1, std::max(c.ptA.y, c.ptB.y)); // and so is the last row
    }
}
