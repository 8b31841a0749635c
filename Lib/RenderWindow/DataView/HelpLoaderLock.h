// CHelpLoaderLock: the scoped hold every reader and writer of a loader-written picture takes: the loader registry
// (shared, so neither loader can end and clear its global while held), then the first loader's lock, then the
// second's, a loader whose global is null being skipped. Lock order of the data views: a sprite's own lock, then this.
// A loader holds it only around a write, never while it decodes, reads a file or queues on the other loader.
#pragma once

#include <shared_mutex>

class CHelpLoaderThread;

class CHelpLoaderLock
{
public:
    CHelpLoaderLock();
    ~CHelpLoaderLock();
    CHelpLoaderLock(const CHelpLoaderLock&) = delete;
    CHelpLoaderLock& operator=(const CHelpLoaderLock&) = delete;

    // The loaders held (null when that loader was not running), valid until this lock is released.
    CHelpLoaderThread* First() const { return m_pFirst; }
    CHelpLoaderThread* Second() const { return m_pSecond; }

    // The loader registry: shared by whoever reads g_pHelpLoader or g_pHelpLoader2 and uses the loader, exclusive
    // when they are set or cleared.
    static std::shared_mutex& Registry();

private:
    std::shared_lock<std::shared_mutex> m_registry;
    CHelpLoaderThread* m_pFirst = nullptr;
    CHelpLoaderThread* m_pSecond = nullptr;
};
