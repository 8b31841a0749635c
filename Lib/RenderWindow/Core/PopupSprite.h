// CPopupSprite: the base of menus, dialogs and the About sprite. The window keeps shown popups on a stack; the
// enabled top popup takes every pointer event and confines keys, hotkeys and Tab to its subtree.
#pragma once

#include "Lib/RenderWindow/Core/MessageSprite.h"

class CPopupSprite : public CMessageSprite
{
public:
    CPopupSprite();
    ~CPopupSprite() override;

    // Hides the tip and shows the sprite; menus override it.
    virtual void ShowMe();
    // Whether a dialog's modal loop is ending (an end code is set); messages to such a dialog are dropped. Only
    // dialogs (kind bit SPRITE_KIND_DIALOG) answer true; the base never does.
    virtual bool IsNeedClose() const;
    // Whether showing this dialog dims the window beneath it; off in every dialog of the system.
    virtual bool WantsBackdrop() const;
    // Sets the popup's close flag, so it closes as a click on it would (the main window's start-up timer ends an
    // About popup left open this way). The base has no such flag and does nothing.
    virtual void RequestClose();
};
