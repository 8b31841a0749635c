// The photo list's batch command: the selected photos into the batch dialog, saved by default into the folder of the
// first selection, with no scheme chosen.
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

void CSAlbumPhotoList::BatchProcess()
{
    const CPhotoItem* pFirst = GetPhotoItem(GetFirstSel());
    if (!pFirst)
        return;
    CBatchDlg dlg;
    const std::wstring& szFirst = pFirst->m_szPath;
    const size_t nSlash = szFirst.find_last_of(L'/', szFirst.size() > 1 ? szFirst.size() - 2 : 0);
    dlg.SetOutputFolder(nSlash == std::wstring::npos ? std::wstring() : szFirst.substr(0, nSlash + 1));
    dlg.SetScheme(nullptr);
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (pItem->m_bSelected && !pItem->IsFolder())
            dlg.AddEntry(pItem->m_szName, pItem->m_szPath, nullptr, false);
    }
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    if (dlg.Create(L"IDD_DLG_BATCH", wxRect()))
        dlg.DoModal();
}
