// CSHistoryList: the history panel's list of undo steps. A flat list whose rows are drawn by the step they stand
// for: the current step and the steps before it in the skin's first grey with the replayable mark at full strength,
// the undone steps after it (which a redo brings back) in the third grey with the mark at half strength. The row's
// name starts at x + 20 whether or not the row has a mark, so the names line up.
// Threads: as the flat list (DrawItem on the render thread under the list's sprite lock).
#pragma once

#include <vector>

#include "Lib/RenderWindow/DataView/FlatList.h"

// One row the history list shows: the step's name and its mark (null for none; not owned).
struct HISTORY_ROW
{
    const wchar_t* pszName = nullptr;
    CHalvicImage8* pIcon = nullptr;
};

class CSHistoryList : public CFlatSimpleList
{
public:
    // The icon column and the gap after it: names start this far right of the row's indent.
    static constexpr int TEXT_OFFSET = 20;
    // Skin greys of done and undone steps, and the mark's opacity (of 256) on each.
    static constexpr int DONE_GREY = 0;
    static constexpr int UNDONE_GREY = 2;
    static constexpr int DONE_ICON_OPACITY = 256;
    static constexpr int UNDONE_ICON_OPACITY = 128;

    CSHistoryList();
    ~CSHistoryList() override;

    // Makes the list show these rows, in order. A row whose name and mark are unchanged keeps its node with the
    // rendered name; the others are renamed, dropped or added, and the row table is rebuilt once. Afterwards, as after
    // emptying the list, no row is selected (no message 3) and the list is scrolled to the top: the owner selects the
    // current row. False when a new row cannot be made (the rows before it are there).
    bool SetRows(const std::vector<HISTORY_ROW>& rgRows);

    // Draws one row; true when the row's top lies at or below the bottom of the canvas (the pass stops there).
    bool DrawItem(int nItem) override;
};
