// The alpha brush: add and erase, colour recovery, the smart edge and the option bar's two switches.
#include "Src/Mask/Tools/MaskFreePaint.h"

#include <algorithm>
#include <iterator>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskFreePaint::ITEM_RECOVER_COLOR, wxRect(120, 2, 170, 36), 1, "recovorgcolor", nullptr},
    {CMaskFreePaint::ITEM_SMART_EDGE, wxRect(290, 2, 170, 36), 1, "smartedge", nullptr},
};
constexpr uint32_t FULL_ALPHA = 65535;
constexpr uint32_t FULL_PAINT = 255;
// The recovery's blend weight is the new alpha's high byte.
constexpr int RECOVER_SHIFT = 8;
} // namespace

CMaskFreePaint::CMaskFreePaint()
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, L"MaskPaintTool");
}

bool CMaskFreePaint::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CMaskPaintTool::Create(nID, pIcon, pszName))
        return false;
    if (!MaskOptionBar::LoadCheckIcons(m_CheckIcons))
        return false;
    m_bRecoverColor = true;
    m_bSmartEdge = false;
    if (!MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/true))
        return false;
    ShowCheck(ITEM_RECOVER_COLOR, m_bRecoverColor);
    ShowCheck(ITEM_SMART_EDGE, m_bSmartEdge);
    return true;
}

void CMaskFreePaint::ShowCheck(uint32_t nItem, bool bChecked)
{
    MaskOptionBar::ShowCheck(m_Panel, nItem, m_CheckIcons, bChecked);
}

bool CMaskFreePaint::OnEnterTool()
{
    m_bAddMode = true;
    return CMaskPaintTool::OnEnterTool();
}

// ==================================================================== mode and cursor

bool CMaskFreePaint::IsShiftHeld() const
{
    const CRenderCore* pWnd = m_pView ? m_pView->GetTopWnd() : nullptr;
    return pWnd && pWnd->IsKeyHeld(WXK_SHIFT);
}

bool CMaskFreePaint::OnKeyStateChanged(wxKeyEvent& evt)
{
    // The release of Shift itself still reports Shift among the modifiers: the key's own event decides.
    UpdateStatus(evt.GetKeyCode() == WXK_SHIFT ? evt.GetEventType() == wxEVT_KEY_DOWN : evt.ShiftDown());
    return true;
}

void CMaskFreePaint::UpdateStatus(bool bShiftHeld)
{
    if (m_bPainting)
        return;
    m_bAddMode = !bShiftHeld;
    OnSetCursor();
}

int CMaskFreePaint::GetCursorType() const
{
    return m_bAddMode ? TOOL_CURSOR_PENCIL_ADD : TOOL_CURSOR_PENCIL_SUBTRACT;
}

void CMaskFreePaint::OnSetCursor()
{
    SetCursor(GetCursorType());
}

void CMaskFreePaint::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        if (pMes->wParam == ITEM_SMART_EDGE)
        {
            m_bSmartEdge = !m_bSmartEdge;
            ShowCheck(ITEM_SMART_EDGE, m_bSmartEdge);
        }
        else if (pMes->wParam == ITEM_RECOVER_COLOR)
        {
            m_bRecoverColor = !m_bRecoverColor;
            ShowCheck(ITEM_RECOVER_COLOR, m_bRecoverColor);
        }
    }
    CMaskPaintTool::ProcessMessage(pMes);
}

// ==================================================================== painting

void CMaskFreePaint::OnUpdateImage()
{
    if (!m_pDoc)
        return;
    // Each pixel follows from the stroke-start copy and its paint alone: only the last segment's paint changed, so
    // only its box needs walking.
    PaintRect(m_rcSegment);
    m_pDoc->SetContentChangedFlag(GetStrokeRect(m_rcSegment));
}

void CMaskFreePaint::PaintRect(const CRectI& rc)
{
    const CRectI rcWalk = GetStrokeRect(rc);
    if (rcWalk.width == 0)
        return;
    CHalvicImage16& work = m_pDoc->m_imgWork;
    const CHalvicImage16& source = m_pDoc->m_imgSource;
    if (source.m_nWidth != work.m_nWidth || source.m_nHeight != work.m_nHeight)
        return;
    const int l = rcWalk.x, r = rcWalk.Right();
    for (int y = rcWalk.y; y < rcWalk.Bottom(); ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        const CPixel16* pStart = m_StartImage.GetBuffer(0, y);
        const CPixel16* pSource = source.GetBuffer(0, y);
        CPixel16* pWork = work.GetBuffer(0, y);
        for (int x = l; x < r; ++x)
        {
            const uint32_t a = pPaint[x];
            if (a == 0)
                continue;
            const CPixel16& S = pStart[x];
            CPixel16& D = pWork[x];
            if (!m_bAddMode)
            {
                D.a = static_cast<uint16_t>(S.a * (FULL_PAINT - a) / FULL_PAINT);
                continue;
            }
            D.a = static_cast<uint16_t>((S.a * (FULL_PAINT - a) + a * FULL_ALPHA) / FULL_PAINT);
            if (m_bRecoverColor)
            {
                const uint32_t h = D.a >> RECOVER_SHIFT;
                const CPixel16& O = pSource[x];
                D.r = static_cast<uint16_t>((O.r * h + S.r * (FULL_PAINT - h)) / FULL_PAINT);
                D.g = static_cast<uint16_t>((O.g * h + S.g * (FULL_PAINT - h)) / FULL_PAINT);
                D.b = static_cast<uint16_t>((O.b * h + S.b * (FULL_PAINT - h)) / FULL_PAINT);
            }
        }
    }
}

void CMaskFreePaint::OnPaintEnd()
{
    UpdateStatus(IsShiftHeld());
    if (!m_pDoc)
        return;
    // The solve changed alpha up to the band's radius around the stroke: the step covers that too, so a redo or a
    // later replay brings the band back with the stroke.
    if (m_bSmartEdge)
        SolveStrokeBand();
    m_pDoc->SetContentChangedFlag();
}
