// Menu placement around an anchor point.
#include "Lib/RenderWindow/Core/MenuPlacement.h"

// Chooses each direction on its own: on a canvas 600 high, a menu 300 high anchored at y 400 has
// 200 below and 400 above, so it opens up even when down is requested.
MENU_PLACEMENT PlaceMenu(wxSize sizeCanvas, wxPoint pt, wxSize sizeMenu, bool bDown, bool bRight)
{
    const int W = sizeCanvas.x, H = sizeCanvas.y;
    const int mw = sizeMenu.x, mh = sizeMenu.y;
    MENU_PLACEMENT place;
    if (bDown)
        place.bUp = !(H - pt.y >= mh || pt.y <= H - pt.y);
    else
        place.bUp = pt.y >= mh;
    if (bRight)
        place.bLeft = !(W - pt.x >= mw);
    else
        place.bLeft = pt.x >= mw;
    place.rect = wxRect(place.bLeft ? pt.x - mw : pt.x, 0, mw, H);
    return place;
}
