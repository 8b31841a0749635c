// Opening a sprite menu: where it goes on the canvas and how it joins the popup stack. Main thread.
#pragma once

#include <wx/gdicmn.h>

class CRenderCore;
class CMessageSprite;
class CSMenu;

// Z-order of a menu the popup service creates itself: above the dialogs (160 upwards) it may be opened from, below
// the fade effects, the focus mark and the tip. A sub-menu goes one above its parent menu.
constexpr int MENU_Z_ORDER = 168;

// Opens the menu at a canvas point for an owner (who receives its message 11): the tip is hidden, the owner set and
// the items prepared; the menu then opens downward or upward and to the right or left as its preferred directions
// and the room on the canvas allow (PlaceMenu), spanning the whole canvas height, and is pushed onto the popup stack
// with the keyboard focus. A menu not yet created is created in the window here. False (nothing opens, the stack
// unchanged) without a window or menu, or when the items cannot be prepared or the sprite cannot be created.
bool PopupMenu(CRenderCore* pWnd, CSMenu* pMenu, wxPoint pt, bool bDown, bool bRight, CMessageSprite* pOwner);
