// The mean of four 16-bit pixels, channel by channel (alpha included), truncating: the 2 x 2 sample the zoomed-out
// views (the edit view's composite, the mask view's picture) take of a picture.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

inline CPixel16 Mean4(const CPixel16& a, const CPixel16& b, const CPixel16& c, const CPixel16& d)
{
    CPixel16 m;
    m.b = static_cast<uint16_t>((a.b + b.b + c.b + d.b) >> 2);
    m.g = static_cast<uint16_t>((a.g + b.g + c.g + d.g) >> 2);
    m.r = static_cast<uint16_t>((a.r + b.r + c.r + d.r) >> 2);
    m.a = static_cast<uint16_t>((a.a + b.a + c.a + d.a) >> 2);
    return m;
}
