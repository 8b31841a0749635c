// The paint tool base: panel and brush, entering and leaving, the stroke mask, the outline and the steps.
#include "Src/Trevix/Tools/Paint/PaintTool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Brush/BrushCapsule.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
const wxRect PANEL_RECT(0, 0, 250, 40);
const wxRect BRUSH_ITEM_RECT(0, 2, 120, 36);
// The brush dialog opens with its top-left corner at this point of the panel.
const wxPoint DIALOG_ANCHOR(38, 38);

// The rectangle clipped to (0, 0, w, h); one that misses comes out with width and height 0.
CRectI ClipToCanvas(CRectI rc, int w, int h)
{
    CorrectRect(&rc, 0, 0, w, h);
    if (rc.width <= 0 || rc.height <= 0)
        return CRectI();
    return rc;
}
} // namespace

CPaintTool::CPaintTool() : m_nCursorType(TOOL_CURSOR_CROSS)
{
}

// ==================================================================== services

COVDoc* CPaintTool::GetDoc() const
{
    return m_pEditView ? m_pEditView->GetDoc() : nullptr;
}

COVHistory* CPaintTool::GetHistory() const
{
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    return pPage ? &pPage->GetHistory() : nullptr;
}

int CPaintTool::GetPaintLayerIndex() const
{
    const COVDoc* pDoc = GetDoc();
    return pDoc && m_pSrcImage ? pDoc->GetLayerIndexByImage(m_pSrcImage) : -1;
}

std::shared_ptr<COVLayer> CPaintTool::GetPaintLayer() const
{
    const int i = GetPaintLayerIndex();
    return i >= 0 ? GetDoc()->GetLayer(i) : nullptr;
}

bool CPaintTool::IsOnCanvas(wxPoint q) const
{
    const COVDoc* pDoc = GetDoc();
    return pDoc && q.x >= 0 && q.y >= 0 && q.x < pDoc->m_sizeCavas.width && q.y < pDoc->m_sizeCavas.height;
}

CRectI CPaintTool::GetUpdateRect() const
{
    const int nHalf = static_cast<int>(m_Brush.m_Mask.m_nWidth) / 2;
    CRectI rc(m_rcDirty.x - nHalf, m_rcDirty.y - nHalf, m_rcDirty.width + 2 * nHalf, m_rcDirty.height + 2 * nHalf);
    NormalizeRect(rc);
    return ClipToCanvas(rc, static_cast<int>(m_StrokeMask.m_nWidth), static_cast<int>(m_StrokeMask.m_nHeight));
}

bool CPaintTool::CopyOrgToLayer()
{
    const std::shared_ptr<COVLayer> pLayer = GetPaintLayer();
    if (!pLayer || !m_OrgImage.m_pBits || !m_pSrcImage || !m_pSrcImage->m_pBits ||
        m_OrgImage.m_nWidth != m_pSrcImage->m_nWidth || m_OrgImage.m_nHeight != m_pSrcImage->m_nHeight)
        return false;
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    std::memcpy(m_pSrcImage->m_pBits, m_OrgImage.m_pBits, m_OrgImage.m_nbyteSize);
    return true;
}

void CPaintTool::RecordStroke(const wchar_t* pszName)
{
    const int i = GetPaintLayerIndex();
    COVHistory* pHistory = GetHistory();
    if (i < 0 || !pHistory)
        return;
    const wxRect rc = MapRectToLayer(GetDoc()->GetLayer(i), wxRect(m_rcStroke.x, m_rcStroke.y, m_rcStroke.width,
                                                                   m_rcStroke.height));
    if (rc.width <= 0 || rc.height <= 0)
        return;
    const CRectI rcLayer(rc.x, rc.y, rc.width, rc.height);
    TellIfNotRecorded(pHistory->Backup(HIS_TYPE_RECT, i, pszName, /*bAutomation=*/false,
                                       static_cast<uint16_t>(m_nID), &rcLayer, static_cast<int>(sizeof(rcLayer))));
}

