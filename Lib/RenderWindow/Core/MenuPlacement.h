// Where a sprite menu opens: above or below its anchor point, to its left or right, so that it fits the canvas when
// it can. The menu sprite spans the whole canvas height and draws its items above or below the anchor.
#pragma once

#include <wx/gdicmn.h>

struct MENU_PLACEMENT
{
    bool bUp = false;   // the items go above the anchor
    bool bLeft = false; // the menu ends at the anchor instead of starting there
    wxRect rect;        // the menu sprite: (x, 0, width, canvas height) or (x - width, 0, ...)
};

// sizeCanvas: canvas width and height; pt: the anchor in canvas pixels; sizeMenu: the prepared menu's width and
// height; bDown, bRight: the preferred directions.
// Down requested: opens down when the room below fits the menu or is at least the room above, else up.
// Down not requested: opens up when the room above fits it, else down. Right requested: right when the room to
// the right fits it, else left. Right not requested: left when the room to the left fits it, else right.
MENU_PLACEMENT PlaceMenu(wxSize sizeCanvas, wxPoint pt, wxSize sizeMenu, bool bDown, bool bRight);
