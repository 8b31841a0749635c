// The edit view's tool hosting: making an object current with its panel, the gate that hands it mouse and keys,
// panning, the hand cursor, Escape and Delete, a lost capture, and the tool's messages.
#include "Src/Trevix/Edit/View/EditView.h"

#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
// Key codes below this are controls; from it on, characters.
constexpr int FIRST_PRINTABLE = 32;

// The keys from 32 on that reach the object as key codes: Delete, End, Home, the arrows and Insert. Every other such
// key reaches it only as the character it types.
bool IsEditingKey(int nCode)
{
    return nCode == WXK_DELETE || (nCode >= WXK_END && nCode <= WXK_DOWN) || nCode == WXK_INSERT;
}
} // namespace

const wxRect CSEditView::TOOL_PANEL_RECT(300, 0, 400, 40);

// ==================================================================== the current object

void CSEditView::SetObject(CPreviewObject* pObject)
{
    m_pObject = pObject;
    m_nToolActive = pObject ? 1 : 0;
    m_bLeftHeld = false;
    // The object knows its view before the overlay (under its lock) hands it to the render thread, whose OnRender
    // reads the view.
    if (pObject)
        pObject->m_pEditView = this;
    m_Overlay.SetInterface(nullptr, pObject);
    if (m_pToolPanel)
    {
        // The render thread walks the child list under the render lock, which RemoveChild takes.
        RemoveChild(m_pToolPanel);
        m_pToolPanel = nullptr;
    }
    if (pObject)
    {
        m_Overlay.ShowSprite(true);
        m_CursorSprite.ShowSprite(true);
        // Only a registered tool's panel joins the view: another object's panel pointer is nothing the view knows.
        CTool* pTool = g_Tools.IsTool(pObject) ? static_cast<CTool*>(pObject) : nullptr;
        if (pTool && pTool->m_pPanel)
        {
            pTool->m_pPanel->SetParent(this);
            AppendChild(pTool->m_pPanel);
            m_pToolPanel = pTool->m_pPanel;
            m_pToolPanel->MoveSprite(TOOL_PANEL_RECT);
        }
    }
    else
    {
        m_Overlay.ShowSprite(false);
        m_CursorSprite.ShowSprite(false);
    }
    m_Overlay.SetRedrawFlag();
    UpdateScrollBar();
    // The selection panel shows only with a selection tool or none.
    UpdateInterface();
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_bRedraw = true;
}

// ==================================================================== the gate

bool CSEditView::ObjectGetsMouse(wxPoint pt, bool bSpaceMatters) const
{
    if (!m_pObject || (bSpaceMatters && IsSpaceHeld()))
        return false;
    return m_pObject->IsMouseCapture() || !GetSpriteUnderCursor(pt);
}

bool CSEditView::ViewHandlesMouse() const
{
    return !m_pObject || IsSpaceHeld();
}

wxPoint CSEditView::CursorCheckPoint() const
{
    return wxPoint(m_rectInParent.width / 2, m_rectInParent.height / 2);
}

// ==================================================================== mouse

void CSEditView::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    const wxPoint q = ToShowArea(pt);
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/true))
    {
        // Keys reach the object while the pointer is over the picture.
        if (m_pTopWnd && m_pTopWnd->GetFocus() != this)
            m_pTopWnd->Focus(this, false);
        if (!evt.LeftIsDown())
            m_bLeftHeld = false;
        const bool bTaken = m_pObject->OnMouseMove(evt, m_bLeftHeld, m_ptLastPointer, q);
        m_ptLastPointer = q;
        if (bTaken)
            return;
    }
    else
    {
        // Kept in show-area coordinates like every point the object gets: the next move it gets starts from here.
        m_ptLastPointer = q;
    }
    m_CursorSprite.ShowSprite(false);
    if (!GetSpriteUnderCursor(pt) && ViewHandlesMouse())
    {
        if (m_bButtonDown)
        {
            // The anchored image point stays under the pointer: across to the nearest image pixel, down truncated.
            const int dx = static_cast<int>((pt.x - m_rectPicture.x) / m_dRatio + 0.5);
            const int dy = static_cast<int>((pt.y - m_rectPicture.y) / m_dRatio);
            CaculateRect(wxPoint(m_ptPanAnchor.x - dx, m_ptPanAnchor.y - dy));
        }
        OnSetCursor(pt);
    }
    CZoomableView::OnMouseMove(pt, evt);
}

void CSEditView::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/true))
    {
        m_bLeftHeld = true;
        m_ptLastPointer = ToShowArea(pt);
        if (m_pObject->OnButtonDown(true, m_ptLastPointer, evt))
            return;
    }
    if (!GetSpriteUnderCursor(pt) && ViewHandlesMouse() && HasBitmap() && m_rectPicture.Contains(pt) && CanDrag() &&
        !m_bButtonDown)
    {
        SetMouseCapture();
        m_bButtonDown = true;
        m_ptPanAnchor = ClientToSrc(pt, /*bClamp=*/true);
    }
    CZoomableView::OnLButtonDown(pt, evt);
}

