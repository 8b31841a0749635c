// The sibling menu's close-on-leave test.
#include "Lib/RenderWindow/DataView/TreeTagMenu.h"

// Acts only on a visible menu that is not animating, so a close already under way is not started
// again; other moves go to the base menu.
void CTreeTagMenu::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bCloseOnLeave && m_bVisible && GetAnimationState() == ANIM_NONE)
    {
        wxRect rcArea = GetShowRange();
        rcArea.Inflate(LEAVE_MARGIN, LEAVE_MARGIN);
        if (!rcArea.Contains(pt))
        {
            CancelMenu(/*bAnimate=*/true);
            return;
        }
    }
    CSMenu::OnMouseMove(pt, evt);
}
