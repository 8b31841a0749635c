// The mask brush base: strokes into the paint mask, the brush preview, the brush settings and the undo steps.
#include "Src/Mask/Tools/MaskPaintTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Brush/BrushCapsule.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskBandSolve.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/View/MaskView.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"

namespace
{
// The rectangle kept inside (0, 0, w, h); a rectangle wholly outside becomes empty.
CRectI ClampRect(CRectI rc, int w, int h)
{
    // Works on edges, with right and bottom exclusive. For example, (-5, 10, 20, 20) in a 100 by
    // 25 image has the edges 0, 10, 15 and 25 after clipping, which gives (0, 10, 15, 15).
    const int l = std::max(rc.x, 0);
    const int t = std::max(rc.y, 0);
    const int r = std::min(rc.Right(), w);
    const int b = std::min(rc.Bottom(), h);
    if (r <= l || b <= t)
        return CRectI(l, t, 0, 0);
    return CRectI(l, t, r - l, b - t);
}
} // namespace

CMaskPaintTool::CMaskPaintTool()
{
    m_Brush.m_nBrushSize = DEFAULT_SIZE;
    m_Brush.m_nOpacity = DEFAULT_OPACITY;
    m_Brush.m_nSoftness = DEFAULT_SOFTNESS;
}

// ==================================================================== creation, entry and leave

bool CMaskPaintTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    // The base must come first, because CreateBrushBar derives the bar's sprite id from the tool's
    // id. When the base fails, no bar is made.
    if (!CMaskTool::Create(nID, pIcon, pszName) || !MaskOptionBar::CreateBrushBar(m_Panel, *this, /*bEnabled=*/true))
        return false;
    // The icon is built before ShowBrushIcon hands its address to the panel item.
    m_Brush.BuildIcon(ICON_SIZE);
    ShowBrushIcon();
    return true;
}

bool CMaskPaintTool::OnEnterTool()
{
    wxASSERT(m_pDoc);
    if (!m_pDoc)
        return false;
    // The defaults go in first and stand when there is no config name. Everything happens inside
    // ChangeBrush, so the mask and footprint are remade once, from the final values.
    ChangeBrush([this](CPaintBrush& brush) {
        brush.m_nBrushSize = DEFAULT_SIZE;
        brush.m_nOpacity = DEFAULT_OPACITY;
        brush.m_nSoftness = DEFAULT_SOFTNESS;
        if (m_szConfigName[0])
        {
            // The settings file may hold anything: the values are brought into the ranges the brush dialog offers.
            brush.m_nBrushSize = std::min(g_Data.GetProfileInt(Profile::PaintSize, m_szConfigName), GetMaxBrushSize());
            brush.m_nOpacity = g_Data.GetProfileInt(Profile::PaintOpacity, m_szConfigName);
            brush.m_nSoftness = g_Data.GetProfileInt(Profile::PaintSoft, m_szConfigName);
            brush.ClampSettings(GetMaxBrushSize());
        }
    });
    const CHalvicImage16& img = m_pDoc->m_imgWork;
    // The paint mask must match the working image pixel for pixel; GetStrokeRect gives an empty
    // rectangle when the sizes differ.
    return m_PaintMask.Create(img.m_nWidth, img.m_nHeight);
}

void CMaskPaintTool::OnLeaveTool()
{
    // The stroke ends before anything is freed, because EndPaint calls OnPaintEnd, where a derived
    // brush can still need the start copy.
    if (m_bPainting)
        EndPaint();
    m_Preview.Free(m_pView);
    if (m_szConfigName[0])
    {
        g_Data.WriteProfileInt(Profile::PaintSize, m_Brush.m_nBrushSize, m_szConfigName);
        g_Data.WriteProfileInt(Profile::PaintOpacity, m_Brush.m_nOpacity, m_szConfigName);
        g_Data.WriteProfileInt(Profile::PaintSoft, m_Brush.m_nSoftness, m_szConfigName);
    }
    m_StartImage.Free();
}

int CMaskPaintTool::GetMaxBrushSize() const
{
    if (!m_pDoc)
        return 1;
    return CPaintBrush::MaxSizeForImage(static_cast<int>(m_pDoc->m_imgWork.m_nWidth),
                                        static_cast<int>(m_pDoc->m_imgWork.m_nHeight));
}

