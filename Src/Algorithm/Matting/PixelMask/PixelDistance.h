// The colour distances of the matting code: a luma and two-chroma transform of 8-bit sRGB levels in which the luma
// difference counts half. Alpha is ignored. Pure functions, callable from any thread once the colour tables are filled.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// Distance of two 8-bit pixels taken as they are: Y = 0.2126 r + 0.7152 g + 0.0722 b, U = 0.33 r - 0.5 g + 0.17 b,
// V = 0.12 r + 0.38 g - 0.5 b, result sqrt((dY / 2)^2 + dU^2 + dV^2). Equal colours give 0, black to white 127.5.
double PixelDistance8(CPixel8 p, CPixel8 q);
// The same value under the name the in/out matting's coarse alpha uses for the third side of its colour triangle.
double PixelDistance8_Lab(CPixel8 p, CPixel8 q);
// The same distance for two 16-bit working pixels, each component first taken to 8-bit sRGB through g_sRGBTab (no
// change of primaries), so two pixels that encode alike are at distance 0.
double PixelDistance(CPixel16 p, CPixel16 q);
