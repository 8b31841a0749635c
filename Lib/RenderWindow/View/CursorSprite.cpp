// The software cursor: a picture with a hot spot that follows the mouse and vanishes when nobody renews it.
#include "Lib/RenderWindow/View/CursorSprite.h"

#include <mutex>

#include "Lib/RenderWindow/Core/RenderLock.h"

CCursorSprite::CCursorSprite() = default;

CCursorSprite::~CCursorSprite() = default;

void CCursorSprite::SetCursor(CHalvicImage8* pImage, wxPoint ptHotSpot)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (pImage != m_pImage)
    {
        m_ptHotSpot = ptHotSpot;
        SetInterface(pImage, nullptr);
        SetRedrawFlag();
    }
    if (pImage)
        m_nIdleFrames = 0;
}

bool CCursorSprite::HaveCursor()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_pImage != nullptr;
}

void CCursorSprite::MoveCursor(wxPoint pt)
{
    // The render lock comes first, as in a render pass: marking the old place walks up to the parents' locks.
    CRenderLock render(m_pTopWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_pImage)
        return;
    // The old place is composited again without the cursor.
    UpdateRectangle(wxRect(), true);
    MoveSprite(pt.x - m_ptHotSpot.x, pt.y - m_ptHotSpot.y, static_cast<int>(m_pImage->m_nWidth),
               static_cast<int>(m_pImage->m_nHeight));
    SetRedrawFlag();
}

bool CCursorSprite::RenderBaseLayer(unsigned int now)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (m_pImage && ++m_nIdleFrames > MAX_IDLE_FRAMES)
    {
        SetCursor(nullptr, wxPoint(0, 0));
        m_nIdleFrames = 0;
    }
    return CSOverlay::RenderBaseLayer(now);
}
