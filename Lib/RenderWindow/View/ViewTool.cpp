// The tools' shared defaults and the services their view gives them.
#include "Lib/RenderWindow/View/ViewTool.h"

#include <algorithm>
#include <cmath>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"

namespace
{
// A view offset in document pixels, rounded as the adapter chose.
int RoundOffset(double v, bool bNearest)
{
    // The two modes differ only where v + 0.5 is negative and not whole: v = -0.7 gives
    // floor(-0.2) = -1, while the cast drops the fraction and gives 0.
    return bNearest ? static_cast<int>(std::floor(v + 0.5)) : static_cast<int>(v + 0.5);
}
} // namespace

void CViewTool::OnRender(CHalvicImage8* /*pCanvas*/, unsigned int /*now*/)
{
}

bool CViewTool::OnButtonDown(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CViewTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CViewTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    return false;
}

bool CViewTool::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bButtonDown*/, wxPoint /*ptLast*/, wxPoint /*pt*/)
{
    return false;
}

bool CViewTool::OnKeyStateChanged(wxKeyEvent& /*evt*/)
{
    return false;
}

bool CViewTool::OnEnterTool()
{
    return true;
}

void CViewTool::OnLeaveTool()
{
}

void CViewTool::OnLossCapture()
{
}

void CViewTool::ProcessMessage(wxSharedPtr<SPRITE_MES> /*pMes*/)
{
}

bool CViewTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    StoreIdentity(nID, pIcon, pszName, MAX_NAME_CHARS);
    return true;
}

void CViewTool::StoreIdentity(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName, int nNameChars)
{
    m_nID = nID;
    // Only the pointer is kept, so the icon must stay alive as long as GetIcon may be used.
    m_pIcon = pIcon;
    // The smaller limit wins, so an adapter's larger nNameChars cannot run past m_szName; a null
    // name is stored as an empty one.
    sscpy(m_szName, std::min(nNameChars, MAX_NAME_CHARS), pszName ? pszName : L"");
}

// ==================================================================== services

void CViewTool::SetRedrawFlag()
{
    if (CSOverlay* pOverlay = GetHostOverlay())
        pOverlay->SetRedrawFlag();
}

void CViewTool::SetMouseCapture()
{
    // Set even without a view, so IsMouseCapture reports what the tool asked for.
    m_bCapture = true;
    if (CZoomableView* pView = GetHostView())
        pView->SetMouseCapture();
}

void CViewTool::ReleaseMouseCapture()
{
    // Cleared first: the view's loss handler then knows the tool let go itself.
    m_bCapture = false;
    if (CZoomableView* pView = GetHostView())
        pView->ReleaseMouseCapture();
}

wxPoint CViewTool::ScreenToLogic(wxPoint pt) const
{
    const CZoomableView* pView = GetHostView();
    if (!pView)
        return pt;
    const bool bNearest = m_rounding == Rounding::Nearest;
    // Tools work relative to the show area, m_rectPicture is in client coordinates, so the show
    // area's corner is added first.
    const wxPoint client = pt + pView->GetRectShow().GetTopLeft();
    const double r = pView->GetRatio();
    // Only the offset from the picture's edge is rounded, then the shown part's origin is added.
    // With the show area at x = 100, picture at 120, shown part from 30 and ratio 2, pt.x = 41
    // becomes client 141, offset 10.5, document column 41.
    return wxPoint(pView->m_rectSrcShow.x + RoundOffset((client.x - pView->m_rectPicture.x) / r, bNearest),
                   pView->m_rectSrcShow.y + RoundOffset((client.y - pView->m_rectPicture.y) / r, bNearest));
}

wxPoint CViewTool::LogicToScreen(wxPoint pt) const
{
    const CZoomableView* pView = GetHostView();
    if (!pView)
        return pt;
    const bool bNearest = m_rounding == Rounding::Nearest;
    const double r = pView->GetRatio();
    // With the same numbers column 41 gives 120 + 22 = 142, less 100 is 42: a round trip may shift
    // a view point.
    const wxPoint client(pView->m_rectPicture.x + RoundOffset((pt.x - pView->m_rectSrcShow.x) * r, bNearest),
                         pView->m_rectPicture.y + RoundOffset((pt.y - pView->m_rectSrcShow.y) * r, bNearest));
    return client - pView->GetRectShow().GetTopLeft();
}

std::unique_lock<std::recursive_mutex> CViewTool::LockView() const
{
    CZoomableView* pView = GetHostView();
    // The caller must keep the returned lock in a named variable, since a discarded temporary
    // unlocks at once. The mutex is recursive, so a thread already holding it can lock again.
    return pView ? std::unique_lock<std::recursive_mutex>(pView->m_csLock) : std::unique_lock<std::recursive_mutex>();
}

void CViewTool::SetCursor(int nType)
{
    const CZoomableView* pView = GetHostView();
    ToolSetCursor(pView ? pView->GetTopWnd() : nullptr, nType);
}
