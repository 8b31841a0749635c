// The album page's side of the multi-shot commands.
#include "Src/Trevix/Album/Pages/AlbumMultiShotHost.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Dialogs/Album/HDRDialog.h"
#include "Src/Dialogs/Album/Merge3DDlg.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Trevix/Album/Pages/AlbumHost.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"

namespace
{
// DevelopFile's open mode for a ready document, and its start action: none.
constexpr int OPEN_DOCUMENT = 1;
constexpr int START_NOTHING = 0;
} // namespace

// Copies path, name and kind out of each selected item, so the result stays usable if the list is
// refilled while a command runs.
std::vector<MULTI_SHOT> CAlbumMultiShotHost::SelectedShots()
{
    std::vector<MULTI_SHOT> rgShots;
    // The main thread changes the list, so reading it here needs no lock.
    const CSAlbumPhotoList& list = m_page.GetPhotoList();
    for (const CListItem* pItem = list.GetNextSelItem(nullptr); pItem; pItem = list.GetNextSelItem(pItem))
    {
        // The cast is unchecked: it relies on the photo list holding nothing but CPhotoItem
        // entries.
        const auto* pPhoto = static_cast<const CPhotoItem*>(pItem);
        rgShots.push_back(MULTI_SHOT{pPhoto->m_szPath, pPhoto->m_szName, pPhoto->m_nKind});
    }
    return rgShots;
}

// Calls come in pairs: each true needs its false on every way out, or the wait cursor stays. A
// page without a top window shows nothing.
void CAlbumMultiShotHost::ShowBusy(bool bShow)
{
    CRenderCore* pWnd = m_page.GetTopWnd();
    if (!pWnd)
        return;
    if (bShow)
        pWnd->BeginWaitCursor(CRectI());
    else
        pWnd->EndWaitCursor();
}

// Only a CWindowSpriteCore can show a percentage; with another kind of window, or none, the cast
// gives null and the call does nothing.
void CAlbumMultiShotHost::SetBusyProgress(int nPercent)
{
    if (auto* pWnd = dynamic_cast<CWindowSpriteCore*>(m_page.GetTopWnd()))
        pWnd->SetProgress(nPercent);
}

// The map carries its own parameters behind an untyped pointer. False means there were none or the
// progress box did not succeed.
bool CAlbumMultiShotHost::RunAlignment(CShakeMap& map, const std::wstring& szTitle)
{
    auto* pParam = static_cast<CShakeMap::_PARAM_*>(map.m_pParam);
    return pParam && ProgressBox({map, *pParam}, szTitle.c_str(), nullptr);
}

bool CAlbumMultiShotHost::OpenResult(const std::wstring& szPath, const COVDoc& doc)
{
    IAlbumHost* pHost = m_page.GetHost();
    return pHost && pHost->DevelopFile(szPath, OPEN_DOCUMENT, &doc, START_NOTHING);
}

// True only when the dialog was confirmed and the main window opened the document; a cancel and a
// failed load both give false.
bool CAlbumMultiShotHost::RunHDRDialog(const std::vector<HDR_SHOT>& rgPhotos, const std::wstring& szResultPath)
{
    CHDRDialog dlg;
    if (!dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()))
        return false;
    // The loader captures this host, which outlives the dialog because the dialog is a local of
    // this method.
    dlg.SetPreviewLoader([this](const std::wstring& szPath, CHalvicImage8* pImage) {
        return LoadPreview(szPath, pImage);
    });
    ShowBusy(true);
    for (const HDR_SHOT& photo : rgPhotos)
        if (!dlg.AddPhoto(photo.shot.szPath, photo.shot.szName, photo.nGray, photo.map))
        {
            // The wheel ends before the message box, so the user does not answer it under a wait
            // cursor.
            ShowBusy(false);
            ShowMessage("unexpect", Str("unexpect"), MB_ICON_ERROR, MB_BUTTONS_OK);
            return false;
        }
    ShowBusy(false);
    if (dlg.DoModal() != CDialogSprite::ID_OK)
        return false;
    COVDoc& doc = dlg.GetResultDoc();
    // The document gets its path before it is handed on, so its own path and the name given to
    // DevelopFile come from the same string.
    sscpy(doc.m_szPath, DOC_PATH_LEN, szResultPath.c_str());
    return OpenResult(szResultPath, doc);
}

// False means that the dialog could not be made or the pair not added; once the dialog has run the
// answer is true, however it was closed.
bool CAlbumMultiShotHost::RunStereoDialog(const MULTI_SHOT& left, const MULTI_SHOT& right)
{
    // The dialog lives on this stack and is gone when the command returns.
    C3DMergeDlg dlg;
    if (!dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()))
        return false;
    ShowBusy(true);
    const bool bAdded = dlg.AddImage(left.szPath, right.szPath);
    ShowBusy(false);
    if (!bAdded)
    {
        ShowMessage("unexpect", Str("unexpect"), MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }
    dlg.DoModal();
    return true;
}