void CPaintTool::RecordCollapsed(const wchar_t* pszName)
{
    if (COVHistory* pHistory = GetHistory())
        TellIfNotRecorded(
            pHistory->Backup(HIS_TYPE_LAYER, m_nLayerIndex, pszName, /*bAutomation=*/false, 0, nullptr, 0));
}

void CPaintTool::OnSaveHistory()
{
}

// ==================================================================== creation, entering and leaving

bool CPaintTool::AddPanelItems()
{
    m_Brush.BuildIcon(BRUSH_ICON_SIZE);
    return m_Panel.AddItem(ITEM_BRUSH, BRUSH_ITEM_RECT, ITEM_KIND, Str("setbrushshort"), Str("setbrush"),
                           &m_Brush.m_Icon);
}

bool CPaintTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName) &&
           MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/true, [this] { return AddPanelItems(); });
}

bool CPaintTool::OnEnterTool()
{
    // Until the entry completes, leaving (which the palette runs after a refusal) touches nothing of the last use.
    m_bEntered = false;
    SetPainting(false);
    m_bPainted = false;
    m_pSrcImage = nullptr;
    COVDoc* pDoc = GetDoc();
    const std::shared_ptr<COVLayer> pLayer = pDoc ? pDoc->GetCurLayer() : nullptr;
    if (!pLayer)
        return false;
    if (!pLayer->m_bVisible)
    {
        HalvicMessageBox(Str("paintinvisible"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return false;
    }
    ChangeBrush([this](CPaintBrush& brush) {
        brush.m_nBrushSize = ENTRY_SIZE;
        brush.m_nOpacity = ENTRY_OPACITY;
        brush.m_nSoftness = ENTRY_SOFTNESS;
        if (m_szSettingName[0])
        {
            // The settings file may hold anything: the values are brought into the ranges the brush dialog offers,
            // the size also under the canvas's largest brush.
            brush.m_nBrushSize = g_Data.GetProfileInt(Profile::PaintSize, m_szSettingName);
            brush.m_nOpacity = g_Data.GetProfileInt(Profile::PaintOpacity, m_szSettingName);
            brush.m_nSoftness = g_Data.GetProfileInt(Profile::PaintSoft, m_szSettingName);
            brush.ClampSettings(GetBrushSizeLimit());
        }
    });
    m_Brush.BuildIcon(BRUSH_ICON_SIZE);
    ShowBrushIcon();
    m_pSrcImage = pDoc->GetCurImage();
    wxASSERT_MSG(m_pSrcImage, "m_pSrcImage");
    if (!m_pSrcImage || !m_pSrcImage->m_pBits)
        return false;
    if (!m_StrokeMask.Create(static_cast<uint32_t>(pDoc->m_sizeCavas.width),
                             static_cast<uint32_t>(pDoc->m_sizeCavas.height)))
        return false;
    const COVHistory* pHistory = GetHistory();
    m_nHistoryPos = pHistory ? pHistory->m_nCurStep : -1;
    m_nLayerIndex = pDoc->m_nCurLayer;
    m_bEntered = true;
    return true;
}

void CPaintTool::OnLeaveTool()
{
    // A stroke left half-way would keep its paint without a step.
    if (m_bPainting)
        EndPaint();
    if (IsMouseCapture())
        ReleaseMouseCapture();
    m_BrushPreview.Free(m_pEditView);
    if (!m_bEntered)
        return;
    m_bEntered = false;
    if (m_szSettingName[0])
    {
        g_Data.WriteProfileInt(Profile::PaintSize, m_Brush.m_nBrushSize, m_szSettingName);
        g_Data.WriteProfileInt(Profile::PaintOpacity, m_Brush.m_nOpacity, m_szSettingName);
        g_Data.WriteProfileInt(Profile::PaintSoft, m_Brush.m_nSoftness, m_szSettingName);
    }
    COVDoc* pDoc = GetDoc();
    COVHistory* pHistory = GetHistory();
    // Only steps recorded since entry are collapsed: a use whose strokes all came to nothing (a dropped repair, a
    // refused red-eye correction) left the layer as it was and adds no step.
    const bool bStepsSinceEntry = pHistory && pHistory->m_nCurStep > m_nHistoryPos;
    if (m_bPainted && bStepsSinceEntry && GetPaintLayer() && m_OrgImage.DuplicateFrom(m_pSrcImage))
    {
        // Back to the state at entry, then the painted layer as one step after it; the steps since entry go.
        pHistory->Restore(m_nHistoryPos, true);
        if (const std::shared_ptr<COVLayer> pLayer = pDoc->GetLayer(m_nLayerIndex))
        {
            bool bCopied;
            {
                std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
                bCopied = pLayer->m_Bmp.DuplicateFrom(&m_OrgImage);
            }
            if (bCopied)
                OnSaveHistory();
        }
        pDoc->SetContentChangedFlag();
    }
    m_bPainted = false;
    m_OrgImage.Free();
    m_pSrcImage = nullptr;
}

// ==================================================================== the brush

int CPaintTool::GetMaxBrushSize() const
{
    const COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return 0;
    return CPaintBrush::MaxSizeForImage(pDoc->m_sizeCavas.width, pDoc->m_sizeCavas.height);
}

int CPaintTool::GetBrushSizeLimit() const
{
    return std::max(CPaintBrush::MIN_SIZE, std::min(CPaintBrush::MAX_DIALOG_SIZE, GetMaxBrushSize()));
}

void CPaintTool::OnSetBrush()
{
    // The modal dialog edits a copy: the render thread goes on drawing the brush while it is open.
    const wxPoint ptPopup = m_Panel.ClientToTop(DIALOG_ANCHOR);
    CPaintBrush edited;
    edited.CopySettings(m_Brush);
    if (!edited.SetBrush(GetMaxBrushSize(), ptPopup, /*bSizeOnly=*/false))
        return;
    ChangeBrush([&](CPaintBrush& brush) { brush.CopySettings(edited); });
    m_Brush.BuildIcon(BRUSH_ICON_SIZE);
    ShowBrushIcon();
}

void CPaintTool::ShortCutChangeBrush(int nSizeStep, int /*nSoftStep*/, int /*nOpacityStep*/)
{
    if (nSizeStep == 0)
        return;
    ChangeBrush([&](CPaintBrush& brush) {
        brush.m_nBrushSize = CPaintBrush::StepSize(brush.m_nBrushSize, nSizeStep, GetMaxBrushSize());
    });
    m_Brush.BuildIcon(BRUSH_ICON_SIZE);
    ShowBrushIcon();
    SetRedrawFlag();
}

void CPaintTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel && pMes->wParam == ITEM_BRUSH)
        OnSetBrush();
}

