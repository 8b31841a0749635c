// Limiting a change to a mask: an image that an algorithm changed in place is taken back toward the unchanged copy
// made before the change wherever a canvas-sized mask (a selection or a saved mask) is not fully set. Used after a
// modal run of an algorithm on a layer and after a filter's preview.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"

class CChannel8;
class CHalvicImage16;

// For each pixel (x, y) of pResult whose canvas position (x + ptOffset.x, y + ptOffset.y) lies on the mask, with
// mask value m there: m = 255 keeps the result; m = 0 takes the whole pixel (alpha included) from pOriginal; in
// between, blue, green and red become c + (o - c) * (255 - m) / 255 in integers truncated toward zero (c the result,
// o the original) while alpha keeps the result. Pixels off the mask keep the result. False, with nothing changed,
// when an argument is missing or empty, or when the two images differ in width or height.
bool RestoreOutsideMask(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, const CChannel8* pMask,
                        CPointI ptOffset);
// The same on the result's rows nFrom .. nTo - 1 alone (clamped to the image), so that strips of a large image can
// share the work; the same checks and refusals.
bool RestoreOutsideMaskRows(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, const CChannel8* pMask,
                            CPointI ptOffset, int nFrom, int nTo);
