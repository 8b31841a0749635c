// The polygon selection tool: clicked corners and the right-button lasso, their outline and their polygon fill.
#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
// Gathers an outline in document points from clicks or a right-button drag and turns it into a
// filled canvas plane. Presses and moves extend m_rgPoints and set the end point m_ptCurrent;
// OnRender joins them on the overlay. Closing goes through the base's EndSelection, which calls
// BuildSelection and combines the plane with the document's selection. Whether m_rgPoints is
// empty, not m_bSelecting, decides what a press or move means. The render thread reads the
// outline, so changes take the view's lock.
const CPixel8 LINE_COLOUR(255, 255, 255, 255);
constexpr int LINE_WIDTH = 10; // tenths of a pixel
constexpr int STYLE_SOLID = 0;
constexpr int OPAQUE = 255;
// A closed outline needs its first point once more at the end: a triangle has four.
constexpr int CLOSED_TRIANGLE_POINTS = 4;
// Counted before BuildSelection repeats the first point, while CLOSED_TRIANGLE_POINTS is counted
// after it.
constexpr int MIN_CORNERS = 3;
} // namespace

bool CPolygonSelTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}

// ==================================================================== the outline

void CPolygonSelTool::AppendPoint(wxPoint p)
{
    if (!m_pEditView)
    {
        m_rgPoints.push_back(p);
        return;
    }
    // Adding a point can move the vector's storage, which must not happen while OnRender walks it
    // on the render thread.
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    m_rgPoints.push_back(p);
}

void CPolygonSelTool::ClearPoints()
{
    if (!m_pEditView)
    {
        m_rgPoints.clear();
        return;
    }
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    m_rgPoints.clear();
}

void CPolygonSelTool::RemoveLastPoint()
{
    if (m_rgPoints.empty())
        return;
    if (!m_pEditView)
    {
        m_rgPoints.pop_back();
        return;
    }
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    m_rgPoints.pop_back();
}

std::vector<wxPoint> CPolygonSelTool::GetPoints() const
{
    if (!m_pEditView)
        return m_rgPoints;
    // The returned copy is finished before the guard lets go, so the caller can use it without the
    // lock.
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    return m_rgPoints;
}

wxPoint CPolygonSelTool::GetCurrent() const
{
    if (!m_pEditView)
        return m_ptCurrent;
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    return m_ptCurrent;
}

void CPolygonSelTool::LockWheelZoom(bool bLock)
{
    // Repeated calls change nothing, so every path that ends a gesture may unlock without knowing
    // whether a lasso was being drawn, and the view is told only of real changes.
    if (bLock == m_bWheelLocked)
        return;
    m_bWheelLocked = bLock;
    if (m_pEditView)
        m_pEditView->SetWheelZoomLock(bLock);
}

bool CPolygonSelTool::IsNearFirstPoint(wxPoint pt) const
{
    if (m_rgPoints.empty())
        return false;
    // The comparison is made in view pixels, so the catch area keeps its size on screen at any
    // zoom. The test is strict: 2 pixels away closes, 3 does not.
    const wxPoint first = LogicToScreen(m_rgPoints.front());
    return std::abs(pt.x - first.x) < CLOSE_DISTANCE && std::abs(pt.y - first.y) < CLOSE_DISTANCE;
}

wxPoint CPolygonSelTool::CheckShiftAndAdjustPoint(wxPoint p, wxMouseEvent& evt) const
{
    // Before a gesture Shift selects MODE_ADD, and SetSelectType refuses changes during one.
    // MODE_NEW with Shift down therefore means the key was pressed after the first corner, as a
    // constraint.
    if (m_nSelectType != MODE_NEW || m_rgPoints.empty() || !evt.ShiftDown())
        return p;
    // From (100, 100), the point (130, 108) has a rise of 8, under 30 / 3, and becomes (130, 100).
    // The point (130, 120) fits neither flat nor steep and becomes (130, 130): the run is kept and
    // the rise set equal to it.
    const wxPoint q = m_rgPoints.back();
    const int ax = std::abs(p.x - q.x);
    const int ay = std::abs(p.y - q.y);
    if (ay < ax / 3)
        p.y = q.y;
    else if (ax < ay / 3)
        p.x = q.x;
    else
        p.y = p.y < q.y ? q.y - ax : q.y + ax;
    return p;
}

void CPolygonSelTool::SetCursorByType()
{
    SetCursorOfMode(m_bFreeHand ? TOOL_CURSOR_PENCIL : TOOL_CURSOR_LASSO);
}

// ==================================================================== painting (render thread, view lock held)

void CPolygonSelTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return;
    // Each pass draws the whole outline afresh, so the last one is wiped first, also when no
    // points are left.
    std::fill_n(pCanvas->m_pBits, pCanvas->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    if (m_rgPoints.empty())
        return;
    CImagePen pen;
    // The points are converted at every pass, so the outline stays on its document pixels when the
    // view scrolls or zooms.
    pen.MoveTo(LogicToScreen(m_rgPoints.front()));
    for (size_t i = 1; i < m_rgPoints.size(); ++i)
        pen.LineTo(pCanvas, LogicToScreen(m_rgPoints[i]), LINE_COLOUR, LINE_WIDTH, STYLE_SOLID, OPAQUE);
    // The last segment runs to the moving end point, so even a single corner shows a line.
    pen.LineTo(pCanvas, LogicToScreen(m_ptCurrent), LINE_COLOUR, LINE_WIDTH, STYLE_SOLID, OPAQUE);
}

