// The edit view's EXIF dialog.
#include "Src/Trevix/Edit/View/EditViewExifDlg.h"

#include "Src/Trevix/Launcher.h"

// Gives the base dialog its launch function at construction and later forwards the view's inputs.
CEditViewExifDlg::CEditViewExifDlg() : CExifDlg(&LaunchDefaultApplication)
{
}

void CEditViewExifDlg::SetExif(EXIF_INFO* pInfo, const wchar_t* pszPath)
{
    CExifDlg::SetExif(pInfo, pszPath);
}
