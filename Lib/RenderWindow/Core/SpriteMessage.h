// SPRITE_MES: one posted message, held through a shared pointer so the queue and the handler share it, and the
// message ids the sprite engine itself posts or handles. Other ids belong to the code that posts them; the engine
// carries them without looking.
#pragma once

#include <cstdint>

#include <wx/sharedptr.h>

class CMessageSprite;

struct SPRITE_MES
{
    CMessageSprite* pFrom = nullptr; // sender; may be null
    CMessageSprite* pTo = nullptr;   // receiver, never dereferenced before its id proved it alive
    uint32_t nMessage = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    // The receiver's registry id, captured when the message was posted. Delivery asks the registry by this id, not
    // by address: an address may be reused by a newer object, an id never is.
    uint32_t nToID = 0;
    // Set on the main thread when delivery of this record begins, so a nested loop run by its handler (a modal
    // dialog) does not deliver it a second time while it is still queued.
    bool bDelivered = false;
    // Set by the queue when the record is posted: a new number for every post, so an announcement of a record that
    // was delivered, recycled and posted again does not deliver the newer post.
    uint64_t nSerial = 0;
};

using SpriteMessagePtr = wxSharedPtr<SPRITE_MES>;

constexpr uint32_t MSG_BUTTON_CLICKED = 1;       // wParam: the button's control id
constexpr uint32_t MSG_SCROLL_UP = 6;            // from a menu's scroll bar
constexpr uint32_t MSG_SCROLL_DOWN = 7;
constexpr uint32_t MSG_SCROLL_POSITION = 8;
constexpr uint32_t MSG_MENU_COMMAND = 11;        // wParam: the chosen item's command id
constexpr uint32_t MSG_FOCUS_CHANGED = 300;      // wParam: 0 to the sprite losing focus, 1 to the one gaining it
constexpr uint32_t MSG_MENU_ANIMATION_END = 11001;
constexpr uint32_t MSG_REPAINT_TREE = 20000;     // repaint this sprite and every message sprite below it
