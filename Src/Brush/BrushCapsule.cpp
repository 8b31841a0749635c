// The capsule sweep of the brush tools.
#include "Src/Brush/BrushCapsule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    if (!pStroke || !pStroke->m_pBits || !brushMask.m_pBits || S >= BRUSH_CAPSULE_MAX_SIDE)
        return false;
    const int half = S / 2;
    const int rest = S - half;

    // The radial fall-off: the mask's middle row from its centre outward, zero beyond (two spare entries for the
    // interpolation at distance rest + 1).
    int R[BRUSH_CAPSULE_MAX_SIDE + 2] = {};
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
            const double m = da + D2 - db;
            const double k = db + D2 - da;
            double d;
            if (m > 0 && k > 0)
            {
                // Beside the segment: the distance to the line through it.
                const double q = m / (2 * D);
                d = std::sqrt(std::max(da - q * q, 0.0));
            }
            else
            {
                // Beyond an end (also a segment of length 0): the distance to the nearer end.
                d = m < 0 ? std::sqrt(da) : std::sqrt(db);
            }
            const int t = std::max(static_cast<int>(d), 0);
            if (t > rest + 1)
                continue;
            const double u = d - t;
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
