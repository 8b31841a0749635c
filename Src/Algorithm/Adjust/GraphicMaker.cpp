// Gradients as the product of a point's offset from P1 with P1P2: |P - P1|^2 + L - |P - P2|^2 is exactly
// 2 (P - P1).(P2 - P1) in integers, so the linear position is that dot product over L, and along a row it grows by
// a constant. Positions and lengths are 64-bit, so points far outside a large image cannot overflow.
#include "Src/Algorithm/Adjust/GraphicMaker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

static_assert(sizeof(CGraphicMaker::_PARAM_) == 40, "the background record is 40 bytes");
static_assert(offsetof(CGraphicMaker::_PARAM_, m_nType) == 4 && offsetof(CGraphicMaker::_PARAM_, m_ptStart) == 8 &&
                  offsetof(CGraphicMaker::_PARAM_, m_ptEnd) == 16 &&
                  offsetof(CGraphicMaker::_PARAM_, m_pxStart) == 24 && offsetof(CGraphicMaker::_PARAM_, m_pxEnd) == 32,
              "background record offsets");

namespace
{
constexpr int64_t PERCENT = 100;
// Points are taken at most this many percent away from the image (over ten thousand image sizes), which keeps every
// square and dot product of pixel distances inside 64 bits; only a damaged record reaches the limit.
constexpr int64_t POINT_PERCENT_LIMIT = 1 << 20;

int64_t PointPixels(int64_t nSide, int32_t nPercent)
{
    return nSide * std::clamp<int64_t>(nPercent, -POINT_PERCENT_LIMIT, POINT_PERCENT_LIMIT) / PERCENT;
}
constexpr double LEVEL_MAX = 65535.0;

struct GRADIENT
{
    int nType;
    int64_t x1, y1, x2, y2; // P1 and P2 in pixels
    double dLength2;         // L = |P2 - P1|^2
    double rgStart[3];       // r, g, b
    double rgEnd[3];
};

// end * t + start * (1 - t), limited to 0..65535 and truncated.
inline uint16_t Blend(double dEnd, double dStart, double t)
{
    const double v = dEnd * t + dStart * (1 - t);
    return static_cast<uint16_t>(std::clamp(v, 0.0, LEVEL_MAX));
}

template <int TYPE>
inline __attribute__((always_inline)) void PaintRowT(const GRADIENT& g, CPixel16* pRow, int y, int nWidth)
{
    const int64_t dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    const int64_t py = y - g.y1;
    const double dLength = std::sqrt(g.dLength2);
    for (int x = 0; x < nWidth; x++)
    {
        const int64_t px = x - g.x1;
        double t;
        if (TYPE == GRAPHIC_RADIAL)
            t = std::min(std::sqrt(double(px * px + py * py)) / dLength, 1.0);
        else if (TYPE == GRAPHIC_LINEAR)
            t = std::clamp(double(px * dx + py * dy) / g.dLength2, 0.0, 1.0);
        else
            t = std::min(std::fabs(double(px * dx + py * dy) / g.dLength2), 1.0);
        CPixel16& p = pRow[x];
        p.r = Blend(g.rgEnd[0], g.rgStart[0], t);
        p.g = Blend(g.rgEnd[1], g.rgStart[1], t);
        p.b = Blend(g.rgEnd[2], g.rgStart[2], t);
    }
}

TREVIX_CLONES_AVX2 void PaintRow(const GRADIENT& g, CPixel16* pRow, int y, int nWidth)
{
    if (g.nType == GRAPHIC_RADIAL)
        PaintRowT<GRAPHIC_RADIAL>(g, pRow, y, nWidth);
    else if (g.nType == GRAPHIC_LINEAR)
        PaintRowT<GRAPHIC_LINEAR>(g, pRow, y, nWidth);
    else
        PaintRowT<GRAPHIC_REFLECTED>(g, pRow, y, nWidth);
}

TREVIX_CLONES_AVX2 void FillRow(CPixel16* pRow, int nWidth, CPixel16 px, bool bKeepAlpha)
{
    for (int x = 0; x < nWidth; x++)
    {
        const uint16_t a = pRow[x].a;
        pRow[x] = px;
        if (bKeepAlpha)
            pRow[x].a = a;
    }
}
} // namespace

CGraphicMaker::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CGraphicMaker::CGraphicMaker() = default;

CGraphicMaker::~CGraphicMaker() = default;

bool CGraphicMaker::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    CHalvicImage16& dst = *m_pDstImage;
    if (&dst != m_pSrcImage)
        std::memcpy(static_cast<void*>(dst.m_pBits), m_pSrcImage->m_pBits, m_pSrcImage->m_nbyteSize);
    return Paint(m_Param, dst);
}

bool CGraphicMaker::Paint(const _PARAM_& param, CHalvicImage16& dst)
{
    if (!dst.m_pBits)
        return false;
    // Other types leave the source as it is.
    const int nType = param.m_nType;
    if (nType < GRAPHIC_SOLID || nType > GRAPHIC_REFLECTED)
        return true;
    const int64_t W = dst.m_nWidth, H = dst.m_nHeight;
    GRADIENT g;
    g.nType = nType;
    g.x1 = PointPixels(W, param.m_ptStart.x);
    g.y1 = PointPixels(H, param.m_ptStart.y);
    g.x2 = PointPixels(W, param.m_ptEnd.x);
    g.y2 = PointPixels(H, param.m_ptEnd.y);
    g.dLength2 = double((g.x2 - g.x1) * (g.x2 - g.x1) + (g.y2 - g.y1) * (g.y2 - g.y1));
    const CPixel16 pxS = param.m_pxStart, pxE = param.m_pxEnd;
    g.rgStart[0] = pxS.r, g.rgStart[1] = pxS.g, g.rgStart[2] = pxS.b;
    g.rgEnd[0] = pxE.r, g.rgEnd[1] = pxE.g, g.rgEnd[2] = pxE.b;
    // Solid, and any gradient whose two points coincide: the start colour, alpha included.
    const bool bFill = nType == GRAPHIC_SOLID || (g.x1 == g.x2 && g.y1 == g.y2);
    const int nWidth = static_cast<int>(W);
    return RunPointRows(nWidth, static_cast<int>(H), [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            if (bFill)
                FillRow(dst.GetBuffer(0, y), nWidth, pxS, /*bKeepAlpha=*/false);
            else
                PaintRow(g, dst.GetBuffer(0, y), y, nWidth);
        }
        return true;
    });
}
