// CFrameLock: the main thread's hold on a page container (a tab frame, the vertical frames) while it changes what the
// container's render step reads: its page list, layout and pictures. It takes the window's render lock first, so no
// render pass runs meanwhile, then the container's own lock: the order every sprite takes them in.
#pragma once

#include <mutex>

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/Sprite.h"

class CFrameLock
{
public:
    explicit CFrameLock(CSprite& sprite) : m_render(sprite.GetTopWnd()), m_own(sprite.m_csLock) {}
    CFrameLock(const CFrameLock&) = delete;
    CFrameLock& operator=(const CFrameLock&) = delete;

private:
    CRenderLock m_render;
    std::lock_guard<std::recursive_mutex> m_own;
};
