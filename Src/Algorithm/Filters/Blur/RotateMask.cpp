// The sample position of every destination pixel is its own position turned about the plane's centre; the four
// pixels around it blend first along the row, then between the two rows, each blend truncated to a whole level.
// Positions within a rounding error of a whole pixel count as on it, so quarter turns move pixels exactly.
#include "Src/Algorithm/Filters/Blur/RotateMask.h"

#include <cmath>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Src/Algorithm/Geometry/Rotate.h"
#include "Src/Algorithm/Geometry/WarpSampling.h"

namespace
{
// The whole pixel toward zero, the neighbour on the far side of the sample and the fraction between them.
struct AXIS_SAMPLE
{
    int n0;
    int n1;
    double f;
};

AXIS_SAMPLE SplitAxis(double s)
{
    // A position a rounding error away from a whole pixel is on it: a quarter turn, whose cosine comes out as 6e-17,
    // would otherwise lose a level to each truncation.
    const double nearest = std::round(s);
    if (std::fabs(s - nearest) < WARP_SNAP)
        s = nearest;
    const double whole = std::trunc(s);
    AXIS_SAMPLE a;
    a.n0 = static_cast<int>(whole);
    a.n1 = s > 0 ? a.n0 + 1 : a.n0 - 1;
    a.f = std::fabs(s - whole);
    return a;
}

inline int Blend(int a, int b, double f)
{
    return static_cast<int>(a * (1 - f) + b * f);
}
} // namespace

bool RotateMask(const CChannel8* pSrc, CChannel8* pDst, double dAngle)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr || pDst == pSrc || !std::isfinite(dAngle))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (!pDst->Create(W, H))
        return false;
    const double s = std::sin(dAngle), c = std::cos(dAngle);
    const CPointI centre(W / 2, H / 2);
    for (int y = 0; y < H; y++)
    {
        uint8_t* pOut = pDst->GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            double sx = x, sy = y;
            Rotate(sx, sy, centre, s, c);
            const AXIS_SAMPLE ax = SplitAxis(sx), ay = SplitAxis(sy);
            const int top = Blend(pSrc->SafeGet(ax.n0, ay.n0), pSrc->SafeGet(ax.n1, ay.n0), ax.f);
            const int bottom = Blend(pSrc->SafeGet(ax.n0, ay.n1), pSrc->SafeGet(ax.n1, ay.n1), ax.f);
            pOut[x] = static_cast<uint8_t>(Blend(top, bottom, ay.f));
        }
    }
    return true;
}
