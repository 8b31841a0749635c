// A filter's result laid over the unfiltered image it was made from, as a layer in a blend mode and at an opacity
// lies over its background: how the filter dialogs blend each preview before its mask limits it. Row ranges, so
// strips of a large image can share the work; no state, any thread.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// The opacity, in percent, at which the blended pixel replaces the original's colour completely.
constexpr int RESULT_FULL_OPACITY = 100;

// For each pixel of rows nFrom .. nTo - 1 (clamped to the image) of pResult, with u the original's pixel and f the
// result's: b = BlendPixel(u, f, nMode) (u the backdrop, f the source, BlendMode.h). Blue, green and red become b's
// at RESULT_FULL_OPACITY, else (b * nOpacity + u * (100 - nOpacity)) / 100 in integers, truncated; the result's
// alpha stays. An opacity outside 0 .. 100 counts as the nearest end. False, with nothing changed, when an image is
// missing or empty or the two differ in width or height.
bool BlendResultRows(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, int nMode, int nOpacity, int nFrom,
                     int nTo);
