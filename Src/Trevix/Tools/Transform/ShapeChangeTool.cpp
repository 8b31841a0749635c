// The shape change tool: brush, mesh, stroke, warp on the worker, panel commands and the step on leaving.
#include "Src/Trevix/Tools/Transform/ShapeChangeTool.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
const wxRect PANEL_RECT(0, 0, 250, 40);
const wxRect BRUSH_ITEM_RECT(0, 5, 120, 30);
const wxRect UNDO_ITEM_RECT(120, 5, 35, 30);
const wxRect RESET_ITEM_RECT(155, 5, 30, 30);
// The brush dialog opens below this part of the panel.
const wxRect DIALOG_ANCHOR_RECT(0, 5, 35, 30);
constexpr int CURSOR_ARROW = TOOL_CURSOR_TYPES;
// The brush on entry: the size follows the canvas, softness and opacity are fixed.
constexpr int ENTRY_SOFTNESS = 50;
constexpr int ENTRY_OPACITY = 100;
// The mesh's cell is a quarter of the brush size, never below this.
constexpr int MIN_MESH_STEP = 4;
// A mesh point moves by (mask / 2) / 256 of the movement: a little under half at the brush centre.
constexpr double WEIGHT_SCALE = 256.0;
} // namespace

double GetDistance(wxPoint a, wxPoint b)
{
    const double dx = double(b.x - a.x), dy = double(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

CShapeChangeTool::CShapeChangeTool()
{
    m_ptCursor = wxPoint(-1, -1);
}

COVDoc* CShapeChangeTool::GetDoc() const
{
    return m_pEditView ? m_pEditView->GetDoc() : nullptr;
}

IAlgorithmWorker* CShapeChangeTool::Worker() const
{
    return CAlgorithmDialog::GetWorker();
}

void CShapeChangeTool::SettleWarp()
{
    // A warp that ends inside the wait posts its end message after it: the result is taken here, and the message,
    // when it arrives, finds no warp running and is ignored. A request folded meanwhile runs too, so the latest mesh
    // is rendered before the caller goes on.
    while (m_bWarpRunning)
    {
        if (IAlgorithmWorker* pWorker = Worker())
            pWorker->WaitWhileBusy();
        m_bWarpRunning = false;
        OnWarpEnd();
    }
    m_bPreviewPending = false;
}

int CShapeChangeTool::GetMaxBrushSize() const
{
    const COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return CPaintBrush::MIN_SIZE;
    const int W = pDoc->m_sizeCavas.width, H = pDoc->m_sizeCavas.height;
    return std::max(std::min(W, H) / 2, std::max(W, H) / 5);
}

// ==================================================================== creation, entering and leaving

bool CShapeChangeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CTool::Create(nID, pIcon, pszName))
        return false;
    auto fillItems = [this] {
        m_Icons.Free();
        if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"undoreset.png").c_str(), ICON_CELL) ||
            m_Icons.Size() <= ICON_RESET)
            return false;
        m_Brush.BuildIcon(BRUSH_ICON_SIZE);
        return m_Panel.AddItem(ITEM_BRUSH, BRUSH_ITEM_RECT, ITEM_KIND, Str("setbrushshort"), Str("setbrush"),
                               &m_Brush.m_Icon) &&
               m_Panel.AddItem(ITEM_UNDO_REDO, UNDO_ITEM_RECT, ITEM_KIND, nullptr, Str("undoredo"),
                               m_Icons.At(ICON_UNDO_REDO)) &&
               m_Panel.AddItem(ITEM_RESET, RESET_ITEM_RECT, ITEM_KIND, nullptr, Str("resetorg"),
                               m_Icons.At(ICON_RESET));
    };
    return MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/true, fillItems);
}

