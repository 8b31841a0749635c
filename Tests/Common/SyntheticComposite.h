// Synthetic matting problems with a known answer: textured foreground F and background B, an alpha of one of a few
// kinds (soft discs with 1-2 px strands and a semi-transparent band; hair; motion blur; a veil), and the composite
// I = a F + (1 - a) B; trimaps from the true alpha; and the metrics of the public alpha-matting benchmark on the
// unknown pixels. Seeded, any size, the same on every platform (std::mt19937 bits only).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace SyntheticComposite
{
// Trimap values.
constexpr uint8_t TRIMAP_BACK = 0;
constexpr uint8_t TRIMAP_UNKNOWN = 128;
constexpr uint8_t TRIMAP_FORE = 255;

struct COMPOSITE
{
    std::unique_ptr<CHalvicImage16> pImage;  // the composite, opaque
    std::unique_ptr<CHalvicImage16> pFore;   // F, opaque
    std::unique_ptr<CHalvicImage16> pBack;   // B, opaque
    std::unique_ptr<CChannel16> pAlpha;      // the true alpha, 0..65535
};

// What the alpha of a composite shows.
enum class KIND
{
    MIXED,       // three soft-edged discs, 1-2 px strands and a horizontal band of alpha 0.5
    HAIR,        // a close-up: a head cut by the lower edge, strands 1-3 px wide fanning out over most of the frame
    MOTION_BLUR, // a disc and a turned bar, each smeared along a direction of its own over 8 px or more
    VEIL,        // a soft-edged disc half behind a light veil of alpha 0.2-0.5 with folds and soft edges
};

// A composite of nWidth x nHeight (at least 16 x 16) from nSeed; null members when memory runs out. Pixels are
// sampled at their centres, so the alpha is exact for the composite.
COMPOSITE Make(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, KIND eKind = KIND::MIXED);

// Trimap from the true alpha: unknown within nRadius pixels (square neighbourhood) of every partly covered pixel and
// of every edge between 0 and 65535, else foreground (65535) or background (0).
std::unique_ptr<CChannel8> MakeTrimap(const CChannel16& alpha, int nRadius);
// The smallest radius whose trimap has at least dFraction of its pixels unknown (at most nMaxRadius).
int RadiusForUnknownFraction(const CChannel16& alpha, double dFraction, int nMaxRadius = 64);
// Fraction of trimap pixels that are unknown.
double UnknownFraction(const CChannel8& trimap);
// The solver mask of a trimap: 255 where known, 0 where unknown.
std::unique_ptr<CChannel8> SolverMask(const CChannel8& trimap);
// A starting alpha from a trimap: 65535, 0, and nUnknownValue in the unknown band.
std::unique_ptr<CChannel16> TrimapAlpha(const CChannel8& trimap, uint16_t nUnknownValue = 32768);

// A stroke through the object's opaque core, as (x, y) points from left to right: in every nStep-th column the middle
// of the rows whose whole square of nReach pixels around is opaque (alpha 65535), where that middle is such a row
// too; a column without one adds no point.
std::vector<std::pair<int, int>> CorePath(const CChannel16& alpha, int nReach, int nStep);

struct METRICS
{
    double dSAD = 0;      // sum of |a - a*| over the unknown pixels, alpha on 0..1, divided by 1000
    double dMSE = 0;      // mean of (a - a*)^2 over the unknown pixels, alpha on 0..1
    double dGradient = 0; // sum of (|grad a| - |grad a*|)^2 (Gaussian derivatives, sigma 1.4) over them, / 1000
    double dForeError = 0;// mean squared error of F (0..1 per component) where a* > 0 among them; 0 without F
    uint32_t nUnknown = 0;
};
// Metrics of alpha (and of the estimated foreground pFore against pForeTruth when both are given) on the unknown
// pixels of trimap.
METRICS Measure(const CChannel16& alpha, const CChannel16& truth, const CChannel8& trimap,
                const CHalvicImage16* pFore = nullptr, const CHalvicImage16* pForeTruth = nullptr);
} // namespace SyntheticComposite
