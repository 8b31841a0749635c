// The rules for adding a favourite folder to the settings store's list: a path that is already a favourite
// (compared without regard to case) is not added again, without a message; the list holds at most as many
// favourites as the settings record file keeps (CONFIG_MAX_FAVOURITES), and adding one more is refused with a
// message, so a list that the next start would cut is never written. Main thread (the message box).
#pragma once

#include <vector>

#include "Src/Settings/ConfigRecord.h"

enum class FavAddResult
{
    Added,
    AlreadyThere, // a favourite with this path exists: nothing added, nothing shown
    ListFull,     // the list is full: nothing added, "favFull" shown
    Refused       // an empty path or one longer than a favourite's path field: nothing added, "favPathLong" shown
};

// Appends a zero-filled favourite with the name (cut to 31 characters) and the path.
FavAddResult AddFavouriteFolder(std::vector<_FAV_FOLDER_>& rgFavourites, const wchar_t* pszName,
                                const wchar_t* pszPath);
