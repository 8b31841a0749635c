// The popup base.
#include "Lib/RenderWindow/Core/PopupSprite.h"

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"

CPopupSprite::CPopupSprite()
{
    m_nClassID |= SPRITE_KIND_POPUP;
}

CPopupSprite::~CPopupSprite() = default;

void CPopupSprite::ShowMe()
{
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    ShowSprite(true);
}

bool CPopupSprite::IsNeedClose() const
{
    return false;
}

bool CPopupSprite::WantsBackdrop() const
{
    return false;
}

void CPopupSprite::RequestClose()
{
}
