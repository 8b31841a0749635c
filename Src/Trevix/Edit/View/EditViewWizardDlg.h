// CEditViewWizardDlg: the photo-fix wizard as the edit view runs it: the view reads the chosen fix through its dialog
// interface and turns it into a command. It is the dialog of the command table's row of CMD_WIZARD. Main thread only.
#pragma once

#include "Src/Dialogs/General/WizardDlg.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

class CEditViewWizardDlg : public CWizardDlg, public IEditViewDialogInputs
{
public:
    int GetFixCode() const override { return m_nReturn; }
};
