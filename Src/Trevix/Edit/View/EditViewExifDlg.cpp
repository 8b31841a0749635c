// The edit view's EXIF dialog and its registration.
#include "Src/Trevix/Edit/View/EditViewExifDlg.h"

#include <memory>

#include "Src/Trevix/Launcher.h"

CEditViewExifDlg::CEditViewExifDlg() : CExifDlg(&LaunchDefaultApplication)
{
}

void CEditViewExifDlg::SetExif(EXIF_INFO* pInfo, const wchar_t* pszPath)
{
    CExifDlg::SetExif(pInfo, pszPath);
}

void RegisterEditViewExifDialog(bool bRegister)
{
    if (!bRegister)
    {
        RegisterEditViewDialog(EditViewDialog::Exif, std::wstring(), nullptr);
        return;
    }
    RegisterEditViewDialog(EditViewDialog::Exif, CExifDlg::LAYOUT,
                           [] { return std::unique_ptr<CDialogSprite>(new CEditViewExifDlg()); });
}
