// The click ripple: a ring whose radius grows and whose alpha falls linearly over its life.
#include "Lib/RenderWindow/Controls/Effects/ClickWave.h"

#include <cmath>
#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"

CClickWave::CClickWave() = default;

CClickWave::~CClickWave() = default;

bool CClickWave::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder)
{
    CRenderCore* pCore = pWnd ? pWnd : (pParent ? pParent->GetTopWnd() : nullptr);
    const uint32_t now = pCore ? pCore->Now() : 0;
    // The life span is set before the sprite is created, so a frame drawn straight afterwards
    // already finds its times.
    m_tagAnimation.dwStart = now;
    m_tagAnimation.dwEnd = now + DURATION_MS;
    return CSprite::Create(pParent, pWnd, nID, rect, nZOrder);
}

bool CClickWave::OnRender(unsigned int now)
{
    // The render lock before the own lock (the order of the sprite tree): drawing may drop this sprite.
    CRenderLock render(m_pTopWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!RecreateCavas() || !m_bmpCavas.m_pBits)
        return false;
    int f = 255 - GetCurretAlpha(now);
    // Both differences are unsigned, so the test survives a wrap of the clock: from start
    // 0xFFFFFF00 to now 0x100 it gives 512 ms, past the life of 500.
    const bool bEnded = static_cast<uint32_t>(now - m_tagAnimation.dwStart) >=
                        static_cast<uint32_t>(m_tagAnimation.dwEnd - m_tagAnimation.dwStart);
    if (bEnded)
    {
        UpdateRectangle(wxRect(), true);
        if (m_pTopWnd)
            m_pTopWnd->DeleteMe(this);
        f = 0;
    }
    // As f falls from 255 to 0, r grows from 10 to 10 + 255 * 90 / 256, about 99.6, just within
    // half of SIZE.
    const double r = START_RADIUS + (255 - f) * RADIUS_GROWTH / 256;
    const double cx = m_bmpCavas.m_nWidth / 2;
    const double cy = m_bmpCavas.m_nHeight / 2;
    const CPixel8 ring(255, 255, 255, static_cast<uint8_t>(f / 4));
    for (uint32_t y = 0; y < m_bmpCavas.m_nHeight; y++)
    {
        CPixel8* p = m_bmpCavas.GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < m_bmpCavas.m_nWidth; x++)
        {
            const double d = std::hypot(x - cx, y - cy);
            // Each pixel is rewritten, which wipes the previous ring. While r is below 20 the
            // inner bound is negative, so the ring starts as a filled disc.
            p[x] = (d > r - RING_WIDTH && d < r) ? ring : CPixel8();
        }
    }
    UpdateRectangle(wxRect(), true);
    return true;
}
