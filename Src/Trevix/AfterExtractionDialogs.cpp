// The main window's after-extraction dialogs as far as the program has them.
#include "Src/Trevix/AfterExtractionDialogs.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"
#include "Src/Dialogs/Extraction/GraphicBackDlg.h"

int CAfterExtractionDialogs::RunAfterMattingDialog(COVDoc& doc, const CHalvicImage16& extracted,
                                                   AFTER_MATTING_CHOICE* pChoice)
{
    CAfterMattingDlg dlg;
    dlg.m_pDoc = &doc;
    // The dialog only reads the result: its save button exports it.
    dlg.m_pImage = const_cast<CHalvicImage16*>(&extracted);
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

int CAfterExtractionDialogs::RunChangeBaseDialog(COVDoc& doc)
{
    CChangeBaseDlg dlg;
    dlg.SetDoc(&doc);
    if (!dlg.Create(L"IDD_DLG_CHANGEBASE", wxRect()))
        return AFTER_MAT_NO_DIALOG;
    // 0 (no photo chosen) is no OK: the caller takes the object layer back as after Cancel.
    return dlg.DoModal();
}

int CAfterExtractionDialogs::RunGraphicBackDialog(COVDoc& doc, const CHalvicImage16& extracted)
{
    CGraphicBackDlg dlg;
    // The dialog only reads the object.
    dlg.m_pLayer = const_cast<CHalvicImage16*>(&extracted);
    // The caller records the whole-document step; the dialog records none of its own.
    dlg.m_bRecordHistory = false;
    if (!dlg.SetDoc(&doc) || !dlg.Create(L"IDD_DLG_GRAPHBK", wxRect()))
        return AFTER_MAT_NO_DIALOG;
    return dlg.DoModal();
}

void CAfterExtractionDialogs::ShowUnexpected()
{
    if (m_fnMessage)
        m_fnMessage(Str("unexpect"));
}
