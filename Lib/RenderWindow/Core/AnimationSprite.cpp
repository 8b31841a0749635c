// Animation progress on the wrapping render clock.
#include "Lib/RenderWindow/Core/AnimationSprite.h"

#include "Lib/RenderWindow/Core/SpriteKind.h"

// Turns a clock reading and the record's start and end into a level from 0 to 256.
std::atomic<bool> g_bAnimation{true};

CAnimationSprite::CAnimationSprite()
{
    m_nClassID = SPRITE_KIND_ANIMATION;
}

CAnimationSprite::~CAnimationSprite() = default;

int CAnimationSprite::GetCurretAlpha(unsigned int now) const
{
    // The casts keep each difference modulo 2^32: start 0xFFFFFFF0 and end 0x10 give a span of 32.
    const double dSpan = static_cast<uint32_t>(m_tagAnimation.dwEnd - m_tagAnimation.dwStart);
    const double dElapsed = static_cast<uint32_t>(now - m_tagAnimation.dwStart);
    if (dSpan <= 0)
        return 256;
    double x = dElapsed / dSpan;
    if (x > 1)
        x = 1;
    if (x < 0)
        x = 0;
    return static_cast<int>(x * 256);
}
