// The menu of choices a filter dialog's combo button pops.
#include "Src/Dialogs/Filters/FilterControls.h"

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

// Refills a menu from string-table keys on each call and pops it up beside a control. The choice
// is the command minus nFirstCommand: with 500 as the first, command 502 is rgKeys[2].
void PopupChoiceMenu(CDialogSprite& dlg, CSMenu& menu, const CDialogControl& anchor, uint32_t nFirstCommand,
                     const char* const* rgKeys, int nCount)
{
    menu.Free(false);
    for (int i = 0; i < nCount; ++i)
        menu.AddMenuItemI(nullptr, nFirstCommand + uint32_t(i), Str(rgKeys[i]), nullptr, nullptr, nullptr, 0);
    // This rectangle is in the dialog's coordinates, so the dialog converts the point, not the
    // control.
    const wxRect& rc = anchor.m_rectInParent;
    PopupMenu(dlg.GetTopWnd(), &menu, dlg.ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true,
              /*bRight=*/true, &dlg);
}
