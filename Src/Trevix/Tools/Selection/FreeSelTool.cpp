// The free-hand selection tool: the lasso drawn with either button held.
#include "Src/Trevix/Tools/Selection/FreeSelTool.h"

#include <cstdlib>

#include "Lib/RenderWindow/Window/ToolCursor.h"

// Records the pointer's path between press and release as outline points, then has EndSelection
// turn them into a selection. The points, their painting and the polygon fill are inherited, so a
// press must clear what an earlier gesture left.
bool CFreeSelTool::OnButtonDown(bool /*bLeft*/, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_bSelecting)
        return true;
    ClearPoints();
    const wxPoint p = ScreenToLogic(pt);
    BeginSelection();
    SetMouseCapture();
    LockWheelZoom(true);
    AppendPoint(p);
    SetCurrent(p);
    SetRedrawFlag();
    return true;
}

bool CFreeSelTool::OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt)
{
    CSelectTool::OnMouseMove(evt, bLeftDown, ptLast, pt);
    SetCursorByType();
    if (!m_bSelecting)
        return true;
    const wxPoint p = ScreenToLogic(pt);
    const wxPoint last = m_rgPoints.empty() ? wxPoint(-1, -1) : m_rgPoints.back();
    // With LASSO_STEP at 1, a move from (10, 10) to (11, 11) adds no point, but one to (12, 10)
    // does.
    if (std::abs(p.x - last.x) > LASSO_STEP || std::abs(p.y - last.y) > LASSO_STEP)
    {
        AppendPoint(p);
        SetRedrawFlag();
    }
    SetCurrent(p);
    return true;
}

bool CFreeSelTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bSelecting)
    {
        // This also clears m_bSelecting, so a further release without a new press does nothing.
        EndSelection();
        LockWheelZoom(false);
        ReleaseMouseCapture();
        SetRedrawFlag();
    }
    return true;
}

bool CFreeSelTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return true;
}

void CFreeSelTool::SetCursorByType()
{
    SetCursorOfMode(TOOL_CURSOR_PENCIL);
}
