// The current object's harmless defaults and the services it asks of its edit view.
#include "Src/Trevix/Tools/PreviewObject.h"

#include <cmath>

#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Trevix/Edit/View/EditView.h"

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

// Both conversions round to the nearest pixel with floor(v + 0.5), the zoomable view's rounding for points on the
// picture. Its truncation toward zero would fold the half pixel left of and above the picture's edge onto the
// first column and row (-0.7 + 0.5 truncates to 0), so a point beside the picture would read as one on it.
wxPoint CPreviewObject::ScreenToLogic(wxPoint pt) const
{
    if (!m_pEditView)
        return pt;
    const CSEditView& v = *m_pEditView;
    const wxPoint client = pt + v.GetRectShow().GetTopLeft();
    const double r = v.GetRatio();
    return wxPoint(v.m_rectSrcShow.x + static_cast<int>(std::floor((client.x - v.m_rectPicture.x) / r + 0.5)),
                   v.m_rectSrcShow.y + static_cast<int>(std::floor((client.y - v.m_rectPicture.y) / r + 0.5)));
}

wxPoint CPreviewObject::LogicToScreen(wxPoint pt) const
{
    if (!m_pEditView)
        return pt;
    const CSEditView& v = *m_pEditView;
    const double r = v.GetRatio();
    const wxPoint client(v.m_rectPicture.x + static_cast<int>(std::floor((pt.x - v.m_rectSrcShow.x) * r + 0.5)),
                         v.m_rectPicture.y + static_cast<int>(std::floor((pt.y - v.m_rectSrcShow.y) * r + 0.5)));
    return client - v.GetRectShow().GetTopLeft();
}

void CPreviewObject::SetCursor(int nType, wxPoint /*ptHotSpot*/)
{
    ToolSetCursor(m_pEditView ? m_pEditView->GetTopWnd() : nullptr, nType);
}
