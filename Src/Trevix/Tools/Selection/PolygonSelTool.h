// CPolygonSelTool: the polygon selection tool, registry id 1, and the base of the rectangle, ellipse and free-hand
// selection tools, which reuse its outline, its painting, its polygon fill and its leaving. Left clicks place the
// corners one at a time (Shift snaps a new segment of a new selection to horizontal, vertical or 45 degrees); a click
// on the first corner, a double click or a lost capture closes the polygon; right clicks take corners back. With the
// right button held the pointer draws a free-hand lasso instead, closed when the button is released. Leaving the tool
// drops an unfinished outline, lets go of the mouse and puts the selection away as "Lastarea".
// Threads: main thread, but OnRender on the render thread while the view's lock is held; the outline and its end
// point change under that lock.
#pragma once

#include <vector>

#include "Src/Trevix/Tools/Selection/SelectTool.h"

class CPolygonSelTool : public CSelectTool
{
public:
    // A click this close to the first corner (view pixels, across and down) closes the polygon.
    static constexpr int CLOSE_DISTANCE = 3;
    // A lasso takes the pointer's position once it lies more than this many document pixels from its last point.
    static constexpr int LASSO_STEP = 1;

    CPolygonSelTool() = default;

    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The outline: every point after the first joined in order, then the segment to the outline's end.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    // The gesture ends as a release would end it; a lasso also gives the wheel back to the view.
    void OnLossCapture() override;
    // Drops an unfinished outline and the mouse, then puts the selection away as "Lastarea".
    void OnLeaveTool() override;
    // The polygon of the points (closed when the last differs from the first) on the canvas: 255 inside, the border
    // anti-aliased. Fewer than 3 points: no shape. The points are used up, except when the plane cannot be made.
    bool BuildSelection(CChannel8* pOut) override;
    // Clicked corners: lasso, lasso add, lasso subtract by the mode; a lasso: pencil, pencil add, pencil subtract.
    void SetCursorByType() override;

    // The Shift constraint of a new corner p of a new selection: the segment from the last corner turns horizontal
    // (its rise under a third of its run), vertical (the other way round) or diagonal at 45 degrees.
    wxPoint CheckShiftAndAdjustPoint(wxPoint p, wxMouseEvent& evt) const;

    // A copy of the outline's points (document points) and its end.
    std::vector<wxPoint> GetPoints() const;
    wxPoint GetCurrent() const;
    bool IsFreeHand() const { return m_bFreeHand; }

protected:
    // Changes of the outline, under the view's lock.
    void AppendPoint(wxPoint p);
    void ClearPoints();
    void RemoveLastPoint();
    // The view's wheel zoom locked while a lasso is drawn; released once, whatever ends the lasso.
    void LockWheelZoom(bool bLock);
    // Whether the view point lies within CLOSE_DISTANCE of the first point.
    bool IsNearFirstPoint(wxPoint pt) const;

    std::vector<wxPoint> m_rgPoints; // document points of the outline under construction
    bool m_bFreeHand = false;        // the outline is a lasso drawn with the right button
    bool m_bWheelLocked = false;     // this tool locked the view's wheel zoom
};
