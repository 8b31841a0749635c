// The photo list's file commands: copy, cut and paste through the album's file clipboard (a cut moves only while the
// clipboard still holds exactly the cut list; a paste never replaces anything), and deletion to the trash with the
// deleted tiles fading out.
#include <mutex>

#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/AlbumFileSystemClipboard.h"
#include "Src/Trevix/Album/Folder/AlbumFileText.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"
#include "Src/Trevix/Album/Pages/FolderPage.h"

namespace
{
const wchar_t* const PASTE_TAKEN_FALLBACK = L"%d items were not pasted: the folder already holds an item of that name.";

// Forwards to the stand-in clipboard while one is set, else to the system clipboard, so a list made before a test
// sets its stand-in still uses it.
class CListFileClipboard : public IFileListClipboard
{
public:
    bool PutFiles(const std::vector<std::string>& rgPaths) override { return Target().PutFiles(rgPaths); }
    std::vector<std::string> GetFiles() override { return Target().GetFiles(); }
    void Clear() override { Target().Clear(); }
    bool HasFiles() override { return Target().HasFiles(); }

    IFileListClipboard* m_pStandIn = nullptr;

private:
    IFileListClipboard& Target() { return m_pStandIn ? *m_pStandIn : m_System; }
    CSystemFileClipboard m_System;
};

CListFileClipboard& ListClipboard()
{
    static CListFileClipboard s_clipboard;
    return s_clipboard;
}

TrashFn& ListTrash()
{
    static TrashFn s_fnTrash;
    return s_fnTrash;
}

std::vector<std::string> FileSystemPaths(const std::vector<std::wstring>& rgPaths)
{
    std::vector<std::string> rgOut;
    rgOut.reserve(rgPaths.size());
    for (const std::wstring& szPath : rgPaths)
        rgOut.push_back(FileNameFromWide(szPath));
    return rgOut;
}
} // namespace

void CSAlbumPhotoList::SetFileClipboard(IFileListClipboard* pClipboard)
{
    ListClipboard().m_pStandIn = pClipboard;
}

IFileListClipboard* CSAlbumPhotoList::FileClipboard()
{
    return &ListClipboard();
}

void CSAlbumPhotoList::SetTrash(TrashFn fnTrash)
{
    ListTrash() = std::move(fnTrash);
}

void CSAlbumPhotoList::Copy()
{
    const std::vector<std::string> rgPaths = FileSystemPaths(BuildSelectedFileList(true));
    const bool bPut = m_FileClipboard.Copy(rgPaths);
    g_App.WriteLog(wxString::Format(wxS("Album copy: %d items, %s"), int(rgPaths.size()), bPut ? "put" : "refused"));
}

void CSAlbumPhotoList::Cut()
{
    const std::vector<std::string> rgPaths = FileSystemPaths(BuildSelectedFileList(true));
    const bool bPut = m_FileClipboard.Cut(rgPaths);
    g_App.WriteLog(wxString::Format(wxS("Album cut: %d items, %s"), int(rgPaths.size()), bPut ? "put" : "refused"));
}

void CSAlbumPhotoList::Paste()
{
    if (!m_pPage)
        return;
    // The folder page's folder also in search mode: Ctrl+V there pastes into the folder the user last chose.
    const CSFolderPage* pFolders = m_pPage->GetFolderPage();
    const std::wstring szFolder = pFolders ? pFolders->GetCurPath() : std::wstring();
    if (!szFolder.empty())
    {
        // No question: a name the folder already holds is skipped and counted, never replaced.
        const bool bMove = m_FileClipboard.WillMove();
        const PASTE_REPORT report = m_FileClipboard.Paste(FileNameFromWide(szFolder), PasteQuestion());
        g_App.WriteLog(wxString::Format(wxS("Album paste: %s, %d done, %d skipped, %d failed"),
                                        bMove ? "moved" : "copied", report.nDone, report.nSkipped,
                                        report.nRefused + report.nFailed + report.nIncomplete));
        if (report.nSkipped > 0)
            ShowDialogMessage(AlbumFileText("albumPasteTaken", {report.nSkipped}, PASTE_TAKEN_FALLBACK),
                              MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    }
    Refresh();
}

void CSAlbumPhotoList::Delete(bool /*bAsk*/)
{
    const std::vector<std::string> rgPaths = FileSystemPaths(BuildSelectedFileList(true));
    if (rgPaths.empty())
        return;
    const DELETE_REPORT report = ListTrash() ? DeleteToTrash(rgPaths, ListTrash()) : DeleteToTrash(rgPaths);
    if (!report.bConfirmed)
        return;
    FadeSelectedTiles();
    if (report.nTrashed + report.nDeleted > 0)
        Refresh();
}

void CSAlbumPhotoList::FadeSelectedTiles()
{
    m_rgFaded.clear();
    {
        // The render thread may be drawing the tiles; the window's fade is asked for after the list's lock is left,
        // since the window's render lock comes before a sprite's own lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect rcView(0, 0, m_rectInParent.width, m_rectInParent.height);
        for (int i = 0; i < GetItemCount(); ++i)
        {
            const CPhotoItem* pItem = GetPhotoItem(i);
            if (!pItem->m_bSelected || !pItem->IsPlaced())
                continue;
            const wxRect rcTile = ItemOnCanvas(*pItem).Intersect(rcView);
            if (!rcTile.IsEmpty())
                m_rgFaded.push_back(ClientToTop(rcTile));
        }
    }
    auto* pCore = dynamic_cast<CWindowSpriteCore*>(m_pTopWnd);
    if (!pCore)
        return;
    for (const wxRect& rc : m_rgFaded)
        pCore->AddFadeEffect(rc, nullptr);
}
