// Deleting the selected part of a layer, the work of the edit view's delete command: a floating layer fades to
// transparency where the selection is set, the background layer is mixed toward a fill colour instead. Layer pixel
// (x, y) takes the selection value s at its canvas point (offset.x + x, offset.y + y); pixels outside the canvas,
// and pixels with s = 0, stay as they are. Integer arithmetic throughout:
//   erase: alpha = alpha * (255 - s) / 255
//   fill:  each of R, G, B = (fill * s + old * (255 - s)) / 255, alpha unchanged
// Rows run as strips on the helper pool (on this thread while the algorithm worker is busy). The caller holds the
// layer's lock.
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

// pFill null: erase to transparency; otherwise mix toward *pFill. False, the layer untouched, for an image or a
// selection without pixels, or when the strips cannot run.
bool DeleteSelectedPixels(CHalvicImage16* pLayer, CPointI ptOffset, const CChannel8& selection, const CPixel16* pFill);
