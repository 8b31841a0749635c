// The in/out outline tool and its free-hand variant: building, closing and applying outlines.
#include "Src/Mask/Tools/MaskInOutPolygon.h"

#include <memory>
#include <mutex>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
// Changes the point type only; callers convert from window to document coordinates with
// ScreenToLogic first.
CPointI ToImage(wxPoint pt)
{
    return CPointI(pt.x, pt.y);
}
} // namespace

// Moving over the photo shows the original, so the outline follows what the photo shows.
CMaskInOutPolygon::CMaskInOutPolygon()
{
    m_bShowOrgOnMove = true;
}

bool CMaskInOutPolygon::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskSelectTool::Create(nID, pIcon, pszName) && m_AutoApply.Create(*this);
}

// ==================================================================== entering and leaving

bool CMaskInOutPolygon::OnEnterTool()
{
    m_AutoApply.Enter(m_pDoc);
    {
        // The lock covers just the reset of the outline and is released before the base's
        // OnEnterTool runs.
        const auto lock = LockView();
        m_Outline.Cancel();
        m_Outline.Reset();
    }
    return CMaskSelectTool::OnEnterTool();
}

void CMaskInOutPolygon::OnLeaveTool()
{
    // The base would end (and so apply) the outline: leaving the tool drops it instead.
    if (m_bSelecting)
        DropOutline();
    m_AutoApply.Leave();
}

void CMaskInOutPolygon::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    m_AutoApply.OnMessage(pMes.get(), m_pDoc);
    CMaskSelectTool::ProcessMessage(pMes);
}

bool CMaskInOutPolygon::CanApply() const
{
    return AutoApplyBar::CanApply(m_pDoc);
}

void CMaskInOutPolygon::UpdateButton()
{
    m_AutoApply.Update(m_pDoc);
}

// ==================================================================== mouse and keys

bool CMaskInOutPolygon::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
    {
        PressRight();
        return true;
    }
    // The first left press opens an outline and also places its first vertex below. The free-hand
    // flag is cleared before BeginSelection, which reads it to decide on the wheel zoom lock.
    if (!m_bSelecting)
    {
        SetFreeHand(false);
        BeginSelection();
    }
    // A press near the first vertex closes the outline instead of adding another vertex.
    if (m_Outline.IsNearStart())
    {
        EndSelection();
    }
    else
    {
        const auto lock = LockView();
        m_Outline.AddVertex(ToImage(ScreenToLogic(pt)));
    }
    SetRedrawFlag();
    return true;
}

// With vertices placed, the press takes one back; with no outline open, it starts a trace. An open
// outline without vertices is left alone. CMaskFreeSelTool sends both buttons here.
void CMaskInOutPolygon::PressRight()
{
    if (m_bSelecting && !m_Outline.GetVertices().empty())
        TakeBackVertex();
    else if (!m_bSelecting)
    {
        // Set before BeginSelection so that the trace locks wheel zoom.
        SetFreeHand(true);
        BeginSelection();
        UpdateCursor();
    }
    SetRedrawFlag();
}

bool CMaskInOutPolygon::OnButtonUp(bool bLeft, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        ReleaseRight();
    // Must come after ReleaseRight, which closes the outline only while the free-hand flag is
    // still set.
    SetFreeHand(false);
    UpdateCursor();
    return true;
}

void CMaskInOutPolygon::ReleaseRight()
{
    // A right press that took back a vertex leaves a clicked outline open on release, because that
    // outline is not free-hand.
    if (m_bSelecting && m_Outline.IsFreeHand())
    {
        EndSelection();
        SetRedrawFlag();
    }
}

