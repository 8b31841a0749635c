// The photo list's rename command: photos go to the rename and convert dialog, a folder entry is renamed through the
// string dialog and the checked folder rename (which refuses an empty, "." or ".." name and a name already taken,
// with a message, and never renames a file instead).
#include <algorithm>
#include <cwchar>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/RenameDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Trevix/Album/Folder/AlbumFileMove.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

namespace
{
// Characters a folder's new name may have, and the answer's room with its terminator.
constexpr int FOLDER_NAME_CHARS = 31;
} // namespace

void CSAlbumPhotoList::Rename()
{
    if (GetSelectedPhotoNumber(COUNT_PHOTOS) > 0)
    {
        CRenameDlg dlg;
        for (int i = 0; i < GetItemCount(); ++i)
        {
            const CPhotoItem* pItem = GetPhotoItem(i);
            if (pItem->m_bSelected && !pItem->IsFolder())
                dlg.AddFile(pItem->m_szPath, pItem->m_szName);
        }
        if (!dlg.m_rgFiles.empty() && dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()))
            dlg.DoModal();
        return;
    }
    const CPhotoItem* pItem = GetPhotoItem(GetFirstSel());
    if (!pItem || !pItem->IsFolder() || std::wcscmp(pItem->m_szName, L"..") == 0)
        return;
    const std::string szFolder = FileNameFromWide(pItem->m_szPath);
    wchar_t szName[FOLDER_NAME_CHARS + 1] = {};
    std::wcsncpy(szName, pItem->m_szName, FOLDER_NAME_CHARS);
    if (!GetFileNameStringFromUser(szName, FOLDER_NAME_CHARS + 1, Str("renamefolder"), L"", wxPoint(-1, -1)))
        return;
    if (RenameFolder(szFolder, szName) == RenameResult::Renamed)
        Refresh();
}