bool CShapeChangeTool::OnEnterTool()
{
    if (!CTool::OnEnterTool())
        return false;
    const COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return false;
    const int W = pDoc->m_sizeCavas.width, H = pDoc->m_sizeCavas.height;
    ChangeBrush([&](CPaintBrush& brush) {
        brush.m_nBrushSize = std::max(CPaintBrush::MIN_SIZE, std::max(std::min(W, H) / 3, std::max(W, H) / 10));
        brush.m_nSoftness = ENTRY_SOFTNESS;
        brush.m_nOpacity = ENTRY_OPACITY;
    });
    ShowNewBrushIcon();
    SetPainting(false);
    m_bPreviewPending = false;
    SetCursorPoint(wxPoint(-1, -1));
    m_pSrcImage = nullptr;
    // Without its working copy the layer cannot be warped: the tool is refused rather than warping another image.
    if (!UpdateSrcImage())
        return false;
    if (!OnBrushChanged())
        return false;
    m_bChanged = false;
    return true;
}

void CShapeChangeTool::OnLeaveTool()
{
    SettleWarp();
    if (IsMouseCapture())
        ReleaseMouseCapture();
    SetPainting(false);
    m_bPreviewPending = false;
    std::vector<GRID_POINT>().swap(m_rgGrid);
    m_nCols = m_nRows = 0;
    m_BrushPreview.Free(m_pEditView);
    m_LastImage.Free();
    m_LayerImage.Free();
    m_pSrcImage = nullptr;
    COVDoc* pDoc = GetDoc();
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    if (m_bChanged && pDoc && pPage)
        TellIfNotRecorded(
            pPage->GetHistory().Backup(HIS_TYPE_LAYER, pDoc->m_nCurLayer, Str("hisShape"), false, 0, nullptr, 0));
    m_bChanged = false;
}

// ==================================================================== the working image, the brush and the mesh

bool CShapeChangeTool::UpdateSrcImage()
{
    COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return false;
    const std::shared_ptr<COVLayer> pLayer = pDoc->GetCurLayer();
    if (pLayer && pLayer->m_bFloating)
    {
        if (!CreateMappedLayerImage(pLayer, &m_LayerImage))
            return false;
        m_pSrcImage = &m_LayerImage;
        return true;
    }
    const std::shared_ptr<COVLayer> pBackground = pDoc->GetLayer(0);
    if (!pBackground)
        return false;
    m_LayerImage.Free();
    m_pSrcImage = &pBackground->m_Bmp;
    return true;
}

void CShapeChangeTool::ShowNewBrushIcon()
{
    m_Brush.BuildIcon(BRUSH_ICON_SIZE);
    ShowBrushIcon();
}

bool CShapeChangeTool::OnBrushChanged()
{
    m_nStep = std::max(MIN_MESH_STEP, (m_Brush.m_nBrushSize / 2) / 2);
    const int w = m_pSrcImage ? int(m_pSrcImage->m_nWidth) : 0;
    const int h = m_pSrcImage ? int(m_pSrcImage->m_nHeight) : 0;
    m_nCols = (w + m_nStep - 1) / m_nStep + 1;
    m_nRows = (h + m_nStep - 1) / m_nStep + 1;
    try
    {
        std::vector<GRID_POINT>(size_t(m_nCols) * size_t(m_nRows), GRID_POINT{0, 0}).swap(m_rgGrid);
        m_rcPushed = CRectI();
    }
    catch (const std::bad_alloc&)
    {
        std::vector<GRID_POINT>().swap(m_rgGrid);
        m_nCols = m_nRows = 0;
        return false;
    }
    return true;
}

void CShapeChangeTool::OnSetBrush()
{
    // The modal dialog edits a copy: the render thread goes on drawing the brush while it is open.
    const wxRect rc = m_Panel.ClientToTop(DIALOG_ANCHOR_RECT);
    CPaintBrush edited;
    edited.CopySettings(m_Brush);
    if (!edited.SetBrush(GetMaxBrushSize(), wxPoint(rc.x, rc.y + rc.height), false))
        return;
    ChangeBrush([&](CPaintBrush& brush) { brush.CopySettings(edited); });
    ShowNewBrushIcon();
    if (!OnBrushChanged() && m_pEditView && m_pEditView->GetEditPage())
        m_pEditView->GetEditPage()->GetToolPage().SelectTool(nullptr);
}

