// The batch colour-key dialog: the batch dialog with its output fixed to PNG with alpha beside each source.
#include "Src/Mask/Pages/BatchChromakeyDlg.h"

#include "Src/Batch/BatchNaming.h"
#include "Src/Mask/Pages/BatchChromakey.h"

CBatchChromakeyDlg::CBatchChromakeyDlg() = default;

CBatchChromakeyDlg::~CBatchChromakeyDlg() = default;

bool CBatchChromakeyDlg::OnInitDialog()
{
    GetRunner().m_Settings.nFormat = BATCH_FORMAT_PNG;
    if (!CBatchDlg::OnInitDialog())
        return false;
    SetBatchChromakeySettings(GetRunner().m_Settings);
    SettingsFromRunner();
    UpdateInterface();
    UpdateData(false);
    return true;
}

void CBatchChromakeyDlg::UpdateInterface()
{
    CBatchDlg::UpdateInterface();
    // The key's result needs its alpha (PNG), goes beside its source without replacing it, and is the colour key's:
    // no other scheme, and none cleared away.
    for (unsigned int nID : {IDC_OVERWRITE, IDC_FORMAT, IDC_SCHEME, IDC_CLEAR_SCHEME})
        EnableControl(nID, false);
}
