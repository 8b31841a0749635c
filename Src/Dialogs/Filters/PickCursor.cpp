// The pick cursor's picture.
#include "Src/Dialogs/Filters/PickCursor.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Holds the pick cursor's picture as XPM text and builds a cursor from it. The first string gives
// width, height, number of colours and characters per pixel; three colour lines and 32 rows
// follow, and a space is transparent. The cross's centre is column 16 of row 15, counted from 0,
// so moving it means changing the hot spot constants too.
const char* const PICK_XPM[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "    .........................   ",
    "    .XXXX               XXXX.   ",
    "    .X                     X.   ",
    "    .X                     X.   ",
    "    .X                     X.   ",
    "    .          XXX          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .    XXXXXXX.XXXXXXX    .   ",
    "    .    X.............X    .   ",
    "    .    XXXXXXX.XXXXXXX    .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          X.X          .   ",
    "    .          XXX          .   ",
    "    .X                     X.   ",
    "    .X                     X.   ",
    "    .X                     X.   ",
    "    .XXXX               XXXX.   ",
    "    .........................   ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};
} // namespace

// The rows are static, so the pointer stays valid and the caller must not free it.
const char* const* PickCursorXpm()
{
    return PICK_XPM;
}

// Goes through g_App, which has to be set up first.
wxCursor LoadPickCursor()
{
    return g_App.m_Resource.LoadCursor(PICK_XPM, PICK_CURSOR_HOT_X, PICK_CURSOR_HOT_Y);
}
