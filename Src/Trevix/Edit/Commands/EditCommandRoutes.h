// CEditCommandRoutes: the one table of the editor's commands. Each row covers a command id (or a range of them) and
// holds everything the program knows of it: its handler and the kind of that handler, the string-table key of its
// menu label, the history step id it records, the rule that enables or checks its menu item, and for a dialog
// command the dialog's maker, its layout and the inputs its launch gives it. The editor page's router runs a command
// only through this table; the launchers open the row's dialog; the menus (PrepareMenu), the command strip, the native
// bar's update answers and every other place that offers a command read the row's label and rule and ask IsBuilt, so
// a command whose handler is not built is disabled everywhere and does nothing when it is posted anyway. An id no row
// covers does nothing. Main thread only.
//
// How a command is added: one row in ROUTES (EditCommandRoutes.cpp), in id order, e.g. a dialog command
//     Dialog(CMD_X, "OnX", "menuX").WithStep(31).Makes<CXDlg>(L"<its layout>"),
// plus its dialog class and the layout shipped with it; a dialog row already in the table gets the Makes part. Its
// place in a menu is a line of that menu's layout (EditCommandTable.cpp), which takes the
// label and the rule from the row. A command the table does not know yet can also be added at run time (AddRow) with
// nMenuCategory naming the menu it is appended to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CDialogSprite;
class CSEditPage;

// What a row's handler is: a member of the editor page, given the command id.
using EditCommandHandler = void (CSEditPage::*)(uint32_t nCommand);

// The kind of a row's handler, which also says what else the command waits for before it is built.
enum class EditCommandKind
{
    Unbuilt,    // no handler yet: offered disabled, does nothing
    Page,       // the row's member of the editor page
    View,       // posted on to the page's view
    Tool,       // makes a palette tool current; waits for that tool to be more than a shell
    Dialog,     // opens the row's dialog over the page's document; waits for the row's dialog maker
    ViewDialog, // opens the row's dialog through the view, which hands it its inputs; waits for the dialog maker
};

// What enables or checks a command's menu item beyond being built.
enum class EditCommandRule
{
    None,
    SingleLayer,     // enabled for a single-layer document (or none)
    CanUndo,         // enabled while a step lies before the current one
    CanRedo,         // enabled while a step lies after it
    SchemeSteps,     // enabled when a recorded step can be replayed by a scheme
    Clipboard,       // enabled when the clipboard holds a bitmap or a file list
    MaskBlue,        // enabled when the program can open a colour-key page
    MaskInOut,       // enabled when the program can open an in/out page
    DefaultLanguage, // checked when no language is chosen
    DefaultSkin,     // checked when the skin setting is empty
    BrightSkin,      // checked when the skin setting is "bright" in any case
};

// Which inputs a dialog command's launcher gives its dialog.
enum class EditDialogInput
{
    None,
    StartMode, // SetStartMode(nStartMode) before creation
    Canvas,    // SetCanvas after creation
    Preset,    // SetStartWithPreset after creation
};

// Makes a dialog command's dialog object.
using EditDialogMaker = std::function<std::unique_ptr<CDialogSprite>()>;

struct EDIT_COMMAND_ROUTE
{
    uint32_t nFirst = 0;                       // first command id of the row
    uint32_t nLast = 0;                        // last command id (nFirst for one command)
    EditCommandKind kind = EditCommandKind::Unbuilt;
    const char* pszHandler = nullptr;          // the handler's name, as the tests and the reports call it
    EditCommandHandler pHandler = nullptr;     // EditCommandKind::Page: the member it runs
    const char* pszMenuKey = nullptr;          // string-table key of its menu label; null when no menu offers it
    uint16_t nStepID = 0;                      // the history step id the command records; 0: none a scheme replays
    EditCommandRule rule = EditCommandRule::None;
    // Dialog commands.
    EditDialogMaker makeDialog;                // the dialog; empty while no dialog class exists
    const wchar_t* pszLayout = nullptr;        // the layout the dialog is created from (shipped with the class)
    EditDialogInput input = EditDialogInput::None;
    int nStartMode = 0;                        // for EditDialogInput::StartMode
    bool bSingleLayerCheck = false;            // the dialog works on a document of one layer only
    // Rows added at run time: the menu category their item is appended to (MENU_CAT_*, 0 for none). The table's own
    // rows have their places in the category layouts of the command table.
    int nMenuCategory = 0;

