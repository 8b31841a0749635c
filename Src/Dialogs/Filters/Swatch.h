// Colours as the filter dialogs' own controls show them: a 16-bit pixel (or an H, S, L triple) as an opaque 8-bit
// sRGB pixel, and a swatch picture filled with one colour.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// The pixel in 8-bit sRGB, opaque.
CPixel8 OpaqueSRGB8(const CPixel16& px);
// The H, S, L triple (each 0..65535) in 8-bit sRGB, opaque.
CPixel8 HSLToOpaqueSRGB8(int nHue, int nSaturation, int nLightness);
// *pOut becomes a w x h picture of the colour in opaque 8-bit sRGB; false when it cannot be made.
bool MakeSolidSwatch(const CPixel16& colour, int nWidth, int nHeight, CHalvicImage8* pOut);
