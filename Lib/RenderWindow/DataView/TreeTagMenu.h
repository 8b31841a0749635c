// CTreeTagMenu: the tag strip's sibling menu. A sprite menu that closes itself once the pointer leaves its shown
// rectangle grown by LEAVE_MARGIN pixels on every side, so a menu opened by a rested pointer goes away when the
// pointer moves on without a choice. Threads: as the sprite menu (input on the main thread).
#pragma once

#include "Lib/RenderWindow/Menu/Menu.h"

class CTreeTagMenu : public CSMenu
{
public:
    static constexpr int LEAVE_MARGIN = 20;

    // While on (off at construction), a move beyond the margin closes the menu as cancelled.
    void SetCloseOnLeave(bool bClose) { m_bCloseOnLeave = bClose; }
    bool IsCloseOnLeave() const { return m_bCloseOnLeave; }

    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;

private:
    bool m_bCloseOnLeave = false;
};
