// The album's command ids and the rules that enable them, shared by the album page's tool panel, the photo list's
// pop-up menu and the native menu bar's update answers, so the three always agree. Pure functions: no window.
#pragma once

#include <cstdint>

namespace AlbumCmd
{
// Photo list commands (menu message 11 to the list).
constexpr uint32_t VIEW = 101;
constexpr uint32_t EDIT = 102;
constexpr uint32_t BATCH = 103;
constexpr uint32_t ROTATE_LEFT = 104;
constexpr uint32_t ROTATE_RIGHT = 105;
constexpr uint32_t ROTATE_EXIF = 106;
constexpr uint32_t RENAME = 107;
constexpr uint32_t DELETE_FILES = 108;
constexpr uint32_t COPY = 109;
constexpr uint32_t CUT = 110;
constexpr uint32_t PASTE = 111;
constexpr uint32_t PROPERTY = 112;
constexpr uint32_t ADD_TAG = 113;
constexpr uint32_t PASTE_TAG = 121;
constexpr uint32_t NEW_FOLDER = 122;
constexpr uint32_t BATCH_PRINT = 131;
constexpr uint32_t COLOR_KEY = 132;
constexpr uint32_t EXTRACT = 133;
constexpr uint32_t REFRESH = 1011;
constexpr uint32_t MULTI_NR = 2001;
constexpr uint32_t MULTI_HDR = 2002;
constexpr uint32_t MULTI_3D = 2003;
// The range of ids the album page hands to the photo list.
constexpr uint32_t LIST_FIRST = 101;
constexpr uint32_t LIST_LAST = 198;

// Album menu commands (menu message 11 to the album page).
constexpr uint32_t FOLDER_MODE = 1001;
constexpr uint32_t SEARCH_MODE = 1002;
constexpr uint32_t VIEW_LIST = 1003;
constexpr uint32_t VIEW_THUMB = 1004;
constexpr uint32_t VIEW_THUMB_BIG = 1005;
constexpr uint32_t PHOTO_MENU = 1006;
constexpr uint32_t PROGRAM_MENU = 1007;
constexpr uint32_t SORT_NAME = 1008;
constexpr uint32_t SORT_DATE = 1009;
constexpr uint32_t SORT_MODIFY = 1010;
constexpr uint32_t PASTE_EDIT = 1101;
constexpr uint32_t LOAD_PROJECT = 1102;
constexpr uint32_t SEARCH_SCOPE = 1201;
constexpr uint32_t EXIT = 21002;
} // namespace AlbumCmd

// Tool panel items of the album page.
namespace AlbumTool
{
constexpr uint32_t MENU = 0;
constexpr uint32_t VIEW = 1;
constexpr uint32_t EDIT = 2;
constexpr uint32_t BATCH = 3;
constexpr uint32_t PRINT = 4;
constexpr uint32_t MULTI = 5;
constexpr uint32_t EXTRACT = 7;
constexpr uint32_t SPARE = 27;
constexpr uint32_t SORT = 26;
constexpr uint32_t LIST_SIZE = 25;
} // namespace AlbumTool

// What the rules look at: the selected photos (P) and folder entries (F), whether anything is selected, the left
// part's mode, the clipboard and the search tree's selection.
struct ALBUM_SELECTION
{
    int nPhotos = 0;
    int nFolders = 0;
    bool bFirstSel = false;
    bool bFolderMode = true;
    bool bClipboardFiles = false;
    bool bTagNode = false;
};

// The photo list's rule for a command; false for an id without a rule of the list (*pbKnown false).
bool AlbumListRule(uint32_t nCommand, const ALBUM_SELECTION& sel, bool* pbKnown);
// The rule alone, for callers that do not ask whether the list knows the id: what the menu and the menu bar show.
bool AlbumListCommandEnabled(uint32_t nCommand, const ALBUM_SELECTION& sel);
// The tool panel's enable rule for a tool item (by photos selected; folder entries do not count).
bool AlbumToolRule(uint32_t nTool, int nPhotos);
