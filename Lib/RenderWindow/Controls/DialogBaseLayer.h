// CDialogBaseLayer: a full-window sprite that can lie between the window's content and a modal dialog: a frozen,
// dark grey copy of what the window showed when the dialog opened. As a message sprite covering the whole canvas
// it also takes the mouse events that would reach the pages under the dialog, and does nothing with them.
// The window shows it when a dialog that wants a backdrop opens and hides it when the last popup closes.
#pragma once

#include "Lib/RenderWindow/Core/MessageSprite.h"

class CDialogBaseLayer : public CMessageSprite
{
public:
    CDialogBaseLayer();
    ~CDialogBaseLayer() override;

    // The backdrop picture from a composed canvas: each pixel's grey (3 R + 6 G + B) / 10, halved, opaque. Keeps the
    // previous picture when the copy fails.
    void Prepare(const CHalvicImage8* pCanvas);
    // Merges the prepared picture once after each Prepare; never repaints it. True when it marked itself.
    bool OnRender(unsigned int now) override;
};
