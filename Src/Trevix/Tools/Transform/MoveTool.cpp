// The move tool.
#include "Src/Trevix/Tools/Transform/MoveTool.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
constexpr int ICON_INFORMATION = 0;
constexpr int BUTTONS_OK = 4;
// A selection value of 255 moves a pixel's whole alpha into the piece; smaller values split it.
constexpr uint32_t SELECTED_MAX = 255;
// The piece's layer: a plain name, not a text of the string table.
const wchar_t* const PIECE_LAYER_NAME = L"Temp";

// The layer's pixel under a document point, or null outside the layer.
const CPixel16* LayerPixelAt(const COVLayer& layer, int x, int y)
{
    // The layer may start anywhere, also left of or above the canvas. With its offset at (10, 20),
    // document point (12, 25) is layer pixel (2, 5).
    const int lx = x - layer.m_ptOffset.x, ly = y - layer.m_ptOffset.y;
    if (lx < 0 || ly < 0 || lx >= int(layer.m_Bmp.m_nWidth) || ly >= int(layer.m_Bmp.m_nHeight))
        return nullptr;
    return layer.m_Bmp.GetBuffer(lx, ly);
}

// Whether a selected document pixel covers a pixel of the layer that is not fully transparent.
bool IsSelectedOpaque(const CChannel8& sel, const COVLayer& layer, int x, int y)
{
    // Only the layer lookup checks its bounds here, so callers pass points that lie inside the
    // selection.
    if (sel.Get(x, y) == 0)
        return false;
    const CPixel16* p = LayerPixelAt(layer, x, y);
    return p && p->a != 0;
}

// The bounding box (exclusive right and bottom) of the selected document pixels over visible layer pixels; empty
// when there is none. Only where selection and layer overlap is scanned, each row from both ends, rows in strips.
CRectI PieceBox(const CChannel8& sel, const COVLayer& layer)
{
    // The overlap in document coordinates. A layer 60 wide at x = -20 on a selection 100 wide
    // gives x0 = 0 and x1 = 40.
    const int x0 = std::max(0, layer.m_ptOffset.x), y0 = std::max(0, layer.m_ptOffset.y);
    const int x1 = std::min(int(sel.m_nWidth), layer.m_ptOffset.x + int(layer.m_Bmp.m_nWidth));
    const int y1 = std::min(int(sel.m_nHeight), layer.m_ptOffset.y + int(layer.m_Bmp.m_nHeight));
    if (x1 <= x0 || y1 <= y0)
        return CRectI();
    // One slot per row: strips write only their own rows, so they need no lock. A row without a
    // hit keeps INT_MAX and INT_MIN, which fails the right > left test below.
    std::vector<int> rgLeft(size_t(y1 - y0), INT_MAX), rgRight(size_t(y1 - y0), INT_MIN);
    RunPointRows(x1 - x0, y1 - y0, [&](int nFrom, int nTo) {
        for (int r = nFrom; r < nTo; ++r)
        {
            const int y = y0 + r;
            int x = x0;
            while (x < x1 && !IsSelectedOpaque(sel, layer, x, y))
                ++x;
            if (x == x1)
                continue;
            rgLeft[size_t(r)] = x;
            int xr = x1 - 1;
            // Needs no lower bound: the scan from the left already found a hit at x, so this one
            // stops there at the latest.
            while (!IsSelectedOpaque(sel, layer, xr, y))
                --xr;
            rgRight[size_t(r)] = xr + 1;
        }
        return true;
    });
    int nLeft = INT_MAX, nTop = INT_MAX, nRight = INT_MIN, nBottom = INT_MIN;
    for (int r = 0; r < y1 - y0; ++r)
        if (rgRight[size_t(r)] > rgLeft[size_t(r)])
        {
            nLeft = std::min(nLeft, rgLeft[size_t(r)]);
            nRight = std::max(nRight, rgRight[size_t(r)]);
            // Rows come in ascending order, so the bottom is simply the last row with a hit, plus
            // one.
            nTop = std::min(nTop, y0 + r);
            nBottom = y0 + r + 1;
        }
    if (nRight <= nLeft)
        return CRectI();
    return CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}
} // namespace

CMoveTool::CMoveTool() = default;

bool CMoveTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}

COVDoc* CMoveTool::GetDoc() const
{
    return m_pEditView ? m_pEditView->GetDoc() : nullptr;
}

// ==================================================================== entering and leaving

bool CMoveTool::OnEnterTool()
{
    if (!CTool::OnEnterTool())
        return false;
    // The document is fixed here for the whole visit: entering, dragging and leaving work on
    // m_pDoc.
    m_pDoc = GetDoc();
    assert(m_pDoc && "m_pDoc");
    m_ptMaskOffset = wxPoint(0, 0);
    m_bDragging = false;
    // This does more than ask: for MODE_CUT the piece has already been cut and its layer added
    // when the call returns.
    m_nMovingMode = m_pDoc ? GetMovingMode() : MODE_NOTHING;
    if (m_nMovingMode != MODE_NOTHING)
        return true;
    HalvicMessageBox(Str("toolMoveNothing"), ICON_INFORMATION, BUTTONS_OK, false);
    return false;
}

