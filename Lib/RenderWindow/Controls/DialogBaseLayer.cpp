// The dialog backdrop: a darkened grey copy of the window, merged once.
#include "Lib/RenderWindow/Controls/DialogBaseLayer.h"

#include <mutex>

CDialogBaseLayer::CDialogBaseLayer() = default;

CDialogBaseLayer::~CDialogBaseLayer() = default;

void CDialogBaseLayer::Prepare(const CHalvicImage8* pCanvas)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return;
    {
        // Copying and greying share one hold of the lock that OnRender also takes, so a frame
        // never merges a half-darkened picture.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_bmpCavas.DuplicateFrom(pCanvas))
            return;
        for (uint32_t n = 0; n < m_bmpCavas.m_nTotalPixel; n++)
        {
            CPixel8& p = m_bmpCavas.m_pBits[n];
            // For R 200, G 100, B 50 the grey is 1250 / 10 = 125, and integer halving gives 62.
            const uint8_t g = static_cast<uint8_t>(p.GetGray2() / 2);
            p = CPixel8(g, g, g, 255);
        }
    }
    SetRedrawFlag();
}

bool CDialogBaseLayer::OnRender(unsigned int /*now*/)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_bmpCavas.m_pBits || !m_bRedraw)
        return false;
    UpdateRectangle(wxRect(), true);
    // Later frames return false above until the flag is set again, as Prepare does.
    m_bRedraw = false;
    return true;
}
