// The busy wheel a page or dialog shows while it reads or fills something: a 90-pixel square centred on the sprite.
// Main thread.
#pragma once

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/Sprite.h"

namespace SpriteBusy
{
constexpr int SIZE = 90;

inline void Begin(CSprite& sprite)
{
    CRenderCore* pWnd = sprite.GetTopWnd();
    if (!pWnd)
        return;
    const wxRect rc = sprite.ClientToTop(wxRect((sprite.m_rectInParent.width - SIZE) / 2,
                                                (sprite.m_rectInParent.height - SIZE) / 2, SIZE, SIZE));
    pWnd->BeginWaitCursor(CRectI(rc.x, rc.y, rc.width, rc.height));
}

inline void End(CSprite& sprite)
{
    if (CRenderCore* pWnd = sprite.GetTopWnd())
        pWnd->EndWaitCursor();
}
} // namespace SpriteBusy
