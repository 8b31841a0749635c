// The scoped render lock.
#include "Lib/RenderWindow/Core/RenderLock.h"

#include "Lib/RenderWindow/Core/RenderCore.h"

// Takes the render lock until scope exit; holds may nest, since the lock is recursive.
CRenderLock::CRenderLock(CRenderCore* pCore) : m_pCore(pCore)
{
    if (m_pCore)
        m_pCore->Lock(true);
}

CRenderLock::~CRenderLock()
{
    if (m_pCore)
        m_pCore->Lock(false);
}
