// The kind bits of CSprite::m_nClassID. Each class's constructor ORs its bit into what its base left; code asks
// "what kind is this sprite" by testing a bit, not by run-time type information.
#pragma once

#include <cstdint>

constexpr uint32_t SPRITE_KIND_ANIMATION = 0x1;    // CAnimationSprite: every animated sprite
constexpr uint32_t SPRITE_KIND_MESSAGE = 0x2;      // CMessageSprite: takes input, focus and messages
constexpr uint32_t SPRITE_KIND_POPUP = 0x8;        // CPopupSprite
constexpr uint32_t SPRITE_KIND_MENU = 0x10;        // CSMenu
constexpr uint32_t SPRITE_KIND_DIALOG = 0x20;      // CDialogSprite
constexpr uint32_t SPRITE_KIND_FILTER_DIALOG = 0x40; // CFilterDialog
// Buttons and tab pages both set this bit: code that asks "is this a button" checks the button class instead.
constexpr uint32_t SPRITE_KIND_BUTTON = 0x100;
constexpr uint32_t SPRITE_KIND_EDIT_PAGE = 0x200;     // CSEditPage
constexpr uint32_t SPRITE_KIND_MASK_PAGE = 0x400;     // CMaskPage
constexpr uint32_t SPRITE_KIND_INOUT_PAGE = 0x800;    // CInOutMaskPage
constexpr uint32_t SPRITE_KIND_ALBUM_PAGE = 0xC000;   // CSAlbumPage (both bits together)
constexpr uint32_t SPRITE_KIND_ABOUT = 0x10000;       // CAboutSprite