void CShapeChangeTool::ShortCutChangeBrush(int nDir, int, int)
{
    if (nDir == 0)
        return;
    ChangeBrush([&](CPaintBrush& brush) {
        brush.m_nBrushSize = CPaintBrush::StepSize(brush.m_nBrushSize, nDir, GetMaxBrushSize());
    });
    ShowNewBrushIcon();
    SetRedrawFlag();
}

bool CShapeChangeTool::OnChar(unsigned short nCode, bool /*bKeyDown*/, wxKeyEvent& evt)
{
    switch (nCode)
    {
    case '+':
    case '=':
    case 'A':
    case 'a':
        ShortCutChangeBrush(1);
        break;
    case '-':
    case 'Z':
    case 'z':
        ShortCutChangeBrush(-1);
        break;
    default:
        break;
    }
    return CTool::OnChar(nCode, false, evt);
}

// ==================================================================== the stroke

bool CShapeChangeTool::OnButtonDown(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (!m_pSrcImage)
        return true;
    // The snapshot must not be taken while a warp still writes the working image.
    SettleWarp();
    SetPainting(true);
    if (!m_LastImage.DuplicateFrom(m_pSrcImage))
        m_LastImage.Free();
    std::fill(m_rgGrid.begin(), m_rgGrid.end(), GRID_POINT{0, 0});
    m_rcPushed = CRectI();
    m_rcWarped = CRectI();
    return true;
}

bool CShapeChangeTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    SetPainting(false);
    return true;
}

void CShapeChangeTool::OnLossCapture()
{
    SetPainting(false);
    SetCursorPoint(wxPoint(-1, -1));
}

bool CShapeChangeTool::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bLeftDown*/, wxPoint ptLast, wxPoint pt)
{
    const COVDoc* pDoc = GetDoc();
    if (!pDoc || !m_pEditView)
        return true;
    const wxPoint q = ScreenToLogic(pt);
    const bool bOff = q.x < 0 || q.y < 0 || q.x >= pDoc->m_sizeCavas.width || q.y >= pDoc->m_sizeCavas.height ||
                      pt.y < 0 || pt.y >= m_pEditView->GetRectShow().height ||
                      m_pEditView->PtInScrollBar(pt + m_pEditView->GetRectShow().GetTopLeft());
    if (bOff)
    {
        SetCursor(CURSOR_ARROW, pt);
        if (m_ptCursor.x >= 0 || m_ptCursor.y >= 0)
            SetCursorPoint(wxPoint(-1, -1));
        if (IsMouseCapture())
            ReleaseMouseCapture();
    }
    else
    {
        SetCursor(TOOL_CURSOR_CROSS, pt);
        if (m_ptCursor.x == -1 && !IsMouseCapture())
            SetMouseCapture();
        SetCursorPoint(pt);
    }
    SetRedrawFlag();
    if (m_bPainting)
        MoveSegment(ptLast, pt);
    return true;
}

void CShapeChangeTool::MoveSegment(wxPoint p0, wxPoint p1)
{
    if (p0 == p1 || m_rgGrid.empty())
        return;
    const double d = GetDistance(p0, p1);
    const double ratio = m_BrushPreview.m_dRatio > 0 ? m_BrushPreview.m_dRatio : 1.0;
    const double mx = double(p1.x - p0.x), my = double(p1.y - p0.y);
    for (int t = 0; t < d; ++t)
    {
        const double e = std::min(double(t + 1), d);
        const wxPoint s(int(p0.x + mx * t / d + 0.5), int(p0.y + my * t / d + 0.5));
        const wxPoint q = ScreenToLogic(s);
        AddOffsetToPoint(q.x, q.y, mx * (e - t) / d / ratio, my * (e - t) / d / ratio);
    }
    Preview();
}

