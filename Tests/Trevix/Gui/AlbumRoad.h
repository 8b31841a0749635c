// The album's roads share their start: a home folder holding a folder of photos (24 JPEGs of 1600 x 1200 with camera
// data and embedded thumbnails, a truncated JPEG, a text file, a hidden file, a sub-folder of three PNGs and a link to
// a folder), a damaged photo index in the user data folder and the settings naming the folder as the last album
// folder; and a twin of the program's window made in this process on the same folders, which tells where the list's
// items and the album's controls lie on the screen. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/weakref.h>

class COrvaneDlg;
class CSprite;
class CSAlbumPage;
class CShellFolders;

namespace AlbumRoad
{
constexpr int PHOTO_W = 1600;
constexpr int PHOTO_H = 1200;
constexpr int PHOTOS = 24;
constexpr uint32_t F_NUMBER_TENTHS = 28;
constexpr uint32_t EXPOSURE_DEN = 125;
constexpr uint16_t ISO = 200;

// The photo the extraction is started on (its pop-up menu is measured).
constexpr const wchar_t* EXTRACTED_PHOTO = L"photo100";

// A photo of a soft gradient with a coloured band that differs from photo to photo, with its 160 x 120 thumbnail and
// camera data in its EXIF; PHOTO_W x PHOTO_H unless a size (at least 160 x 120) is given.
std::vector<uint8_t> MakePhoto(int n);
std::vector<uint8_t> MakePhoto(int n, int nWidth, int nHeight);

// The folder of the road as the program will find it.
struct FOLDER
{
    std::string szPhotos;        // the photo folder (no final "/")
    std::wstring szFolder;       // the same, ending in "/"
    std::vector<uint8_t> rgFirst; // the bytes of the first photo
};
// Writes the home folder, the damaged photo index and the settings (g_Data set up on the folders and saved). Test
// assertions report what failed; the caller checks HasFatalFailure.
void MakeFolder(const CShellFolders& folders, FOLDER* pFolder);
// The settings of a new user (g_Data set up on the folders) naming szFolder (no final "/") as the last album
// folder, with no search paths, saved. False when they cannot be set up or saved.
bool NameAlbumFolder(const CShellFolders& folders, const std::string& szFolder);

// A twin of the program's window made in this process with the program's page factory on the album, as the program
// starts (HOME must name the temp home); closed when the twin goes.
class CAlbumTwin
{
public:
    CAlbumTwin();
    ~CAlbumTwin();
    // False when the window could not be made.
    bool IsOpen() const;
    COrvaneDlg& Window() const { return *m_pWindow; }
    // The album page, or null while the window has none.
    CSAlbumPage* Album() const;

private:
    wxWeakRef<COrvaneDlg> m_pWindow;
    bool m_bCreated = false;
};

// Where the album's parts lie on the screen.
struct PLACES
{
    std::map<std::wstring, wxPoint> items; // list items by display name
    std::vector<wxPoint> cells;            // the same by their place in the list
    wxPoint ptSizeTool;
    wxPoint ptEmptyList;
    wxPoint ptBack;       // the folder page's back button
    wxPoint ptAlbumTitle; // the album's title on the title strip
    wxRect rcPage;        // the album page, which the preview covers
    wxPoint ptExtractEntry; // "albumTrevix" in the pop-up menu of EXTRACTED_PHOTO, right-clicked where it lies
    wxPoint ptInOutTile;    // the in/out tile of the extraction chooser
};
// Measures the twin made on the folders with the program's page factory (HOME must name the temp home); false when
// its list did not fill. The extraction's places are measured when EXTRACTED_PHOTO is listed; fnMore, when given,
// reads more on the listed album before the twin closes.
bool Measure(PLACES* pPlaces, const std::function<void(COrvaneDlg&, CSAlbumPage&)>& fnMore = {});
// Where the entries of an item's pop-up menu lie on the screen, by command: the menu opened in the twin by a right
// click on the item (it opens at the click, selecting the item when it was not) and closed again. False when the
// item is not listed or the menu did not open and close.
bool MeasureMenu(COrvaneDlg* pWindow, CSAlbumPage* pAlbum, const std::wstring& szItem,
                 std::map<uint32_t, wxPoint>* pEntries);
// The screen point of a list item; a failed expectation when the twin had none.
wxPoint At(const PLACES& places, const std::wstring& szName);
// A double click through the X server at the point.
bool DoubleClick(wxPoint pt);
// A click with Control held, adding the item under the point to the selection.
bool ControlClick(wxPoint pt);
// Exactly the named items selected: a click on the empty list clears the selection, a click and Control-clicks
// (apart, so no two make a double click) select them.
bool SelectItems(const PLACES& places, const std::vector<std::wstring>& rgNames);
// The screen point at the centre of a rectangle of the sprite (its client coordinates) on the twin's window.
wxPoint ScreenOf(COrvaneDlg& window, const CSprite& sprite, const wxRect& rc);
// The menu the twin pops up, measured at the entry of nCommand and closed again; false when it did not pop up or
// has no such entry.
bool MeasureMenuEntry(COrvaneDlg& window, uint32_t nCommand, wxPoint* pAt);
// The screen point of the search tab's title on the album's left frame; false (with a failure added) when no tab
// lies there.
bool SearchTabPoint(COrvaneDlg& window, CSAlbumPage& album, wxPoint* pPt);
} // namespace AlbumRoad
