// The popup service's menu opening.
#include "Lib/RenderWindow/Menu/MenuPopup.h"

#include "Lib/RenderWindow/Core/MenuPlacement.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Menu/Menu.h"

// Opens a menu in a fixed order: the items are prepared first because the placement needs the
// menu's width and height, and the sprite must be created before it is moved and pushed onto the
// popup stack.
bool PopupMenu(CRenderCore* pWnd, CSMenu* pMenu, wxPoint pt, bool bDown, bool bRight, CMessageSprite* pOwner)
{
    if (!pWnd || !pMenu)
        return false;
    pWnd->HideTip();
    pMenu->SetOwner(pOwner);
    if (!pMenu->PrepareItems())
        return false;
    const wxSize sizeCanvas = pWnd->GetCanvasSize();
    const MENU_PLACEMENT place =
        PlaceMenu(sizeCanvas, pt, wxSize(pMenu->GetMenuWidth(), pMenu->GetMenuHeight()), bDown, bRight);
    if (pMenu->m_nMemID == 0)
    {
        // A sub-menu of a menu at z-order 168 is created at 169.
        const CSMenu* pParent = pMenu->GetParentMenu();
        const int nZOrder = pParent ? static_cast<int>(pParent->m_nZOrder) + 1 : MENU_Z_ORDER;
        if (!pMenu->Create(nullptr, pWnd, 0, place.rect, nZOrder))
            return false;
    }
    pMenu->SetPlacement(pt.y, place.bUp, place.bLeft);
    pMenu->MoveSprite(place.rect);
    pWnd->Popup(pMenu);
    return true;
}
