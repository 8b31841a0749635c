// A background thread that the main window stops before it closes: the thread registers itself with the sprite
// services when its body starts and unregisters when it ends; the window's close handler calls StopAndWait on every
// thread still registered (without holding its thread-list lock, since the thread unregisters itself on the way out).
#pragma once

class CRegisteredThread
{
public:
    virtual ~CRegisteredThread() = default;
    // Asks the thread to stop and returns once its body has ended. Called on the main thread.
    virtual void StopAndWait() = 0;
};