bool CPaintTool::OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt)
{
    if (nCode == '+' || nCode == '=')
        ShortCutChangeBrush(1, 0, 0);
    else if (nCode == '-')
        ShortCutChangeBrush(-1, 0, 0);
    return CPreviewObject::OnChar(nCode, bKeyDown, evt);
}

// ==================================================================== input

bool CPaintTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (bLeft && !m_bPainting && StartPaint())
    {
        const wxPoint p = ScreenToLogic(pt);
        UpdateMask(p, p, true, true);
    }
    return true;
}

bool CPaintTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bPainting)
        EndPaint();
    return true;
}

bool CPaintTool::OnMouseMove(wxMouseEvent& /*evt*/, bool bLeftDown, wxPoint ptLast, wxPoint pt)
{
    if (!bLeftDown && ptLast == pt)
        return false;
    const wxPoint q = ScreenToLogic(pt);
    bool bOver = IsOnCanvas(q) && pt.y >= 0;
    if (bOver && m_pEditView)
    {
        const wxRect rcShow = m_pEditView->GetRectShow();
        bOver = pt.y < rcShow.height && !m_pEditView->PtInScrollBar(pt + rcShow.GetTopLeft());
    }
    bool bInside = false;
    if (bOver)
    {
        SetCursor(m_nCursorType, pt);
        if (m_ptCursor.x == -1)
            SetMouseCapture();
        bInside = IsOnCanvas(ScreenToLogic(ptLast));
        SetCursorPoint(pt);
        SetRedrawFlag();
    }
    else
        SetCursorPoint(pt);
    if (m_bPainting && bInside)
    {
        if (bLeftDown)
            UpdateMask(ScreenToLogic(ptLast), q, true, true);
        else
            EndPaint();
    }
    return true;
}

