// CEditCommandRoutes: the one table of what every editor command runs. Each row covers a command id (or a range of
// them), names its handler and says whether that handler is built. The editor page's router runs a command only
// through this table; the menus (PrepareMenu), the command strip, the native bar's update answers and every other
// place that offers a command ask IsBuilt, so a command whose handler is not built is disabled everywhere and does
// nothing when it is posted anyway. An id no row covers does nothing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CSEditPage;

// What a row's handler is: a member of the editor page, given the command id.
using EditCommandHandler = void (CSEditPage::*)(uint32_t nCommand);

struct EDIT_COMMAND_ROUTE
{
    uint32_t nFirst;                      // first command id of the row
    uint32_t nLast;                       // last command id (nFirst for one command)
    const char* pszHandler;               // the handler's name, as the tests and the reports call it
    EditCommandHandler pHandler;          // null while the handler is not built
    bool (*pIsBuilt)(uint32_t nCommand);  // when the handler also waits for something else (a tool, a dialog)
};

class CEditCommandRoutes
{
public:
    // The row covering the id, or null.
    static const EDIT_COMMAND_ROUTE* Find(uint32_t nCommand);
    // A row covers the id, its handler exists and what it waits for is there.
    static bool IsBuilt(uint32_t nCommand);
    // Runs the id's handler on the page; false, with nothing done, when the command is not built.
    static bool Run(CSEditPage& page, uint32_t nCommand);
    // The rows in ascending id order (they do not overlap).
    static const EDIT_COMMAND_ROUTE* GetRows(size_t* pnCount);

    // Tests: every built command reaches the spy instead of its handler; an empty spy restores the handlers.
    using Spy = std::function<void(const EDIT_COMMAND_ROUTE& route, uint32_t nCommand)>;
    static void SetSpy(Spy spy);
    // Tests of the menus' own rules: answers IsBuilt for every routed id in place of the rows; an empty answer
    // restores the rows.
    using BuiltOverride = std::function<bool(uint32_t nCommand)>;
    static void SetBuiltOverride(BuiltOverride override);
};
