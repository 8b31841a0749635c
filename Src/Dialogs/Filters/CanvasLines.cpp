// Axis-aligned one-pixel lines and frames on a canvas.
#include "Src/Dialogs/Filters/CanvasLines.h"

#include <algorithm>

namespace CanvasLines
{
namespace
{
// Offsets 0 to 3 take the colour, 4 to 7 are black, 8 to 11 take the colour again. The offset must
// not be negative.
CPixel8 DashColour(int nOffset, CPixel8 colour, bool bDashed)
{
    return bDashed && (nOffset / DASH_RUN) % 2 == 1 ? CPixel8(0, 0, 0, 255) : colour;
}
} // namespace

void Horizontal(CHalvicImage8& canvas, int x0, int x1, int y, CPixel8 colour, bool bDashed)
{
    if (!canvas.m_pBits || y < 0 || y >= static_cast<int>(canvas.m_nHeight))
        return;
    const int xFrom = std::max(x0, 0), xTo = std::min(x1, static_cast<int>(canvas.m_nWidth));
    // The dash offset counts from the unclipped x0, so clipping does not shift the pattern: with
    // x0 = -6, column 0 has offset 6 and is black. An empty or reversed range draws nothing.
    for (int x = xFrom; x < xTo; ++x)
        canvas.PutPixel(x, y, DashColour(x - x0, colour, bDashed));
}

void Vertical(CHalvicImage8& canvas, int x, int y0, int y1, CPixel8 colour, bool bDashed)
{
    if (!canvas.m_pBits || x < 0 || x >= static_cast<int>(canvas.m_nWidth))
        return;
    const int yFrom = std::max(y0, 0), yTo = std::min(y1, static_cast<int>(canvas.m_nHeight));
    for (int y = yFrom; y < yTo; ++y)
        canvas.PutPixel(x, y, DashColour(y - y0, colour, bDashed));
}

void Frame(CHalvicImage8& canvas, const wxRect& rc, CPixel8 colour)
{
    const int nRight = rc.x + rc.width, nBottom = rc.y + rc.height;
    // The line ends are exclusive, so the + 1 brings in the corner pixel: x 10 and width 5 cover
    // columns 10 to 15.
    Horizontal(canvas, rc.x, nRight + 1, rc.y, colour);
    Horizontal(canvas, rc.x, nRight + 1, nBottom, colour);
    Vertical(canvas, rc.x, rc.y, nBottom + 1, colour);
    Vertical(canvas, nRight, rc.y, nBottom + 1, colour);
}
} // namespace CanvasLines
