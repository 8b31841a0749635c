// IEditDialogInputs: what the editor's dialog launcher hands a dialog beyond its document. It lives with the dialogs
// so that a dialog can take its inputs without knowing the editor; the launcher (EditDialogLaunch.h) calls only what
// the command's row names. Main thread.
#pragma once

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
