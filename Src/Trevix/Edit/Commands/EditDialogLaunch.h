// The dialog commands of the editor: their rows in the command routes (handler name, the inputs the dialog takes,
// whether the document is checked first, the dialog's maker and layout), the layouts and factories registered in
// place of a row's own maker, and the one launch sequence RunEditDialog. A command with neither a maker in its row nor
// a registered factory is not built: it stays disabled and its launcher does nothing. The dialog is made, created from its layout centred on the main window, given its inputs,
// run modally and released; the end code is never read, since the dialog records its own change and history step.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/gdicmn.h>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

class COVDoc;

// What a launcher hands its dialog. A dialog that takes inputs implements this beside its dialog base; the launcher
// calls only what its row names.
class IEditDialogInputs
{
public:
    virtual ~IEditDialogInputs() = default;
    // The visual dialog's start mode (0 exposure, 1 colour); given before the dialog is created, which builds the
    // panel of that mode.
    virtual void SetStartMode(int /*nMode*/) {}
    // The canvas-size dialog: the document's canvas size when the command was chosen, and the document.
    virtual void SetCanvas(int /*nWidth*/, int /*nHeight*/, COVDoc* /*pDoc*/) {}
    // The sharpen dialog: true applies its third preset as soon as it opens.
    virtual void SetStartWithPreset(bool /*bPreset*/) {}
};

// Makes the dialog object of a command.
using EditDialogFactory = std::function<std::unique_ptr<CDialogSprite>()>;
// Registers, for a dialog command, the layout its dialog is created from and a factory used in place of the row's own
// maker (the layout is the dialog's own resource, shipped with it); an empty factory takes the registration back. A
// command without a dialog row takes no dialog (false).
bool RegisterEditDialog(uint32_t nCommand, const std::wstring& szLayout, EditDialogFactory factory);
bool HasEditDialog(uint32_t nCommand);

// The steps of one dialog's launch around creation.
template <class T>
struct EDIT_DIALOG_SETUP
{
    std::function<std::unique_ptr<T>()> fnMake;    // the dialog object
    std::function<void(T&)> fnBeforeCreate;        // inputs the creation reads
    std::function<void(T&)> fnAfterCreate;         // inputs given to the created dialog
};

// The launch sequence: make, inputs before creation, create from the layout with an empty rectangle (centred on the
// main window), inputs after creation, modal run, release. A dialog that cannot be made or created is released
// unshown and nothing is reported. True when the dialog ran.
template <class T>
bool RunEditDialog(const std::wstring& szLayout, const EDIT_DIALOG_SETUP<T>& setup)
{
    std::unique_ptr<T> pDialog = setup.fnMake ? setup.fnMake() : nullptr;
    if (!pDialog)
        return false;
    if (setup.fnBeforeCreate)
        setup.fnBeforeCreate(*pDialog);
    if (!pDialog->Create(szLayout, wxRect()))
        return false;
    if (setup.fnAfterCreate)
        setup.fnAfterCreate(*pDialog);
    pDialog->DoModal();
    return true;
}

// Runs the command's registered dialog with the inputs of its row, read from the document at this moment; bPreset
// is the sharpen dialog's preset flag. The single-layer check is the caller's. True when the dialog ran.
bool LaunchEditDialog(uint32_t nCommand, COVDoc& doc, bool bPreset = false);
