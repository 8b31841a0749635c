// The locks the render pass holds while it draws a sprite: the window's render lock, then the sprite locks from the
// top-level sprite down to the sprite itself. A test that draws one sprite by hand (from a thread of its own, as the
// render thread would, or on the main thread) takes them in this order, so its drawing keeps the real pass's lock
// order: a sprite's drawing may mark its area in its parents, whose locks are then already held.
#pragma once

#include <vector>

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/Sprite.h"

class CRenderPassLocks
{
public:
    explicit CRenderPassLocks(CSprite& sprite) : m_render(sprite.GetTopWnd())
    {
        for (CSprite* p = &sprite; p; p = p->GetParent())
            m_rgChain.push_back(p);
        for (auto it = m_rgChain.rbegin(); it != m_rgChain.rend(); ++it)
            (*it)->m_csLock.lock();
    }
    ~CRenderPassLocks()
    {
        for (CSprite* p : m_rgChain)
            p->m_csLock.unlock();
    }
    CRenderPassLocks(const CRenderPassLocks&) = delete;
    CRenderPassLocks& operator=(const CRenderPassLocks&) = delete;

private:
    CRenderLock m_render;
    std::vector<CSprite*> m_rgChain; // the sprite first, its top-level ancestor last
};
