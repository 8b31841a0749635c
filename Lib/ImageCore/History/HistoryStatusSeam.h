// What the undo store needs of the main window: a request to rewrite the crash-recovery status file once a page's
// index has grown past its first entry. Main thread.
#pragma once

class IHistoryStatusSeam
{
public:
    virtual ~IHistoryStatusSeam() = default;
    virtual void OnEditPageChanged() = 0;
};
