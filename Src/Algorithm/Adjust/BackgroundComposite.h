// Putting an extracted object and its drop shadow on a generated background, the two ways the generated-background
// dialog needs: the preview, written straight into the background (the shadow darkens it, the object goes over it by
// its alpha, the background's alpha is kept), and the object-and-shadow layer that OK adds above the background
// (the object over the shadow by Porter-Duff "over", so the flattened document shows what the preview showed).
// Places are canvas positions of top-left corners. Rows run as helper-pool strips; any thread.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace BackgroundComposite
{
// Inside pOut (the background, changed in place), in this order: every pixel that the shadow covers has its blue,
// green and red scaled by (65535 - shadow alpha) / 65535; then every pixel the object covers gets
// c = (a c_object + c (65535 - a)) / 65535 for blue, green and red, a being the object pixel's alpha (integer
// arithmetic, truncated). Alpha is never written. Either image may be null or empty (nothing of it is drawn), and
// either may lie partly or wholly outside. False for a null or empty background.
bool ComposePreview(CHalvicImage16* pOut, const CHalvicImage16* pShadow, CPointI ptShadow,
                    const CHalvicImage16* pObject, CPointI ptObject);

// pOut becomes the rcUnion-sized layer of the object (top-left at ptObject) over the shadow (at ptShadow), canvas
// positions made relative to rcUnion's top-left; outside its image each is transparent black. Each pixel is the
// Porter-Duff "over" of the object pixel on the shadow pixel, rounded: an object alpha of 0 gives the shadow pixel and
// 65535 the object pixel exactly. False (pOut untouched) for an empty union, a null object or no memory; a null or
// empty shadow counts as transparent everywhere.
bool ComposeObjectOverShadow(CHalvicImage16* pOut, const CRectI& rcUnion, const CHalvicImage16* pShadow,
                             CPointI ptShadow, const CHalvicImage16* pObject, CPointI ptObject);

// One pixel of ComposeObjectOverShadow.
CPixel16 ObjectOverShadow(CPixel16 object, CPixel16 shadow);
} // namespace BackgroundComposite
