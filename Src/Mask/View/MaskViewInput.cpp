// The mask view's input: the gate that hands mouse and keys to the current tool, panning, the wheel and trackpad
// zoom, the cursor, installing a tool with its option bar, and scrolling for tools that draw near an edge.
#include "Src/Mask/View/MaskView.h"

#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Mask/Tools/MaskTool.h"

namespace
{
// Key events below this character code are controls, not characters a tool types.
constexpr int FIRST_PRINTABLE = 32;
} // namespace

// ==================================================================== the gate

bool CMaskView::IsRunBusy() const
{
    return m_pPageSeam && m_pPageSeam->IsRunBusy();
}

bool CMaskView::ToolGetsMouse(wxPoint pt) const
{
    // While a run is busy the tools get nothing: they would edit the images the run reads and writes.
    if (!m_pTool || IsSpaceHeld() || IsRunBusy())
        return false;
    return m_pTool->IsMouseCapture() || !GetSpriteUnderCursor(pt);
}

bool CMaskView::ToolGetsKeys() const
{
    return m_pTool && !IsRunBusy();
}

// ==================================================================== mouse

void CMaskView::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (ToolGetsMouse(pt))
    {
        m_bButtonDownTool = true;
        m_ptLast = ToShowArea(pt);
        if (m_pTool->OnButtonDown(true, m_ptLast, evt))
            return;
    }
    // A press no tool took drags the image, when there is more of it than the view shows. Not while a tool holds the
    // mouse (a busy run keeps its events from it): the pan's release would take the capture the tool relies on.
    const bool bToolHolds = m_pTool && m_pTool->IsMouseCapture();
    if (!GetSpriteUnderCursor(pt) && m_pDoc && m_rectPicture.Contains(pt) && CanDrag() && !m_bButtonDown && !bToolHolds)
    {
        SetMouseCapture();
        m_bButtonDown = true;
        m_ptPanAnchor = ClientToSrc(pt, /*bClamp=*/true);
    }
    CZoomableView::OnLButtonDown(pt, evt);
}

void CMaskView::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    m_bButtonDownTool = false;
    if (ToolGetsMouse(pt) && m_pTool->OnButtonUp(true, ToShowArea(pt), evt))
        return;
    if (m_bButtonDown)
    {
        m_bButtonDown = false;
        ReleaseMouseCapture();
        return;
    }
    CZoomableView::OnLButtonUp(pt, evt);
}

void CMaskView::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (ToolGetsMouse(pt))
    {
        m_bButtonDownTool = true;
        m_ptLast = ToShowArea(pt);
        if (m_pTool->OnButtonDown(false, m_ptLast, evt))
            return;
    }
    CZoomableView::OnRButtonDown(pt, evt);
}

void CMaskView::OnRButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    m_bButtonDownTool = false;
    if (ToolGetsMouse(pt) && m_pTool->OnButtonUp(false, ToShowArea(pt), evt))
        return;
    CZoomableView::OnRButtonUp(pt, evt);
}

void CMaskView::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    // Double clicks go to the tool over the image only, never to the view's controls.
    if (m_pTool && !IsSpaceHeld() && !IsRunBusy() && !GetSpriteUnderCursor(pt))
        m_pTool->OnDbClick(true, ToShowArea(pt), evt);
}

void CMaskView::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (ToolGetsMouse(pt))
    {
        // Keys reach the tool while the pointer is over its image.
        if (m_pTopWnd && m_pTopWnd->GetFocus() != this)
            m_pTopWnd->Focus(this, false);
        if (!evt.LeftIsDown())
            m_bButtonDownTool = false;
        const wxPoint p = ToShowArea(pt);
        if (p != m_ptLast && m_rectPicture.Contains(pt))
        {
            m_pTool->m_nLastMoveTime = Now();
            if (m_pTool->m_bShowOrgOnMove)
                SetOrgOpacity(MASK_ORG_OPACITY_FULL); // the render hook fades it out once the mouse rests
        }
        if (m_pTool->OnMouseMove(evt, m_bButtonDownTool, m_ptLast, p))
        {
            m_ptLast = p;
            return;
        }
    }
    m_ptLast = ToShowArea(pt);
    if (!GetSpriteUnderCursor(pt))
    {
        if (m_bButtonDown)
        {
            // The anchored source pixel stays under the pointer, to the nearest source pixel.
            const int dx = static_cast<int>((pt.x - m_rectPicture.x) / m_dRatio + 0.5);
            const int dy = static_cast<int>((pt.y - m_rectPicture.y) / m_dRatio + 0.5);
            CaculateRect(wxPoint(m_ptPanAnchor.x - dx, m_ptPanAnchor.y - dy));
        }
        OnSetCursor(pt);
    }
    CZoomableView::OnMouseMove(pt, evt);
}

