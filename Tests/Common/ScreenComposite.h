// Synthetic colour-key problems with a known answer: the object and alpha of SyntheticComposite (by default soft discs,
// thin strands and a semi-transparent band; or hair, motion blur or a veil) in front of a flat green, blue or grey
// screen, lit unevenly (by default 30 % darker in the corners) or evenly, the backdrop samples a user would pick, and
// the key-colour spill left on the object. Seeded, any size.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/SyntheticComposite.h"

namespace ScreenComposite
{
enum class SCREEN
{
    GREEN,
    BLUE,
    GREY,
};

// The share of the screen's light lost at the far corners of the usual composites.
constexpr double CORNER_FALLOFF = 0.30;

// A composite of nWidth x nHeight from nSeed with an object of kind eKind in front of the screen; pBack holds the lit
// screen, dFalloff of whose light is lost towards the corners (0: an evenly lit screen).
SyntheticComposite::COMPOSITE Make(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, SCREEN eScreen,
                                   double dFalloff = CORNER_FALLOFF,
                                   SyntheticComposite::KIND eKind = SyntheticComposite::KIND::MIXED);

// A pixel of the composite.
struct KEY_POINT
{
    int x = 0;
    int y = 0;
};
// The backdrop points PickKeySamples samples, in its order: up to nMax pixels whose true alpha is 0; the number
// written.
int PickKeyPoints(const SyntheticComposite::COMPOSITE& comp, KEY_POINT* pOut, int nMax);
// Up to nMax backdrop samples (pure backdrop pixels, alpha 0, spread along the border and the middle rows), as a user
// would pick them on the screen; the number written.
int PickKeySamples(const SyntheticComposite::COMPOSITE& comp, CPixel16* pOut, int nMax);

// Mean key-colour excess on the object (true alpha at least 0.1) of pImage, 0..1: for a green screen
// max(0, g - max(r, b)), for a blue one max(0, b - max(r, g)); 0 for grey.
double Spill(const CHalvicImage16& image, const CChannel16& truth, SCREEN eScreen);
} // namespace ScreenComposite
