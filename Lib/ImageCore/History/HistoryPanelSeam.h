// What the undo store needs of the history panel: a refresh after the index or the current step changed. The
// panel reads the store's index and current step itself. Main thread.
#pragma once

class IHistoryPanelSeam
{
public:
    virtual ~IHistoryPanelSeam() = default;
    virtual void UpdateList() = 0;
};
