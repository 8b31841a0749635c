// The mask-level curve of the matting parameter pages: a curve box over a histogram of the last result's alpha that
// reshapes every extraction's alpha. Both parameter pages start their box as the identity and, after each successful
// run, show the run's alpha in the histogram and pass the result's alpha through the curve.
// Threads: main thread (the box draws on the render thread under its own lock, which the swap of its source holds).
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Filters/CurveBox.h"

namespace MaskLevelCurve
{
// The alpha thumbnail's long side.
constexpr int THUMB_SIDE = 512;

// The box's points become the two end points on the corners (the white one coloured white), then its histogram and
// curve are rebuilt: the identity.
void SetIdentity(CCurveBox& box);
// The thumbnail size of a result: the longer side THUMB_SIDE, the shorter scaled alike (integer division); 0 x 0 for
// an empty size.
wxSize ThumbnailSize(int nWidth, int nHeight);
// After a successful run: a grey thumbnail of the result's alpha (the fast bilinear resize) becomes the box's
// histogram source and the box is redrawn; then, also when no thumbnail could be made, every pixel's alpha of the
// result goes through the box's curve. So the histogram shows the alpha before the curve. Nothing without pixels; a
// box without its curve leaves the alpha alone.
void ApplyToResult(CCurveBox& box, CHalvicImage16& thumb, CHalvicImage16* pResult);
} // namespace MaskLevelCurve
