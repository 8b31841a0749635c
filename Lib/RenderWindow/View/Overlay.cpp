// The overlay's per-frame paint: a clear canvas, then the fixed picture or the painter.
#include "Lib/RenderWindow/View/Overlay.h"

#include <cstring>
#include <mutex>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"

namespace
{
// BlendImage's opacity that means "the layer's own alpha".
constexpr int OWN_ALPHA = 256;
} // namespace

CSOverlay::CSOverlay() = default;

CSOverlay::~CSOverlay() = default;

void CSOverlay::SetInterface(CHalvicImage8* pImage, ISOverlayDraw* pDraw)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_pImage = pImage;
    m_pDraw = pDraw;
}

bool CSOverlay::RenderBaseLayer(unsigned int now)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::memset(static_cast<void*>(m_bmpCavas.m_pBits), 0, m_bmpCavas.m_nbyteSize);
    if (m_pImage)
        CBasicImageResource::BlendImage(&m_bmpCavas, m_pImage, 0, 0, /*bBlendAlpha=*/true, wxRect(), OWN_ALPHA);
    else if (m_pDraw)
        m_pDraw->OnRender(&m_bmpCavas, now);
    UpdateRectangle(wxRect(), true);
    return true;
}
