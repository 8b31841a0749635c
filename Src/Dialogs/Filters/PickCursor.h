// The pick cursor of the click dialogs: a 32 x 32 three-colour picture, a black frame with white corner marks and a
// black cross with a white outline in its middle, whose hot spot is the cross's centre.
#pragma once

#include <wx/cursor.h>

constexpr int PICK_CURSOR_HOT_X = 16;
constexpr int PICK_CURSOR_HOT_Y = 15;

// The picture as XPM rows.
const char* const* PickCursorXpm();
// The cursor built through the window's cursor loader; invalid without one.
wxCursor LoadPickCursor();
