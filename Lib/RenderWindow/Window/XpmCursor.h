// Cursors made from XPM pictures: the hand cursor of the resource holder and the cursors pages load. Building one
// touches the display, so it is the window's job and runs on the main thread.
#pragma once

#include <wx/cursor.h>
#include <wx/gdicmn.h>

namespace XpmCursor
{
// Where the hot spot lies when the picture names none: the middle of a 32 x 32 cursor.
const wxPoint DEFAULT_HOT_SPOT(15, 15);

// The hot spot an XPM's first line may carry after its four sizes ("w h colours chars x y"), else the default.
wxPoint HotSpot(const char* pszFirstLine);
// The cursor drawn by rgszXpm with its hot spot at hot; wxNullCursor when the picture does not decode.
wxCursor Make(const char* const* rgszXpm, wxPoint hot);
} // namespace XpmCursor
