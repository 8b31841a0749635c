// Colour-key composites: SyntheticComposite's object and alpha over a screen, lit evenly or darker in the corners.
#include "Tests/Common/ScreenComposite.h"

#include <algorithm>
#include <cmath>

namespace ScreenComposite
{
namespace
{
// Screen colours in linear light (b, g, r on 0..1) and the light lost at the far corners.
struct SCREEN_COLOR
{
    // The order matters: ColourOf fills this by position, so {0.04, 0.50, 0.02} is blue 0.04,
    // green 0.50, red 0.02.
    double b, g, r;
};
SCREEN_COLOR ColourOf(SCREEN eScreen)
{
    switch (eScreen)
    {
    case SCREEN::GREEN:
        return {0.04, 0.50, 0.02};
    case SCREEN::BLUE:
        return {0.55, 0.06, 0.02};
    case SCREEN::GREY:
        break;
    }
    return {0.30, 0.30, 0.30};
}
// Spill is measured where the object covers at least a tenth of the pixel.
constexpr uint16_t SPILL_MIN_ALPHA = 6554;

// Clamping comes before the conversion, so a value outside 0..1 cannot wrap round in 16 bits.
uint16_t To16(double v)
{
    return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}
} // namespace

SyntheticComposite::COMPOSITE Make(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, SCREEN eScreen, double dFalloff,
                                   SyntheticComposite::KIND eKind)
{
    // Supplies the object, its alpha and the buffers; the loop below overwrites the backdrop and
    // the composite but leaves the object and alpha alone.
    SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(nWidth, nHeight, nSeed, eKind);
    if (!comp.pImage)
        return comp;
    const SCREEN_COLOR c = ColourOf(eScreen);
    const uint32_t w = comp.pImage->m_nWidth, h = comp.pImage->m_nHeight;
    // dFar is the squared distance from the centre to a corner, so no root is needed for the
    // falloff.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, dFar = cx * cx + cy * cy;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Light falls with the square of the distance: with a falloff of 0.30 it is 1 at the
            // centre, 0.925 halfway to a corner and 0.70 in the corner.
            const double dLight = 1 - dFalloff * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / dFar;
            // A reference into pBack: the blend below reads the rounded screen pixel just stored,
            // so the composite agrees with the backdrop a test compares against.
            CPixel16& b = *comp.pBack->GetBuffer(x, y);
            b = CPixel16(To16(c.r * dLight), To16(c.g * dLight), To16(c.b * dLight), 65535);
            const CPixel16 f = comp.pFore->GetPixel(x, y);
            const double a = comp.pAlpha->Get(x, y) / 65535.0;
            *comp.pImage->GetBuffer(x, y) = CPixel16(To16((a * f.r + (1 - a) * b.r) / 65535.0),
                                                     To16((a * f.g + (1 - a) * b.g) / 65535.0),
                                                     To16((a * f.b + (1 - a) * b.b) / 65535.0), 65535);
        }
    return comp;
}

int PickKeyPoints(const SyntheticComposite::COMPOSITE& comp, KEY_POINT* pOut, int nMax)
{
    const int w = static_cast<int>(comp.pImage->m_nWidth), h = static_cast<int>(comp.pImage->m_nHeight);
    // Corners, edge middles and two points on the middle row, a little inside the border.
    const int m = std::max(1, std::min(w, h) / 40);
    // Read in pairs with rgY. Corners come first, so a small nMax gets those. For 400 x 300, m is
    // 7, the first point is (7, 7) and the last (349, 150).
    const int rgX[10] = {m, w - 1 - m, m, w - 1 - m, w / 2, w / 2, m, w - 1 - m, w / 8, w - 1 - w / 8};
    const int rgY[10] = {m, m, h - 1 - m, h - 1 - m, m, h - 1 - m, h / 2, h / 2, h / 2, h / 2};
    int n = 0;
    // Points touched by the object are skipped without leaving gaps in pOut, so fewer than nMax
    // may come back.
    for (int i = 0; i < 10 && n < nMax; ++i)
        if (comp.pAlpha->Get(rgX[i], rgY[i]) == 0)
            pOut[n++] = KEY_POINT{rgX[i], rgY[i]};
    return n;
}

int PickKeySamples(const SyntheticComposite::COMPOSITE& comp, CPixel16* pOut, int nMax)
{
    KEY_POINT rgPoints[10];
    // The cap of 10 keeps PickKeyPoints within rgPoints when nMax is larger.
    const int n = PickKeyPoints(comp, rgPoints, std::min(nMax, 10));
    for (int i = 0; i < n; ++i)
        pOut[i] = comp.pImage->GetPixel(rgPoints[i].x, rgPoints[i].y);
    return n;
}

// The image and truth are read at the same index, so they must have the same dimensions.
double Spill(const CHalvicImage16& image, const CChannel16& truth, SCREEN eScreen)
{
    if (eScreen == SCREEN::GREY)
        return 0;
    double dSum = 0;
    uint64_t n = 0;
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
    {
        if (truth.m_pBits[i] < SPILL_MIN_ALPHA)
            continue;
        const CPixel16 p = image.m_pBits[i];
        // With green 40000, red 20000 and blue 30000 on a green screen the excess is 10000, or
        // about 0.153.
        const int nExcess = eScreen == SCREEN::GREEN ? int(p.g) - std::max(p.r, p.b) : int(p.b) - std::max(p.r, p.g);
        // Pixels without an excess add 0 but still count in the mean, and a negative difference
        // cannot cancel spill elsewhere.
        dSum += std::max(0, nExcess) / 65535.0;
        ++n;
    }
    // With no pixel covered enough, the result is 0 rather than a division by zero.
    return n == 0 ? 0 : dSum / n;
}
} // namespace ScreenComposite