int CMoveTool::GetMovingMode()
{
    // Leaving the tool keeps the last layer and mask, so both are dropped before the new decision.
    m_pLayer.reset();
    m_OrgMask.Free();
    const std::shared_ptr<COVLayer> pCurrent = m_pDoc->GetCurLayer();
    const bool bFloating = pCurrent && pCurrent->m_bFloating;
    const CChannel8* pSelection = m_pDoc->GetCurSelection();
    if (!pSelection)
    {
        if (!bFloating)
            return MODE_NOTHING;
        m_pLayer = pCurrent;
        return MODE_LAYER;
    }
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        // Every step of a drag is built from this copy, so a selection that cannot be copied
        // counts as nothing to move.
        if (!m_OrgMask.DuplicateFrom(pSelection))
            return MODE_NOTHING;
    }
    if (!bFloating)
        return MODE_OUTLINE;
    m_pLayer = pCurrent;
    // Stops at the first selected visible pixel; the exact box is worked out later by PrepareCut.
    bool bHit = false;
    for (int y = 0; y < int(m_OrgMask.m_nHeight) && !bHit; ++y)
    {
        const int ly = y - pCurrent->m_ptOffset.y;
        if (ly < 0 || ly >= int(pCurrent->m_Bmp.m_nHeight))
            continue;
        for (int x = 0; x < int(m_OrgMask.m_nWidth) && !bHit; ++x)
            bHit = IsSelectedOpaque(m_OrgMask, *pCurrent, x, y);
    }
    m_ptMaskOffset = wxPoint(0, 0);
    // A successful cut has replaced m_pLayer with the piece. If the cut fails, the tool falls back
    // to moving the outline alone.
    if (bHit && PrepareCut())
        return MODE_CUT;
    m_pLayer = pCurrent;
    return MODE_OUTLINE;
}

void CMoveTool::OnLeaveTool()
{
    // The tool can be left in the middle of a drag; the capture taken by OnButtonDown is then
    // given back here.
    if (m_bDragging)
    {
        ReleaseMouseCapture();
        m_bDragging = false;
    }
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    if (!m_pDoc)
        return;
    int nMergedIndex = -1;
    if (m_nMovingMode == MODE_CUT && m_pLayer)
    {
        // The piece is looked up by its image rather than by a remembered index. It must be above
        // index 0, since it is merged into the layer below it.
        const int i = m_pDoc->GetLayerIndexByImage(&m_pLayer->m_Bmp);
        if (i > 0)
        {
            {
                // The render lock comes before the document lock, as in RewriteSelection. Keep
                // that order the same in both places, or two threads could block each other.
                CRenderLock render(m_pEditView ? m_pEditView->GetTopWnd() : nullptr);
                std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
                m_pDoc->MergeDownLayer(i);
            }
            // The merged result now sits one below the piece's old index; it becomes the current
            // layer and the one the history step names.
            m_pLayer = m_pDoc->GetLayer(i - 1);
            m_pDoc->SetCurLayer(i - 1);
            nMergedIndex = i - 1;
            m_pDoc->SetContentChangedFlag();
        }
    }
    // Without a page only the history step is skipped; the merge above has been done.
    if (!pPage)
        return;
    // A step even when nothing was dragged: entering a cut already changed the layer.
    if (m_nMovingMode == MODE_LAYER)
        TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_PROPERTIES, -1, Str("hisMove"), false, 0, nullptr, 0));
    else if (m_nMovingMode == MODE_CUT && nMergedIndex >= 0)
        TellIfNotRecorded(
            pPage->GetHistory().Backup(HIS_TYPE_LAYER, nMergedIndex, Str("hisMove"), false, 0, nullptr, 0));
}

// ==================================================================== cutting

bool CMoveTool::MakeCutImages(const CRectI& rc, const CHalvicImage16& source)
{
    if (!m_CutImage.Create(uint32_t(rc.width), uint32_t(rc.height)))
        return false;
    // The cut writes only pixels that give up some alpha, so the others must start out fully
    // transparent.
    std::memset(static_cast<void*>(m_CutImage.m_pBits), 0, m_CutImage.m_nbyteSize);
    // A full copy, so the source layer stays untouched until the final swap.
    return m_RestImage.DuplicateFrom(&source);
}

int CMoveTool::AddPieceLayer(int nAfter)
{
    return m_pDoc->AddImageLayer(&m_CutImage, PIECE_LAYER_NAME, nAfter);
}

