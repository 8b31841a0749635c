// The crop box's plane geometry and the nearest-valid-position search.
#include "Src/Trevix/Tools/Crop/CropGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The half-turn as the angle of a point straight left of the centre.
constexpr double HALF_TURN = 3.1415926535;

double SquaredLength(wxPoint v)
{
    // Converted to double before multiplying, because a difference of 50000 squared is already
    // beyond the int range.
    return double(v.x) * v.x + double(v.y) * v.y;
}

int CityBlock(wxPoint a, wxPoint b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}
} // namespace

double Distance(wxPoint a, wxPoint b)
{
    return std::sqrt(SquaredLength(a - b));
}

// The dot product from three squared lengths, as |a|² + |b|² - |a - b|² is twice a·b. For (3, 0)
// and (2, 2) that is (9 + 8 - 5) / 2 = 6.
double DotMul(wxPoint a, wxPoint b)
{
    return (SquaredLength(a) + SquaredLength(b) - SquaredLength(a - b)) / 2;
}

// The foot of the perpendicular from p on the line through a and b. t is 0 at a and 1 at b and is
// not clamped, so the foot may lie beyond either end. For p (3, 4), a (0, 0) and b (10, 0), t is
// 0.3 and the foot is (3, 0).
wxPoint ShadowPointOnLine(wxPoint p, wxPoint a, wxPoint b)
{
    const double dLength2 = SquaredLength(b - a);
    // With a and b equal there is no direction, and the division below would be by zero.
    if (dLength2 == 0)
        return a;
    const double t = DotMul(p - a, b - a) / dLength2;
    return wxPoint(int(a.x + t * (b.x - a.x) + 0.5), int(a.y + t * (b.y - a.y) + 0.5));
}

// The angle of p around c in radians, growing from the right towards larger y. It runs from minus
// a quarter turn to three quarters of a turn, and a point equal to c gives 0.
double GetAngleByPoint(wxPoint p, wxPoint c)
{
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    if (dx == 0 && dy == 0)
        return 0;
    // The left half is mirrored to the right and turned back below: for dx = -1, dy = 1 the
    // arctangent is an eighth of a turn and the result three eighths. With dx = 0 the quotient is
    // infinite and gives a quarter turn up or down.
    const double dAngle = std::atan(dy / std::fabs(dx));
    return dx < 0 ? HALF_TURN - dAngle : dAngle;
}

// The distance carries a sign for the side of the line, and swapping the ends flips it. For the
// line (0, 0) to (10, 0) the point (5, 3) gives -3.
double DistanceForLine(double x, double y, double x1, double y1, double x2, double y2)
{
    const double dLength = std::hypot(x2 - x1, y2 - y1);
    if (dLength == 0)
        return 0;
    return ((y2 - y1) * (x - x1) - (x2 - x1) * (y - y1)) / dLength;
}

// Tells whether the edge crosses row py at or to the left of px, which is one step of the even-odd
// test in PtInQuad.
bool PtCrossLine(int px, int py, int x1, int y1, int x2, int y2)
{
    if (y1 == y2)
        return false;
    if (y1 > y2)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The lower end is left out, so a corner shared by an upper and a lower edge counts once and
    // not twice.
    if (py < y1 || py >= y2)
        return false;
    // 64-bit: the product of two canvas-sized differences leaves the int range on large canvases.
    const long long x = x1 + (long long)(x2 - x1) * (py - y1) / (y2 - y1);
    return x <= px;
}

