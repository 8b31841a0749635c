// The background composites of the generated-background dialog. Products of two 16-bit levels fit 32 bits
// (65535 * 65535 < 2^32), so the preview's blends run in unsigned 32-bit integers; the "over" divides by the result's
// alpha and runs in 64 bits.
#include "Src/Algorithm/Adjust/BackgroundComposite.h"

#include <algorithm>
#include <cstdint>

#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
constexpr uint32_t LEVEL_MAX = 65535;

bool HasPixels(const CHalvicImage16* p)
{
    return p && p->m_pBits && p->m_nWidth > 0 && p->m_nHeight > 0;
}

// The part of an image placed at pt that lies inside a W x H area, in area coordinates; empty when none.
CRectI Overlap(const CHalvicImage16& img, CPointI pt, int W, int H)
{
    const int64_t x0 = std::max<int64_t>(pt.x, 0), y0 = std::max<int64_t>(pt.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(pt.x) + img.m_nWidth, W);
    const int64_t y1 = std::min<int64_t>(int64_t(pt.y) + img.m_nHeight, H);
    if (x1 <= x0 || y1 <= y0)
        return CRectI();
    return CRectI(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// Row kernels: nCount pixels of the background row under nCount pixels of the placed image's row.
void DarkenRow(CPixel16* pOut, const CPixel16* pShadow, int nCount)
{
    for (int i = 0; i < nCount; i++)
    {
        const uint32_t k = LEVEL_MAX - pShadow[i].a;
        CPixel16& p = pOut[i];
        p.b = uint16_t(p.b * k / LEVEL_MAX);
        p.g = uint16_t(p.g * k / LEVEL_MAX);
        p.r = uint16_t(p.r * k / LEVEL_MAX);
    }
}

void BlendObjectRow(CPixel16* pOut, const CPixel16* pObject, int nCount)
{
    for (int i = 0; i < nCount; i++)
    {
        const CPixel16& o = pObject[i];
        const uint32_t a = o.a, k = LEVEL_MAX - a;
        CPixel16& p = pOut[i];
        p.b = uint16_t((a * o.b + k * p.b) / LEVEL_MAX);
        p.g = uint16_t((a * o.g + k * p.g) / LEVEL_MAX);
        p.r = uint16_t((a * o.r + k * p.r) / LEVEL_MAX);
    }
}

// Runs fnRow(y) for the rows of rc, in strips.
template <class FN>
void ForRows(const CRectI& rc, FN fnRow)
{
    if (rc.width <= 0 || rc.height <= 0)
        return;
    RunPointRows(rc.width, rc.height, [&](int nFrom, int nTo) {
        for (int y = rc.y + nFrom; y < rc.y + nTo; y++)
            fnRow(y);
        return true;
    });
}
} // namespace

namespace BackgroundComposite
{
bool ComposePreview(CHalvicImage16* pOut, const CHalvicImage16* pShadow, CPointI ptShadow,
                    const CHalvicImage16* pObject, CPointI ptObject)
{
    if (!HasPixels(pOut))
        return false;
    const int W = int(pOut->m_nWidth), H = int(pOut->m_nHeight);
    // The shadow first: the object covers it where they meet.
    if (HasPixels(pShadow))
    {
        const CRectI rc = Overlap(*pShadow, ptShadow, W, H);
        ForRows(rc, [&](int y) {
            DarkenRow(pOut->GetBuffer(rc.x, y), pShadow->GetBuffer(rc.x - ptShadow.x, y - ptShadow.y), rc.width);
        });
    }
    if (HasPixels(pObject))
    {
        const CRectI rc = Overlap(*pObject, ptObject, W, H);
        ForRows(rc, [&](int y) {
            BlendObjectRow(pOut->GetBuffer(rc.x, y), pObject->GetBuffer(rc.x - ptObject.x, y - ptObject.y),
                           rc.width);
        });
    }
    return true;
}

CPixel16 ObjectOverShadow(CPixel16 object, CPixel16 shadow)
{
    const uint64_t ao = object.a, as = shadow.a;
    if (ao == 0)
        return shadow;
    if (ao == LEVEL_MAX || as == 0)
        return object;
    // A = ao + as (1 - ao); c = (co ao + cs as (1 - ao)) / A, both rounded to the nearest level.
    const uint64_t ws = as * (LEVEL_MAX - ao); // the shadow's weight, on the 65535^2 scale
    const uint64_t A2 = ao * LEVEL_MAX + ws;   // the result's alpha, on the same scale
    auto mix = [&](uint64_t co, uint64_t cs) {
        return uint16_t(std::min<uint64_t>((co * ao * LEVEL_MAX + cs * ws + A2 / 2) / A2, LEVEL_MAX));
    };
    CPixel16 out;
    out.b = mix(object.b, shadow.b);
    out.g = mix(object.g, shadow.g);
    out.r = mix(object.r, shadow.r);
    out.a = uint16_t((A2 + LEVEL_MAX / 2) / LEVEL_MAX);
    return out;
}

bool ComposeObjectOverShadow(CHalvicImage16* pOut, const CRectI& rcUnion, const CHalvicImage16* pShadow,
                             CPointI ptShadow, const CHalvicImage16* pObject, CPointI ptObject)
{
    if (!pOut || !HasPixels(pObject) || rcUnion.width <= 0 || rcUnion.height <= 0)
        return false;
    CHalvicImage16 layer;
    if (!layer.Create(uint32_t(rcUnion.width), uint32_t(rcUnion.height)))
        return false;
    const bool bShadow = HasPixels(pShadow);
    // Places relative to the union's top-left; int64 keeps far places from wrapping.
    const int64_t sx = int64_t(ptShadow.x) - rcUnion.x, sy = int64_t(ptShadow.y) - rcUnion.y;
    const int64_t ox = int64_t(ptObject.x) - rcUnion.x, oy = int64_t(ptObject.y) - rcUnion.y;
    const CPixel16 clear(0, 0, 0, 0);
    auto at = [](const CHalvicImage16* p, int64_t x, int64_t y, CPixel16 none) {
        return x >= 0 && y >= 0 && x < p->m_nWidth && y < p->m_nHeight ? p->GetPixel(int(x), int(y)) : none;
    };
    RunPointRows(rcUnion.width, rcUnion.height, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            CPixel16* pRow = layer.GetBuffer(0, y);
            for (int x = 0; x < rcUnion.width; x++)
            {
                const CPixel16 s = bShadow ? at(pShadow, x - sx, y - sy, clear) : clear;
                pRow[x] = ObjectOverShadow(at(pObject, x - ox, y - oy, clear), s);
            }
        }
        return true;
    });
    SwapPlanes(*pOut, layer);
    return true;
}
} // namespace BackgroundComposite
