// The edit view's commands: the commands of its menus (message 11), the actions of its panel items, clearing the
// selection, the selection pop-up and the native menu bar refresh.
#include "Src/Trevix/Edit/View/EditView.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

void CSEditView::RunViewCommand(uint32_t nCommand)
{
    if (nCommand >= FIRST_RATIO_COMMAND && nCommand <= LAST_RATIO_COMMAND)
    {
        OnRatioMenuCommand(nCommand);
        return;
    }
    switch (nCommand)
    {
    case CMD_SELECTION_INPAINT:
        SmartErase(m_pDoc ? m_pDoc->GetCurSelection() : nullptr);
        break;
    case CMD_DELETE_SELECTED:
        OnDeleteSelected();
        break;
    default:
        RunPageCommand(nCommand);
        break;
    }
}

bool CSEditView::RunPageCommand(uint32_t nCommand)
{
    CSEditPage* pPage = GetEditPage();
    if (!pPage)
        return false;
    switch (nCommand)
    {
    case CMD_SELECT_ALL:
    case CMD_INVERT_SELECTION:
    case CMD_DROP_SELECTION:
        pPage->OnSelOP(nCommand);
        return true;
    case CMD_FEATHER:
        pPage->OnFeather();
        return true;
    case CMD_SELECTION_EXPAND:
        pPage->OnSelExpand();
        return true;
    case CMD_SELECTION_SHRINK:
        pPage->OnSelShrink();
        return true;
    case CMD_SELECTION_EDGE:
        pPage->OnSelEdge();
        return true;
    case CMD_SELECTION_TO_MASK:
        pPage->GetMaskPage().OnAddMask();
        return true;
    case CMD_COPY:
        pPage->Copy();
        return true;
    default:
        return false;
    }
}

void CSEditView::DropTool()
{
    // The main window has the current page's palette select no tool, as for the page's own commands.
    if (CSEditPage* pPage = GetEditPage(); pPage && pPage->GetHost())
        pPage->GetHost()->ResetTool();
}

// ==================================================================== panel items

void CSEditView::OpenDialogOfCommand(uint32_t nCommand)
{
    if (const unsigned int nItem = ViewItemOfDialogCommand(nCommand))
        ProcessPanelFeedback(nItem, 0);
}

void CSEditView::ProcessPanelFeedback(unsigned int nItem, unsigned int /*nValue*/)
{
    if (!m_CommandPanel.GetItem(nItem) && !m_SelectionPanel.GetItem(nItem))
        return;
    CSEditPage* pPage = GetEditPage();
    switch (nItem)
    {
    case ITEM_ZOOM_IN:
    case ITEM_ZOOM_OUT:
        // The step keeps the image point under the composite rectangle's centre in the middle of the view.
        Zoom(nItem == ITEM_ZOOM_IN, CompositeCentre());
        break;
    case ITEM_BEST_FIT:
        FindBestFit();
        break;
    case ITEM_REAL_SIZE:
        if (HasBitmap())
        {
            m_dRatio = 1.0;
            CaculateRect(wxPoint(0, 0));
        }
        break;
    case ITEM_SAVE:
        if (pPage)
            pPage->OnSaveCommand(); // the tool goes, then the save dialog runs
        break;
    case ITEM_INFO:
        DropTool();
        ShowExifDialog();
        break;
    case ITEM_WIZARD:
        // The wizard's fix arrives as a posted command, after the tool is gone.
        RunWizard();
        DropTool();
        break;
    case ITEM_ADD_IMAGE:
        DropTool();
        OnAddImage();
        break;
    case ITEM_PRINT:
        DropTool();
        OnPrint();
        break;
    case ITEM_ZOOM_LABEL:
        PopupRatioMenu();
        break;
    case ITEM_PLUGIN_APPLY:
        if (pPage)
            pPage->OnPluginApply();
        break;
    case ITEM_SEL_DELETE:
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        ClearSelection();
        break;
    case ITEM_SEL_FEATHER:
        if (pPage)
            pPage->OnFeather();
        break;
    case ITEM_SEL_INPAINT:
        SmartErase(m_pDoc ? m_pDoc->GetCurSelection() : nullptr);
        break;
    case ITEM_SEL_MORE:
        PopupSelMenu();
        break;
    default: // the histogram
        break;
    }
    // A dialog or a menu opened from the item took the mouse away while the item was held.
    m_CommandPanel.OnLossMouseCapture();
    m_CommandPanel.SetRedrawFlag();
}

// ==================================================================== the selection

void CSEditView::ClearSelection()
{
    CSEditPage* pPage = GetEditPage();
    if (!m_pDoc || !m_pDoc->GetCurSelection())
        return;
    if (pPage)
        pPage->GetMaskPage().AddMaskWithName(Str("Lastarea"));
    m_pDoc->m_chSelection.Free();
    m_pDoc->SetContentChangedFlag();
}

void CSEditView::PopupSelMenu()
{
    const std::shared_ptr<_PANEL_ITEM_> pItem = m_SelectionPanel.GetItem(ITEM_SEL_MORE);
    if (!pItem)
        return;
    CSMenu* rgpSubMenus[] = {&m_ModifyMenu};
    PrepareMenu(&m_SelectionMenu, MENU_CAT_SELECTION, rgpSubMenus, m_pDoc);
    const wxRect& rc = pItem->rect;
    PopupMenu(m_pTopWnd, &m_SelectionMenu, m_SelectionPanel.ClientToTop(wxPoint(rc.x + rc.width, rc.y)),
              /*bDown=*/true, /*bRight=*/true, this);
}

void CSEditView::UpdateTaskbarMenu()
{
    // The command strip rebuilds its full edit menu and puts it on the bar, as when the page became current.
    if (CSEditPage* pPage = GetEditPage())
        pPage->GetAdjustPage().AfterChangeToCurPage();
}
