// The focus mark: fade to the resting strength, follow the target's visibility, draw the keyboard picture.
#include "Lib/RenderWindow/Controls/Effects/FocusIndicate.h"

#include <algorithm>
#include <mutex>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

CSFocusIndicate::CSFocusIndicate() = default;

CSFocusIndicate::~CSFocusIndicate() = default;

bool CSFocusIndicate::OnCreate()
{
    if (!CSprite::OnCreate())
        return false;
    return m_imgKbd.LoadFile(g_App.m_BasicRes.GetResourcePath(L"kbd.png").c_str());
}

void CSFocusIndicate::SetTarget(CSprite* pTarget)
{
    // A null target gets id 0, which RenderBaseLayer takes as nothing to mark and hides the
    // sprite.
    m_nTargetID = pTarget ? g_MemID.FindID(pTarget) : 0;
    m_pTarget = pTarget;
}

void CSFocusIndicate::MoveSprite(int x, int y, int w, int h)
{
    m_nAlpha = 255;
    UpdateRectangle(wxRect(), true);
    CSprite::MoveSprite(x, y, w, h);
}

bool CSFocusIndicate::RenderBaseLayer(unsigned int /*now*/)
{
    if (m_nAlpha > RESTING_ALPHA)
    {
        // The last step is cut short: after 18 frames 255 has fallen to 39, and the next gives 32
        // rather than 27.
        m_nAlpha = std::max(RESTING_ALPHA, m_nAlpha - FADE_STEP);
        SetRedrawFlag();
    }
    CSprite* pTarget = m_pTarget;
    const uint32_t nTargetID = m_nTargetID;
    // The order of the tests matters: the registry must confirm the id before IsVisible
    // dereferences a pointer whose control may be gone.
    if (!pTarget || nTargetID == 0 || !g_MemID.IsMemValid(nTargetID) || !pTarget->IsVisible(true))
    {
        // Alpha 0 also keeps the fade above from running, since it is not over 32.
        m_nAlpha = 0;
        ShowSprite(false);
        return true;
    }
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    // The picture is blended onto the canvas, so without clearing first its translucent pixels
    // would build up with each repaint.
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8());
    FocusRectangle(wxRect(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight)));
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSFocusIndicate::FocusRectangle(const wxRect& rect)
{
    if (!m_bmpCavas.m_pBits)
        return;
    // Both sides must exceed 40: a 41 x 41 control gets the picture, a 200 x 40 one keeps a clear
    // canvas.
    if (rect.width <= MIN_MARKED_SIDE || rect.height <= MIN_MARKED_SIDE)
        return;
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgKbd, rect.x + 1, rect.y + 1, true, wxRect(), 256);
}

void CSFocusIndicate::Free(bool bAll)
{
    {
        // The lock covers only the release of the picture and is dropped before the base class
        // frees the rest.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgKbd.Free();
    }
    CSprite::Free(bAll);
}
