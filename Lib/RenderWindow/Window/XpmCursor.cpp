// XPM pictures turned into cursors.
#include "Lib/RenderWindow/Window/XpmCursor.h"

#include <cstdio>

#include <wx/image.h>

namespace XpmCursor
{
wxPoint HotSpot(const char* pszFirstLine)
{
    int x = 0;
    int y = 0;
    if (pszFirstLine && std::sscanf(pszFirstLine, "%*d %*d %*d %*d %d %d", &x, &y) == 2)
        return wxPoint(x, y);
    return DEFAULT_HOT_SPOT;
}

wxCursor Make(const char* const* rgszXpm, wxPoint hot)
{
    // The window library's empty cursor stands for "no cursor" (GTK makes none from stock cursor 0).
    if (!rgszXpm || !rgszXpm[0])
        return wxNullCursor;
    wxImage image(rgszXpm);
    if (!image.IsOk())
        return wxNullCursor;
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hot.x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hot.y);
    return wxCursor(image);
}
} // namespace XpmCursor
