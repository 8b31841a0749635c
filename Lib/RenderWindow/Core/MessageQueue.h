// The queue of posted sprite messages, in posting order. Any thread posts; the main thread delivers, either every
// record queued now (a batch) or the one record an announcement names, and erases records after their handlers ran,
// so handlers may post and may run nested deliveries. A record whose delivery began (bDelivered, set and read on the
// main thread only) no longer counts as pending.
// Records are recycled: a delivered record that nobody else holds goes back to a free list and carries the next post,
// so a steady stream of messages allocates nothing. A record is recycled only once its poster finished announcing
// it and no running delivery holds it (a delivery may hold records that a nested one erased). Every post gets a new
// serial number, so an announcement of a record that was delivered and reused meanwhile is told apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CMessageQueue
{
    struct NODE;

public:
    CMessageQueue() = default;
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Queues a record holding the fields of mes (its delivery mark cleared), then calls fnAnnounce with the queued
    // record's address; the record stays as it is until fnAnnounce returns.
    template <class FnAnnounce>
    void Post(const SPRITE_MES& mes, FnAnnounce&& fnAnnounce)
    {
        NODE* pNode = Enqueue(&mes, nullptr);
        fnAnnounce(static_cast<const SPRITE_MES*>(pNode->pMes.get()));
        pNode->bAnnounced.store(true, std::memory_order_release);
    }
    // The same with the caller's own record, queued as it is (the caller may keep it, so it is never recycled).
    template <class FnAnnounce>
    void Push(const SpriteMessagePtr& pMes, FnAnnounce&& fnAnnounce)
    {
        NODE* pNode = Enqueue(nullptr, &pMes);
        fnAnnounce(static_cast<const SPRITE_MES*>(pNode->pMes.get()));
        pNode->bAnnounced.store(true, std::memory_order_release);
    }

    // A delivery running on the main thread. The records it took stay as they are (not recycled, not freed) while it
    // lives, even when a nested delivery erases them from the queue.
    class CDelivery
    {
    public:
        explicit CDelivery(CMessageQueue& queue);
        ~CDelivery();
        CDelivery(const CDelivery&) = delete;
        CDelivery& operator=(const CDelivery&) = delete;

        // Takes every record queued now, in posting order; returns how many.
        size_t TakeAll();
        // Takes the queued record at address p posted with serial nSerial (0: any serial); false when none is.
        bool TakeOne(const SPRITE_MES* p, uint64_t nSerial);
        size_t GetCount() const { return m_rgNodes.size(); }
        const SpriteMessagePtr& Get(size_t i) const { return m_rgNodes[i]->pMes; }
        // Erases the taken record i from the queue, if it is still queued; records queued after it stay.
        void Erase(size_t i);
        // Records 0..i are done with: this delivery hands them out no more. Now and then the delivered records at
        // the queue's front are erased and recycled, so posters reuse them while a long batch still runs.
        void DoneWith(size_t i);

    private:
        // Gives back the taken records from m_nReleased up to nEnd.
        void Release(size_t nEnd);

        CMessageQueue& m_queue;
        std::vector<NODE*> m_rgNodes;
        size_t m_nReleased = 0;
    };

    // Main thread: marks a queued record's delivery begun.
    void MarkDelivered(const SpriteMessagePtr& pMes);
    // Erases every queued record whose delivery began: one lock for a delivered batch.
    void EraseDelivered() { EraseDelivered(false); }
    // Records not yet delivered (main thread).
    size_t GetCount() const;
    // Drops every record (the window is going).
    void Clear();

private:
    // A queue slot: the record, whether its poster finished announcing it, whether the queue made the record (and
    // may recycle it) or the poster brought its own, and how many running deliveries took it (main thread). Slots are
    // recycled with their records.
    struct NODE
    {
        SpriteMessagePtr pMes;
        std::atomic<bool> bAnnounced{false};
        bool bOwnRecord = true;
        int nTaken = 0;
        uint64_t nSerial = 0;
    };
    // Free records kept for reuse; a burst beyond this gives its extra records back to the allocator.
    static constexpr size_t MAX_FREE = 16384;
    // A batch erases and recycles its delivered records after every this many.
    static constexpr size_t RECYCLE_EVERY = 64;

    NODE* Enqueue(const SPRITE_MES* pFields, const SpriteMessagePtr* pOwn);
    // bFrontOnly: only the run of delivered records at the front (cheap in the middle of a batch).
    void EraseDelivered(bool bFrontOnly);
    // Under m_cs: a node that left the queue waits here until its poster and every delivery that took it are done.
    void RetireLocked(NODE* pNode) { m_rgRetired.push_back(pNode); }
    // Under m_cs: retired nodes nobody uses any more go to the free list (or into rgDelete, to be freed).
    void RecycleLocked(std::vector<NODE*>& rgDelete);
    static void DeleteNodes(const std::vector<NODE*>& rgNodes);

    mutable std::mutex m_cs;
    std::deque<NODE*> m_lstPostMessages;
    std::vector<NODE*> m_rgFree;
    std::vector<NODE*> m_rgRetired;
    uint64_t m_nLastSerial = 0;
    size_t m_nMarked = 0;  // queued records whose delivery began (main thread)
};
