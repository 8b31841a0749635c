// The modify-selection tool: building, closing and applying outlines that raise or lower the working alpha.
#include "Src/Mask/Tools/ModifySelectTool.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
const MASK_OPTION_ITEM ITEMS[] = {
    {CModifySelectTool::ITEM_RECOVER_COLOR, wxRect(0, 2, 170, 36), 1, "recovorgcolor", nullptr},
    {CModifySelectTool::ITEM_SMART_EDGE, wxRect(170, 2, 170, 36), 1, "smartedge", nullptr},
};
constexpr uint32_t FULL_ALPHA = 65535;
constexpr uint32_t FULL_COVER = 255;
constexpr uint8_t CHANGED = 255;
// The recovery's blend weight is the new alpha's high byte.
constexpr int RECOVER_SHIFT = 8;

CPointI ToImage(wxPoint pt)
{
    return CPointI(pt.x, pt.y);
}

uint16_t Blend(uint32_t nPhoto, uint32_t nWork, uint32_t h)
{
    return static_cast<uint16_t>((nPhoto * h + nWork * (FULL_COVER - h)) / FULL_COVER);
}
} // namespace

// The outline is drawn over the result it corrects: moving over the photo does not show the original.
CModifySelectTool::CModifySelectTool() = default;

bool CModifySelectTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CMaskSelectTool::Create(nID, pIcon, pszName) || !MaskOptionBar::LoadCheckIcons(m_CheckIcons) ||
        !MaskOptionBar::Create(m_Panel, *this, BAR_ID, BAR_WIDTH) ||
        !MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/true))
        return false;
    m_bSmartEdge = true;
    m_bRecoverColor = true;
    ShowCheck(ITEM_RECOVER_COLOR, m_bRecoverColor);
    ShowCheck(ITEM_SMART_EDGE, m_bSmartEdge);
    return true;
}

void CModifySelectTool::ShowCheck(uint32_t nItem, bool bChecked)
{
    MaskOptionBar::ShowCheck(m_Panel, nItem, m_CheckIcons, bChecked);
}

void CModifySelectTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        if (pMes->wParam == ITEM_RECOVER_COLOR)
        {
            m_bRecoverColor = !m_bRecoverColor;
            ShowCheck(ITEM_RECOVER_COLOR, m_bRecoverColor);
        }
        else if (pMes->wParam == ITEM_SMART_EDGE)
        {
            m_bSmartEdge = !m_bSmartEdge;
            ShowCheck(ITEM_SMART_EDGE, m_bSmartEdge);
        }
    }
    CMaskSelectTool::ProcessMessage(pMes);
}

// ==================================================================== entering and leaving

bool CModifySelectTool::OnEnterTool()
{
    if (!CMaskSelectTool::OnEnterTool() || !m_pDoc)
        return false;
    {
        const auto lock = LockView();
        m_Outline.Cancel();
        m_Outline.SetFreeHand(false);
    }
    // Until the pointer first moves while idle the keys are unknown: the tool raises.
    m_bAddMode = true;
    m_rcLastStep = CRectI();
    CMaskHistory* pHistory = m_pView ? m_pView->GetHistory() : nullptr;
    if (pHistory && pHistory->GetTotalStep() == 0)
        TellIfNotRecorded(pHistory->Backup(MASK_HIS_FULL, Str("start"), 0, nullptr));
    return m_ChangedMap.Create(m_pDoc->m_imgWork.m_nWidth, m_pDoc->m_imgWork.m_nHeight);
}

void CModifySelectTool::OnLeaveTool()
{
    // The base would end (and so apply) the outline: leaving the tool drops it instead.
    if (m_bSelecting)
        DropOutline();
    m_ChangedMap.Free();
    m_chSelection.Free();
}

// ==================================================================== mode and cursor

void CModifySelectTool::UpdateStatus(bool bShift, bool bCtrl)
{
    m_bAddMode = bShift;
    SetFreeHand(bCtrl);
    UpdateCursor();
}

int CModifySelectTool::GetCursorType() const
{
    if (m_Outline.IsNearStart())
        return TOOL_CURSOR_LASSO_CLOSE;
    if (m_bAddMode)
        return m_Outline.IsFreeHand() ? TOOL_CURSOR_PENCIL_ADD : TOOL_CURSOR_LASSO_ADD;
    return m_Outline.IsFreeHand() ? TOOL_CURSOR_PENCIL_SUBTRACT : TOOL_CURSOR_LASSO_SUBTRACT;
}

bool CModifySelectTool::OnKeyStateChanged(wxKeyEvent& evt)
{
    if (!m_bSelecting)
    {
        bool bShift = false, bCtrl = false;
        HeldKeys(evt, &bShift, &bCtrl);
        UpdateStatus(bShift, bCtrl);
    }
    return true;
}

// ==================================================================== mouse

bool CModifySelectTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (bLeft)
    {
        // Ctrl while idle only shows the traced cursors: a left press always clicks an outline.
        if (!m_bSelecting)
        {
            SetFreeHand(false);
            BeginSelection();
        }
        if (m_bSelecting && !m_Outline.IsFreeHand())
        {
            if (m_Outline.IsNearStart())
            {
                EndSelection();
            }
            else
            {
                const auto lock = LockView();
                m_Outline.AddVertex(ToImage(ScreenToLogic(pt)));
            }
        }
    }
    else if (m_bSelecting && !m_Outline.GetVertices().empty())
    {
        TakeBackVertex();
    }
    else
    {
        SetFreeHand(true);
        BeginSelection();
    }
    SetRedrawFlag();
    return true;
}

