// The free transform tool: the frame around the layer, the modes, the coalesced coarse preview, the confirmation
// behind the progress box and the question on leaving.
#include "Src/Trevix/Tools/Transform/TransTool.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Crop/CropGeometry.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
constexpr int ANSWER_YES = 5103;
// The reserved values the record carries for the tool (the transform does not read them); the two shares are
// filled in from the frame's edges.
constexpr int RESERVED_BOTTOM_SHARE = 4;
constexpr int RESERVED_RIGHT_SHARE = 11;
const double RESERVED_DEFAULTS[12] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0};
// The frame's bounding box starts from these.
constexpr int BOUND_START = 65535;

const wxRect ITEM_KEEP_RATIO_RECT(0, 5, 30, 30);
const wxRect ITEM_KEEP_SHAPE_RECT(30, 5, 30, 30);
const wxRect ITEM_FREE_RECT(60, 5, 30, 30);
} // namespace

CTransTool::CTransTool()
{
    m_bKeepInCanvas = false;
    m_bTurnWithLayers = true;
    m_bShowVeil = false;
    m_bShowGuides = false;
}

// ==================================================================== creation and the tool's life

bool CTransTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    // The tool's own panel replaces the crop tool's: the base's Create is not run.
    return CTool::Create(nID, pIcon, pszName) &&
           MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/false, [this] { return CreateModeItems(); });
}

bool CTransTool::CreateModeItems()
{
    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"freetrans.png").c_str(), TRANS_CELL) ||
        m_Icons.Size() <= ICON_FREE_MODE)
        return false;
    return m_Panel.AddItem(ITEM_KEEP_RATIO, ITEM_KEEP_RATIO_RECT, MODE_ITEM_KIND, nullptr, Str("transkeepratio"),
                           m_Icons.At(ICON_KEEP_RATIO)) &&
           m_Panel.AddItem(ITEM_KEEP_SHAPE, ITEM_KEEP_SHAPE_RECT, MODE_ITEM_KIND, nullptr, Str("transkeepshape"),
                           m_Icons.At(ICON_KEEP_SHAPE)) &&
           m_Panel.AddItem(ITEM_FREE, ITEM_FREE_RECT, MODE_ITEM_KIND, nullptr, Str("transfree"),
                           m_Icons.At(ICON_FREE_MODE));
}

bool CTransTool::OnEnterTool()
{
    m_pDoc = GetDoc();
    if (!m_pDoc || !m_pDoc->GetCurLayer() || !m_pDoc->GetCurLayer()->m_bFloating)
    {
        HalvicMessageBox(Str("toolCannotTrans"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return false;
    }
    if (!CCropTool::OnEnterTool())
        return false;
    m_pLayer = m_pDoc->GetCurLayer();
    m_bPreviewDue = false;
    m_bPreviewPosted = false;
    m_nPreviewRuns = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pLayer->m_csLock);
        m_ptOrigin = wxPoint(m_pLayer->m_ptOffset.x, m_pLayer->m_ptOffset.y);
        if (!m_imgEntry.DuplicateFrom(&m_pLayer->m_Bmp))
            return false;
    }
    m_rcOrigin = wxRect(0, 0, 0, 0);
    InitBox();
    m_bLockRatio = true;
    m_dRatio = double(m_imgEntry.m_nWidth) / double(std::max(m_imgEntry.m_nHeight, 1u));
    m_bFreeCorners = false;
    CheckModeItems();
    return true;
}

void CTransTool::OnLeaveTool()
{
    m_bPreviewDue = false;
    if (IsAdjusted())
    {
        if (HalvicMessageBox(Str("confirmtrans"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) == ANSWER_YES)
            Crop();
        else
            RestoreLayer();
    }
    else if (m_rcOrigin.width != 0 && m_nPreviewRuns > 0)
    {
        // A frame dragged back to where it started asks nothing, but its coarse preview must not stay behind.
        RestoreLayer();
    }
    m_rcOrigin = wxRect(0, 0, 0, 0);
    m_imgSpare.Free();
    const auto lock = LockView();
    m_bHasBox = false;
    m_bDragging = false;
    m_nPart = PART_NONE;
}

void CTransTool::RestoreLayer()
{
    if (!m_pLayer || !m_imgEntry.m_pBits)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pLayer->m_csLock);
        m_pLayer->m_ptOffset = CPointI(m_ptOrigin.x, m_ptOrigin.y);
        m_pLayer->m_Bmp.DuplicateFrom(&m_imgEntry);
    }
    if (m_pDoc)
        m_pDoc->SetContentChangedFlag();
}

