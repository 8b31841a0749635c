// The single print dialog as the edit view's print item opens it: it takes the flattened document and its 8-bit
// copy through the view's dialog inputs. It is the dialog of the command table's row of CMD_PRINT (20002), with its
// layout "IDD_DLG_PRINT". Main thread only.
#pragma once

#include "Src/Dialogs/Print/SinglePrintDlg.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

class CEditViewPrintDlg : public CSinglePrintDlg, public IEditViewDialogInputs
{
public:
    void SetPictures(const CHalvicImage16* pPicture, const CHalvicImage8* pPicture8) override;
};
