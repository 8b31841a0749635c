// IAlgorithmDialogHost: what the dialogs that run algorithms ask of the main window: the document of the current
// editor page, that page's undo store, the area of the main tab frame (where a filter dialog spreads out), and the
// services of the editor workspace the dialogs use: its menu builder (the blend-mode menu), the rebuilding of a
// saved mask at canvas size and the saving of the selection as a named mask. The main window implements it and installs itself with CAlgorithmDialog::SetHost;
// tests install a stand-in. Without a host there is no document, no undo store and the work area is the dialog
// window's whole canvas; a host that does not offer the editor's services leaves those menus and masks out.
// Main thread only.
#pragma once

#include <wx/gdicmn.h>

class CChannel8;
class COVDoc;
class COVHistory;
class CSMenu;
struct SEL_MASK;

// The editor's menu category of the layer blend modes (command ids 23000 + mode).
constexpr int MENU_CATEGORY_BLEND_MODES = 25;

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

    // The editor's menu builder: fills pMenu with the items of a command category (rgpSubMenus and pDoc may be
    // null for MENU_CATEGORY_BLEND_MODES). False, the menu untouched, when the host does not build menus.
    virtual bool PrepareMenu(CSMenu* /*pMenu*/, int /*nCategory*/, CSMenu** /*rgpSubMenus*/, COVDoc* /*pDoc*/)
    {
        return false;
    }
    // Rebuilds pOut at nWidth x nHeight (the canvas) from a saved mask: its channel at its offset, 0 elsewhere.
    // False when the channel cannot be made or the host does not offer the service.
    virtual bool RecoverFromMaskList(CChannel8* /*pOut*/, int /*nWidth*/, int /*nHeight*/, SEL_MASK* /*pMask*/)
    {
        return false;
    }
    // The editor page's saved-masks panel stores the document's current selection as the saved mask of that name (a
    // mask of the same name, letter case aside, is reused). Nothing when the host does not offer the service.
    virtual void SaveSelectionAsMask(const wchar_t* /*pszName*/) {}
};