void CPaintTool::OnLossCapture()
{
    if (m_bPainting)
        EndPaint();
    SetCursorPoint(wxPoint(-1, -1));
    SetRedrawFlag();
}

// ==================================================================== the stroke

bool CPaintTool::StartPaint()
{
    const std::shared_ptr<COVLayer> pLayer = GetPaintLayer();
    if (!pLayer)
    {
        // The layer went (deleted, or replaced by a restore): the tool has nothing to paint on.
        if (m_pEditView)
            m_pEditView->SetObject(nullptr);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        if (!m_OrgImage.DuplicateFrom(m_pSrcImage))
            return false;
    }
    SetPainting(true);
    if (m_StrokeMask.m_pBits)
        std::memset(m_StrokeMask.m_pBits, 0, m_StrokeMask.m_nbyteSize);
    m_rcDirty = CRectI();
    m_rcStroke = CRectI();
    return true;
}

void CPaintTool::EndPaint()
{
    SetPainting(false);
    OnPaintEnd();
}

void CPaintTool::UpdateMask(wxPoint ptFrom, wxPoint ptTo, bool bInterpolate, bool bUpdate)
{
    // Without a brush mask (a failed rebuild) or a stroke mask a stroke raises nothing.
    if (!m_StrokeMask.m_pBits || !m_Brush.m_Mask.m_pBits)
        return;
    const bool bRaised = bInterpolate && static_cast<int>(m_Brush.m_Mask.m_nWidth) < BRUSH_CAPSULE_MAX_SIDE
                             ? RaiseCapsule(ptFrom, ptTo)
                             : RaiseDabs(ptFrom, ptTo);
    m_rcStroke = UnionBrushRect(m_rcStroke, m_rcDirty);
    // Every raise that changed the stroke mask painted the layer: leaving then collapses the use into one step.
    if (bRaised)
        m_bPainted = true;
    if (bUpdate && GetPaintLayer())
        OnUpdateImage();
}

bool CPaintTool::RaiseCapsule(wxPoint ptFrom, wxPoint ptTo)
{
    m_rcDirty = ClipToCanvas(BrushCapsuleBox(m_Brush.m_Mask, ptFrom, ptTo), static_cast<int>(m_StrokeMask.m_nWidth),
                             static_cast<int>(m_StrokeMask.m_nHeight));
    return SweepBrushCapsule(&m_StrokeMask, m_Brush.m_Mask, m_Brush.m_nOpacity, ptFrom, ptTo, m_rcDirty);
}

bool CPaintTool::RaiseDabs(wxPoint ptFrom, wxPoint ptTo)
{
    // The stroke's first call starts the rectangle on the segment; later calls only grow it.
    if (m_rcDirty.width == 0)
        m_rcDirty = CRectI(std::min(ptFrom.x, ptTo.x), std::min(ptFrom.y, ptTo.y), std::abs(ptTo.x - ptFrom.x) + 1,
                           std::abs(ptTo.y - ptFrom.y) + 1);
    return StampBrushDabs(&m_StrokeMask, m_Brush.m_Mask, m_Brush.m_nOpacity, ptFrom, ptTo, &m_rcDirty, nullptr);
}
