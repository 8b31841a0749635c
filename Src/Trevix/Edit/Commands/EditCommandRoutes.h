// CEditCommandRoutes: the one table of what every editor command runs. Each row covers a command id (or a range of
// them), names its handler and says whether that handler is built. The editor page's router runs a command only
// through this table; the menus (PrepareMenu), the command strip, the native bar's update answers and every other
// place that offers a command ask IsBuilt, so a command whose handler is not built is disabled everywhere and does
// nothing when it is posted anyway. An id no row covers does nothing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CDialogSprite;
class CSEditPage;

// What a row's handler is: a member of the editor page, given the command id.
using EditCommandHandler = void (CSEditPage::*)(uint32_t nCommand);

// Which inputs a dialog command's launcher gives its dialog.
enum class EditDialogInput
{
    None,
    StartMode,  // SetStartMode(nStartMode) before creation
    Canvas,     // SetCanvas after creation
    Preset,     // SetStartWithPreset after creation
};

// Makes a dialog command's dialog object.
using EditDialogMaker = std::unique_ptr<CDialogSprite> (*)();

// One row per command (or range of commands): its handler, and for a dialog command everything its launch and its
// menu item need. Adding a dialog command is one row (AddRow, or a line of the table) plus its dialog class.
struct EDIT_COMMAND_ROUTE
{
    uint32_t nFirst;                      // first command id of the row
    uint32_t nLast;                       // last command id (nFirst for one command)
    const char* pszHandler;               // the handler's name, as the tests and the reports call it
    EditCommandHandler pHandler;          // null while the handler is not built
    bool (*pIsBuilt)(uint32_t nCommand);  // when the handler also waits for something else (a tool, a dialog)
    // Dialog commands.
    EditDialogInput input = EditDialogInput::None;
    int nStartMode = 0;                   // for EditDialogInput::StartMode
    bool bSingleLayerCheck = false;       // the dialog works on a document of one layer only
    EditDialogMaker pfnMakeDialog = nullptr; // the dialog, or null while no dialog class exists
    const wchar_t* pszLayout = nullptr;   // the layout the dialog is created from
    // Rows added at run time: the menu category their item is appended to (MENU_CAT_*, 0 for none) and its label's
    // string-table key. The table's own rows have their places in the category layouts of the command table.
    int nMenuCategory = 0;
    const char* pszMenuKey = nullptr;
};

class CEditCommandRoutes
{
public:
    // The row covering the id, or null.
    static const EDIT_COMMAND_ROUTE* Find(uint32_t nCommand);
    // The row of a dialog command (its handler opens the row's dialog), or null.
    static const EDIT_COMMAND_ROUTE* FindDialog(uint32_t nCommand);
    // A row covers the id, its handler exists and what it waits for is there.
    static bool IsBuilt(uint32_t nCommand);
    // Runs the id's handler on the page; false, with nothing done, when the command is not built.
    static bool Run(CSEditPage& page, uint32_t nCommand);
    // The rows in ascending id order (they do not overlap).
    static const EDIT_COMMAND_ROUTE* GetRows(size_t* pnCount);
    // Adds one command's row at run time (a command no row covers yet); false when the id is taken. RemoveRow takes an
    // added row back.
    static bool AddRow(const EDIT_COMMAND_ROUTE& row);
    static void RemoveRow(uint32_t nCommand);
    // The rows added at run time, in the order they were added.
    static const EDIT_COMMAND_ROUTE* GetAddedRows(size_t* pnCount);

    // Tests: every built command reaches the spy instead of its handler; an empty spy restores the handlers.
    using Spy = std::function<void(const EDIT_COMMAND_ROUTE& route, uint32_t nCommand)>;
    static void SetSpy(Spy spy);
    // Tests of the menus' own rules: answers IsBuilt for every routed id in place of the rows; an empty answer
    // restores the rows.
    using BuiltOverride = std::function<bool(uint32_t nCommand)>;
    static void SetBuiltOverride(BuiltOverride override);
};
