// The menu's plain scroll bar: a track with a thumb; a press on the track moves the thumb there.
#include "Lib/RenderWindow/Menu/MenuScrollBar.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin greys of the track and the thumb, and their opacities.
constexpr int SKIN_TRACK = 1;
constexpr int SKIN_THUMB = 3;
constexpr int TRACK_ALPHA = 120;
constexpr int THUMB_ALPHA = 200;
// The thumb stands this far inside the track on each side.
constexpr int THUMB_INSET = 4;
} // namespace

CMenuScrollBar::CMenuScrollBar() = default;

CMenuScrollBar::~CMenuScrollBar() = default;

void CMenuScrollBar::UpdateScrollBar(int nPos, int nMin, int nMax, int nPage)
{
    m_nMin = nMin;
    m_nMax = std::max(nMin, nMax);
    m_nPage = std::max(0, nPage);
    // The inner maximum covers a page larger than the range: with 0 to 100 and a page of 150 the
    // upper limit would be -50, so it is raised to nMin and the position becomes 0.
    m_nPos = std::max(nMin, std::min(nPos, std::max(nMin, m_nMax - m_nPage)));
    SetRedrawFlag();
}

void CMenuScrollBar::GetThumb(int* pTop, int* pHeight) const
{
    const int nTrack = m_rectInParent.height;
    const int nRange = m_nMax - m_nMin;
    // The thumb takes the page's share of the range, multiplied in 64 bits so the product cannot
    // overflow: a track of 400 rows, a range of 1000 and a page of 400 give 160 rows.
    int nHeight = nRange > 0 ? static_cast<int>(static_cast<int64_t>(nTrack) * std::min(m_nPage.load(), nRange) / nRange)
                             : nTrack;
    // The track limit is applied last, so in a bar shorter than MIN_THUMB the thumb fills the
    // track instead of sticking out.
    nHeight = std::min(nTrack, std::max(nHeight, MIN_THUMB));
    const int nScroll = nRange - m_nPage;
    // With the 160-row thumb, 240 rows stay free for 600 scroll steps, so position 300 puts the
    // top at row 120.
    const int nTop = nScroll > 0 ? static_cast<int>(static_cast<int64_t>(nTrack - nHeight) * (m_nPos - m_nMin) / nScroll)
                                 : 0;
    *pTop = nTop;
    *pHeight = nHeight;
}

bool CMenuScrollBar::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    const CPixel8* pSkin = g_App.m_Skin.m_rgSkinColor;
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    CPixel8 track = pSkin[SKIN_TRACK];
    track.a = TRACK_ALPHA;
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, track);
    int nTop = 0, nHeight = 0;
    GetThumb(&nTop, &nHeight);
    CPixel8 thumb = pSkin[SKIN_THUMB];
    thumb.a = THUMB_ALPHA;
    // GetThumb works from the sprite's rectangle, so its rows are clipped to the canvas height
    // before pixels are written.
    for (int y = std::max(0, nTop); y < std::min(h, nTop + nHeight); y++)
        for (int x = THUMB_INSET; x < w - THUMB_INSET; x++)
            m_bmpCavas.m_pBits[y * w + x] = thumb;
    UpdateRectangle(wxRect(), true);
    return true;
}

void CMenuScrollBar::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    const int nTrack = m_rectInParent.height;
    int nTop = 0, nHeight = 0;
    GetThumb(&nTop, &nHeight);
    const int nFree = nTrack - nHeight;
    const int nScroll = m_nMax - m_nMin - m_nPage;
    // Also keeps the division by nFree below from dividing by zero.
    if (nFree <= 0 || nScroll <= 0)
        return;
    const int nThumbTop = std::max(0, std::min(nFree, pt.y - nHeight / 2));
    // Inverse of GetThumb: a press at row 200 gives thumb top 120 and position 300. The position
    // is stored before the message goes out, because the parent reads it back through GetPos.
    UpdateScrollBar(m_nMin + static_cast<int>(static_cast<int64_t>(nScroll) * nThumbTop / nFree), m_nMin, m_nMax,
                    m_nPage);
    NotifyParent(MSG_SCROLL_POSITION);
}

void CMenuScrollBar::NotifyParent(unsigned int nMessage)
{
    if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
        static_cast<CMessageSprite*>(m_pParent)->PostMessage(nMessage, 0, 0, this);
}