void CSEditView::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    m_bLeftHeld = false;
    // A pan's release ends the pan first: the press went to the pan, so the object (which the space bar let go of
    // the mouse meanwhile) must not take the release and leave the view panning with the mouse captured.
    if (m_bButtonDown)
    {
        m_bButtonDown = false;
        // An object that holds the mouse keeps it: the view's capture is then the object's as well.
        if (!m_pObject || !m_pObject->IsMouseCapture())
            ReleaseMouseCapture();
        return;
    }
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/true) && m_pObject->OnButtonUp(true, ToShowArea(pt), evt))
        return;
    CZoomableView::OnLButtonUp(pt, evt);
}

void CSEditView::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/false) && m_pObject->OnButtonDown(false, ToShowArea(pt), evt))
        return;
    CZoomableView::OnRButtonDown(pt, evt);
}

void CSEditView::OnRButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/false) && m_pObject->OnButtonUp(false, ToShowArea(pt), evt))
        return;
    CZoomableView::OnRButtonUp(pt, evt);
}

void CSEditView::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    // Children get no double clicks through the view, whatever the object answers.
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/false))
        m_pObject->OnDbClick(true, ToShowArea(pt), evt);
}

bool CSEditView::OnSetCursor(wxPoint pt)
{
    if (ObjectGetsMouse(pt, /*bSpaceMatters=*/true))
        return true; // the object sets its own cursors
    // The hand only over the picture itself: a control lying over it keeps its own cursor.
    if (ViewHandlesMouse() && !GetSpriteUnderCursor(pt) && HasBitmap() && m_rectPicture.Contains(pt) && CanDrag())
    {
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_PAN);
        return true;
    }
    return CZoomableView::OnSetCursor(pt);
}

void CSEditView::OnLossMouseCapture()
{
    // The window calls this for every release, the view's own ones included (a pan's end, an object letting go,
    // which clears its flag first): only an object that still held the mouse has lost it. A pan goes on: it ends at
    // the next left release over the view.
    if (m_pObject && m_pObject->IsMouseCapture())
    {
        m_pObject->m_bCapture = false;
        m_pObject->OnLossCapture();
    }
    CZoomableView::OnLossMouseCapture();
}

// ==================================================================== keys

void CSEditView::OnKeyDown(wxKeyEvent& evt)
{
    const int nCode = evt.GetKeyCode();
    bool bTaken = false;
    if (m_pObject)
    {
        if (nCode == WXK_SHIFT || nCode == WXK_CONTROL)
            bTaken = m_pObject->OnKeyStateChanged(evt);
        else if (nCode == WXK_ESCAPE)
        {
            // The palette puts the tool away (leave hooks, buttons) and makes the view drop it.
            if (CSEditPage* pPage = GetEditPage())
                pPage->GetToolPage().SelectTool(nullptr);
            return;
        }
        else if (nCode < FIRST_PRINTABLE || IsEditingKey(nCode))
            bTaken = m_pObject->OnChar(static_cast<unsigned short>(nCode), true, evt);
        if (nCode == WXK_SPACE)
            OnSetCursor(CursorCheckPoint()); // the hand shows as soon as the space bar goes down
    }
    if (!bTaken && nCode == WXK_DELETE)
        PostMessage(MSG_MENU_COMMAND, CMD_DELETE_SELECTION, 0, this);
    CZoomableView::OnKeyDown(evt);
}

void CSEditView::OnKeyUp(wxKeyEvent& evt)
{
    if (m_pObject)
    {
        const int nCode = evt.GetKeyCode();
        if (nCode == WXK_SHIFT || nCode == WXK_CONTROL)
            m_pObject->OnKeyStateChanged(evt);
        else if (nCode == WXK_SPACE)
            OnSetCursor(CursorCheckPoint());
    }
    CZoomableView::OnKeyUp(evt);
}

void CSEditView::OnChar(wxKeyEvent& evt)
{
    const wxChar ch = evt.GetUnicodeKey();
    if (m_pObject && ch != WXK_NONE && static_cast<int>(ch) >= FIRST_PRINTABLE)
        m_pObject->OnChar(static_cast<unsigned short>(ch), false, evt);
    CZoomableView::OnChar(evt);
}

// ==================================================================== messages

CTool* CSEditView::GetRegisteredTool() const
{
    return g_Tools.IsTool(m_pObject) ? static_cast<CTool*>(m_pObject) : nullptr;
}

bool CSEditView::IsToolMessage(const SPRITE_MES& mes) const
{
    CTool* pTool = GetRegisteredTool();
    if (!pTool)
        return false;
    if (!mes.pFrom)
        return mes.nMessage == MSG_ALGORITHM_PROGRESS;
    const CSprite* pPanel = pTool->m_pPanel;
    return pPanel && (mes.pFrom == pPanel || mes.pFrom->GetParent() == pPanel);
}

bool CSEditView::IsViewCommand(uint32_t nCommand)
{
    return (nCommand >= FIRST_RATIO_COMMAND && nCommand <= LAST_RATIO_COMMAND) ||
           (nCommand >= FIRST_SELECTION_COMMAND && nCommand <= LAST_SELECTION_COMMAND) || nCommand == CMD_VIEW_COPY;
}
