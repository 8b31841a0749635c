// The picture the window shows on a high-density screen: the canvas enlarged by 1.5 or 2 with fixed pixel patterns
// (a 2 x 2 source block becomes 3 x 3, a source pixel becomes 2 x 2), which keep hard interface edges sharp where a
// general resampler would blur them. Also the choice of the display scale. Display-free: the render thread and the
// tests call it alike.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

// Screens of at least this many pixels per inch get the canvas enlarged by 1.5, and from the second by 2.
constexpr int DISPLAY_PPI_SCALE_15 = 140;
constexpr int DISPLAY_PPI_SCALE_2 = 180;

// Window pixels per canvas pixel. When the window library already scales (a content scale factor above 1, as
// GTK does under GDK_SCALE), the canvas is composed at device resolution instead: the result is 1 / that factor, and
// the window draws the canvas with the factor as its device scale, so nothing is enlarged twice. Otherwise the
// screen's pixels per inch choose 1, 1.5 or 2.
double PickDisplayScale(int nPPI, double dContentScale);

// Whether a scale is one of the enlarging ones (1.5 or 2) that the fixed patterns serve.
bool IsScale15(double dScale);
bool IsScale2(double dScale);

// Enlarges the canvas block (x1, y1)-(x2, y2) of src (ends exclusive) by 1.5 or 2 into dst, from (nDstX, nDstY),
// over nWidth x nHeight destination pixels, which are first lowered to a multiple of 3 (1.5) or of 2 (2). Blue,
// green and red follow the patterns; alpha becomes 255.
//  x 1.5: source rows y1, y1 + 2, ... and columns x1, x1 + 2, ...; with P = (x, y), Q = (x + 1, y), R = (x, y'),
//         S = (x + 1, y'), y' = y + 1 inside the image (else y), the 3 x 3 block is
//             P            (P + Q) / 2                      Q
//             (P + R) / 2  ((P + R) / 2 + (Q + S) / 2) / 2  (Q + S) / 2
//             R            (R + S) / 2                      S
//         The source column advances only while it is below the image width - 2, so the last pair repeats at the
//         right edge.
//  x 2:   source pixel C with U above it, L left of it and UL left of U (each C's own row or column at the image's
//         top or left edge) becomes (UL + U + L + C) / 4, (U + C) / 2 over (L + C) / 2, C.
// Every source read stays inside src and every write inside dst, whatever the sizes. Returns the destination size
// drawn (after lowering and clipping).
wxSize UpscaleBlock(const CHalvicImage8& src, int x1, int y1, int x2, int y2, double dScale, CHalvicImage8& dst,
                    int nDstX, int nDstY, int nWidth, int nHeight);

// The enlarged picture of the whole window, kept up to date block by block: the window shows it where the display
// scale is 1.5 or 2. Render thread; the caller guards it with the window's paint lock.
class CScreenImage
{
public:
    // Redraws the window area that shows the canvas rectangle rect (canvas pixels) at dScale (1.5 or 2) for a window
    // of sizeWindow pixels, and returns that area (window pixels; empty when nothing was drawn). A block's window
    // edges are its canvas edges times the scale (the canvas's right and bottom edges map to the window's), so
    // blocks drawn one by one give the same picture as the whole canvas drawn at once. At scale 2 a block also
    // redraws the column to its right and the row below it, whose patterns read its last column and row. When the
    // window size changed, the picture is re-created at the new size and redrawn whole. False-free: a picture that
    // cannot be had draws nothing (an empty rect).
    wxRect Update(const CHalvicImage8& canvas, const wxRect& rect, double dScale, wxSize sizeWindow);
    const CHalvicImage8& Image() const { return m_bmpScreen; }
    void Free() { m_bmpScreen.Free(); }

private:
    CHalvicImage8 m_bmpScreen;
};
