// What the algorithm framework (and the image core's undo store) needs of the sprite engine, as an interface the
// render window implements: posting a message to a sprite from any thread, the registry of threads stopped before
// the window closes, the window's render lock and its wait indicator. The framework knows sprites only by pointer.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"

class CMessageSprite;
class CRegisteredThread;

// Progress and end of an algorithm job, posted to the job's call sprite (wParam: percent 0..100, or step id + 1000
// at the end with lParam 1 for success, 0 for failure).
constexpr unsigned MSG_ALGORITHM_PROGRESS = 10077;
// wParam of the end message is the step id plus this.
constexpr uint64_t ALGORITHM_END_BASE = 1000;

class CSpriteServices
{
public:
    virtual ~CSpriteServices() = default;

    // Queues {pFrom (may be null), pTarget, nId, wParam, lParam} for delivery to pTarget's ProcessMessage on the main
    // thread, where a target no longer alive is skipped. Callable from any thread; never blocks on the main thread.
    virtual void PostMessage(CMessageSprite* pTarget, unsigned nId, uint64_t wParam, int64_t lParam,
                             CMessageSprite* pFrom) = 0;
    // Adds or removes a thread of the list the window stops before it closes; pThread must not be null.
    virtual void RegisterThread(CRegisteredThread* pThread) = 0;
    virtual void UnRegisterThread(CRegisteredThread* pThread) = 0;
    // Enters (true) or leaves (false) the render lock, held by the render thread for every frame.
    virtual void Lock(bool bEnter) = 0;
    // Shows the progress indicator over rect (width 0: a centred square) with the busy cursor; EndWaitCursor pairs.
    virtual void BeginWaitCursor(const CRectI& rect) = 0;
    virtual void EndWaitCursor() = 0;
};
