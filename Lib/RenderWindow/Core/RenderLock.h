// A scoped hold on a window's render lock; a null window holds nothing (a sprite not yet created, or one that
// lives outside any window, has no render pass to keep out).
#pragma once

class CRenderCore;

class CRenderLock
{
public:
    explicit CRenderLock(CRenderCore* pCore);
    ~CRenderLock();
    CRenderLock(const CRenderLock&) = delete;
    CRenderLock& operator=(const CRenderLock&) = delete;

private:
    CRenderCore* m_pCore;
};