// ==================================================================== input

bool CMaskPaintTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    // A second left press during a stroke is ignored; StartPaint would otherwise clear the paint
    // and replace the start copy halfway through.
    if (bLeft && !m_bPainting)
    {
        StartPaint();
        const wxPoint p = ScreenToLogic(pt);
        // Both ends are the same point, so a click without a drag still leaves a dot.
        UpdateMask(p, p, true);
    }
    return true;
}

bool CMaskPaintTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bPainting)
        EndPaint();
    return true;
}

bool CMaskPaintTool::OnMouseMove(wxMouseEvent& /*evt*/, bool bButtonDown, wxPoint ptLast, wxPoint pt)
{
    const wxPoint c = ScreenToLogic(pt);
    const wxRect rcShow = m_pView ? m_pView->GetRectShow() : wxRect();
    // Off the image or outside the display area only the pointer position is kept. The stroke is
    // not ended here, so it can go on when the pointer returns.
    if (!IsOnImage(c) || pt.x < 0 || pt.y < 0 || (m_pView && (pt.x >= rcShow.width || pt.y >= rcShow.height)))
    {
        m_ptCursor = pt;
        return true;
    }
    OnSetCursor();
    const wxPoint p = ScreenToLogic(ptLast);
    const bool bInside = IsOnImage(p);
    m_ptCursor = pt;
    SetRedrawFlag();
    // A segment needs both ends on the image. When the pointer returns from off the image, the
    // first move only updates the position and painting resumes with the next one.
    if (m_bPainting && bInside)
    {
        if (bButtonDown)
            UpdateMask(p, c, true);
        else
            EndPaint();
    }
    return true;
}

bool CMaskPaintTool::OnChar(unsigned short nCode)
{
    if (nCode == '+' || nCode == '=')
        ShortCutChangeBrush(1);
    else if (nCode == '-')
        ShortCutChangeBrush(-1);
    return CMaskTool::OnChar(nCode);
}

void CMaskPaintTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->wParam == ITEM_BRUSH)
        OnSetBrush();
}

void CMaskPaintTool::OnLossCapture()
{
    if (m_bPainting)
        EndPaint();
    // This is the same point OnRender passes for a hidden preview; the next mouse move replaces
    // it.
    m_ptCursor = wxPoint(-1, -1);
}

void CMaskPaintTool::OnPaintEnd()
{
}

void CMaskPaintTool::OnSetCursor()
{
    SetCursor(TOOL_CURSOR_CROSS);
}

bool CMaskPaintTool::IsOnImage(wxPoint pt) const
{
    // The far edges are exclusive: in an image 100 pixels wide, x = 99 is on it and x = 100 is
    // not.
    return m_pDoc && pt.x >= 0 && pt.y >= 0 && pt.x < static_cast<int>(m_pDoc->m_imgWork.m_nWidth) &&
           pt.y < static_cast<int>(m_pDoc->m_imgWork.m_nHeight);
}

// ==================================================================== the brush

void CMaskPaintTool::ShowBrushIcon()
{
    if (m_Panel.GetItem(ITEM_BRUSH))
        m_Panel.SetItemIcon(ITEM_BRUSH, &m_Brush.m_Icon);
}

void CMaskPaintTool::ChangeBrush(const std::function<void(CPaintBrush&)>& fnChange)
{
    // The settings change comes before BuildIcon, so the icon on the bar shows the new brush.
    m_Preview.ChangeBrush(m_Brush, m_pView, fnChange);
    m_Brush.BuildIcon(ICON_SIZE);
    ShowBrushIcon();
}

void CMaskPaintTool::OnSetBrush()
{
    // The modal dialog edits a copy: the render thread goes on drawing the brush while it is open.
    const wxPoint ptAnchor = m_Panel.ClientToTop(wxPoint(DIALOG_ANCHOR, DIALOG_ANCHOR));
    CPaintBrush edited;
    edited.CopySettings(m_Brush);
    // On cancel only the copy is dropped; the live brush and its preview were never touched.
    if (!edited.SetBrush(GetMaxBrushSize(), ptAnchor, m_bSizeOnlyBrush))
        return;
    ChangeBrush([&](CPaintBrush& brush) { brush.CopySettings(edited); });
}

