// Rasterises a closed polygon into an 8-bit selection mask with soft edges, from a 3 x 3 grid of sample points a
// pixel and the even-odd rule. A free function without state; any thread.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"

#include <cstdint>

class CChannel8;

// Abscissa that stands for "no crossing".
constexpr double POLYGON_NO_CROSSING = 1000000.0;

// One polygon edge with its crossings of the three sample rows of the pixel row being filled.
struct LINE
{
    double dTopY = 0;        // the smaller y of the two end points
    double dBottomY = 0;     // the larger y
    double dTopX = 0;        // x at the top end
    double dBottomX = 0;     // x at the bottom end
    double rgCross[3] = {POLYGON_NO_CROSSING, POLYGON_NO_CROSSING, POLYGON_NO_CROSSING};
    uint8_t rgCounted[3] = {0, 0, 0}; // set once the crossing has been counted in the current row
};

// Where the edge crosses the horizontal line at ordinate y: for dTopY <= y < dBottomY (top included, bottom
// excluded, so a vertex between two edges going the same way counts once) the interpolated x, otherwise and for a
// horizontal edge POLYGON_NO_CROSSING.
double GetLineXPos(const LINE& line, double y);

// Fills pChannel (its whole plane) with the polygon's mask: 0 outside, 255 inside, 28 c + 3 on the outline with c
// the number of the pixel's nine samples (offsets -0.33, 0, +0.33 around the centre) inside. Integer coordinates
// are pixel centres; the last of the nCount points repeats the first. False, channel untouched, when the outline is
// not closed, nCount is below 4, pPoints is null or the channel has no plane (or memory runs out).
bool PolygonSelection(const CPointI* pPoints, int nCount, CChannel8* pChannel);
