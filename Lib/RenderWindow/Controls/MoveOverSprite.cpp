// Hover tracking through the capture list and the per-frame alpha easing of hover-lit controls.
#include "Lib/RenderWindow/Controls/MoveOverSprite.h"

CMoveOverSprite::CMoveOverSprite()
{
    // 0 marks a sprite not rendered yet: its first frame starts from the idle level.
    m_nAlpha = 0;
}

CMoveOverSprite::~CMoveOverSprite() = default;

void CMoveOverSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    CDialogControl::OnMouseMove(pt, evt);
    if (PointIn(pt))
    {
        if (!m_bMouseOver)
        {
            m_bMouseOver = true;
            SetMouseCapture();
        }
    }
    else
    {
        m_bMouseOver = false;
        ReleaseMouseCapture();
    }
}

bool CMoveOverSprite::RenderBaseLayer(unsigned int /*now*/)
{
    const int a0 = m_nAlpha;
    int a = a0 == 0 ? m_nIdleAlpha : a0;
    if (m_bMouseOver)
    {
        if (a < m_nHoverAlpha)
            a = (2 * a + m_nHoverAlpha) / 3;
    }
    else if (a > m_nIdleAlpha)
    {
        a = (2 * a + m_nIdleAlpha) / 3;
    }
    if (a == a0)
        return false;
    m_nAlpha = a;
    UpdateRectangle(wxRect(), true);
    SetRedrawFlag();
    return true;
}
