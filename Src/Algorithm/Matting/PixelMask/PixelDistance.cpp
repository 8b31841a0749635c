// Colour distances of the matting code on 8-bit sRGB levels.
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include "Lib/ImageCore/ColorSpace.h"

#include <cmath>

namespace
{
// The distance of two colours given as 8-bit levels. The chroma offsets of 128 cancel in the differences and are
// left out.
double LevelDistance(double r1, double g1, double b1, double r2, double g2, double b2)
{
    const double y1 = 0.2126 * r1 + 0.7152 * g1 + 0.0722 * b1;
    const double u1 = 0.33 * r1 - 0.5 * g1 + 0.17 * b1;
    const double v1 = 0.12 * r1 + 0.38 * g1 - 0.5 * b1;
    const double y2 = 0.2126 * r2 + 0.7152 * g2 + 0.0722 * b2;
    const double u2 = 0.33 * r2 - 0.5 * g2 + 0.17 * b2;
    const double v2 = 0.12 * r2 + 0.38 * g2 - 0.5 * b2;
    const double dy = 0.5 * (y1 - y2);
    const double du = u1 - u2;
    const double dv = v1 - v2;
    return std::sqrt(dy * dy + du * du + dv * dv);
}
} // namespace

double PixelDistance8(CPixel8 p, CPixel8 q)
{
    return LevelDistance(p.r, p.g, p.b, q.r, q.g, q.b);
}

double PixelDistance8_Lab(CPixel8 p, CPixel8 q)
{
    return PixelDistance8(p, q);
}

double PixelDistance(CPixel16 p, CPixel16 q)
{
    return LevelDistance(g_sRGBTab[p.r], g_sRGBTab[p.g], g_sRGBTab[p.b], g_sRGBTab[q.r], g_sRGBTab[q.g],
                         g_sRGBTab[q.b]);
}
