// CMoveOverSprite: the base of the controls that brighten while the pointer is over them (sliders, scroll bars,
// edit boxes, lists). It notices the pointer entering by joining the mouse-capture list while the pointer is inside
// (so it also hears the move that leaves), and eases the sprite's alpha, with which the control and its children
// are composited, a third of the way toward the hover or the idle level each frame.
// Threads: OnMouseMove on the main thread writes only the hovered flag; the render step alone writes the alpha.
#pragma once

#include <atomic>

#include "Lib/RenderWindow/Core/DialogControl.h"

class CMoveOverSprite : public CDialogControl
{
public:
    // Alpha while the pointer is outside and inside. The easing rests at 253 when hovered: (2 * 253 + 255) / 3.
    static constexpr int DEFAULT_IDLE_ALPHA = 192;
    static constexpr int DEFAULT_HOVER_ALPHA = 255;

    CMoveOverSprite();
    ~CMoveOverSprite() override;

    // The child under the point hears the move first; then the hover state follows whether the point lies in the
    // sprite's own client area.
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    // One easing step; derived controls call it from their own render step. True when the alpha changed (the
    // sprite is then marked for merging and asked to repaint).
    bool RenderBaseLayer(unsigned int now) override;

    bool IsMouseOver() const { return m_bMouseOver; }

    int m_nIdleAlpha = DEFAULT_IDLE_ALPHA;
    int m_nHoverAlpha = DEFAULT_HOVER_ALPHA;

private:
    std::atomic<bool> m_bMouseOver{false};
};
