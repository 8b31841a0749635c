// The current object's harmless defaults and the services it asks of its edit view.
#include "Src/Trevix/Tools/PreviewObject.h"

#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Trevix/Edit/EditView.h"

void CPreviewObject::OnRender(CHalvicImage8* /*pCanvas*/, unsigned int /*now*/)
{
}

bool CPreviewObject::OnButtonDown(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CPreviewObject::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CPreviewObject::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CPreviewObject::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bLeftDown*/, wxPoint /*ptLast*/, wxPoint /*pt*/)
{
    return false;
}

bool CPreviewObject::OnKeyStateChanged(wxKeyEvent& /*evt*/)
{
    return false;
}

bool CPreviewObject::OnChar(unsigned short /*nCode*/, bool /*bKeyDown*/, wxKeyEvent& /*evt*/)
{
    return false;
}

bool CPreviewObject::InDisable()
{
    return m_bDisable;
}

bool CPreviewObject::OnEnter()
{
    return true;
}

void CPreviewObject::OnLeave()
{
}

void CPreviewObject::OnLossCapture()
{
}

unsigned int CPreviewObject::GetToolType()
{
    return TYPE_PREVIEW;
}

void CPreviewObject::SetMouseCapture()
{
    wxASSERT_MSG(m_pEditView, "m_pEditView");
    m_bCapture = true;
    if (m_pEditView)
        m_pEditView->SetMouseCapture();
}

void CPreviewObject::ReleaseMouseCapture()
{
    // Cleared first: the view's loss handler then knows the object let go itself.
    m_bCapture = false;
    if (m_pEditView)
        m_pEditView->ReleaseMouseCapture();
}

void CPreviewObject::SetRedrawFlag()
{
    if (m_pEditView)
        m_pEditView->GetOverlay().SetRedrawFlag();
}

void CPreviewObject::SetCursor(int nType, wxPoint /*ptHotSpot*/)
{
    ToolSetCursor(m_pEditView ? m_pEditView->GetTopWnd() : nullptr, nType);
}
