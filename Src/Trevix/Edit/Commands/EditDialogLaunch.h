// The launch of the editor's dialog commands: the one launch sequence RunEditDialog, and LaunchEditDialog, which runs
// the dialog of a command's row (its maker and layout) with the inputs the row names. A row without a dialog maker is
// not built: the command stays disabled and its launcher does nothing. The dialog is made, created from its layout
// centred on the main window, given its inputs, run modally and released; the end code is never read, since the
// dialog records its own change and history step. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/gdicmn.h>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Framework/EditDialogInputs.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

class COVDoc;

// The steps of one dialog's launch around creation and the modal run.
template <class T>
struct EDIT_DIALOG_SETUP
{
    std::function<std::unique_ptr<T>()> fnMake;    // the dialog object
    std::function<void(T&)> fnBeforeCreate;        // inputs the creation reads
    std::function<void(T&)> fnAfterCreate;         // inputs given to the created dialog
    std::function<void(T&)> fnAfterRun;            // what is read back before the release
};

// RunEditDialog's answer when the dialog did not run.
constexpr int EDIT_DIALOG_NOT_RUN = -1;

// The launch sequence: make, inputs before creation, create from the layout with an empty rectangle (centred on the
// main window), inputs after creation, modal run, read back, release. A dialog that cannot be made or created is
// released unshown and nothing is reported. The modal run's end code, or EDIT_DIALOG_NOT_RUN.
template <class T>
int RunEditDialog(const std::wstring& szLayout, const EDIT_DIALOG_SETUP<T>& setup)
{
    std::unique_ptr<T> pDialog = setup.fnMake ? setup.fnMake() : nullptr;
    if (!pDialog)
        return EDIT_DIALOG_NOT_RUN;
    if (setup.fnBeforeCreate)
        setup.fnBeforeCreate(*pDialog);
    if (!pDialog->Create(szLayout, wxRect()))
        return EDIT_DIALOG_NOT_RUN;
    if (setup.fnAfterCreate)
        setup.fnAfterCreate(*pDialog);
    const int nEnd = pDialog->DoModal();
    if (setup.fnAfterRun)
        setup.fnAfterRun(*pDialog);
    return nEnd;
}

// Runs the dialog of the command's row (kind Dialog) with the inputs of its row, read from the document at this
// moment; bPreset is the sharpen dialog's preset flag. The single-layer check is the caller's. True when the dialog
// ran.
bool LaunchEditDialog(uint32_t nCommand, COVDoc& doc, bool bPreset = false);