void CShapeChangeTool::AddOffsetToPoint(int x, int y, double dx, double dy)
{
    const CChannel8& mask = m_Brush.m_Mask;
    if (!mask.m_pBits || m_rgGrid.empty())
        return;
    const int mw = int(mask.m_nWidth), mh = int(mask.m_nHeight);
    // Only the mesh points inside the mask's square: px - x + mw / 2 in [0, mw).
    const int left = x - mw / 2, top = y - mh / 2;
    const int c0 = left > 0 ? (left + m_nStep - 1) / m_nStep : 0;
    const int r0 = top > 0 ? (top + m_nStep - 1) / m_nStep : 0;
    for (int r = r0; r < m_nRows; ++r)
    {
        const int by = r * m_nStep - top;
        if (by < 0)
            continue;
        if (by >= mh)
            break;
        for (int c = c0; c < m_nCols; ++c)
        {
            const int bx = c * m_nStep - left;
            if (bx < 0)
                continue;
            if (bx >= mw)
                break;
            const int w = mask.Get(bx, by) / 2;
            if (w == 0)
                continue;
            GRID_POINT& p = m_rgGrid[size_t(r) * size_t(m_nCols) + size_t(c)];
            p.dx -= dx * w / WEIGHT_SCALE;
            p.dy -= dy * w / WEIGHT_SCALE;
            if (m_rcPushed.width > 0)
                EnlargeRect(&m_rcPushed, c, r, c + 1, r + 1);
            else
                m_rcPushed = CRectI(c, r, 1, 1);
        }
    }
}

// ==================================================================== the warp

void CShapeChangeTool::Preview()
{
    IAlgorithmWorker* pWorker = Worker();
    if (!pWorker || !m_pSrcImage || !m_LastImage.m_pBits || m_rgGrid.empty())
        return;
    if (pWorker->IsBusy())
    {
        m_bPreviewPending = true;
        return;
    }
    pWorker->SetCallSprite(m_pEditView);
    if (!m_Transform.SetMesh(m_rgGrid.data(), m_nStep, m_nCols, m_nRows))
        return;
    // The warp writes the snapshot's pixels outside the cells it displaces.
    AddToWarped(DisplacedCellsBox());
    m_bWarpRunning = pWorker->DoAlgorithm(&m_Transform, &m_LastImage, m_pSrcImage, nullptr, WARP_STEP_ID) == 0;
}

CRectI CShapeChangeTool::DisplacedCellsBox() const
{
    if (!m_pSrcImage || m_nStep < 1 || m_rcPushed.width < 1)
        return CRectI();
    // A displaced mesh point displaces the four cells around it.
    const int64_t s = m_nStep;
    CRectI rc(int((m_rcPushed.x - 1) * s), int((m_rcPushed.y - 1) * s), int((m_rcPushed.width + 1) * s),
              int((m_rcPushed.height + 1) * s));
    CorrectRect(&rc, 0, 0, int(m_pSrcImage->m_nWidth), int(m_pSrcImage->m_nHeight));
    return rc.width > 0 && rc.height > 0 ? rc : CRectI();
}

void CShapeChangeTool::AddToWarped(const CRectI& rc)
{
    if (rc.width < 1 || rc.height < 1)
        return;
    if (m_rcWarped.width > 0 && m_rcWarped.height > 0)
        EnlargeRect(&m_rcWarped, rc.Left(), rc.Top(), rc.Right(), rc.Bottom());
    else
        m_rcWarped = rc;
}

