// CRectSelTool: the rectangle selection tool, registry id 2, and the base of the ellipse selection tool. Either button
// drags a rectangle from the press point to the pointer; the release (or a lost capture) selects it as a four-corner
// polygon, combined by the mode like every polygon selection. With Shift held and no selection the shape is a square.
// A second press during a drag is ignored.
// Threads: as CPolygonSelTool.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"

class CRectSelTool : public CPolygonSelTool
{
public:
    CRectSelTool() = default;

    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Pencil, pencil add, pencil subtract by the mode.
    void SetCursorByType() override;

    // The square (circle) constraint: with Shift held, a document and no selection, the longer side of the drag
    // shrinks to the shorter one, keeping its direction.
    void CheckRatio(wxPoint& pt, wxMouseEvent& evt) const;
    // Rebuilds the outline for the pointer at the document point pt.
    virtual void UpdateRect(wxPoint pt, wxMouseEvent& evt);

    wxPoint GetStart() const { return m_ptStart; }

protected:
    // The drag's rectangle from m_ptStart to pt, normalised to a positive width and height.
    CRectI DragRect(wxPoint pt) const;

    wxPoint m_ptStart{0, 0}; // document point where the drag started
};