// ==================================================================== gestures

bool CPolygonSelTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt)
{
    if (bLeft && m_rgPoints.empty())
    {
        const wxPoint p = ScreenToLogic(pt);
        BeginSelection();
        SetMouseCapture();
        AppendPoint(p);
        SetCurrent(p);
        m_bFreeHand = false;
        SetRedrawFlag();
    }
    else if (bLeft)
    {
        // The closing click adds no corner of its own; BuildSelection joins the last corner to the
        // first.
        if (IsNearFirstPoint(pt))
            EndSelection();
        else
        {
            const wxPoint p = CheckShiftAndAdjustPoint(ScreenToLogic(pt), evt);
            AppendPoint(p);
            SetCurrent(p);
            SetRedrawFlag();
        }
    }
    else if (!m_rgPoints.empty())
    {
        // Taking back the last corner abandons the polygon and lets go of the mouse.
        RemoveLastPoint();
        if (m_rgPoints.empty())
        {
            // With the gesture over, the Shift and Control keys can change the mode again.
            m_bSelecting = false;
            ReleaseMouseCapture();
        }
        // The end point is worked out again because Shift now measures from the corner before the
        // one removed.
        SetCurrent(CheckShiftAndAdjustPoint(ScreenToLogic(pt), evt));
        SetRedrawFlag();
    }
    else
    {
        // Set before SetCursorByType, which picks the pencil or the lasso picture by this flag.
        m_bFreeHand = true;
        const wxPoint p = ScreenToLogic(pt);
        BeginSelection();
        LockWheelZoom(true);
        SetMouseCapture();
        AppendPoint(p);
        SetCursorByType();
        SetCurrent(p);
    }
    return true;
}

bool CPolygonSelTool::OnButtonUp(bool bLeft, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // Only a lasso ends on release; a clicked polygon stays open for its next corner.
    if (!bLeft && m_bFreeHand)
    {
        EndSelection();
        LockWheelZoom(false);
    }
    m_bFreeHand = false;
    SetCursorByType();
    SetRedrawFlag();
    return true;
}

bool CPolygonSelTool::OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt)
{
    CSelectTool::OnMouseMove(evt, bLeftDown, ptLast, pt);
    // While the left button is down the end point stays where the press put it.
    if (bLeftDown)
        return true;
    if (m_rgPoints.empty())
    {
        SetCursorByType();
        return true;
    }
    if (!m_bFreeHand)
    {
        SetCurrent(CheckShiftAndAdjustPoint(ScreenToLogic(pt), evt));
        if (IsNearFirstPoint(pt))
            SetCursor(TOOL_CURSOR_LASSO_CLOSE, wxPoint());
        else
            SetCursorByType();
    }
    else
    {
        const wxPoint p = ScreenToLogic(pt);
        SetCurrent(p);
        // The list is known not to be empty here, so back() is valid.
        const wxPoint last = m_rgPoints.back();
        if (std::abs(p.x - last.x) > LASSO_STEP || std::abs(p.y - last.y) > LASSO_STEP)
            AppendPoint(p);
        SetCursorByType();
    }
    SetRedrawFlag();
    return true;
}

bool CPolygonSelTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // With fewer than 3 points BuildSelection drops the outline and nothing is selected.
    if (!m_rgPoints.empty())
        EndSelection();
    return true;
}

void CPolygonSelTool::OnLossCapture()
{
    // The base closes and selects the outline first; the lasso's own state is reset afterwards.
    CSelectTool::OnLossCapture();
    LockWheelZoom(false);
    m_bFreeHand = false;
}

void CPolygonSelTool::OnLeaveTool()
{
    // An unfinished outline is dropped: nothing of it stays on screen, and the mouse and the wheel are let go.
    ClearPoints();
    m_bSelecting = false;
    m_bFreeHand = false;
    if (IsMouseCapture())
        ReleaseMouseCapture();
    LockWheelZoom(false);
    ClearSelection();
}

// ==================================================================== the shape

bool CPolygonSelTool::BuildSelection(CChannel8* pOut)
{
    if (m_rgPoints.size() < size_t(MIN_CORNERS))
    {
        ClearPoints();
        return false;
    }
    // AppendPoint takes its point by value, so passing the front element is sound even if the
    // vector moves its storage. Corners (0, 0), (10, 0), (10, 10) become four points, the last
    // again (0, 0).
    if (m_rgPoints.front() != m_rgPoints.back())
        AppendPoint(m_rgPoints.front());
    if (!MakeCanvasPlane(pOut))
        return false;
    // An outline that returns to its start after two points encloses nothing: an empty shape.
    if (m_rgPoints.size() >= size_t(CLOSED_TRIANGLE_POINTS))
    {
        std::vector<CPointI> rgCorners;
        rgCorners.reserve(m_rgPoints.size());
        for (const wxPoint& p : m_rgPoints)
            rgCorners.emplace_back(p.x, p.y);
        if (!PolygonSelection(rgCorners.data(), int(rgCorners.size()), pOut))
            return false;
    }
    // An empty list is what lets the next left press start a new polygon.
    ClearPoints();
    return true;
}