// ==================================================================== the frame

void CTransTool::InitBox()
{
    if (!m_pLayer)
        return;
    const int x = m_pLayer->m_ptOffset.x, y = m_pLayer->m_ptOffset.y;
    const int w = int(m_pLayer->m_Bmp.m_nWidth), h = int(m_pLayer->m_Bmp.m_nHeight);
    // The frame is built in one change the render pass sees whole.
    const auto lock = LockView();
    const bool bLock = m_bLockRatio, bFree = m_bFreeCorners;
    m_bLockRatio = false;
    m_bFreeCorners = false;
    m_dAngle = 0;
    UpdateCropRect(wxPoint(x, y), wxPoint(x + w, y + h), false, 0, 0, false);
    m_bLockRatio = bLock;
    m_bFreeCorners = bFree;
    m_bHasBox = true;
    m_rcOrigin = wxRect(x, y, w, h);
}

bool CTransTool::IsAdjusted() const
{
    if (m_rcOrigin.width == 0)
        return false;
    const int left = m_rcOrigin.x, top = m_rcOrigin.y;
    const int right = left + m_rcOrigin.width, bottom = top + m_rcOrigin.height;
    const wxPoint* C = m_rgCtrlPts;
    return C[0].x != left || C[2].x != left || C[0].y != top || C[1].y != top || C[1].x != right ||
           C[3].x != right || C[2].y != bottom || C[3].y != bottom;
}

double CTransTool::GetCtrlDistange(int i, int j) const
{
    return Distance(m_rgCtrlPts[i], m_rgCtrlPts[j]);
}

void CTransTool::CheckModeItems()
{
    m_Panel.CheckItem(ITEM_KEEP_RATIO, m_bLockRatio);
    m_Panel.CheckItem(ITEM_KEEP_SHAPE, !m_bLockRatio && !m_bFreeCorners);
    m_Panel.CheckItem(ITEM_FREE, m_bFreeCorners && !m_bLockRatio);
    SetRedrawFlag();
}

// ==================================================================== the warp

bool CTransTool::DoTransform(bool bFinal)
{
    if (!m_pLayer || !m_imgEntry.m_pBits)
        return false;
    const wxPoint* C = m_rgCtrlPts;
    // The corners are the frame's exclusive edges, so the box they span is the destination without a further
    // pixel: an untouched frame gives the layer's own size instead of growing it at every confirmation.
    int minx = BOUND_START, miny = BOUND_START, maxx = -BOUND_START, maxy = -BOUND_START;
    for (int i = 0; i < CORNERS; ++i)
    {
        minx = std::min(minx, C[i].x), miny = std::min(miny, C[i].y);
        maxx = std::max(maxx, C[i].x), maxy = std::max(maxy, C[i].y);
    }
    const int W = maxx - minx, H = maxy - miny;
    if (W < 1 || H < 1)
        return false;

    m_Param = CShapeTransform::_PARAM_();
    m_Param.m_nWidth = W;
    m_Param.m_nHeight = H;
    for (int i = 0; i < CORNERS; ++i)
        m_Param.m_rgPts[i] = CPointI(C[i].x - minx, C[i].y - miny);
    const double top = GetCtrlDistange(0, 1), right = GetCtrlDistange(3, 1);
    const double left = GetCtrlDistange(0, 2), bottom = GetCtrlDistange(3, 2);
    std::copy(std::begin(RESERVED_DEFAULTS), std::end(RESERVED_DEFAULTS), m_Param.m_rgReserved);
    m_Param.m_rgReserved[RESERVED_BOTTOM_SHARE] = top + bottom > 0 ? bottom / (top + bottom) : 0;
    m_Param.m_rgReserved[RESERVED_RIGHT_SHARE] = right + left > 0 ? right / (right + left) : 0;
    m_Param.m_rgPts[4] = CPointI((C[3].x + C[2].x) / 2 - minx, (C[3].y + C[2].y) / 2 - miny);
    m_Param.m_rgPts[5] = CPointI((C[3].x + C[1].x) / 2 - minx, (C[3].y + C[1].y) / 2 - miny);
    const double dRatio = m_pEditView ? m_pEditView->GetRatio() : 1.0;
    m_Param.m_nStep = bFinal ? 1 : CShapeTransform::PreviewStep(dRatio);

    bool bDone = false;
    CRectI rcChanged; // a preview's: where the layer was and where it is now
    if (bFinal)
    {
        CShapeTransform transform;
        // The final run renders into the memory the last preview replaced, which has its size: no fresh hundred
        // megabytes to fault in.
        transform.OfferPlanes(m_imgSpare);
        if (ProgressBox({transform, m_Param}, Str("histrans"), &m_imgEntry))
        {
            std::lock_guard<std::recursive_mutex> lock(m_pLayer->m_csLock);
            bDone = m_pLayer->m_Bmp.DuplicateFrom(&m_imgEntry);
            if (bDone)
                m_pLayer->m_ptOffset = CPointI(minx, miny);
        }
    }
    else
    {
        ++m_nPreviewRuns;
        if (IAlgorithmWorker* pWorker = CAlgorithmDialog::GetWorker())
            pWorker->SetCallSprite(nullptr);
        CShapeTransform transform;
        transform.OfferPlanes(m_imgSpare);
        CHalvicImage16 imgResult;
        if (transform.Transform(&m_imgEntry, &imgResult, &m_Param))
        {
            // The result's pixels are handed to the layer rather than copied: a preview of a large layer is a
            // hundred megabytes, and copying it on every move would cost as much as warping it. The layer's old
            // pixels are kept for the next preview to render into.
            std::lock_guard<std::recursive_mutex> lock(m_pLayer->m_csLock);
            rcChanged = m_pLayer->GetCanvasRect();
            SwapPlanes(m_pLayer->m_Bmp, imgResult);
            m_pLayer->m_ptOffset = CPointI(minx, miny);
            const CRectI rcNow = m_pLayer->GetCanvasRect();
            EnlargeRect(&rcChanged, rcNow.Left(), rcNow.Top(), rcNow.Right(), rcNow.Bottom());
            bDone = true;
        }
        SwapPlanes(m_imgSpare, imgResult);
    }
    if (bDone && m_pDoc)
    {
        // A preview changes only the layer's old and new place: the view recomposes just that part.
        if (bFinal)
            m_pDoc->SetContentChangedFlag();
        else
            m_pDoc->SetAreaChangedFlag(rcChanged);
    }
    return bDone;
}

