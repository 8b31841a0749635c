// CRoundSelTool: the ellipse selection tool, registry id 15. It drags like the rectangle tool; the ellipse inside the
// dragged box is filled directly with 3 x 3 samples a pixel, so its border carries ninths of full selection, and its
// outline serves only to show it. With Shift held and no selection the shape is a circle.
// Threads: as CPolygonSelTool; the fill runs its rows in helper-pool strips.
#pragma once

#include <cstdint>

#include "Src/Trevix/Tools/Selection/RectSelTool.h"

class CChannel8;

class CRoundSelTool : public CRectSelTool
{
public:
    CRoundSelTool() = default;

    // The ellipse's box and its outline of w + h + 2 points for the pointer at pt.
    void UpdateRect(wxPoint pt, wxMouseEvent& evt) override;
    // The ellipse of the last box on the canvas; false for a box of no area.
    bool BuildSelection(CChannel8* pOut) override;

    // Fills the ellipse inscribed in rc into pOut (which keeps its size): a pixel holds 255 * n / 9 for the n of its
    // nine sample points (a third of a pixel apart) that lie in the ellipse.
    // Pixels farther than one pixel from the box hold no sample inside, so only the box grown by one pixel is
    // walked; every other pixel is left as it is. Any thread.
    static void FillEllipse(const CRectI& rc, CChannel8* pOut);

    const CRectI& GetEllipseRect() const { return m_rcEllipse; }

private:
    CRectI m_rcEllipse; // the box of the ellipse of the last update, document pixels
};
