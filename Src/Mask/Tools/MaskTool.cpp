// The mask tools' common state, the services the view gives them and the one line they draw with.
#include "Src/Mask/Tools/MaskTool.h"

#include <array>
#include <cstdlib>
#include <vector>


#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
// A tool's line: one pixel wide (tenths of a pixel), solid, opaque: a white line with a black rim, the same line
// shifted one pixel to either side.
constexpr int LINE_WIDTH_TENTHS = 10;

// The two shifts of a segment's rim, across its direction. The lines are anti-aliased over half a pixel, so along a
// slanted segment a rim shifted straight down would lie half under the white's soft edge: segments steeper than
// 1 in 2 and flatter than 2 in 1 take the diagonal shifts across them, which lie a whole pixel and a half away.
std::array<wxPoint, 2> RimShifts(wxPoint d)
{
    const int ax = std::abs(d.x);
    const int ay = std::abs(d.y);
    if (ax >= 2 * ay)
        return {wxPoint(0, -1), wxPoint(0, 1)};
    if (ay >= 2 * ax)
        return {wxPoint(-1, 0), wxPoint(1, 0)};
    // Down-right and up-left segments take the anti-diagonal; the others the diagonal.
    if ((d.x > 0) == (d.y > 0))
        return {wxPoint(1, -1), wxPoint(-1, 1)};
    return {wxPoint(1, 1), wxPoint(-1, -1)};
}
constexpr int SOLID = 0;
constexpr unsigned short KEY_ESCAPE = 27;
constexpr int OPAQUE = 255;
const CPixel8 LINE_LIGHT(255, 255, 255, 255);
const CPixel8 LINE_DARK(0, 0, 0, 255);
} // namespace

CMaskTool::CMaskTool() : CViewTool(Rounding::TowardZero)
{
}

bool CMaskTool::OnChar(unsigned short /*nCode*/)
{
    return false;
}

int CMaskTool::GetToolType()
{
    return 0;
}

// ==================================================================== services

CZoomableView* CMaskTool::GetHostView() const
{
    return m_pView;
}

CSOverlay* CMaskTool::GetHostOverlay() const
{
    return m_pView ? &m_pView->GetOverlay() : nullptr;
}

void CMaskTool::CheckTool(bool bChecked)
{
    if (!m_pToolControl)
        return;
    if (m_nControlKind == CONTROL_PANEL)
    {
        static_cast<CPanelSprite*>(m_pToolControl)->CheckItem(m_nID, bChecked);
    }
    else if (m_nControlKind == CONTROL_BUTTON)
    {
        CSButton* pButton = static_cast<CSButton*>(m_pToolControl);
        pButton->Check(bChecked);
        if (!bChecked)
            pButton->OnLossMouseCapture(); // drops the pressed look
    }
}

void CMaskTool::DrawContrastLine(CHalvicImage8* pCanvas, const wxPoint* rgPoints, size_t nPoints, bool bClosed)
{
    if (!pCanvas || !pCanvas->m_pBits || !rgPoints || nPoints < 2)
        return;
    // A pen of its own, as every drawing has.
    CImagePen pen;
    const size_t nSegments = bClosed ? nPoints : nPoints - 1;
    // The whole dark rim first, then the light line over its middle, so no dark segment covers a light one where
    // two segments meet.
    for (size_t i = 0; i < nSegments; ++i)
    {
        const wxPoint a = rgPoints[i];
        const wxPoint b = rgPoints[(i + 1) % nPoints];
        for (const wxPoint& shift : RimShifts(b - a))
        {
            pen.MoveTo(a + shift);
            pen.LineTo(pCanvas, b + shift, LINE_DARK, LINE_WIDTH_TENTHS, SOLID, OPAQUE);
        }
    }
    pen.MoveTo(rgPoints[0]);
    for (size_t i = 1; i <= nSegments; ++i)
        pen.LineTo(pCanvas, rgPoints[i % nPoints], LINE_LIGHT, LINE_WIDTH_TENTHS, SOLID, OPAQUE);
}

// ==================================================================== CMaskSelectTool

