// One-pixel lines along the axes, written straight into a canvas (no blending, clipped to it), as the filter
// dialogs' own controls draw their frames and grids. A dashed line alternates runs of the colour and of black.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

namespace CanvasLines
{
constexpr int DASH_RUN = 4;

// Columns [x0, x1) of row y; with bDashed every second run of DASH_RUN pixels (from x0) is black.
void Horizontal(CHalvicImage8& canvas, int x0, int x1, int y, CPixel8 colour, bool bDashed = false);
// Rows [y0, y1) of column x, dashed as Horizontal.
void Vertical(CHalvicImage8& canvas, int x, int y0, int y1, CPixel8 colour, bool bDashed = false);
// The outline of rc whose right and bottom sides lie on the first column and row after it (x + width, y + height).
void Frame(CHalvicImage8& canvas, const wxRect& rc, CPixel8 colour);
} // namespace CanvasLines
