// CEditViewExifDlg: the EXIF dialog as the edit view's information item opens it: its inputs come through the view's
// dialog interface and its map goes to the program's launcher. It is the dialog of the command table's row of
// CMD_PHOTO_PROPERTY. Main thread only.
#pragma once

#include "Src/Dialogs/Save/ExifDlg.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

class CEditViewExifDlg : public CExifDlg, public IEditViewDialogInputs
{
public:
    CEditViewExifDlg();
    void SetExif(EXIF_INFO* pInfo, const wchar_t* pszPath) override;
};
