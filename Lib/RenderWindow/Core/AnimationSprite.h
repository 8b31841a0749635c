// CAnimationSprite: a sprite with one timed animation record. Times are render-clock milliseconds (the low 32 bits of
// UTC milliseconds); differences are taken as unsigned 32-bit numbers, so the clock may wrap.
#pragma once

#include <atomic>
#include <cstdint>

#include "Lib/RenderWindow/Core/Sprite.h"

// The one switch of the engine's animations (menu and dialog fades, tab cross-fades, tree animations): on at start,
// changed by the settings dialog. Off, an animation jumps to its end state at its first frame.
extern std::atomic<bool> g_bAnimation;

// One animation: start and end time, and a state whose values each derived class defines (0 = no animation).
struct ANIMATION_TAG
{
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    uint32_t nState = 0;
};

class CAnimationSprite : public CSprite
{
public:
    CAnimationSprite();
    ~CAnimationSprite() override;

    // Progress of the animation at now, 0 at dwStart to 256 at dwEnd and after. A now before dwStart wraps to a huge
    // elapsed time and gives 256, as does an animation whose end equals its start.
    int GetCurretAlpha(unsigned int now) const;

    ANIMATION_TAG m_tagAnimation;
};
