// CSFocusIndicate: marks the control that has the keyboard focus. The window lays it exactly over the focused
// control's focus rectangle (CWindowSpriteCore::PlaceFocusIndicator) and sets its strength, the sprite's alpha:
// 255 after a key, 32 after a click. It shows the keyboard picture "kbd.png" in its top-left corner, fades any
// strength above 32 down to 32, and hides itself once the control it marks is gone or hidden.
// Threads: moved on the main thread; the render pass fades and paints it under its own lock.
#pragma once

#include <atomic>

#include "Lib/RenderWindow/Core/Sprite.h"

class CSFocusIndicate : public CSprite
{
public:
    // The faint strength the mark settles at, and the fall per frame (from 255: 19 frames).
    static constexpr int RESTING_ALPHA = 32;
    static constexpr int FADE_STEP = 12;
    // Controls of this width or height or less get no picture (the mark would cover them).
    static constexpr int MIN_MARKED_SIDE = 40;

    CSFocusIndicate();
    ~CSFocusIndicate() override;

    // Loads "kbd.png" from the basic folder; false when it does not load.
    bool OnCreate() override;
    using CSprite::MoveSprite;
    // Full strength, the old place marked for merging, then the move.
    void MoveSprite(int x, int y, int w, int h) override;
    bool RenderBaseLayer(unsigned int now) override;
    // Draws the mark for a rectangle of the canvas.
    void FocusRectangle(const wxRect& rect);
    void Free(bool bAll) override;

    // The control being marked (not owned); null for none.
    void SetTarget(CSprite* pTarget);
    CSprite* GetTarget() const { return m_pTarget; }

private:
    CHalvicImage8 m_imgKbd;
    std::atomic<CSprite*> m_pTarget{nullptr};
    std::atomic<uint32_t> m_nTargetID{0}; // registry id of the target, asked before the target is touched
};
