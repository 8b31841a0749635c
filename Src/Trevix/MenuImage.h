// The menu icons: 16-pixel cells cut from the skin picture "menuicon.png" once at start by the main window; menus
// address an icon by its cell. Filled and freed on the main thread; read by the menus afterwards.
#pragma once

#include "Lib/ImageCore/ImageList.h"

// Width of one menu icon cell.
constexpr int MENU_ICON_CELL = 16;

extern CHalvicImageList g_MenuImage;
