// CSOverlay: a layer above a view that is repainted whole, either with one fixed picture or by a painter
// (ISOverlayDraw) that someone else supplies: the mask tools and the editor tools' preview paint their marks over
// the views this way. CCursorSprite (CursorSprite.h) builds the software cursor on it.
// Threads: SetInterface runs on the main thread, RenderBaseLayer on the render thread; the sprite's own lock, held
// by the render step around RenderBaseLayer and by SetInterface around its stores, keeps picture and painter
// consistent. A painter's OnRender therefore runs on the render thread with the overlay's lock held.
#pragma once

#include "Lib/RenderWindow/Core/Sprite.h"

// Paints an overlay's canvas; called on the render thread in the frames where the overlay must redraw. Painters
// are never deleted through this interface.
class ISOverlayDraw
{
public:
    virtual void OnRender(CHalvicImage8* pCanvas, unsigned int now) = 0;

protected:
    ~ISOverlayDraw() = default;
};

class CSOverlay : public CSprite
{
public:
    CSOverlay();
    ~CSOverlay() override;

    // Sets the fixed picture and the painter (neither owned; null for none) under the sprite's lock. The picture
    // wins when both are set. The caller sets the redraw flag when the canvas should change.
    void SetInterface(CHalvicImage8* pImage, ISOverlayDraw* pDraw);
    // In a frame with the redraw flag set: clears the canvas, blends the picture at (0, 0) with its own alpha or,
    // without a picture, lets the painter paint, and marks the whole sprite for merging. Otherwise the canvas keeps
    // its content and the answer is false.
    bool RenderBaseLayer(unsigned int now) override;

    CHalvicImage8* m_pImage = nullptr; // fixed picture to show; not owned
    ISOverlayDraw* m_pDraw = nullptr;  // painter; not owned
};
