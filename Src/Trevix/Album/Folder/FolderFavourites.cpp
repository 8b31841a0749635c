// Adding a favourite folder.
#include "Src/Trevix/Album/Folder/FolderFavourites.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

#include <cwchar>

namespace
{
const wchar_t* const FULL_FALLBACK = L"No more favourites can be added: the list already holds %d.";
const wchar_t* const LONG_FALLBACK = L"This folder's path is too long to keep as a favourite.";
} // namespace

// The order of the checks decides the answer: a path that is already in a full list gives
// AlreadyThere and no message, not ListFull.
FavAddResult AddFavouriteFolder(std::vector<_FAV_FOLDER_>& rgFavourites, const wchar_t* pszName,
                                const wchar_t* pszPath)
{
    // The field also holds the terminating zero, so the longest accepted path has CONFIG_PATH_LEN
    // - 1 characters. A null or empty path gets the same message.
    if (!pszPath || !*pszPath || wcslen(pszPath) >= size_t(CONFIG_PATH_LEN))
    {
        // A cut path would name another folder.
        ShowDialogMessage(SafeFormat(Str("favPathLong"), {}, LONG_FALLBACK), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return FavAddResult::Refused;
    }
    for (const _FAV_FOLDER_& fav : rgFavourites)
        if (wcscasecmp(fav.szPath, pszPath) == 0)
            return FavAddResult::AlreadyThere;
    if (rgFavourites.size() >= CONFIG_MAX_FAVOURITES)
    {
        ShowDialogMessage(SafeFormat(Str("favFull"), {int(CONFIG_MAX_FAVOURITES)}, FULL_FALLBACK), MB_ICON_NOTICE,
                          MB_BUTTONS_OK, false);
        return FavAddResult::ListFull;
    }
    _FAV_FOLDER_ fav{}; // every character zero, so nothing unset reaches the record file
    // A name may be cut because it is not used to find duplicates; the path was checked above and
    // fits whole.
    sscpy(fav.szName, FAV_NAME_LEN, pszName);
    sscpy(fav.szPath, CONFIG_PATH_LEN, pszPath);
    // Only the list in memory changes here; storing it is left to the caller.
    rgFavourites.push_back(fav);
    return FavAddResult::Added;
}