namespace
{
// The outline in drawing order: top, right, bottom, left edge.
const int EDGES[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
} // namespace

// Uses the same edge rule as PtCrossLine, so rows filled from it agree with PtInQuad: between
// sorted crossings a and b the inside is a <= x < b. Each edge adds at most one value, so rgX
// needs room for four.
int QuadRowCrossings(int py, const wxPoint* C, long long* rgX)
{
    int n = 0;
    for (const auto& e : EDGES)
    {
        int x1 = C[e[0]].x, y1 = C[e[0]].y, x2 = C[e[1]].x, y2 = C[e[1]].y;
        if (y1 == y2)
            continue;
        if (y1 > y2)
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (py < y1 || py >= y2)
            continue;
        rgX[n++] = x1 + (long long)(x2 - x1) * (py - y1) / (y2 - y1);
    }
    std::sort(rgX, rgX + n);
    return n;
}

// Left and top borders belong to the shape, right and bottom ones do not: in a square from 0 to
// 10, (0, 0) is inside and (10, 5) outside.
bool PtInQuad(wxPoint pt, const wxPoint* C)
{
    int nCrossings = 0;
    for (const auto& e : EDGES)
        if (PtCrossLine(pt.x, pt.y, C[e[0]].x, C[e[0]].y, C[e[1]].x, C[e[1]].y))
            ++nCrossings;
    return (nCrossings & 1) != 0;
}

// Finds the accepted point nearest to ptTarget by city-block distance, inside the rectangle
// spanned by the two points. ptStart is the only point of the last ring, so it is tried last.
// *pBest is left alone when nothing is accepted.
bool SearchNearestValid(wxPoint ptStart, wxPoint ptTarget, const CandidateTest& fnAccept, wxPoint* pBest)
{
    const int nLeft = std::min(ptStart.x, ptTarget.x), nRight = std::max(ptStart.x, ptTarget.x);
    const int nTop = std::min(ptStart.y, ptTarget.y), nBottom = std::max(ptStart.y, ptTarget.y);
    const int nMaxDistance = CityBlock(ptStart, ptTarget);
    // Ring d holds the points at city-block distance d; within it, rows from the top and the left point of a row
    // before the right one, which is the full scan's order restricted to the ring.
    for (int d = 0; d <= nMaxDistance; ++d)
    {
        const int y0 = std::max(nTop, ptTarget.y - d), y1 = std::min(nBottom, ptTarget.y + d);
        for (int y = y0; y <= y1; ++y)
        {
            // What is left of d after the vertical part. From (0, 0) to (3, 2), ring 1 tries (3,
            // 1) and then (2, 2).
            const int nRest = d - std::abs(y - ptTarget.y);
            const int xl = ptTarget.x - nRest, xr = ptTarget.x + nRest;
            if (xl >= nLeft && xl <= nRight && fnAccept(wxPoint(xl, y)))
            {
                *pBest = wxPoint(xl, y);
                return true;
            }
            // With nRest at 0 both sides are the same point, which has just been tested.
            if (nRest > 0 && xr >= nLeft && xr <= nRight && fnAccept(wxPoint(xr, y)))
            {
                *pBest = wxPoint(xr, y);
                return true;
            }
        }
    }
    return false;
}

// The exhaustive counterpart of SearchNearestValid: it walks the whole rectangle and gives the
// same point as long as fnAccept answers consistently.
bool ScanNearestValid(wxPoint ptStart, wxPoint ptTarget, const CandidateTest& fnAccept, wxPoint* pBest)
{
    const int nLeft = std::min(ptStart.x, ptTarget.x), nRight = std::max(ptStart.x, ptTarget.x);
    const int nTop = std::min(ptStart.y, ptTarget.y), nBottom = std::max(ptStart.y, ptTarget.y);
    int nBestDistance = -1;
    for (int y = nTop; y <= nBottom; ++y)
        for (int x = nLeft; x <= nRight; ++x)
        {
            const wxPoint pt(x, y);
            const int d = CityBlock(pt, ptTarget);
            // The strict comparison keeps the first of equally near points in row order. Testing
            // the distance first also spares fnAccept the points that cannot win.
            if ((nBestDistance < 0 || d < nBestDistance) && fnAccept(pt))
            {
                nBestDistance = d;
                *pBest = pt;
            }
        }
    return nBestDistance >= 0;
}
