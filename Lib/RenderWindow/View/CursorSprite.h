// CCursorSprite: a software cursor. A small overlay carrying a cursor picture that follows the mouse (MoveCursor,
// in the parent's coordinates, the hot spot on the point) and clears itself after MAX_IDLE_FRAMES rendered frames
// unless its owner sets the picture again.
// Threads: SetCursor and MoveCursor run on the main thread, RenderBaseLayer on the render thread; both take the
// sprite's own lock.
#pragma once

#include "Lib/RenderWindow/View/Overlay.h"

class CCursorSprite : public CSOverlay
{
public:
    // Frames a picture stays without being set again: it vanishes in the frame after (about 1.5 s at 50 ms).
    static constexpr int MAX_IDLE_FRAMES = 30;

    CCursorSprite();
    ~CCursorSprite() override;

    // A new picture (not owned; null clears) takes the hot spot and is drawn in the next frame; the same picture
    // again keeps the first hot spot and the canvas. Any picture restarts the idle count.
    void SetCursor(CHalvicImage8* pImage, wxPoint ptHotSpot);
    bool HaveCursor();
    // Puts the hot spot on pt (parent coordinates): the old place is marked for redrawing and the sprite takes the
    // picture's size there. Nothing happens without a picture.
    void MoveCursor(wxPoint pt);
    // Counts the frame, clears the picture on its (MAX_IDLE_FRAMES + 1)-th idle frame, then paints as the overlay.
    bool RenderBaseLayer(unsigned int now) override;

    wxPoint m_ptHotSpot{0, 0}; // point of the picture that lies on the mouse position
    int m_nIdleFrames = 0;     // frames rendered since the picture was last set
};