bool CMaskInOutPolygon::OnMouseMove(wxMouseEvent& evt, bool /*bButtonDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    const CPointI p = ToImage(ScreenToLogic(pt));
    if (!m_bSelecting)
    {
        {
            const auto lock = LockView();
            m_Outline.MovePointer(p, 0);
            // Shift and Ctrl are latched only between outlines, so the mode ApplyMask reads is the
            // one held when the outline began; keys pressed later do not change it.
            m_Outline.LatchKeys(evt.ShiftDown(), evt.ControlDown());
        }
        UpdateCursor();
        return true;
    }
    TrackOutline(pt);
    return true;
}

bool CMaskInOutPolygon::OnKeyStateChanged(wxKeyEvent& evt)
{
    // The same rule as in OnMouseMove: an outline in progress keeps its latched keys.
    if (!m_bSelecting)
    {
        bool bShift = false, bCtrl = false;
        HeldKeys(evt, &bShift, &bCtrl);
        {
            const auto lock = LockView();
            m_Outline.LatchKeys(bShift, bCtrl);
        }
        UpdateCursor();
    }
    return true;
}

void CMaskInOutPolygon::DropOutline()
{
    CMaskSelectTool::DropOutline();
    // An outline finishes here or in EndSelection, and both release the lock that BeginSelection
    // may have set.
    if (m_pView)
        m_pView->SetWheelZoomLock(false);
}

// ==================================================================== the outline's begin and end

void CMaskInOutPolygon::BeginSelection()
{
    CMaskSelectTool::BeginSelection();
    // Only a trace locks wheel zoom; an outline built from clicks can still be zoomed while it is
    // open.
    if (m_Outline.IsFreeHand() && m_pView)
        m_pView->SetWheelZoomLock(true);
}

// Turns the closed outline into coverage in m_chSelection, merges that into the channel, then
// frees it. The cleanup also runs when CloseIntoSelection returns false, so the coverage never
// outlives the outline and wheel zoom is unlocked.
void CMaskInOutPolygon::EndSelection()
{
    CMaskSelectTool::EndSelection();
    if (CloseIntoSelection())
        ApplyMask(&m_chSelection);
    m_chSelection.Free();
    if (m_pView)
        m_pView->SetWheelZoomLock(false);
    SetRedrawFlag();
    UpdateButton();
    // Comes last, when the marks are merged and the button is up to date.
    m_AutoApply.RunIfOn(*this);
}

// ==================================================================== the outline into the marks

bool CMaskInOutPolygon::ApplyMask(const CChannel8* pCoverage)
{
    // The coverage is combined with the channel pixel by pixel, so its size must equal the working
    // image's; a channel index outside the document is refused as well.
    if (!m_pDoc || m_nChannel < 0 || m_nChannel >= m_pDoc->GetChannelCount() || !pCoverage || !pCoverage->m_pBits ||
        pCoverage->m_nWidth != m_pDoc->m_imgWork.m_nWidth || pCoverage->m_nHeight != m_pDoc->m_imgWork.m_nHeight)
        return false;
    // A reference into the document's list, so a channel created here belongs to the document at
    // once.
    std::shared_ptr<CChannel8>& pChannel = m_pDoc->m_rgpChannels[static_cast<size_t>(m_nChannel)];
    if (!pChannel)
        pChannel = std::make_shared<CChannel8>();
    // Edge coverage counts as marked for the page's inside/outer swap test (any value above 0) but only above 128
    // for the extraction: a soft edge marks the swap test's area, not the surely-known one.
    const int nKeyState = m_Outline.GetKeyState();
    // A channel without pixels takes the coverage as it is, whatever keys were latched; otherwise
    // the latched mode replaces, adds or subtracts.
    if (!pChannel->m_pBits || nKeyState == CMaskOutline::KEY_REPLACE)
    {
        // A failed copy returns before the page is refreshed or a history step is made.
        if (!pChannel->DuplicateFrom(pCoverage))
            return false;
    }
    else if (nKeyState == CMaskOutline::KEY_UNITE)
    {
        *pChannel += pCoverage;
    }
    else
    {
        *pChannel -= pCoverage;
    }
    AfterMasksChanged();
    // The step is taken after the merge, so it holds the channel's new state. Without a view there
    // is no history, and the marks still count as applied.
    if (CMaskHistory* pHistory = m_pView ? m_pView->GetHistory() : nullptr)
        TellIfNotRecorded(
            pHistory->Backup(MASK_HIS_CHANNEL, Str("polygon"), static_cast<unsigned>(m_nChannel), nullptr));
    return true;
}

// Needs a document: m_pDoc is used unchecked, and ApplyMask has tested it before calling. The page
// may be absent, and then only the document is flagged.
void CMaskInOutPolygon::AfterMasksChanged()
{
    m_pDoc->SetContentChangedFlag();
    if (CInOutMaskPage* pPage = AutoApplyBar::PageOf(*this))
        pPage->GetParamPage().UpdateInterface();
}
