// Drawing the shown part of a picture into a view at a zoom ratio: the part is scaled to its size on screen (2 x 2
// point samples averaged per output pixel below ratio 1, the nearest pixel otherwise) and blended, centred in the
// view's show area. One routine for every zoomable view that shows an 8-bit picture, and its form for a 16-bit one.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

// Point samples a side of one output pixel when the ratio shrinks the picture.
constexpr int ZOOM_SHRINK_SAMPLES = 2;

// The size of a source part of w x h at the ratio: floor(w * ratio + 0.5) by floor(h * ratio + 0.5), w and h
// themselves when the ratio is 1 within 1e-5, at least 1 each.
wxSize ZoomedPartSize(int nWidth, int nHeight, double dRatio);

// Scales rcSrc of src to ZoomedPartSize and blends it with its own alpha (the canvas alpha blended too) onto
// pCanvas, centred in rcArea and clipped to the canvas; *pDisplay receives where it landed, in canvas coordinates.
// Output pixel (x, y) samples source columns rcSrc.x + k * rcSrc.width / (w * n) for k = x * n .. x * n + n - 1,
// rows alike, n being the samples a side. False, nothing drawn, without the sprite engine's blend tables, for
// empty images, a ratio that is not a positive number, rcSrc empty or not inside the source, or when memory cannot
// be had.
bool DrawZoomedPart(const CHalvicImage8& src, const wxRect& rcSrc, double dRatio, const wxRect& rcArea,
                    CHalvicImage8* pCanvas, wxRect* pDisplay);
// The same for a 16-bit working image: the samples (and the means below ratio 1) are taken in linear light and
// converted for display (sRGB) before they are blended, as FastSubSampleResize16 with the display conversion does.
bool DrawZoomedPart16(const CHalvicImage16& src, const wxRect& rcSrc, double dRatio, const wxRect& rcArea,
                      CHalvicImage8* pCanvas, wxRect* pDisplay);
