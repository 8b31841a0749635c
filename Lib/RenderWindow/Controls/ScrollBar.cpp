// The scroll bar: hit tests along the bar, arrow auto-repeat on the render clock, page clicks, thumb drags, and the
// drawing of picture, thumb and pressed arrow.
#include "Lib/RenderWindow/Controls/ScrollBar.h"

#include <algorithm>
#include <cstdint>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// When any bar last posted an arrow message, and whether one ever did. Render thread only.
std::atomic<uint32_t> s_nRepeatStamp{0};
std::atomic<bool> s_bRepeated{false};

// The thumb's colour; a pressed arrow is lightened halfway toward the same grey.
constexpr int THUMB_GREY = 235;
// The thumb leaves this many pixels free at each side of the bar's thickness.
constexpr int THUMB_INSET = 2;

// a * b / c in 64 bits, truncated toward zero: a large range times a long track does not overflow.
int MulDiv(int64_t a, int64_t b, int64_t c)
{
    return static_cast<int>(a * b / c);
}
} // namespace

CSScrollBar::CSScrollBar()
{
    m_nIdleAlpha = IDLE_ALPHA;
    m_nHoverAlpha = HOVER_ALPHA;
}

CSScrollBar::~CSScrollBar() = default;

void CSScrollBar::ResetRepeatClock()
{
    s_bRepeated = false;
    s_nRepeatStamp = 0;
}

void CSScrollBar::UpdateScrollBar(int nPos, int nMin, int nMax, int nPage)
{
    m_nPos = nPos;
    m_nMin = nMin;
    m_nMax = nMax;
    m_nPage = nPage;
    SetRedrawFlag();
}

int CSScrollBar::Length() const
{
    return IsVertical() ? m_rectInParent.height : m_rectInParent.width;
}

// ==================================================================== geometry

int CSScrollBar::GetAreaUnderPoint(wxPoint pt)
{
    const int c = Along(pt);
    if (c < ARROW_LENGTH)
        return AREA_FIRST_ARROW;
    if (c > Length() - ARROW_LENGTH)
        return AREA_SECOND_ARROW;
    if (c < m_nThumbStart)
        m_nTrackPart = TRACK_BEFORE;
    else if (c > m_nThumbEnd)
        m_nTrackPart = TRACK_AFTER;
    else
        m_nTrackPart = TRACK_THUMB;
    return AREA_NONE;
}

int CSScrollBar::PointtoPos(wxPoint pt) const
{
    const int nTrack = Track();
    const int nMin = m_nMin;
    // A bar too short for a track has no values along it.
    if (nTrack <= 0)
        return nMin;
    const int c = std::clamp(Along(pt) - ARROW_LENGTH, 0, nTrack);
    return nMin + MulDiv(c, int64_t(m_nMax) - nMin, nTrack);
}

void CSScrollBar::SetPosition(int nPos)
{
    m_nPos = nPos;
}

// ==================================================================== render pass

bool CSScrollBar::RenderBaseLayer(unsigned int now)
{
    const bool bFaded = CMoveOverSprite::RenderBaseLayer(now);

    const int nPressed = m_nPressedArea;
    if (nPressed != AREA_NONE && (!s_bRepeated || static_cast<uint32_t>(now - s_nRepeatStamp) > REPEAT_MS))
    {
        if (PostToParent(nPressed == AREA_FIRST_ARROW ? MSG_SCROLL_UP : MSG_SCROLL_DOWN, 0, 0))
        {
            s_nRepeatStamp = now;
            s_bRepeated = true;
        }
    }

    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bFaded;
    UpdateRectangle(wxRect(), true);
    if (!PaintBackground())
        return false;
    DrawPage();
    if (m_nPressedArea != AREA_NONE)
        DrawPressed();
    return true;
}

bool CSScrollBar::PaintBackground()
{
    CBasicImageResource& res = g_App.m_BasicRes;
    if (IsVertical())
    {
        CORE_ASSERT(m_bmpCavas.m_nWidth == THICKNESS);
        return res.ExpandImage(&m_bmpCavas, &res.m_imgScrollBar, 0, 0);
    }
    CORE_ASSERT(m_bmpCavas.m_nHeight == THICKNESS);
    // The picture is upright: fill a bar of the swapped size and turn it a quarter clockwise, so its top arrow
    // ends up at the right pointing right.
    CHalvicImage8 upright, turned;
    if (!upright.Create(m_bmpCavas.m_nHeight, m_bmpCavas.m_nWidth) ||
        !res.ExpandImage(&upright, &res.m_imgScrollBar, 0, 0) || !turned.RotateCW90From(&upright))
        return false;
    std::copy(turned.m_pBits, turned.m_pBits + turned.m_nTotalPixel, m_bmpCavas.m_pBits);
    return true;
}

