// The edit view's single print dialog.
#include "Src/Trevix/Edit/View/EditViewPrintDlg.h"

void CEditViewPrintDlg::SetPictures(const CHalvicImage16* pPicture, const CHalvicImage8* pPicture8)
{
    // A copy that cannot be made leaves the dialog without a photo: its initialisation then refuses to open it.
    SetPhoto(pPicture, pPicture8);
}
