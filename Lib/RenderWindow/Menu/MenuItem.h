// SPRITE_MENU_ITEM: one entry of a sprite menu, owned by its menu. An item is keyed by a string key (whose first
// character is its mnemonic letter) and by a numeric command id (delivered with the choice; 0 = none).
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"

class CSMenu;

// The window library's item kinds, as the menu keeps them.
constexpr int MENU_ITEM_SEPARATOR = -1;
constexpr int MENU_ITEM_NORMAL = 0;
constexpr int MENU_ITEM_CHECK = 1;
constexpr int MENU_ITEM_RADIO = 2;

struct SPRITE_MENU_ITEM
{
    // Longest texts kept, in characters; longer ones are cut.
    static constexpr size_t MAX_KEY_CHARS = 31;
    static constexpr size_t MAX_LABEL_CHARS = 63;
    static constexpr size_t MAX_END_CHARS = 9;
    static constexpr size_t MAX_TIP_CHARS = 511;
    // Rows of an item and of a separator.
    static constexpr int ITEM_HEIGHT = 20;
    static constexpr int SEPARATOR_HEIGHT = 10;

    std::wstring szKey;      // looked up by FindItem; its first character is the mnemonic
    std::wstring szLabel;    // the shown text
    std::wstring szEndText;  // the shortcut text at the right end, empty when none
    std::wstring szTip;      // tip text, empty when none
    uint32_t nCommandID = 0; // delivered with the choice; 0 = none
    int nKind = MENU_ITEM_NORMAL;
    CHalvicImage8 imgIcon;   // a copy of the icon, empty when none
    CHalvicImage8 imgLabel;  // the label rendered (a coverage mask), built by PrepareItems
    CHalvicImage8 bmpEnd;    // the end text rendered, or the sub-menu arrow; built by PrepareItems
    bool bEnable = true;
    bool bChecked = false;   // shows the check mark in the icon column
    int nItemHeight = ITEM_HEIGHT;
    CSMenu* pSubMenu = nullptr; // the menu this item opens; not deleted with the item
    int nTop = 0;            // top row in the menu canvas after layout and scrolling
    int nDrawTop = 0;        // top row as drawn during the open and close animation

    bool IsSeparator() const { return nKind == MENU_ITEM_SEPARATOR; }
    // Enabled and not a separator: the keys stop on it and a press chooses it.
    bool IsUsable() const { return bEnable && !IsSeparator(); }
};
