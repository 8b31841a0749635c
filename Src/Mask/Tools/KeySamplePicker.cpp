// The colour-key sample picker: packing the clicked point and handing it to the page.
#include "Src/Mask/Tools/KeySamplePicker.h"

#include <wx/debug.h>

#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
constexpr uint32_t COORD_MASK = 0xFFFF;
constexpr int Y_SHIFT = 16;
} // namespace

CColorPicker::CColorPicker()
{
    m_bShowOrgOnMove = true;
}

uint32_t CColorPicker::PackPoint(wxPoint pt)
{
    // Each coordinate is masked before the two are joined, so a negative x cannot spill into the
    // bits of y: (3, 2) packs to 3 + 2 x 65536 = 131075, and x = -1 becomes 65535.
    return (uint32_t(pt.x) & COORD_MASK) | ((uint32_t(pt.y) & COORD_MASK) << Y_SHIFT);
}

wxPoint CColorPicker::UnpackPoint(int64_t lParam)
{
    // The cast keeps the low 32 bits, so a sign-extended parameter unpacks to the same point.
    const uint32_t n = static_cast<uint32_t>(lParam);
    return wxPoint(static_cast<int>(n & COORD_MASK), static_cast<int>((n >> Y_SHIFT) & COORD_MASK));
}

bool CColorPicker::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        return true;
    wxASSERT_MSG(m_pView && m_pView->m_pPage, "m_pView && m_pView->m_pPage");
    // The assertion only reports; this test is what prevents the null access.
    if (!m_pView || !m_pView->m_pPage)
        return true;
    m_pView->m_pPage->PostMessage(MSG_KEY_SAMPLE_PICKED, 0, PackPoint(ScreenToLogic(pt)), m_pView);
    return true;
}

bool CColorPicker::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bButtonDown*/, wxPoint /*ptLast*/, wxPoint /*pt*/)
{
    SetCursor(TOOL_CURSOR_PEN);
    return true;
}

bool CColorPicker::OnEnterTool()
{
    return true;
}

void CColorPicker::OnLeaveTool()
{
    // The mode is read through the pointer now, so the value stored at leaving counts.
    if (m_pView && m_pnSavedShowMode)
        m_pView->SetShowMode(*m_pnSavedShowMode);
}
