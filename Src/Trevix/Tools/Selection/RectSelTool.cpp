// The rectangle selection tool: the drag, the square constraint and the rectangle's outline.
#include "Src/Trevix/Tools/Selection/RectSelTool.h"

#include <cstdlib>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"

// Turns a drag into a closed rectangle outline that the inherited BuildSelection fills. Press and
// move both go through the virtual UpdateRect, which rebuilds the outline from m_ptStart, so a
// derived shape replaces only that step. The release calls EndSelection on the outline of the last
// update and ignores its own position.
bool CRectSelTool::OnButtonDown(bool /*bLeft*/, wxPoint pt, wxMouseEvent& evt)
{
    if (m_bSelecting)
        return true;
    ClearPoints();
    m_ptStart = ScreenToLogic(pt);
    BeginSelection();
    SetMouseCapture();
    UpdateRect(m_ptStart, evt);
    SetRedrawFlag();
    return true;
}

bool CRectSelTool::OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt)
{
    CSelectTool::OnMouseMove(evt, bLeftDown, ptLast, pt);
    SetCursorByType();
    if (m_bSelecting)
        UpdateRect(ScreenToLogic(pt), evt);
    return true;
}

bool CRectSelTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bSelecting)
    {
        EndSelection();
        ReleaseMouseCapture();
        SetRedrawFlag();
    }
    return true;
}

bool CRectSelTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return true;
}

void CRectSelTool::SetCursorByType()
{
    SetCursorOfMode(TOOL_CURSOR_PENCIL);
}

void CRectSelTool::CheckRatio(wxPoint& pt, wxMouseEvent& evt) const
{
    COVDoc* pDoc = GetDoc();
    // With a selection present Shift is left to mean adding, so the drag stays free.
    if (!evt.ShiftDown() || !pDoc || pDoc->GetCurSelection())
        return;
    // A drag from (10, 10) to (50, -10) has sides 40 and 20, so x is pulled back to 30 and the
    // corner becomes (30, -10).
    const int ax = std::abs(pt.x - m_ptStart.x);
    const int ay = std::abs(pt.y - m_ptStart.y);
    if (ax > ay)
        pt.x = pt.x > m_ptStart.x ? m_ptStart.x + ay : m_ptStart.x - ay;
    else
        pt.y = pt.y > m_ptStart.y ? m_ptStart.y + ax : m_ptStart.y - ax;
}

CRectI CRectSelTool::DragRect(wxPoint pt) const
{
    CRectI rc(m_ptStart.x, m_ptStart.y, pt.x - m_ptStart.x, pt.y - m_ptStart.y);
    NormalizeRect(rc);
    return rc;
}

void CRectSelTool::UpdateRect(wxPoint pt, wxMouseEvent& evt)
{
    ClearPoints();
    CheckRatio(pt, evt);
    wxPoint ptCurrent = pt;
    if (pt != m_ptStart)
    {
        const CRectI rc = DragRect(pt);
        // A drag without width or height leaves no points, so BuildSelection finds no shape.
        if (rc.width != 0 && rc.height != 0)
        {
            for (const wxPoint& p : {wxPoint(rc.Left(), rc.Top()), wxPoint(rc.Right(), rc.Top()),
                                     wxPoint(rc.Right(), rc.Bottom()), wxPoint(rc.Left(), rc.Bottom()),
                                     wxPoint(rc.Left(), rc.Top())})
                AppendPoint(p);
            // The fifth point already closes the outline, so the end point sits on it and
            // OnRender's last segment has no length.
            ptCurrent = wxPoint(rc.Left(), rc.Top());
        }
    }
    SetCurrent(ptCurrent);
    SetRedrawFlag();
}