std::shared_ptr<COVLayer> CMoveTool::FindPieceLayer(int nIndex)
{
    return m_pDoc->GetLayer(nIndex);
}

// Both images are built aside and the new layer is added and found before the source's pixels are
// exchanged. A failure up to then has at most the added layer to take back.
bool CMoveTool::PrepareCut()
{
    const CChannel8* pSelection = m_pDoc ? m_pDoc->GetCurSelection() : nullptr;
    const std::shared_ptr<COVLayer> pSource = m_pDoc ? m_pDoc->GetCurLayer() : nullptr;
    if (!pSelection || !pSource || !pSource->m_bFloating)
        return false;
    const int n = m_pDoc->m_nCurLayer;
    const CRectI rc = PieceBox(*pSelection, *pSource);
    auto fail = [this] {
        m_CutImage.Free();
        m_RestImage.Free();
        return false;
    };
    // An empty box ends the chain before an image of no size is created.
    if (rc.width <= 0 || rc.height <= 0 || !MakeCutImages(rc, pSource->m_Bmp))
        return fail();
    // The piece takes alpha a x s / 255 of each selected pixel, the rest keeps the remainder; colours stay. Rows are
    // independent, so they run in strips.
    RunPointRows(rc.width, rc.height, [&](int nFrom, int nTo) {
        for (int y = rc.y + nFrom; y < rc.y + nTo; ++y)
            for (int x = rc.x; x < rc.x + rc.width; ++x)
            {
                const uint32_t s = pSelection->Get(x, y);
                const CPixel16* p = s ? LayerPixelAt(*pSource, x, y) : nullptr;
                if (!p)
                    continue;
                // The division rounds down and the rest gets the exact remainder, so no alpha is
                // lost. Alpha 200 with s = 128 gives 100 to the piece and 100 to the rest; s = 255
                // gives the piece everything.
                const uint32_t c = p->a * s / SELECTED_MAX;
                if (c == 0)
                    continue;
                // The piece counts from the box's corner, the rest from the layer's offset. With
                // the box at (30, 40) and the layer at (10, 10), document pixel (32, 45) is (2, 5)
                // in the piece and (22, 35) in the rest.
                CPixel16& piece = *m_CutImage.GetBuffer(x - rc.x, y - rc.y);
                piece = *p;
                piece.a = uint16_t(c);
                m_RestImage.GetBuffer(x - pSource->m_ptOffset.x, y - pSource->m_ptOffset.y)->a = uint16_t(p->a - c);
            }
        return true;
    });
    // The result is the new index plus one, so 0 means failure.
    if (AddPieceLayer(n) == 0)
    {
        m_pDoc->SetCurLayer(n);
        return fail();
    }
    const std::shared_ptr<COVLayer> pPiece = FindPieceLayer(n + 1);
    if (!pPiece)
    {
        // The source is still whole: taking the new layer back leaves the document as it was.
        if (m_pDoc->GetLayerCount() > n + 1)
            m_pDoc->DeleteLayer(n + 1);
        m_pDoc->SetCurLayer(n);
        return fail();
    }
    {
        std::lock_guard<std::recursive_mutex> layerLock(pSource->m_csLock);
        // The first change to the source's pixels, made after the last step that can fail.
        // m_RestImage then holds the old pixels and is freed below.
        SwapPlanes(pSource->m_Bmp, m_RestImage);
    }
    // Placed at the box's corner, the piece lies exactly over the hole it left.
    pPiece->m_ptOffset = CPointI(rc.x, rc.y);
    m_ptCutStart = wxPoint(rc.x, rc.y);
    m_pLayer = pPiece;
    m_CutImage.Free();
    m_RestImage.Free();
    m_pDoc->SetContentChangedFlag();
    return true;
}

// ==================================================================== moving

void CMoveTool::MoveMask(const CChannel8* pOrg, CChannel8* pDst, wxPoint offset)
{
    assert(pDst->m_nbyteSize == pOrg->m_nbyteSize && "pDst->m_nbyteSize == pOrg->m_nbyteSize");
    if (!pOrg->m_pBits || !pDst->m_pBits || pDst->m_nbyteSize != pOrg->m_nbyteSize)
        return;
    const int W = int(pOrg->m_nWidth), H = int(pOrg->m_nHeight);
    // The destination columns and rows whose source pixel lies inside; everything else is cleared. Each destination
    // byte is written once: the selection is as large as the canvas and this runs on every step of a drag.
    const int x0 = std::max(0, offset.x), x1 = std::min(W, W + offset.x);
    // With H = 100 and offset.y = -30, y0 = 0 and y1 = 70: rows 0 to 69 come from source rows 30
    // to 99, and rows 70 to 99 are cleared.
    const int y0 = std::max(0, offset.y), y1 = std::min(H, H + offset.y);
    for (int y = 0; y < H; ++y)
    {
        uint8_t* pRow = pDst->GetBuffer(0, y);
        // An outline pushed wholly off sideways has x1 <= x0. Clearing the row here keeps the
        // lengths below from going negative, which as size_t would be huge.
        if (x1 <= x0 || y < y0 || y >= y1)
        {
            std::memset(pRow, 0, size_t(W));
            continue;
        }
        std::memset(pRow, 0, size_t(x0));
        std::memcpy(pRow + x0, pOrg->GetBuffer(x0 - offset.x, y - offset.y), size_t(x1 - x0));
        std::memset(pRow + x1, 0, size_t(W - x1));
    }
}

