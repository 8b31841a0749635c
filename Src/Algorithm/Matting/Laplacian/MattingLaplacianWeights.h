// The matting-Laplacian weights shared by the relaxation solvers and the conjugate-gradient solver: per-window colour
// statistics on one principal colour component, and the weights of one pixel towards its 5x5 (or 3x3)
// neighbourhood. Pure functions on planes the caller owns; safe to call from several strips at once.
#pragma once

#include <cstdint>

class CHalvicImage16;
class CChannel16;
class CChannel8;

namespace MattingLaplacian
{
// Regulariser of every window's variance, in squared 16-bit units.
constexpr double WINDOW_EPSILON = 1000.0;
// Pixels of a 3x3 window.
constexpr int WINDOW_PIXELS = 9;
// Weights per pixel: the 5x5 neighbourhood, entry (dy + 2) * 5 + (dx + 2); entry 12 is the pixel itself.
constexpr int NEIGHBOURS = 25;
constexpr int CENTRE = 12;
// Bits of a spread sample: the principal component (0 blue, 1 green, 2 red) above, the deviation / 4 below.
constexpr int SPREAD_SHIFT = 14;
constexpr uint16_t SPREAD_MASK = (1u << SPREAD_SHIFT) - 1;

// For every pixel of rows [nFrom, nTo) taken as the centre of a 3x3 window (edge pixels repeated): the mean of the
// window's principal component into chMean and (component << 14) | (deviation / 4) into chSpread. The principal
// component has the largest range, ties going to red first and to blue before green. Both channels have the
// image's size.
void BuildWindowStats(const CHalvicImage16& img, CChannel16& chMean, CChannel16& chSpread, int nFrom, int nTo);
// The same values, built only for the pixels of rows [nFrom, nTo) whose chMask value is not nSkip (and some pixels
// between them); the others are left as they were. chMask has the image's size.
void BuildWindowStatsWhere(const CHalvicImage16& img, const CChannel8& chMask, uint8_t nSkip, CChannel16& chMean,
                           CChannel16& chSpread, int nFrom, int nTo);

// The unscaled Laplacian weights of pixel (x, y) towards its neighbours: each the sum over the windows holding both
// pixels (only the pixel's own window when bSingleWindow) of -(1 + (I_i - mu)(I_j - mu) / (sigma^2 + eps)) / 9;
// 0 for neighbours outside the image and, in single-window mode, outside the 3x3 core. Entry 12 is the negated sum
// of the other 24. The terms of every weight are added in the raster order of their windows, so the weight of i
// towards j equals that of j towards i bit for bit.
void ComputeWeights(const CHalvicImage16& img, const CChannel16& chMean, const CChannel16& chSpread, int x, int y,
                    bool bSingleWindow, double rgWeights[NEIGHBOURS]);
} // namespace MattingLaplacian
