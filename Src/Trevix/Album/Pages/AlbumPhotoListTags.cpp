// The photo list's tag commands: the tag dialog for one item, and the clipboard's files tagged with the search tree's
// selected tag row.
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Src/Dialogs/Album/AddTagDlg.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"
#include "Src/Trevix/Album/Pages/SearchPage.h"

// Both commands depend on the page's search page: the first passes its tag node and tree index to
// a modal dialog, the second drops files on a row of its tree. Each returns without effect when
// its target is missing, be it the item, the page or the selected row.
void CSAlbumPhotoList::AddEditTags(int nIndex)
{
    const CPhotoItem* pItem = nIndex >= 0 ? GetPhotoItem(nIndex) : nullptr;
    if (!pItem)
        return;
    CAddTagDlg dlg;
    dlg.m_szPath = pItem->m_szPath;
    if (m_pPage && m_pPage->GetSearchPage())
    {
        dlg.m_pTagNode = m_pPage->GetSearchPage()->GetTagNode();
        dlg.m_pIndex = m_pPage->GetSearchPage()->GetTree().GetIndex();
    }
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    if (dlg.Create(CAddTagDlg::LAYOUT_NAME, wxRect()))
        dlg.DoModal();
}

void CSAlbumPhotoList::PasteTag()
{
    const int nRow = SearchTagRow();
    if (!m_pPage || nRow < 0)
        return;
    // The clipboard lists narrow file names, while the tree's drop takes wide wxWidgets strings,
    // so each path is converted first.
    wxArrayString files;
    for (const std::string& szPath : FileClipboard()->GetFiles())
        files.push_back(wxString(WideFromFileName(szPath)));
    m_pPage->GetSearchPage()->GetTree().DropFiles(nRow, files);
    Refresh();
}