bool CModifySelectTool::OnButtonUp(bool bLeft, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    const bool bTrace = m_bSelecting && m_Outline.IsFreeHand();
    if (bTrace)
    {
        EndSelection();
        SetRedrawFlag();
    }
    // After a left release, or a trace's end, a press builds a clicked outline until Ctrl is read again.
    if (bLeft || bTrace)
        SetFreeHand(false);
    if (!bLeft && bTrace)
        UpdateCursor();
    return true;
}

bool CModifySelectTool::OnMouseMove(wxMouseEvent& evt, bool /*bButtonDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    const CPointI p = ToImage(ScreenToLogic(pt));
    if (!m_bSelecting)
    {
        {
            const auto lock = LockView();
            m_Outline.MovePointer(p, 0);
        }
        UpdateStatus(evt.ShiftDown(), evt.ControlDown());
        SetRedrawFlag();
        return true;
    }
    TrackOutline(pt);
    return true;
}

// ==================================================================== the outline's begin and end

void CModifySelectTool::EndSelection()
{
    CMaskSelectTool::EndSelection();
    if (CloseIntoSelection())
        ApplyMask();
    m_chSelection.Free();
    SetRedrawFlag();
}

// ==================================================================== the outline into the alpha

void CModifySelectTool::ApplyMask()
{
    m_rcLastStep = CRectI();
    if (!m_pDoc)
        return;
    CHalvicImage16& work = m_pDoc->m_imgWork;
    const CHalvicImage16& source = m_pDoc->m_imgSource;
    const int W = static_cast<int>(work.m_nWidth);
    const int H = static_cast<int>(work.m_nHeight);
    if (!work.m_pBits || !m_chSelection.m_pBits || m_chSelection.m_nWidth != work.m_nWidth ||
        m_chSelection.m_nHeight != work.m_nHeight || source.m_nWidth != work.m_nWidth ||
        source.m_nHeight != work.m_nHeight)
        return;
    if ((m_ChangedMap.m_nWidth != work.m_nWidth || m_ChangedMap.m_nHeight != work.m_nHeight) &&
        !m_ChangedMap.Create(work.m_nWidth, work.m_nHeight))
        return;
    std::fill_n(m_ChangedMap.m_pBits, m_ChangedMap.m_nbyteSize, uint8_t(0));

    int nCoverLeft = W, nCoverTop = H;
    // The changed pixels' box: the band solve needs no more of the image than this grown by the band.
    int nLeft = W, nTop = H, nRight = 0, nBottom = 0;
    for (int y = 0; y < H; ++y)
    {
        const uint8_t* pCover = m_chSelection.GetBuffer(0, y);
        const CPixel16* pSource = source.GetBuffer(0, y);
        CPixel16* pWork = work.GetBuffer(0, y);
        uint8_t* pChanged = m_ChangedMap.GetBuffer(0, y);
        for (int x = 0; x < W; ++x)
        {
            const uint32_t c = pCover[x];
            if (c == 0)
                continue;
            CPixel16& D = pWork[x];
            const uint32_t A = D.a;
            uint32_t nNew;
            if (m_bAddMode)
            {
                nNew = (c * FULL_ALPHA + A * (FULL_COVER - c)) / FULL_COVER;
                if (m_bRecoverColor)
                {
                    const uint32_t h = nNew >> RECOVER_SHIFT;
                    const CPixel16& S = pSource[x];
                    D.r = Blend(S.r, D.r, h);
                    D.g = Blend(S.g, D.g, h);
                    D.b = Blend(S.b, D.b, h);
                }
            }
            else
            {
                nNew = A * (FULL_COVER - c) / FULL_COVER;
            }
            D.a = static_cast<uint16_t>(nNew);
            nCoverLeft = std::min(nCoverLeft, x);
            nCoverTop = std::min(nCoverTop, y);
            if (nNew != A)
            {
                pChanged[x] = CHANGED;
                nLeft = std::min(nLeft, x);
                nTop = std::min(nTop, y);
                nRight = std::max(nRight, x + 1);
                nBottom = std::max(nBottom, y + 1);
            }
        }
    }
    // The step reaches the image's last column and row from the first covered ones.
    CRectI rcStep = nCoverLeft < W ? CRectI(nCoverLeft, nCoverTop, W - nCoverLeft, H - nCoverTop) : CRectI();
    if (m_bSmartEdge && nRight > nLeft &&
        MaskBandSolve::SolveBand(source, work, m_ChangedMap, CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop),
                                 m_fnRunSolve))
    {
        // The solve changed alpha up to the band's radius left of and above the covered area too: the step takes
        // that in, so a redo or a later replay brings the band back with the outline.
        const CRectI rcBand = MaskBandSolve::BandRect(rcStep, W, H);
        rcStep = CRectI(rcBand.x, rcBand.y, W - rcBand.x, H - rcBand.y);
    }
    m_pDoc->SetContentChangedFlag();
    if (rcStep.width <= 0 || rcStep.height <= 0)
        return;
    m_rcLastStep = rcStep;
    if (CMaskHistory* pHistory = m_pView ? m_pView->GetHistory() : nullptr)
        TellIfNotRecorded(pHistory->Backup(MASK_HIS_REGION, Str("hisMaskSel"), 0, &rcStep));
}
