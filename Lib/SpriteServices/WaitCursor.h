// The busy indicator for one scope: the window's wait cursor (a centred square) from construction to destruction.
// A null window does nothing. Main thread.
#pragma once

#include "Lib/SpriteServices/SpriteServices.h"

class CWaitCursorScope
{
public:
    explicit CWaitCursorScope(CSpriteServices* pWnd) : m_pWnd(pWnd)
    {
        if (m_pWnd)
            m_pWnd->BeginWaitCursor(CRectI());
    }
    ~CWaitCursorScope()
    {
        if (m_pWnd)
            m_pWnd->EndWaitCursor();
    }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    CSpriteServices* m_pWnd;
};