void CMaskPaintTool::ShortCutChangeBrush(int nStep)
{
    if (nStep == 0)
        return;
    ChangeBrush([&](CPaintBrush& brush) {
        brush.m_nBrushSize = CPaintBrush::StepSize(brush.m_nBrushSize, nStep, GetMaxBrushSize());
    });
    SetRedrawFlag();
}

// ==================================================================== the stroke

void CMaskPaintTool::RecordUndo(int nKind)
{
    // Without a view or a history nothing is recorded and no message appears. The step is given
    // m_rcChanged as it stands at the moment of the call.
    CMaskHistory* pHistory = m_pView ? m_pView->GetHistory() : nullptr;
    // A step that cannot be written is missing, and the user is told: the stroke itself stands.
    if (pHistory)
        TellIfNotRecorded(pHistory->Backup(nKind, Str("hisMaskPaint"), 0, &m_rcChanged));
}

void CMaskPaintTool::StartPaint()
{
    m_bPainting = true;
    // Counted before the first segment is painted, so OnUpdateImage already sees the new stroke's
    // number.
    ++m_nStroke;
    // Paint writes keep the maximum, so anything left from the previous stroke would show up in
    // this one.
    if (m_PaintMask.m_pBits)
        std::fill_n(m_PaintMask.m_pBits, m_PaintMask.m_nbyteSize, uint8_t(0));
    // A width of 0 means no paint yet: PaintStamps seeds the rectangle on seeing it, and EndPaint
    // then records no step.
    m_rcChanged = CRectI();
    m_rcSegment = CRectI();
    // Copied before the first segment, because OnUpdateImage can change the working image from
    // then on.
    if (m_pDoc)
        m_StartImage.DuplicateFrom(&m_pDoc->m_imgWork);
    CMaskHistory* pHistory = m_pView ? m_pView->GetHistory() : nullptr;
    // Recorded before any paint lands, so an empty history starts with the state that undoing this
    // first stroke returns to. EndPaint's later step covers only the changed rectangle.
    if (m_bRecordUndo && pHistory && pHistory->GetTotalStep() == 0)
        RecordUndo(MASK_HIS_FULL);
    // The stroke keeps the pointer until it ends, also when the pointer leaves the view.
    if (!IsMouseCapture())
        SetMouseCapture();
}

void CMaskPaintTool::EndPaint()
{
    // Cleared before the capture is released: a capture loss reported during that call finds no
    // stroke running and does not enter EndPaint again.
    m_bPainting = false;
    if (IsMouseCapture())
        ReleaseMouseCapture();
    // Runs before the rectangle is examined, so a brush that grows m_rcChanged here, as
    // SolveStrokeBand does, gets the larger area into the undo step.
    OnPaintEnd();
    if (!m_pDoc || !m_bRecordUndo || m_rcChanged.width == 0 || m_rcChanged.height == 0)
        return;
    const int w = static_cast<int>(m_pDoc->m_imgWork.m_nWidth);
    const int h = static_cast<int>(m_pDoc->m_imgWork.m_nHeight);
    // One corner inside the image is enough for a step. In a 100 by 100 image, (-5, -5, 20, 20)
    // fails the top-left test but passes the other, since its right and bottom edges are 15.
    const bool bTopLeft = m_rcChanged.x >= 0 && m_rcChanged.y >= 0 && m_rcChanged.x < w && m_rcChanged.y < h;
    const bool bBottomRight = m_rcChanged.Right() > 0 && m_rcChanged.Bottom() > 0 && m_rcChanged.Right() <= w &&
                              m_rcChanged.Bottom() <= h;
    if (bTopLeft || bBottomRight)
        RecordUndo(MASK_HIS_REGION);
}

void CMaskPaintTool::UpdateMask(wxPoint ptFrom, wxPoint ptTo, bool bDrag)
{
    // Without a paint mask or a brush profile nothing is painted, yet OnUpdateImage still runs, so
    // the derived brushes must cope with an unchanged m_rcChanged.
    if (m_PaintMask.m_pBits && m_Brush.m_Mask.m_pBits)
    {
        if (!bDrag || static_cast<int>(m_Brush.m_Mask.m_nWidth) >= BRUSH_CAPSULE_MAX_SIDE)
            PaintStamps(ptFrom, ptTo);
        else
            PaintCapsule(ptFrom, ptTo);
    }
    OnUpdateImage();
}

