// The edit view's work on the selected area: deleting it, filling it from around (smart erase), and the placement
// of the selection panel over it.
#include "Src/Trevix/Edit/View/EditView.h"

#include <algorithm>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Inpaint/ImageInpainting.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewDelete.h"
#include "Src/Trevix/Tools/Tool.h"

namespace
{
constexpr int COMPONENT_MAX = 65535;

// A fill component from the settings file, which is outside input: kept to the component's range.
uint16_t FillComponent(const PROFILE_KEY& key)
{
    return static_cast<uint16_t>(std::clamp(g_Data.GetProfileInt(key), 0, COMPONENT_MAX));
}
} // namespace

// ==================================================================== delete

void CSEditView::OnDeleteSelected()
{
    CSEditPage* pPage = GetEditPage();
    if (!m_pDoc || !pPage)
        return;
    const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetCurLayer();
    const CChannel8* pSelection = m_pDoc->GetCurSelection();
    if (!pLayer || !pLayer->m_Bmp.m_pBits || !pSelection)
        return;
    CPixel16 pxFill;
    const bool bFill = !pLayer->m_bFloating;
    if (bFill)
    {
        const CPixel16 pxStart(FillComponent(Profile::EditorFillR), FillComponent(Profile::EditorFillG),
                               FillComponent(Profile::EditorFillB), COMPONENT_MAX);
        pxFill = HalvicPickAColor(pxStart);
        if (pxFill.a == 0)
            return; // cancelled
        g_Data.WriteProfileInt(Profile::EditorFillR, pxFill.r);
        g_Data.WriteProfileInt(Profile::EditorFillG, pxFill.g);
        g_Data.WriteProfileInt(Profile::EditorFillB, pxFill.b);
    }
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        if (!DeleteSelectedPixels(&pLayer->m_Bmp, pLayer->m_ptOffset, *pSelection, bFill ? &pxFill : nullptr))
            return;
    }
    TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_LAYER, m_pDoc->m_nCurLayer, Str("hisdelsel"),
                                                 /*bAutomation=*/false, 0, nullptr, 0));
    m_pDoc->SetContentChangedFlag();
}

// ==================================================================== smart erase

bool CSEditView::SmartErase(CChannel8* pSelection)
{
    if (!pSelection)
        return true;
    CSEditPage* pPage = GetEditPage();
    const std::shared_ptr<COVLayer> pLayer = m_pDoc ? m_pDoc->GetCurLayer() : nullptr;
    if (!pPage || !pLayer || !pLayer->m_Bmp.m_pBits)
        return false;
    CImageInpainting inpainting;
    INPAINT_PARAM param;
    {
        CWaitCursorScope wait(m_pTopWnd);
        param.nBlockSize = inpainting.DecideBestRadius(pSelection);
    }
    param.pMask = pSelection;
    param.bIgnoreBlank = 0;
    param.nReserved = 1;
    param.bFeather = 1;
    // A floating layer is filled in its own coordinates: the selection cut to the layer's rectangle.
    CChannel8 chLayerMask;
    if (pLayer->m_bFloating)
    {
        if (!CTool::MapMaskToLayer(pLayer, &chLayerMask, pSelection))
            return false;
        param.pMask = &chLayerMask;
    }
    // The box leaves the layer as it was when the fill fails or is cancelled, and keeps the fill to the selected area.
    if (!ProgressBox({inpainting, param}, Str("selinpaint"), &pLayer->m_Bmp))
    {
        HalvicMessageBox(Str("smarterasefaild"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return false;
    }
    TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_LAYER, m_pDoc->m_nCurLayer, Str("hismarterase"),
                                                 /*bAutomation=*/false, 0, nullptr, 0));
    // Dropping the selection (kept as "Lastarea") marks the document changed.
    pPage->OnSelOP(CMD_DROP_SELECTION);
    return true;
}

// ==================================================================== selection panel

bool CSEditView::SelectionPanelPlace(const CChannel8& selection, wxPoint* pPlace) const
{
    // The smallest column and the smallest row holding a set pixel (the canvas size when none does).
    const int nWidth = static_cast<int>(selection.m_nWidth), nHeight = static_cast<int>(selection.m_nHeight);
    int mx = nWidth, my = nHeight;
    for (int y = 0; y < nHeight && mx > 0; ++y)
    {
        const uint8_t* pRow = selection.GetBuffer(0, y);
        const uint8_t* pEnd = pRow + mx;
        const uint8_t* pSet = std::find_if(pRow, pEnd, [](uint8_t v) { return v != 0; });
        if (pSet == pEnd)
            continue;
        my = std::min(my, y);
        mx = static_cast<int>(pSet - pRow);
    }
    const wxRect& R = m_rectSrcShow;
    const wxRect& C = m_rectPicture;
    wxPoint pt(static_cast<int>((mx - R.x) * m_dRatio + C.x),
               static_cast<int>((my - R.y) * m_dRatio + C.y) - SELECTION_PANEL_LIFT);
    // Too close to the top: on the corner itself.
    if (!m_rectShow.Contains(pt))
        pt.y += SELECTION_PANEL_LIFT;
    if (!m_rectShow.Contains(pt))
        return false;
    *pPlace = pt;
    return true;
}

void CSEditView::UpdateInterface()
{
    wxPoint pt;
    bool bShow = false;
    // Only the selection tools, or no tool at all, leave the panel to the user; the place is looked for (a scan of
    // the selection) only then.
    if (m_pDoc && (!m_pObject || m_pObject->GetToolType() == CPreviewObject::TYPE_SELECT_TOOL))
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        const CChannel8* pSelection = m_pDoc->GetCurSelection();
        bShow = pSelection && SelectionPanelPlace(*pSelection, &pt);
    }
    if (!bShow)
    {
        m_SelectionPanel.ShowSprite(false);
        return;
    }
    m_SelectionPanel.m_nAlpha = SELECTION_PANEL_OPACITY;
    m_SelectionPanel.MoveSprite(wxRect(pt.x, pt.y, SELECTION_PANEL_WIDTH, SELECTION_PANEL_HEIGHT));
    m_SelectionPanel.ShowSprite(true);
}
