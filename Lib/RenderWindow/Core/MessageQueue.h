// The queue of posted sprite messages, in posting order, guarded by its own lock. Any thread pushes; the main thread
// takes a record by its address (the one its announcing event names), or a whole batch, and erases it after the
// handler ran, holding the lock only while it searches or erases, so handlers may post. A record whose delivery
// began (bDelivered, set and read on the main thread only) no longer counts as pending.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CMessageQueue
{
public:
    // Appends the record; returns its address, the key that announces it.
    const SPRITE_MES* Push(const SpriteMessagePtr& pMes);
    // A shared copy of the queued record at address p (searched from the front); null when none is queued.
    SpriteMessagePtr Find(const SPRITE_MES* p) const;
    // Erases the queued record at address p; records queued after it stay.
    void Erase(const SPRITE_MES* p);
    // Main thread: marks a queued record's delivery begun.
    void MarkDelivered(const SpriteMessagePtr& pMes);
    // Erases every queued record whose delivery began: one lock for a delivered batch.
    void EraseDelivered();
    // The records queued now, in posting order, taken under one lock so a batch delivery needs no search per record.
    std::vector<SpriteMessagePtr> Snapshot() const;
    // Records not yet delivered (main thread).
    size_t GetCount() const;
    // Drops every record (the window is going).
    void Clear();

private:
    mutable std::mutex m_cs;
    std::deque<SpriteMessagePtr> m_lstPostMessages;
    size_t m_nMarked = 0; // queued records whose delivery began (main thread)
};
