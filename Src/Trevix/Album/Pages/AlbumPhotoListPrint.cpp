// The photo list's batch print command: the selected photos go to the batch print dialog; camera raw files are left
// out, and when there were some the user is asked whether to go on without them. The dialog opens also when no photo
// was taken (the user can add photos in it).
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

namespace
{
const wchar_t* const BATCH_PRINT_LAYOUT = L"IDD_DLG_BATCH_PRINT";
} // namespace

void CSAlbumPhotoList::BatchPrint()
{
    CBatchPrintDlg dlg;
    bool bRawLeftOut = false;
    {
        CWaitCursorScope wait(m_pTopWnd);
        for (int i = 0; i < GetItemCount(); ++i)
        {
            const CPhotoItem* pItem = GetPhotoItem(i);
            if (!pItem || !pItem->m_bSelected || pItem->IsFolder())
                continue;
            if (CImageCodec::GetImageType(pItem->m_szPath.c_str()) == IMAGE_TYPE_RAW)
                bRawLeftOut = true;
            else
                dlg.AddPhoto(pItem->m_szPath.c_str());
        }
    }
    if (bRawLeftOut && ShowDialogMessage(Str("RawCannotprint"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) ==
                           int(CDialogSprite::ID_NO))
        return;
    g_App.WriteLog(wxString::Format(wxS("Batch print opened: %d photos, raw left out %d"),
                                    int(dlg.GetPhotos().size()), bRawLeftOut ? 1 : 0));
    if (dlg.Create(BATCH_PRINT_LAYOUT, wxRect()))
        dlg.DoModal();
}
