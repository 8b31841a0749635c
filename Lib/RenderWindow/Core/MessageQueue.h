// The queue of posted sprite messages, in posting order. Any thread posts; the main thread delivers, either every
// record queued now (a batch) or the one record an announcement names, and erases records after their handlers ran,
// so handlers may post and may run nested deliveries.
// Posting takes no lock: a post pushes its record onto an inbox stack with one compare-and-swap, and the main thread
// takes the whole inbox with one exchange, turns it back into posting order and appends it to the queue proper, which
// only the main thread touches. Posts from one thread therefore keep their order.
// A record carries the fields as posted; the receiver gets a shared record filled from them when its delivery
// begins (or the poster's own record, for Push). Every post gets a new serial number, so an announcement of a record
// that was delivered and reused meanwhile is told apart. Records delivered are reused by the main thread's own posts
// (handlers, input); a worker's post takes fresh record memory (MessageRecordMemory), so posters share no lock per
// post and a burst costs few page faults.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CMessageQueue
{
    struct NODE;

public:
    CMessageQueue();
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Queues a record holding the fields of mes (with a new serial), then calls fnAnnounce with the queued record's
    // address; the record stays as it is until fnAnnounce returns.
    template <class FnAnnounce>
    void Post(const SPRITE_MES& mes, FnAnnounce&& fnAnnounce)
    {
        NODE* pNode = Enqueue(mes, nullptr);
        fnAnnounce(static_cast<const SPRITE_MES*>(&pNode->mes));
        pNode->bAnnounced.store(true, std::memory_order_release);
    }
    // The same with the caller's own record: its receiver gets that very record (the caller may keep it).
    template <class FnAnnounce>
    void Push(const SpriteMessagePtr& pMes, FnAnnounce&& fnAnnounce)
    {
        NODE* pNode = Enqueue(*pMes, &pMes);
        fnAnnounce(static_cast<const SPRITE_MES*>(&pNode->mes));
        pNode->bAnnounced.store(true, std::memory_order_release);
    }

    // A delivery running on the main thread. The records it took stay as they are (not reused, not freed) while it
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
        // The fields of taken record i as posted.
        const SPRITE_MES& Get(size_t i) const { return m_rgNodes[i]->mes; }
        // Whether the delivery of taken record i began (here or in a delivery further up the stack).
        bool IsDelivered(size_t i) const { return m_rgNodes[i]->bDelivered; }
        // Marks the delivery of taken record i begun: no delivery hands it out again.
        void MarkDelivered(size_t i);
        // The shared record the receiver of taken record i gets: the poster's own, or one filled from the fields.
        // A record the last receiver let go is refilled; one it kept is left to it.
        const SpriteMessagePtr& MakeRecord(size_t i);
        // Erases the taken record i from the queue, if it is still queued; records queued after it stay.
        void Erase(size_t i);
        // Records 0..i are done with: this delivery hands them out no more. Now and then the delivered records at
        // the queue's front are erased and reused, so a long batch does not hold them all to its end.
        void DoneWith(size_t i);

    private:
        // Gives back the taken records from m_nReleased up to nEnd.
        void Release(size_t nEnd);

        CMessageQueue& m_queue;
        std::vector<NODE*> m_rgNodes;
        size_t m_nReleased = 0;
    };

    // Erases every queued record whose delivery began (main thread).
    void EraseDelivered() { EraseDelivered(false); }
    // Records not yet delivered (main thread).
    size_t GetCount() const;
    // Drops every record (the window is going; main thread).
    void Clear();

private:
    // A queued record: the fields as posted, the poster's own record (Push), the inbox link, whether its poster
    // finished announcing it, whether its delivery began and how many running deliveries took it (main thread).
    struct NODE
    {
        SPRITE_MES mes;
        SpriteMessagePtr pOwn;
        NODE* pNext = nullptr;
        std::atomic<bool> bAnnounced{false};
        bool bDelivered = false;
        int nTaken = 0;
    };
    // Free records kept for the main thread's posts; a burst beyond this gives its extra records back.
    static constexpr size_t MAX_FREE = 4096;
    // A batch erases and reuses its delivered records after every this many.
    static constexpr size_t RECYCLE_EVERY = 64;

    NODE* Enqueue(const SPRITE_MES& fields, const SpriteMessagePtr* pOwn);
    // Main thread: moves the records posted since the last call from the inbox to the end of the queue, in posting
    // order.
    void TakeInbox() const;
    // Main thread: notes the calling thread as the one that delivers (its posts reuse delivered records).
    void NoteDeliveringThread();
    // bFrontOnly: only the run of delivered records at the front (cheap in the middle of a batch).
    void EraseDelivered(bool bFrontOnly);
    // A node that left the queue waits in m_rgRetired until its poster and every delivery that took it are done;
    // then it goes to the free list, or back to the allocator.
    void Retire(NODE* pNode) { m_rgRetired.push_back(pNode); }
    void Recycle();
    // Nodes live in the shared record memory.
    static NODE* NewNode();
    static void DeleteNode(NODE* pNode);
    static void DeleteNodes(const std::vector<NODE*>& rgNodes);

    // Shared by every poster: the inbox (a stack of posted records, newest first) and the last serial handed out,
    // on a cache line of their own.
    struct alignas(64) INBOX
    {
        std::atomic<NODE*> pTop{nullptr};
        std::atomic<uint64_t> nLastSerial{0};
    };
    mutable INBOX m_inbox;
    std::atomic<std::thread::id> m_idDelivering;

    // Main thread only.
    mutable std::deque<NODE*> m_lstPostMessages;
    std::vector<NODE*> m_rgFree;
    std::vector<NODE*> m_rgRetired;
    std::vector<std::vector<NODE*>> m_rgSpareLists; // node lists of ended deliveries, kept with their capacity
    SpriteMessagePtr m_pRecord; // the record the last receiver got, refilled when it let go
    size_t m_nMarked = 0;       // queued records whose delivery began
};
