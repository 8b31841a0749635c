// IAlgorithmDialogHost: what the dialogs that run algorithms ask of the main window: the document of the current
// editor page, that page's undo store, and the area of the main tab frame (where a filter dialog spreads out). The
// main window implements it and installs itself with CAlgorithmDialog::SetHost; tests install a stand-in. Without
// a host there is no document, no undo store and the work area is the dialog window's whole canvas.
// Main thread only.
#pragma once

#include <wx/gdicmn.h>

class COVDoc;
class COVHistory;

class IAlgorithmDialogHost
{
public:
    virtual ~IAlgorithmDialogHost() = default;

    // The document of the current editor page; null when no editor page is current.
    virtual COVDoc* GetCurEditingDoc() = 0;
    // The undo store of the current editor page; null when none.
    virtual COVHistory* GetCurHistory() = 0;
    // The main tab frame's rectangle in window canvas coordinates.
    virtual wxRect GetWorkArea() = 0;
};