void CMoveTool::RewriteSelection()
{
    CRenderLock render(m_pEditView ? m_pEditView->GetTopWnd() : nullptr);
    std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
    MoveMask(&m_OrgMask, &m_pDoc->m_chSelection, m_ptMaskOffset);
}

void CMoveTool::MoveMaskTo(wxPoint pt)
{
    // Counted from the press, not from the last step. An outline already displaced by (5, 0),
    // pressed at (100, 100) and dragged to (110, 90), ends at (15, -10).
    m_ptMaskOffset = m_ptStart + (pt - m_ptDown);
    RewriteSelection();
    // No layer pixel moved: the view keeps its composite and redraws the outline.
    m_pDoc->SetAreaChangedFlag(CRectI());
}

void CMoveTool::PlaceLayer(wxPoint ptOffset)
{
    // The old place must be read before the offset changes, or its pixels would not be redrawn.
    CRectI rcChanged = m_pLayer->GetCanvasRect();
    {
        // The layer list makes the layer's thumbnail on the render thread under the layer's lock.
        std::lock_guard<std::recursive_mutex> layerLock(m_pLayer->m_csLock);
        m_pLayer->m_ptOffset = CPointI(ptOffset.x, ptOffset.y);
    }
    // What the layer covered before and covers now: the view composes only that part again.
    const CRectI rcNow = m_pLayer->GetCanvasRect();
    // A layer 50 wide moved from x = 10 to x = 30 reports columns 10 to 79.
    EnlargeRect(&rcChanged, rcNow.Left(), rcNow.Top(), rcNow.Right(), rcNow.Bottom());
    m_pDoc->SetAreaChangedFlag(rcChanged);
}

void CMoveTool::MoveLayerTo(wxPoint pt)
{
    PlaceLayer(m_ptStart + (pt - m_ptDown));
}

void CMoveTool::MoveCutTo(wxPoint pt)
{
    // One displacement serves both the outline and the piece, so they cannot drift apart.
    // PlaceLayer reports the changed area after both have moved.
    const wxPoint d = pt - m_ptDown;
    m_ptMaskOffset = m_ptStart + d;
    RewriteSelection();
    PlaceLayer(m_ptCutStart + d);
}

bool CMoveTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    // A second press during a drag is ignored, since it would replace the start points the running
    // drag is measured from.
    if (!bLeft || m_bDragging || !m_pDoc)
        return true;
    m_bDragging = true;
    SetMouseCapture();
    // Kept in document coordinates, like the offsets it is combined with.
    m_ptDown = ScreenToLogic(pt);
    if (m_nMovingMode == MODE_LAYER && m_pLayer)
        m_ptStart = wxPoint(m_pLayer->m_ptOffset.x, m_pLayer->m_ptOffset.y);
    else
        m_ptStart = m_ptMaskOffset;
    // Read again at each press, because an earlier drag may have carried the piece away from where
    // it was cut.
    if (m_nMovingMode == MODE_CUT && m_pLayer)
        m_ptCutStart = wxPoint(m_pLayer->m_ptOffset.x, m_pLayer->m_ptOffset.y);
    return true;
}

bool CMoveTool::OnMouseMove(wxMouseEvent& /*evt*/, bool bLeftDown, wxPoint /*ptLast*/, wxPoint pt)
{
    if (!m_bDragging || !bLeftDown || !m_pDoc)
        return true;
    const wxPoint q = ScreenToLogic(pt);
    if (m_nMovingMode == MODE_OUTLINE)
        MoveMaskTo(q);
    else if (m_nMovingMode == MODE_LAYER && m_pLayer)
        MoveLayerTo(q);
    else if (m_nMovingMode == MODE_CUT && m_pLayer)
        MoveCutTo(q);
    return true;
}

bool CMoveTool::OnButtonUp(bool bLeft, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // Releasing moves nothing: the place from the last mouse move stands, and the next drag starts
    // from it.
    if (bLeft && m_bDragging)
    {
        ReleaseMouseCapture();
        m_bDragging = false;
    }
    return true;
}

void CMoveTool::OnLossCapture()
{
    // The capture is already gone, so only the flag is cleared; what was dragged stays where it
    // is.
    m_bDragging = false;
}