void CMaskPaintTool::PaintStamps(wxPoint a, wxPoint b)
{
    // The stroke's first segment seeds the rectangle with the box of its two points, both
    // included: (10, 20) to (13, 18) gives (10, 18, 4, 3).
    if (m_rcChanged.width == 0)
        m_rcChanged = CRectI(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1);
    // Emptied for each call, so m_rcSegment describes this segment alone while m_rcChanged gathers
    // the whole stroke.
    m_rcSegment = CRectI();
    StampBrushDabs(&m_PaintMask, m_Brush.m_Mask, m_Brush.m_nOpacity, a, b, nullptr, &m_rcSegment);
    m_rcChanged = UnionBrushRect(m_rcChanged, m_rcSegment);
}

void CMaskPaintTool::PaintCapsule(wxPoint a, wxPoint b)
{
    const int W = static_cast<int>(m_PaintMask.m_nWidth);
    const int H = static_cast<int>(m_PaintMask.m_nHeight);
    // The capsule's box. The stroke's rectangle is the union of the boxes; pixels of the rectangle outside this
    // segment's box lie at least half the mask's side from the segment, where the radial profile is 0, so walking
    // the box alone paints exactly what a walk over the whole rectangle would.
    const CRectI rcBox = BrushCapsuleBox(m_Brush.m_Mask, a, b);
    m_rcChanged = ClampRect(UnionBrushRect(m_rcChanged, rcBox), W, H);
    // The sweep gets the clipped box, because the paint mask has no pixels beyond W and H.
    // m_rcSegment must therefore be set before the call.
    m_rcSegment = ClampRect(rcBox, W, H);
    SweepBrushCapsule(&m_PaintMask, m_Brush.m_Mask, m_Brush.m_nOpacity, a, b, m_rcSegment);
}

CRectI CMaskPaintTool::GetStrokeRect(const CRectI& rc) const
{
    if (!m_pDoc)
        return CRectI();
    const CHalvicImage16& work = m_pDoc->m_imgWork;
    // A brush walks the paint mask, the start copy and the working image with the same
    // coordinates, so one missing or differently sized buffer makes the area empty.
    if (!m_PaintMask.m_pBits || !m_StartImage.m_pBits || m_PaintMask.m_nWidth != work.m_nWidth ||
        m_PaintMask.m_nHeight != work.m_nHeight || m_StartImage.m_nWidth != work.m_nWidth ||
        m_StartImage.m_nHeight != work.m_nHeight)
        return CRectI();
    return ClampRect(rc, static_cast<int>(work.m_nWidth), static_cast<int>(work.m_nHeight));
}

bool CMaskPaintTool::SolveStrokeBand()
{
    if (!m_pDoc || m_rcChanged.width <= 0 || m_rcChanged.height <= 0 ||
        !MaskBandSolve::SolveBand(m_pDoc->m_imgSource, m_pDoc->m_imgWork, m_PaintMask, m_rcChanged))
        return false;
    // Grown only after a successful solve and from the same rectangle the solver was given.
    // Growing it earlier would leave a failed or cancelled solve with too large an undo area.
    m_rcChanged = MaskBandSolve::BandRect(m_rcChanged, static_cast<int>(m_pDoc->m_imgWork.m_nWidth),
                                          static_cast<int>(m_pDoc->m_imgWork.m_nHeight));
    return true;
}

// ==================================================================== the preview

void CMaskPaintTool::UpdateBrushPreview(bool bLocked)
{
    m_Preview.Rebuild(m_Brush, m_pView, bLocked);
}

void CMaskPaintTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    const wxPoint ptHidden(-1, -1);
    // The pointer is loaded once, so x and y belong to the same position even while the main
    // thread moves it. A switched-off preview still goes through Render, with the hidden point.
    m_Preview.Render(pCanvas, m_Brush, m_pView, m_bShowPreview ? m_ptCursor.load() : ptHidden, m_bPainting);
}