// ==================================================================== previews

void CTransTool::UpdatePreview()
{
    if (m_bDragging)
    {
        // Coalesced: the next render pass asks for the preview of whatever the frame is by then.
        m_bPreviewDue = true;
        SetRedrawFlag();
        return;
    }
    m_bPreviewDue = false;
    DoTransform(false);
}

void CTransTool::RunDuePreview()
{
    if (m_bPreviewDue.exchange(false))
        DoTransform(false);
}

void CTransTool::OnRender(CHalvicImage8* pCanvas, unsigned int now)
{
    CCropTool::OnRender(pCanvas, now);
    if (m_pEditView && m_bPreviewDue && !m_bPreviewPosted.exchange(true))
        m_pEditView->PostMessage(MSG_PREVIEW_DUE, 0, 0, &m_Panel);
}

// ==================================================================== messages

void CTransTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->pFrom == &m_Panel)
    {
        if (pMes->nMessage == MSG_PREVIEW_DUE)
        {
            m_bPreviewPosted = false;
            RunDuePreview();
            return;
        }
        if (pMes->nMessage == MSG_PANEL_CLICKED)
        {
            // The overlay reads the free-corner mode.
            auto lock = LockView();
            switch (pMes->wParam)
            {
            case ITEM_FREE:
                m_bLockRatio = false;
                m_bFreeCorners = true;
                break;
            case ITEM_KEEP_SHAPE:
                m_bLockRatio = false;
                m_bFreeCorners = false;
                break;
            case ITEM_KEEP_RATIO:
                m_bLockRatio = true;
                m_dRatio = double(m_imgEntry.m_nWidth) / double(std::max(m_imgEntry.m_nHeight, 1u));
                m_bFreeCorners = false;
                break;
            default: break;
            }
            lock.unlock();
            CheckModeItems();
        }
    }
    CCropTool::ProcessMessage(pMes);
}

// ==================================================================== confirmation

bool CTransTool::Crop()
{
    const bool bUntouched = !IsAdjusted() && m_rcOrigin.width != 0;
    m_rcOrigin = wxRect(0, 0, 0, 0);
    m_bPreviewDue = false;
    m_imgSpare.Free();
    if (bUntouched)
    {
        // The frame still lies on the layer's edges: the layer stays exactly as it was (resampling it would only
        // soften it) and nothing is recorded.
        RestoreLayer();
        return true;
    }
    if (DoTransform(true))
    {
        if (CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr)
            TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_LAYER, m_pDoc->m_nCurLayer, Str("histrans"), false,
                                                         0, nullptr, 0));
        return true;
    }
    RestoreLayer();
    return false;
}
