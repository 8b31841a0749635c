// The dialog commands of the editor: one launcher row per command (handler name, the inputs the dialog takes, whether
// the document is checked first), the layouts and factories the dialogs register when they exist, and the one launch
// sequence RunEditDialog. A command whose dialog has registered no factory is not built: it stays disabled and its
// launcher does nothing. The dialog is made, created from its layout centred on the main window, given its inputs,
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

// Which inputs a launcher gives.
enum class EditDialogInput
{
    None,
    StartMode,  // SetStartMode(nStartMode) before creation
    Canvas,     // SetCanvas after creation
    Preset,     // SetStartWithPreset after creation
};

struct EDIT_DIALOG_LAUNCHER
{
    uint32_t nCommand;
    const char* pszHandler;     // the page's handler of the command
    EditDialogInput input;
    int nStartMode;             // for EditDialogInput::StartMode
    bool bSingleLayerCheck;     // free rotation and barrel distortion work on a document of one layer only
};

// The launcher of the command, or null.
const EDIT_DIALOG_LAUNCHER* FindEditDialogLauncher(uint32_t nCommand);
// Every launcher, in ascending command order.
const EDIT_DIALOG_LAUNCHER* GetEditDialogLaunchers(size_t* pnCount);

// Makes the dialog object of a command.
using EditDialogFactory = std::function<std::unique_ptr<CDialogSprite>()>;
// A dialog registers, for each command that opens it, the layout it is created from and its factory (the layout is the
// dialog's own resource, shipped with it); an empty factory takes the registration back. A command without a
// launcher row takes no dialog (false).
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
