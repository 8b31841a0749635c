// The main window's after-extraction dialogs as far as the program has them.
#include "Src/Trevix/AfterExtractionDialogs.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/AfterMattingDlg.h"

int CAfterExtractionDialogs::RunAfterMattingDialog(COVDoc& doc, const CHalvicImage16& extracted,
                                                   AFTER_MATTING_CHOICE* pChoice)
{
    CAfterMattingDlg dlg;
    dlg.m_pDoc = &doc;
    // The dialog only reads the result: its save button exports it.
    dlg.m_pImage = const_cast<CHalvicImage16*>(&extracted);
    // Without their dialogs a new or a generated background cannot be chosen.
    dlg.DisableTile(CAfterMattingDlg::TILE_CHANGE_BACK);
    dlg.DisableTile(CAfterMattingDlg::TILE_PRESET_BACK);
    if (!dlg.Create(L"IDD_DLG_AFTERMAT", wxRect()))
        return AFTER_MAT_NO_DIALOG;
    const int nEnd = dlg.DoModal();
    if (nEnd == 0)
        return AFTER_MAT_NO_DIALOG;
    if (nEnd == AFTER_MAT_END_OK && pChoice)
    {
        pChoice->nCode = dlg.m_nAction;
        pChoice->bKeepSelection = dlg.m_bSelectObject != 0;
    }
    return nEnd;
}

int CAfterExtractionDialogs::RunChangeBaseDialog(COVDoc& /*doc*/)
{
    return AFTER_MAT_NO_DIALOG;
}

int CAfterExtractionDialogs::RunGraphicBackDialog(COVDoc& /*doc*/, const CHalvicImage16& /*extracted*/)
{
    return AFTER_MAT_NO_DIALOG;
}

void CAfterExtractionDialogs::ShowUnexpected()
{
    if (m_fnMessage)
        m_fnMessage(Str("unexpect"));
}