void CShapeChangeTool::PutBackWorkImage(bool bWhole)
{
    COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return;
    if (m_pSrcImage == &m_LayerImage)
    {
        // The copy goes back into the layer: only a layer inside the canvas that keeps its place changes just the
        // warped pixels (a layer reaching beyond the canvas loses its outside parts).
        const std::shared_ptr<COVLayer> pLayer = pDoc->GetCurLayer();
        const CRectI rcBefore = pLayer ? pLayer->GetCanvasRect() : CRectI();
        CopyMappedImageToLayer(pLayer, &m_LayerImage);
        const CRectI rcAfter = pLayer ? pLayer->GetCanvasRect() : CRectI();
        CRectI rcInside = rcAfter;
        CorrectRect(&rcInside, 0, 0, pDoc->m_sizeCavas.width, pDoc->m_sizeCavas.height);
        bWhole = bWhole || rcBefore != rcAfter || rcInside != rcAfter;
    }
    if (bWhole)
        pDoc->SetContentChangedFlag();
    else
        pDoc->SetAreaChangedFlag(m_rcWarped);
}

void CShapeChangeTool::OnWarpEnd()
{
    m_bChanged = true;
    PutBackWorkImage();
    if (m_bPreviewPending)
    {
        m_bPreviewPending = false;
        Preview();
    }
}

void CShapeChangeTool::RestoreLast()
{
    if (!m_LastImage.m_pBits || !m_pSrcImage || !m_pSrcImage->m_pBits ||
        m_LastImage.m_nWidth != m_pSrcImage->m_nWidth || m_LastImage.m_nHeight != m_pSrcImage->m_nHeight)
        return;
    if (m_pSrcImage == &m_LayerImage)
        SwapPlanes(m_LayerImage, m_LastImage);
    else
    {
        // The background is composited by the render thread: swap under its lock.
        const std::shared_ptr<COVLayer> pBackground = GetDoc() ? GetDoc()->GetLayer(0) : nullptr;
        if (!pBackground)
            return;
        std::lock_guard<std::recursive_mutex> layerLock(pBackground->m_csLock);
        SwapPlanes(*m_pSrcImage, m_LastImage);
    }
    // The working image and the snapshot traded places: what differs between them is no longer known.
    m_rcWarped = CRectI(0, 0, int(m_pSrcImage->m_nWidth), int(m_pSrcImage->m_nHeight));
    PutBackWorkImage(/*bWhole=*/true);
}

void CShapeChangeTool::OnPanelItem(uint32_t nItem)
{
    switch (nItem)
    {
    case ITEM_BRUSH:
        OnSetBrush();
        break;
    case ITEM_UNDO_REDO:
        RestoreLast();
        break;
    case ITEM_RESET:
        if (CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr)
        {
            pPage->GetHistory().RestoreTop();
            // The restore replaced the layers' images: the working image is taken again at once, so nothing points
            // at a replaced one, and once more when the view hands back the re-take.
            UpdateSrcImage();
            m_pEditView->PostMessage(MSG_PANEL_CLICKED, ITEM_RETAKE, 0, &m_Panel);
        }
        break;
    case ITEM_RETAKE:
        UpdateSrcImage();
        break;
    default:
        break;
    }
}

void CShapeChangeTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (!pMes)
        return;
    // Only the end of a job counts: a progress report leaves the working image half-written.
    if (pMes->nMessage == MSG_ALGORITHM_PROGRESS && pMes->wParam >= ALGORITHM_END_BASE && m_bWarpRunning)
    {
        // The worker posts a job's end a moment before it counts itself idle, and the end of a warp that a wait
        // already took can arrive while the next warp runs: the worker is waited for (a moment, or the rest of that
        // short warp), so the working image holds a finished warp and a folded request finds the worker free.
        if (IAlgorithmWorker* pWorker = Worker())
            pWorker->WaitWhileBusy();
        m_bWarpRunning = false;
        OnWarpEnd();
    }
    else if (pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel)
    {
        SettleWarp();
        OnPanelItem(uint32_t(pMes->wParam));
    }
}
