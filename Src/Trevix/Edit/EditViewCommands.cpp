// The commands the edit view hands to its page: the selection commands of its menus and of the page's shortcuts,
// storing the selection as a saved mask, and copy.
#include "Src/Trevix/Edit/EditView.h"

#include "Src/Trevix/Edit/EditCommandIds.h"
#include "Src/Trevix/Edit/EditPage.h"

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
