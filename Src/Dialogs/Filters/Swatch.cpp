// Opaque screen colours and solid swatches.
#include "Src/Dialogs/Filters/Swatch.h"

#include <algorithm>

#include "Lib/ImageCore/ColorSpace.h"

// Converts 16-bit pixels and H, S, L triples to opaque 8-bit sRGB, and fills whole pictures with
// one such colour.
CPixel8 OpaqueSRGB8(const CPixel16& px)
{
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    out.a = 255;
    return out;
}

CPixel8 HSLToOpaqueSRGB8(int nHue, int nSaturation, int nLightness)
{
    CPixel16 px(static_cast<uint16_t>(nHue), static_cast<uint16_t>(nSaturation), static_cast<uint16_t>(nLightness),
                65535);
    // Works in place: px holds H, S and L in its colour channels until this call.
    CColorSpace::HSLToRGB(&px, 1);
    return OpaqueSRGB8(px);
}

bool MakeSolidSwatch(const CPixel16& colour, int nWidth, int nHeight, CHalvicImage8* pOut)
{
    if (!pOut->Create(nWidth, nHeight))
        return false;
    std::fill(pOut->m_pBits, pOut->m_pBits + pOut->m_nTotalPixel, OpaqueSRGB8(colour));
    return true;
}
