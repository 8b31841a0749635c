// Curve mapping of whole rows: one fused pass, three look-ups and the alpha copy per pixel.
#include "Src/Algorithm/Adjust/ChannelCurves.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
TREVIX_CLONES_AVX2 void MapPixels(const CPixel16* pIn, CPixel16* pOut, size_t nCount, const uint16_t* pB,
                                  const uint16_t* pG, const uint16_t* pR)
{
    for (size_t i = 0; i < nCount; i++)
    {
        // The whole pixel is read before anything is stored, so pIn and pOut may be the same
        // buffer.
        const CPixel16 px = pIn[i];
        CPixel16 out;
        out.b = pB[px.b];
        out.g = pG[px.g];
        out.r = pR[px.r];
        out.a = px.a;
        pOut[i] = out;
    }
}
} // namespace

void MapCurvePixels(const CPixel16* pIn, CPixel16* pOut, size_t nCount, const CHANNEL_CURVES& curves)
{
    MapPixels(pIn, pOut, nCount, curves.pBlue, curves.pGreen, curves.pRed);
}

void MapCurveRows(const CHalvicImage16& src, CHalvicImage16& dst, const CHANNEL_CURVES& curves, int nFrom, int nTo)
{
    // Widened before multiplying: row 50000 of a 100000-pixel-wide image starts at pixel
    // 5,000,000,000, beyond 32 bits. The single offset relies on rows lying back to back without
    // padding.
    const size_t nFirst = static_cast<size_t>(nFrom) * src.m_nWidth;
    const size_t nCount = static_cast<size_t>(nTo - nFrom) * src.m_nWidth;
    MapPixels(src.m_pBits + nFirst, dst.m_pBits + nFirst, nCount, curves.pBlue, curves.pGreen, curves.pRed);
}

bool MapCurveImage(const CHalvicImage16& src, CHalvicImage16& dst, const CHANNEL_CURVES& curves)
{
    // Checked once here because the pixel loop dereferences all three tables unconditionally.
    if (!curves.pBlue || !curves.pGreen || !curves.pRed)
        return false;
    // Each output pixel depends only on the source pixel at the same place, so strips need no
    // context rows and dst may be src.
    return RunPointRows(static_cast<int>(src.m_nWidth), static_cast<int>(src.m_nHeight), [&](int nFrom, int nTo) {
        MapCurveRows(src, dst, curves, nFrom, nTo);
        return true;
    });
}
