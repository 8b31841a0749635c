// What the mask undo store needs of its page: after a step was recorded, undone or redone, the tool page brings
// its undo and redo buttons up to date. Main thread.
#pragma once

class IMaskHistoryPageSeam
{
public:
    virtual ~IMaskHistoryPageSeam() = default;
    virtual void UpdateInterface() = 0;
};