bool CMaskSelectTool::OnEnterTool()
{
    m_bSelecting = false;
    return true;
}

void CMaskSelectTool::OnLeaveTool()
{
    if (m_bSelecting)
        EndSelection();
}

void CMaskSelectTool::EndSelection()
{
    m_bSelecting = false;
    ReleaseMouseCapture();
}

bool CMaskSelectTool::OnChar(unsigned short nCode)
{
    if (nCode != KEY_ESCAPE)
        return false;
    if (m_bSelecting)
    {
        DropOutline();
        SetRedrawFlag();
    }
    return true;
}

bool CMaskSelectTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bSelecting && !m_Outline.GetVertices().empty())
        EndSelection();
    return true;
}

void CMaskSelectTool::DropOutline()
{
    m_bSelecting = false;
    {
        const auto lock = LockView();
        m_Outline.Cancel();
    }
    ReleaseMouseCapture();
}

void CMaskSelectTool::TakeBackVertex()
{
    bool bAbandoned = false;
    {
        const auto lock = LockView();
        bAbandoned = m_Outline.TakeBack();
    }
    if (bAbandoned)
        DropOutline();
}

void CMaskSelectTool::SetFreeHand(bool bFreeHand)
{
    const auto lock = LockView();
    m_Outline.SetFreeHand(bFreeHand);
}

int CMaskSelectTool::GetCursorType() const
{
    return m_Outline.GetCursorType();
}

void CMaskSelectTool::UpdateCursor()
{
    SetCursor(GetCursorType());
}

void CMaskSelectTool::HeldKeys(const wxKeyEvent& evt, bool* pShift, bool* pCtrl)
{
    const int nCode = evt.GetKeyCode();
    const bool bDown = evt.GetEventType() == wxEVT_KEY_DOWN;
    *pShift = nCode == WXK_SHIFT ? bDown : evt.ShiftDown();
    *pCtrl = nCode == WXK_CONTROL ? bDown : evt.ControlDown();
}

void CMaskSelectTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    const std::vector<CPointI> rgDraw = m_Outline.DrawPoints();
    if (rgDraw.size() < 2)
        return;
    std::vector<wxPoint> rgScreen;
    rgScreen.reserve(rgDraw.size());
    for (const CPointI& p : rgDraw)
        rgScreen.push_back(LogicToScreen(wxPoint(p.x, p.y)));
    DrawContrastLine(pCanvas, rgScreen.data(), rgScreen.size(), /*bClosed=*/false);
}

bool CMaskSelectTool::CloseIntoSelection()
{
    std::vector<CPointI> rgClosed;
    {
        const auto lock = LockView();
        rgClosed = m_Outline.Close();
    }
    return !rgClosed.empty() && m_pDoc && m_pDoc->m_imgWork.m_pBits &&
           m_chSelection.Create(m_pDoc->m_imgWork.m_nWidth, m_pDoc->m_imgWork.m_nHeight) &&
           PolygonSelection(rgClosed.data(), static_cast<int>(rgClosed.size()), &m_chSelection);
}

void CMaskSelectTool::TrackOutline(wxPoint pt)
{
    int nTolerance = 0;
    if (!m_Outline.IsFreeHand())
    {
        nTolerance = CMaskOutline::CloseTolerance(1.0);
        if (m_pView)
        {
            // The view takes points of its own client area; the tool's are relative to the display area.
            const wxRect rcShow = m_pView->GetRectShow();
            m_pView->TryMoveViewByOutsidePoint(wxPoint(pt.x + rcShow.x, pt.y + rcShow.y));
            nTolerance = CMaskOutline::CloseTolerance(m_pView->GetRatio());
        }
    }
    const wxPoint p = ScreenToLogic(pt);
    {
        const auto lock = LockView();
        m_Outline.MovePointer(CPointI(p.x, p.y), nTolerance);
    }
    UpdateCursor();
    SetRedrawFlag();
}

void CMaskSelectTool::BeginSelection()
{
    {
        const auto lock = LockView();
        m_Outline.Begin(m_Outline.IsFreeHand());
    }
    m_bSelecting = true;
    m_chSelection.Free();
    SetMouseCapture();
}
