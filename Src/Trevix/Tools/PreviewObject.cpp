// The current object's harmless defaults and the edit view as the host of the shared tool services.
#include "Src/Trevix/Tools/PreviewObject.h"

#include "Src/Trevix/Edit/View/EditView.h"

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

unsigned int CPreviewObject::GetToolType()
{
    return TYPE_PREVIEW;
}

CZoomableView* CPreviewObject::GetHostView() const
{
    return m_pEditView;
}

CSOverlay* CPreviewObject::GetHostOverlay() const
{
    return m_pEditView ? &m_pEditView->GetOverlay() : nullptr;
}
