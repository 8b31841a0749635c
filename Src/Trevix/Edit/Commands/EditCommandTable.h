// The editor's command menus: PrepareMenu fills a sprite menu with one category's items (command id, selection letter,
// icon cell of g_MenuImage, tip, shortcut text, separators and sub-menus, with each command's label and rule taken
// from its row in CEditCommandRoutes) and enables and checks them from the state of the moment: the document's layers
// and selection, the undo store, the clipboard, the language and skin choices and which extraction pages the program
// offers. Menus are built afresh each time before they are shown; nothing is kept between calls. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/dataobj.h>

class COVDoc;
class COVHistory;
class CLocalize;
class CSMenu;

// What the command menus read besides the document. Every field may stay empty: its items then show as they do
// without it (no undo store: undo, redo and the scheme item disabled; no languages: only the default language).
struct EDIT_MENU_STATE
{
    const COVHistory* pHistory = nullptr;   // the current editor page's undo store (edit category)
    const CLocalize* pLocalize = nullptr;   // the languages found and the chosen one (help category)
    std::wstring szSkinName;                // the skin setting, empty for the default skin (help category)
    bool bCanMaskBlue = false;              // a colour-key page can be opened (layer category, 23001)
    bool bCanMaskInOut = false;             // an in/out page can be opened (layer category, 23002)
};

// Fills pMenu with the category's items (MENU_CAT_*; any other category leaves it empty). The menu and every
// sub-menu the category uses are emptied first: the enhancement category fills rgpSubMenus[0..2] (sharpen, blur,
// style), the selection category rgpSubMenus[0] (modify); the others ignore the array, which may then be null.
// pDoc may be null: the single-layer items are then enabled and the selection category holds only "select all".
// pState null reads as an empty state.
void PrepareMenu(CSMenu* pMenu, int nCategory, CSMenu** rgpSubMenus, COVDoc* pDoc,
                 const EDIT_MENU_STATE* pState = nullptr);

// Whether the command's item is enabled: its row is built (CEditCommandRoutes::IsBuilt) and its row's enable rule
// holds (a check rule leaves it enabled). What the menus and the native menu bar's update answers both ask.
bool IsCommandEnabled(uint32_t nCommand, const COVDoc* pDoc, const EDIT_MENU_STATE& state);
// The string-table key of the command's menu label (its row's); null without one.
const char* CommandMenuKey(uint32_t nCommand);

// The rules the items are enabled and checked by (a row's EditCommandRule). Before any rule, an item is enabled only
// while CEditCommandRoutes::IsBuilt holds for its command.
// The palette tool a tool command (crop, free crop, shape change, repair, red-eye) makes current; 0 for any other.
unsigned int ToolOfCommand(uint32_t nCommand);
// Tool commands: false while the tool they make current is a shell (CToolManagement::IsBuilt); every other
// command: true.
bool IsToolCommandAvailable(uint32_t nCommand);
// Single layer: no document, or a document of exactly one layer.
bool IsSingleLayer(const COVDoc* pDoc);
// Undo and redo: the current step is above the first, below the last; scheme steps: a recorded step can be replayed
// by a scheme, and the scheme flow can finish (a replayable image-size step needs the image-size question). A null
// store answers false.
bool CanUndo(const COVHistory* pHistory);
bool CanRedo(const COVHistory* pHistory);
bool HasSchemeSteps(const COVHistory* pHistory);
// Whether the clipboard holds what paste takes: a bitmap, or else a list of files.
bool ClipboardHasPicture();

// How the clipboard is asked whether it offers a format: the system clipboard unless replaced (tests); an empty
// query restores the system's.
using ClipboardFormatQuery = std::function<bool(wxDataFormatId nFormat)>;
void SetClipboardFormatQuery(ClipboardFormatQuery query);