void CSScrollBar::DrawPage()
{
    const int nMin = m_nMin, nMax = m_nMax, nPos = m_nPos, nPage = m_nPage;
    const int nTrack = Track();
    if (nMax <= nMin || nTrack <= 0)
        return;
    const int64_t nRange = int64_t(nMax) - nMin;
    int s = MulDiv(nPos, nTrack, nRange);
    int e = MulDiv(int64_t(nPos) + nPage, nTrack, nRange);
    if (s < 0)
        s = 0;
    if (e < 0)
        e = 0;
    if (s > nTrack || e > nTrack)
        e = nTrack;
    m_nThumbStart = s + ARROW_LENGTH;
    m_nThumbEnd = e + ARROW_LENGTH;

    const bool bVertical = IsVertical();
    const int nAlongEnd = bVertical ? static_cast<int>(m_bmpCavas.m_nHeight) : static_cast<int>(m_bmpCavas.m_nWidth);
    const int nAcross = bVertical ? static_cast<int>(m_bmpCavas.m_nWidth) : static_cast<int>(m_bmpCavas.m_nHeight);
    const int nFrom = std::max(0, s + ARROW_LENGTH);
    const int nTo = std::min(nAlongEnd, e + ARROW_LENGTH);
    for (int a = nFrom; a < nTo; a++)
        for (int k = THUMB_INSET; k <= nAcross - 1 - THUMB_INSET; k++)
        {
            CPixel8* p = bVertical ? m_bmpCavas.GetBuffer(k, a) : m_bmpCavas.GetBuffer(a, k);
            p->r = p->g = p->b = THUMB_GREY;
        }
}

void CSScrollBar::DrawPressed()
{
    const bool bVertical = IsVertical();
    const int nLength = bVertical ? static_cast<int>(m_bmpCavas.m_nHeight) : static_cast<int>(m_bmpCavas.m_nWidth);
    const int nAcross = bVertical ? static_cast<int>(m_bmpCavas.m_nWidth) : static_cast<int>(m_bmpCavas.m_nHeight);
    const int nFrom = m_nPressedArea == AREA_FIRST_ARROW ? 0 : nLength - ARROW_LENGTH;
    for (int a = std::max(0, nFrom); a < std::min(nLength, nFrom + ARROW_LENGTH); a++)
        for (int k = 0; k < nAcross; k++)
        {
            CPixel8* p = bVertical ? m_bmpCavas.GetBuffer(k, a) : m_bmpCavas.GetBuffer(a, k);
            if (p->a == 0)
                continue;
            p->b = static_cast<uint8_t>((p->b + THUMB_GREY) / 2);
            p->g = static_cast<uint8_t>((p->g + THUMB_GREY) / 2);
            p->r = static_cast<uint8_t>((p->r + THUMB_GREY) / 2);
            p->a = 255;
        }
}

// ==================================================================== mouse

void CSScrollBar::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bDragging)
    {
        if (!evt.LeftIsDown())
        {
            m_bDragging = false;
            return;
        }
        int nPos = m_nDragAnchorPos + (PointtoPos(pt) - m_nDragAnchorValue);
        if (nPos < m_nMin)
            nPos = m_nMin;
        if (nPos > m_nMax - m_nPage)
            nPos = m_nMax - m_nPage;
        if (nPos != m_nPos)
        {
            SetPosition(nPos);
            PostToParent(MSG_SCROLL_POSITION, 0, 0);
        }
        return;
    }

    CMoveOverSprite::OnMouseMove(pt, evt);
    m_nHoveredArea = AREA_NONE;
    if (IsMouseOver())
    {
        const int nArea = GetAreaUnderPoint(pt);
        m_nHoveredArea = nArea;
        // Sliding off a held arrow onto the track ends the repeat.
        if (nArea == AREA_NONE && m_nPressedArea != AREA_NONE)
        {
            m_nPressedArea = AREA_NONE;
            SetRedrawFlag();
        }
    }
    OnSetCursor(pt);
}

void CSScrollBar::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    const int nArea = GetAreaUnderPoint(pt);
    if (nArea != m_nPressedArea)
    {
        m_nPressedArea = nArea;
        SetRedrawFlag();
    }
    if (nArea != AREA_NONE)
        return; // an arrow: the auto-repeat of the render pass posts the steps
    const int nMin = m_nMin, nMax = m_nMax, nPage = m_nPage;
    switch (m_nTrackPart)
    {
    case TRACK_AFTER:
    {
        int nPos = m_nPos + nPage;
        if (nPos > nMax - nPage)
            nPos = nMax - nPage;
        SetPosition(nPos);
        PostToParent(MSG_SCROLL_POSITION, 0, 0);
        break;
    }
    case TRACK_BEFORE:
    {
        int nPos = m_nPos - nPage;
        if (nPos < nMin)
            nPos = nMin;
        SetPosition(nPos);
        PostToParent(MSG_SCROLL_POSITION, 0, 0);
        break;
    }
    case TRACK_THUMB:
        m_nDragAnchorValue = PointtoPos(pt);
        m_nDragAnchorPos = m_nPos;
        m_bDragging = true;
        break;
    default:
        break;
    }
}

void CSScrollBar::OnLButtonUp(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    StopPress();
}

void CSScrollBar::OnLossMouseCapture()
{
    StopPress();
}

void CSScrollBar::StopPress()
{
    if (m_nPressedArea.exchange(AREA_NONE) != AREA_NONE)
        SetRedrawFlag();
    m_bDragging = false;
}

bool CSScrollBar::OnSetCursor(wxPoint pt)
{
    if (!PointIn(pt))
        return CMoveOverSprite::OnSetCursor(pt);
    if (m_pTopWnd)
    {
        const int nArea = m_nHoveredArea;
        m_pTopWnd->SetStandardCursor(nArea == AREA_FIRST_ARROW || nArea == AREA_SECOND_ARROW ? wxCURSOR_HAND
                                                                                             : wxCURSOR_ARROW);
    }
    return true;
}
