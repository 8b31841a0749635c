// The capsule sweep of the brush tools.
#include "Src/Brush/BrushCapsule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Raises a stroke channel along a brush segment, either by computing each pixel's distance to the
// segment or by stamping the mask at successive centres. Both ways keep the larger of old and new
// value, so overlapping segments of one stroke do not build up. The box computed here, from the
// mask's width alone, gives the area a sweep may need to walk; it is unclipped, while the sweep
// does no clipping, so the caller must cut it to the channel first. For a 5 pixel mask on the
// single point x = 10 it starts at 8 and is 6 wide, covering 8 to 13.
CRectI BrushCapsuleBox(const CChannel8& brushMask, wxPoint a, wxPoint b)
{
    const int S = static_cast<int>(brushMask.m_nWidth);
    const int half = S / 2;
    const int rest = S - half;
    return CRectI(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::abs(b.x - a.x) + half + rest + 1,
                  std::abs(b.y - a.y) + half + rest + 1);
}

bool SweepBrushCapsule(CChannel8* pStroke, const CChannel8& brushMask, int nOpacity, wxPoint a, wxPoint b,
                       const CRectI& rcWalk)
{
    const int S = static_cast<int>(brushMask.m_nWidth);
    const int T = static_cast<int>(brushMask.m_nHeight);
    // The side limit also protects the table: at 1023 pixels rest is 512, well inside its 1026
    // entries.
    if (!pStroke || !pStroke->m_pBits || !brushMask.m_pBits || S >= BRUSH_CAPSULE_MAX_SIDE)
        return false;
    const int half = S / 2;
    const int rest = S - half;

    // The radial fall-off: the mask's middle row from its centre outward, zero beyond (two spare entries for the
    // interpolation at distance rest + 1).
    int R[BRUSH_CAPSULE_MAX_SIDE + 2] = {};
    // One row stands for the whole brush, so the sweep assumes a mask that is the same in all
    // directions around its centre.
    const uint8_t* pRow = brushMask.GetBuffer(0, T / 2);
    for (int i = 0; i < rest; ++i)
        R[i] = pRow[half + i];

    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double D2 = dx * dx + dy * dy;
    const double D = std::sqrt(D2);
    bool bRaised = false;
    for (int y = rcWalk.y; y < rcWalk.Bottom(); ++y)
    {
        uint8_t* pMask = pStroke->GetBuffer(0, y);
        const double ya = y - a.y;
        const double yb = y - b.y;
        for (int x = rcWalk.x; x < rcWalk.Right(); ++x)
        {
            if (pMask[x] == 255)
                continue;
            const double xa = x - a.x;
            const double xb = x - b.x;
            const double da = xa * xa + ya * ya;
            const double db = xb * xb + yb * yb;
            // By the law of cosines m is 2D times the pixel's projection along the segment
            // measured from a, and k the same measured from b. Both positive means the foot of the
            // perpendicular lies between the ends. With a = (0,0), b = (10,0) and pixel (3,4): da
            // = 25, db = 65, m = 60, k = 140, so q = 3 and d = 4.
            const double m = da + D2 - db;
            const double k = db + D2 - da;
            double d;
            if (m > 0 && k > 0)
            {
                // Beside the segment: the distance to the line through it.
                const double q = m / (2 * D);
                // D cannot be zero here, since a segment of length 0 makes m and k both 0. The max
                // keeps a rounding error on the line itself from giving the root of a negative
                // number.
                d = std::sqrt(std::max(da - q * q, 0.0));
            }
            else
            {
                // Beyond an end (also a segment of length 0): the distance to the nearer end.
                d = m < 0 ? std::sqrt(da) : std::sqrt(db);
            }
            const int t = std::max(static_cast<int>(d), 0);
            // Has to come before the table is read: the largest t let through is rest + 1, whose
            // neighbour rest + 2 is still inside the zeroed table.
            if (t > rest + 1)
                continue;
            const double u = d - t;
            // Example: d = 4.25 with R[4] = 200 and R[5] = 160 gives 190, and at 50 percent
            // opacity 95.
            int v = static_cast<int>(R[t] * (1 - u) + R[t + 1] * u + 0.5);
            v = v * nOpacity / 100;
            if (v > pMask[x])
            {
                pMask[x] = static_cast<uint8_t>(v);
                bRaised = true;
            }
        }
    }
    return bRaised;
}

// Width alone decides emptiness, which lets callers start from a zero rectangle and grow it;
// otherwise its origin (0,0) would be drawn into the union.
CRectI UnionBrushRect(const CRectI& a, const CRectI& b)
{
    if (a.width == 0)
        return b;
    if (b.width == 0)
        return a;
    CRectI rc(std::min(a.x, b.x), std::min(a.y, b.y), 0, 0);
    rc.SetRight(std::max(a.Right(), b.Right()));
    rc.SetBottom(std::max(a.Bottom(), b.Bottom()));
    return rc;
}

bool StampBrushDabs(CChannel8* pStroke, const CChannel8& brushMask, int nOpacity, wxPoint a, wxPoint b,
                    CRectI* pRaised, CRectI* pStamped)
{
    if (!pStroke || !pStroke->m_pBits || !brushMask.m_pBits)
        return false;
    const int W = static_cast<int>(pStroke->m_nWidth);
    const int H = static_cast<int>(pStroke->m_nHeight);
    const int S = static_cast<int>(brushMask.m_nWidth);
    const int T = static_cast<int>(brushMask.m_nHeight);
    // Steps along the longer axis move each centre by at most one pixel in x and y, so the dabs
    // leave no gaps.
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    // The raised pixels' bounds, grown from an empty box.
    int l = W, t = H, r = 0, btm = 0;
    for (int i = 0; i <= n; ++i)
    {
        // A single click has n = 0 and would divide by zero. Otherwise the division truncates:
        // from (0,0) to (4,2) the centres are (0,0), (1,0), (2,1), (3,1), (4,2).
        const wxPoint c = n == 0 ? a : wxPoint(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n);
        if (c.x < 0 || c.y < 0 || c.x >= W || c.y >= H)
            continue;
        const int x0 = c.x - S / 2;
        const int y0 = c.y - T / 2;
        // Starts at the first mask row that falls on the channel: with y0 = -3 rows 0 to 2 are
        // skipped. The column loop does the same with x0.
        for (int j = std::max(0, -y0); j < T && y0 + j < H; ++j)
        {
            const uint8_t* pProfile = brushMask.GetBuffer(0, j);
            uint8_t* pMask = pStroke->GetBuffer(0, y0 + j);
            for (int k = std::max(0, -x0); k < S && x0 + k < W; ++k)
            {
                uint8_t& v = pMask[x0 + k];
                const int s = pProfile[k] * nOpacity / 100;
                if (s > v)
                {
                    v = static_cast<uint8_t>(s);
                    l = std::min(l, x0 + k);
                    r = std::max(r, x0 + k + 1);
                    t = std::min(t, y0 + j);
                    btm = std::max(btm, y0 + j + 1);
                }
            }
        }
        if (pStamped)
        {
            const int L = std::max(x0, 0);
            const int U = std::max(y0, 0);
            *pStamped = UnionBrushRect(*pStamped, CRectI(L, U, std::min(L + S, W) - L, std::min(U + T, H) - U));
        }
    }
    // Any raised pixel sets r to at least l + 1, while the starting values l = W and r = 0 fail
    // this test.
    const bool bRaised = l < r;
    if (bRaised && pRaised)
        *pRaised = UnionBrushRect(*pRaised, CRectI(l, t, r - l, btm - t));
    return bRaised;
}
