// What the undo store needs of the render window: its lock, held while a record rewrites the document so no
// frame draws a half-restored document, and the busy indicator shown while a record is written. Main thread.
#pragma once

class IHistoryRenderSeam
{
public:
    virtual ~IHistoryRenderSeam() = default;
    virtual void Lock(bool bEnter) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};
