// Where the album's parts lie on the screen for a road test that drives the built program: the program's main window
// made in this process on the same folders with the program's page factory, measured and closed before the program
// starts (the window library lays out both alike and no window manager moves them). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <wx/gdicmn.h>

class COrvaneDlg;
class CSAlbumPage;

struct ALBUM_PLACES
{
    std::map<std::wstring, wxPoint> items; // list items by display name
    wxPoint ptSizeTool;
    wxPoint ptEmptyList;
    wxPoint ptBack;    // the folder page's back button
    wxPoint ptAlbumTitle; // the album's title on the title strip
};

// Opens the window on the album, waits until the list is filled, reads the places and, when given, lets fnMore read
// more on the listed album before the window closes. False when the list did not fill in time.
bool MeasureAlbum(ALBUM_PLACES* pPlaces, const std::function<void(COrvaneDlg&, CSAlbumPage&)>& fnMore = {});
// The screen point of the list item of that display name (a failure of the test when it was not measured).
wxPoint At(const ALBUM_PLACES& places, const std::wstring& szName);
// A double click at the screen point through the X server.
bool DoubleClick(wxPoint pt);
