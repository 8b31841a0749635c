// CAfterExtractionDialogs: the main window's dialogs for the after-extraction actions. The after-extraction dialog
// (CAfterMattingDlg) asks what becomes of the object; the change-background dialog (CChangeBaseDlg) puts a photo under
// it and the generated-background dialog (CGraphicBackDlg) a drawn background with a shadow. Messages go through the
// window's message box. Main thread.
#pragma once

#include <functional>

#include <wx/string.h>

#include "Src/Trevix/AfterExtraction.h"

class CAfterExtractionDialogs : public IAfterExtractionUi
{
public:
    using MessageFn = std::function<void(const wxString& szText)>;
    explicit CAfterExtractionDialogs(MessageFn fnMessage) : m_fnMessage(std::move(fnMessage)) {}

    bool HasAfterMattingDialog() const override { return true; }
    // Runs the after-extraction dialog over the document; AFTER_MAT_NO_DIALOG when it cannot be built or initialised.
    int RunAfterMattingDialog(COVDoc& doc, const CHalvicImage16& extracted, AFTER_MATTING_CHOICE* pChoice) override;
    int RunChangeBaseDialog(COVDoc& doc) override;
    int RunGraphicBackDialog(COVDoc& doc, const CHalvicImage16& extracted) override;
    void ShowUnexpected() override;

private:
    MessageFn m_fnMessage;
};