void CMaskView::OnMouseWheel(wxPoint pt, short delta)
{
    if (!GetSpriteUnderCursor(pt) && !m_bWheelZoomLock)
        CZoomableView::OnMouseWheel(pt, delta);
    CMessageSprite::OnMouseWheel(pt, delta);
}

void CMaskView::OnTrackZoom(wxPoint pt, double factor)
{
    // The wheel lock is for the wheel only: a tool tracing an outline still lets the trackpad zoom.
    if (!GetSpriteUnderCursor(pt))
        CZoomableView::OnTrackZoom(pt, factor);
    CMessageSprite::OnTrackZoom(pt, factor);
}

bool CMaskView::OnSetCursor(wxPoint pt)
{
    if (ToolGetsMouse(pt))
        return true; // the tool sets its own cursors
    if (m_pTool && m_pTopWnd && IsRunBusy() && !GetSpriteUnderCursor(pt) && m_rectShow.Contains(pt))
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_WAIT);
        return true;
    }
    if (m_pDoc && m_rectPicture.Contains(pt) && CanDrag())
    {
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_PAN);
        return true;
    }
    return CZoomableView::OnSetCursor(pt);
}

void CMaskView::OnLossMouseCapture()
{
    // The window calls this for every release, the view's own ones included (a pan's end, a tool letting go, which
    // clears the tool's flag first): only a tool that still held the mouse has lost it.
    if (m_pTool && m_pTool->m_bCapture)
    {
        m_pTool->m_bCapture = false;
        m_pTool->OnLossCapture();
    }
    m_bButtonDownTool = false;
    // A pan whose release will never arrive ends here; otherwise moves without a button would go on dragging.
    m_bButtonDown = false;
}

// ==================================================================== keys

void CMaskView::OnKeyDown(wxKeyEvent& evt)
{
    if (ToolGetsKeys())
    {
        const int nCode = evt.GetKeyCode();
        if (nCode == KEY_SHIFT || nCode == KEY_CONTROL)
            m_pTool->OnKeyStateChanged(evt);
        else
            m_pTool->OnChar(static_cast<unsigned short>(nCode));
    }
    CZoomableView::OnKeyDown(evt);
}

void CMaskView::OnKeyUp(wxKeyEvent& evt)
{
    if (ToolGetsKeys())
    {
        const int nCode = evt.GetKeyCode();
        if (nCode == KEY_SHIFT || nCode == KEY_CONTROL)
            m_pTool->OnKeyStateChanged(evt);
    }
    CZoomableView::OnKeyUp(evt);
}

void CMaskView::OnChar(wxKeyEvent& evt)
{
    if (ToolGetsKeys())
    {
        const int nCode = evt.GetUnicodeKey() != WXK_NONE ? static_cast<int>(evt.GetUnicodeKey()) : evt.GetKeyCode();
        if (nCode >= FIRST_PRINTABLE)
            m_pTool->OnChar(static_cast<unsigned short>(nCode));
    }
    CZoomableView::OnChar(evt);
}

// ==================================================================== tools

bool CMaskView::SelectTool(CMaskTool* pTool)
{
    if (m_pTool)
        m_pTool->OnLeaveTool();
    if (m_pOptionBar)
    {
        RemoveChild(m_pOptionBar);
        m_pOptionBar = nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pTool = pTool;
    }
    m_bButtonDownTool = false;
    m_Overlay.SetInterface(nullptr, pTool);
    if (pTool)
    {
        m_Overlay.ShowSprite(true);
        if (pTool->m_pOptionBar)
        {
            pTool->m_pOptionBar->SetParent(this);
            AppendChild(pTool->m_pOptionBar);
            m_pOptionBar = pTool->m_pOptionBar;
            m_pOptionBar->MoveSprite(OptionBarRect(m_rectInParent.width));
        }
    }
    else
    {
        m_Overlay.ShowSprite(false);
    }
    m_Overlay.SetRedrawFlag();
    m_bRedraw = true;
    return true;
}

void CMaskView::TryMoveViewByOutsidePoint(wxPoint pt)
{
    CZoomableView::TryMoveViewByOutsidePoint(pt, AUTO_SCROLL_EDGE, AUTO_SCROLL_PAUSE_MS, m_fnPause);
}
