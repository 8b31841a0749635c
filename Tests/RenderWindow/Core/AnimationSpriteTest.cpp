// Animation progress on the wrapping 32-bit render clock.
#include "Lib/RenderWindow/Core/AnimationSprite.h"

#include "Lib/RenderWindow/Core/SpriteKind.h"

#include <gtest/gtest.h>

TEST(AnimationSprite, ProgressFromStartToEnd)
{
    struct CASE
    {
        const char* szName;
        uint32_t dwStart, dwEnd, now;
        int nExpected;
    };
    // Progress is elapsed * 256 / span, held at 256: 50 of 200 gives 64. Differences are unsigned,
    // so time 999 is a huge elapsed value and counts as ended, while across the wrap 0 -
    // 0xFFFFFF00 is 256 of a span of 512, giving 128. An empty span is already complete.
    const CASE cases[] = {
        {"at the start", 1000, 1200, 1000, 0},
        {"half way", 1000, 1200, 1100, 128},
        {"a quarter", 1000, 1200, 1050, 64},
        {"at the end", 1000, 1200, 1200, 256},
        {"after the end", 1000, 1200, 5000, 256},
        {"before the start wraps to the end", 1000, 1200, 999, 256},
        {"no span", 1000, 1000, 1000, 256},
        {"across the clock's wrap", 0xFFFFFF00u, 0x100u, 0u, 128},
    };
    CAnimationSprite s;
    EXPECT_EQ(SPRITE_KIND_ANIMATION, s.m_nClassID);
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        s.m_tagAnimation.dwStart = c.dwStart;
        s.m_tagAnimation.dwEnd = c.dwEnd;
        EXPECT_EQ(c.nExpected, s.GetCurretAlpha(c.now));
    }
}
