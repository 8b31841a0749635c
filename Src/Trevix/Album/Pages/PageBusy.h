// The busy wheel the album's left pages show while they fill the photo list: a 90-pixel square centred on the page.
// Main thread.
#pragma once

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/Sprite.h"

namespace PageBusy
{
constexpr int SIZE = 90;

inline void Begin(CSprite& page)
{
    CRenderCore* pWnd = page.GetTopWnd();
    if (!pWnd)
        return;
    const wxRect rc = page.ClientToTop(wxRect((page.m_rectInParent.width - SIZE) / 2,
                                              (page.m_rectInParent.height - SIZE) / 2, SIZE, SIZE));
    pWnd->BeginWaitCursor(CRectI(rc.x, rc.y, rc.width, rc.height));
}

inline void End(CSprite& page)
{
    if (CRenderCore* pWnd = page.GetTopWnd())
        pWnd->EndWaitCursor();
}
} // namespace PageBusy
