// The selection tools' shared base: the mode keys, the gesture's start and end and the combination.
#include "Src/Trevix/Tools/Selection/SelectTool.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
// Whether any sample of the plane is above 0.
bool HasSelectedPixel(const CChannel8& ch)
{
    // A plane without samples counts as having nothing selected.
    const uint8_t* p = ch.m_pBits;
    return p && std::any_of(p, p + ch.m_nbyteSize, [](uint8_t v) { return v != 0; });
}
} // namespace

bool CSelectTool::OnEnterTool()
{
    // Entering starts from a known state, whatever gesture or mode the tool was left in.
    m_bSelecting = false;
    m_nSelectType = MODE_NEW;
    return true;
}

unsigned int CSelectTool::GetToolType()
{
    return TYPE_SELECT_TOOL;
}

COVDoc* CSelectTool::GetDoc() const
{
    return m_pEditView ? m_pEditView->GetDoc() : nullptr;
}

void CSelectTool::SetCurrent(wxPoint pt)
{
    if (!m_pEditView)
    {
        m_ptCurrent = pt;
        return;
    }
    // OnRender reads the end point on the render thread under this same lock.
    std::lock_guard<std::recursive_mutex> viewLock(m_pEditView->m_csLock);
    m_ptCurrent = pt;
}

bool CSelectTool::MakeCanvasPlane(CChannel8* pOut) const
{
    const COVDoc* pDoc = GetDoc();
    if (!pOut || !pDoc || pDoc->m_sizeCavas.width <= 0 || pDoc->m_sizeCavas.height <= 0 ||
        !pOut->Create(uint32_t(pDoc->m_sizeCavas.width), uint32_t(pDoc->m_sizeCavas.height)))
        return false;
    // The plane must start at zero because a fill may write only near its shape, as FillEllipse
    // does.
    std::memset(pOut->m_pBits, 0, pOut->m_nbyteSize);
    return true;
}

// ==================================================================== mode and cursor

void CSelectTool::SetSelectType(int nType)
{
    // The mode is fixed once a gesture runs, so keys pressed during the drag cannot change how its
    // shape is combined.
    if (!m_bSelecting)
        m_nSelectType = nType;
}

bool CSelectTool::OnKeyStateChanged(wxKeyEvent& evt)
{
    // The key that went down or up counts as held or not, whatever the event's modifiers say: some window systems
    // report the modifiers as they were before the key.
    const bool bDown = evt.GetEventType() == wxEVT_KEY_DOWN;
    const bool bShift = evt.GetKeyCode() == WXK_SHIFT ? bDown : evt.ShiftDown();
    const bool bControl = evt.GetKeyCode() == WXK_CONTROL ? bDown : evt.ControlDown();
    // With both keys held no branch applies and the mode stays as it was.
    if (bShift && !bControl)
        SetSelectType(MODE_ADD);
    else if (bControl && !bShift)
        SetSelectType(MODE_SUBTRACT);
    else if (!bShift && !bControl)
        SetSelectType(MODE_NEW);
    SetCursorByType();
    return true;
}

void CSelectTool::SetCursorOfMode(int nFirstType)
{
    // The three cursor types of a family must follow one another in the order of the modes, since
    // the mode is added to the first.
    if (m_nSelectType >= MODE_NEW && m_nSelectType <= MODE_SUBTRACT)
        SetCursor(nFirstType + m_nSelectType, wxPoint());
}

void CSelectTool::SetCursorByType()
{
    SetCursorOfMode(TOOL_CURSOR_LASSO);
}

bool CSelectTool::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bLeftDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    // The show area's corner turns the view point back into a client point: with the corner at
    // (40, 30), (-5, 10) becomes (35, 40).
    if (m_pEditView)
        m_pEditView->TryMoveViewByOutsidePoint(pt + m_pEditView->GetRectShow().GetTopLeft());
    return false;
}

void CSelectTool::OnLossCapture()
{
    EndSelection();
}

// ==================================================================== the gesture

bool CSelectTool::BuildSelection(CChannel8* /*pOut*/)
{
    return false;
}

void CSelectTool::BeginSelection()
{
    // A new selection removes the old one at the press; adding and subtracting keep it, as
    // EndSelection combines the shape with it.
    if (m_nSelectType == MODE_NEW)
        ClearSelection();
    m_bSelecting = true;
}

void CSelectTool::ClearSelection()
{
    if (!m_pEditView)
        return;
    m_pEditView->ClearSelection();
    m_pEditView->UpdateView();
}

void CSelectTool::EndSelection()
{
    COVDoc* pDoc = GetDoc();
    wxASSERT_MSG(pDoc, "the selection tool's view has no document");
    if (pDoc)
    {
        CChannel8 shape;
        // The shape is built before any lock is taken, so the locks cover only the combination. An
        // empty shape leaves the document's selection untouched and does not mark it changed.
        if (BuildSelection(&shape) && HasSelectedPixel(shape))
        {
            {
                // The render lock is taken before the document's lock; keep this order, as two
                // threads taking them in opposite orders could deadlock.
                CRenderLock render(m_pEditView->GetTopWnd());
                std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
                CChannel8& selection = pDoc->m_chSelection;
                // Taking a shape from no selection leaves none (the channel operation alone would select the shape).
                if (m_nSelectType == MODE_SUBTRACT)
                {
                    if (selection.m_pBits)
                        selection -= &shape;
                }
                else if (m_nSelectType == MODE_ADD)
                    selection += &shape;
                else
                    selection.DuplicateFrom(&shape);
            }
            pDoc->SetContentChangedFlag();
        }
    }
    // The gesture ends here even when there is no document or no shape. A clicked polygon relies
    // on this to free the mouse, since its closing click does not release it itself.
    m_bSelecting = false;
    ReleaseMouseCapture();
    if (m_pEditView)
        m_pEditView->UpdateTaskbarMenu();
}
