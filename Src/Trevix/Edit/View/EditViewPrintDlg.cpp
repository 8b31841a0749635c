// The edit view's single print dialog and its registration.
#include "Src/Trevix/Edit/View/EditViewPrintDlg.h"

#include <memory>

void CEditViewPrintDlg::SetPictures(const CHalvicImage16* pPicture, const CHalvicImage8* pPicture8)
{
    // A copy that cannot be made leaves the dialog without a photo: its initialisation then refuses to open it.
    SetPhoto(pPicture, pPicture8);
}

void RegisterEditViewPrintDialog()
{
    RegisterEditViewDialog(EditViewDialog::Print, L"IDD_DLG_PRINT", [] { return std::make_unique<CEditViewPrintDlg>(); });
}
