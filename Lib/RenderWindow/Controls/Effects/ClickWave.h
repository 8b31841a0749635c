// CClickWave: a white ring that spreads from the pointer and fades within half a second of the render clock;
// buttons, menus, panels, tab frames and trees start one when they are clicked (CRenderCore::AddClickWave). It is
// a heap sprite the window deletes: its last frame asks for its own removal.
#pragma once

#include "Lib/RenderWindow/Core/AnimationSprite.h"

class CClickWave : public CAnimationSprite
{
public:
    // Life of the ripple, side of its square sprite, and its z-order (above every other sprite).
    static constexpr unsigned int DURATION_MS = 500;
    static constexpr int SIZE = 200;
    static constexpr int Z_ORDER = 205;
    // The ring grows from this radius by up to RADIUS_GROWTH, and is this wide.
    static constexpr double START_RADIUS = 10;
    static constexpr double RADIUS_GROWTH = 90;
    static constexpr double RING_WIDTH = 20;

    CClickWave();
    ~CClickWave() override;

    // Starts the animation at the window's render clock (now .. now + DURATION_MS), then creates the sprite.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder);
    // One frame: the ring at the animation's progress; at or after the end time the ring is gone (alpha 0) and
    // the sprite asks the window to delete it.
    bool OnRender(unsigned int now) override;
};