    EDIT_COMMAND_ROUTE& WithStep(uint16_t nStep)
    {
        nStepID = nStep;
        return *this;
    }
    EDIT_COMMAND_ROUTE& WithRule(EditCommandRule nRule)
    {
        rule = nRule;
        return *this;
    }
    EDIT_COMMAND_ROUTE& WithInput(EditDialogInput nInput, int nMode = 0)
    {
        input = nInput;
        nStartMode = nMode;
        return *this;
    }
    // The dialog refuses a document of more layers, and its menu item is disabled for one.
    EDIT_COMMAND_ROUTE& CheckingSingleLayer()
    {
        bSingleLayerCheck = true;
        rule = EditCommandRule::SingleLayer;
        return *this;
    }
    // The dialog class the command opens and the layout it is created from.
    template <class T>
    EDIT_COMMAND_ROUTE& Makes(const wchar_t* pszDialogLayout)
    {
        makeDialog = [] { return std::unique_ptr<CDialogSprite>(new T); };
        pszLayout = pszDialogLayout;
        return *this;
    }
};

// A dialog command's row: its handler's name and menu label key; the dialog class and its layout come with Makes.
EDIT_COMMAND_ROUTE EditDialogRoute(uint32_t nCommand, const char* pszHandler, const char* pszMenuKey);

class CEditCommandRoutes
{
public:
    // The row covering the id, or null.
    static const EDIT_COMMAND_ROUTE* Find(uint32_t nCommand);
    // The row of a dialog command (either dialog kind), or null.
    static const EDIT_COMMAND_ROUTE* FindDialog(uint32_t nCommand);
    // A row covers the id, its handler exists and what it waits for is there.
    static bool IsBuilt(uint32_t nCommand);
    // The history step id the command records; 0 for none (or no row).
    static uint16_t StepOf(uint32_t nCommand);
    // Runs the id's handler on the page; false, with nothing done, when the command is not built.
    static bool Run(CSEditPage& page, uint32_t nCommand);
    // The table's rows in ascending id order (they do not overlap).
    static const EDIT_COMMAND_ROUTE* GetRows(size_t* pnCount);
    // Adds one command's row at run time (a command no row covers yet); false when the id is taken. RemoveRow takes an
    // added row back.
    static bool AddRow(const EDIT_COMMAND_ROUTE& row);
    static void RemoveRow(uint32_t nCommand);
    // The rows added at run time, in the order they were added.
    static const EDIT_COMMAND_ROUTE* GetAddedRows(size_t* pnCount);

    // Tests: a row of one command that stands in for the table's row of that command (a test dialog in place of the
    // real one); false when no table row covers the id or the row covers more than one. RestoreRow puts the table's
    // row back.
    static bool ReplaceRow(const EDIT_COMMAND_ROUTE& row);
    static void RestoreRow(uint32_t nCommand);
    // Tests: every built command reaches the spy instead of its handler; an empty spy restores the handlers.
    using Spy = std::function<void(const EDIT_COMMAND_ROUTE& route, uint32_t nCommand)>;
    static void SetSpy(Spy spy);
    // Tests of the menus' own rules: answers IsBuilt for every routed id in place of the rows; an empty answer
    // restores the rows.
    using BuiltOverride = std::function<bool(uint32_t nCommand)>;
    static void SetBuiltOverride(BuiltOverride override);
};
