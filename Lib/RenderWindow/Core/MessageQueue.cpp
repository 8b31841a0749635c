// Posted-message queue. Delivery is in posting order, so the record searched for is almost always at the front.
#include "Lib/RenderWindow/Core/MessageQueue.h"

#include <new>
#include <utility>

#include "Lib/RenderWindow/Core/MessageRecordMemory.h"

// Carries posted messages from their posters to the delivering thread. Enqueue pushes filled nodes
// on a lock-free inbox; the delivering thread moves them to m_lstPostMessages, holds them through
// a CDelivery, marks them delivered and unlinks them. An unlinked node is retired first, and is
// reused or deleted only when no delivery holds it and its announcement is over. The list, the
// counters and the free list have no lock, so they belong to the delivering thread.
CMessageQueue::CMessageQueue() : m_idDelivering(std::this_thread::get_id())
{
}

CMessageQueue::~CMessageQueue()
{
    // Without this, nodes still waiting in the inbox would leak.
    TakeInbox();
    DeleteNodes(std::vector<NODE*>(m_lstPostMessages.begin(), m_lstPostMessages.end()));
    DeleteNodes(m_rgFree);
    DeleteNodes(m_rgRetired);
}

CMessageQueue::NODE* CMessageQueue::NewNode()
{
    static_assert(sizeof(NODE) <= MessageRecordMemory::RECORD_BYTES, "a queued record fits the record memory");
    return new (MessageRecordMemory::Allocate()) NODE;
}

void CMessageQueue::DeleteNode(NODE* pNode)
{
    // The node was built by placement new in record memory, so its destructor is called by hand
    // and plain delete must not be used.
    pNode->~NODE();
    MessageRecordMemory::Free(pNode);
}

void CMessageQueue::DeleteNodes(const std::vector<NODE*>& rgNodes)
{
    for (NODE* pNode : rgNodes)
        DeleteNode(pNode);
}

CMessageQueue::NODE* CMessageQueue::Enqueue(const SPRITE_MES& fields, const SpriteMessagePtr* pOwn)
{
    // Only the delivering thread touches the free list; it cannot be delivering while it posts.
    NODE* pNode = nullptr;
    if (m_idDelivering.load(std::memory_order_relaxed) == std::this_thread::get_id() && !m_rgFree.empty())
    {
        pNode = m_rgFree.back();
        m_rgFree.pop_back();
    }
    else
        pNode = NewNode();
    pNode->mes = fields;
    pNode->mes.bDelivered = false;
    // A reused node gets a new serial, which lets TakeOne tell its message from an earlier one at
    // the same address.
    pNode->mes.nSerial = m_inbox.nLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    // Without pOwn the field stays empty even in a reused node, because Recycle reset it.
    if (pOwn)
        pNode->pOwn = *pOwn;
    pNode->bDelivered = false;
    pNode->nTaken = 0;
    // Cleared before the push, since the delivering thread can see the node from then on. Relaxed
    // is enough because the push itself releases.
    pNode->bAnnounced.store(false, std::memory_order_relaxed);
    // Release: the main thread that takes the inbox sees the record filled.
    NODE* pTop = m_inbox.pTop.load(std::memory_order_relaxed);
    // A failed exchange reloads pTop, so the link is set again before each try.
    do
        pNode->pNext = pTop;
    while (!m_inbox.pTop.compare_exchange_weak(pTop, pNode, std::memory_order_release, std::memory_order_relaxed));
    return pNode;
}

void CMessageQueue::TakeInbox() const
{
    if (!m_inbox.pTop.load(std::memory_order_relaxed))
        return;
    // Takes the whole stack in one step. Posts A, B, C hang as C, B, A and are appended to the
    // list as A, B, C.
    NODE* pTop = m_inbox.pTop.exchange(nullptr, std::memory_order_acquire);
    // The inbox holds the newest post first: reversed, it is in posting order (per poster, and across posters in
    // the order their pushes landed).
    NODE* pFirst = nullptr;
    while (pTop)
    {
        NODE* pNext = pTop->pNext;
        pTop->pNext = pFirst;
        pFirst = pTop;
        pTop = pNext;
    }
    for (NODE* pNode = pFirst; pNode; pNode = pNode->pNext)
        m_lstPostMessages.push_back(pNode);
}

void CMessageQueue::NoteDeliveringThread()
{
    const std::thread::id id = std::this_thread::get_id();
    if (m_idDelivering.load(std::memory_order_relaxed) != id)
        m_idDelivering.store(id, std::memory_order_relaxed);
}

void CMessageQueue::Recycle()
{
    size_t nWaiting = 0;
    for (NODE* pNode : m_rgRetired)
    {
        // A poster still announcing may read its record, a running delivery may still hand it out: the node waits
        // for a later round.
        if (pNode->nTaken > 0 || !pNode->bAnnounced.load(std::memory_order_acquire))
        {
            m_rgRetired[nWaiting++] = pNode;
            continue;
        }
        // Dropped now, so that a node resting in the free list does not keep the poster's record
        // alive.
        pNode->pOwn.reset();
        if (m_rgFree.size() < MAX_FREE)
            m_rgFree.push_back(pNode);
        else
            DeleteNode(pNode);
    }
    m_rgRetired.resize(nWaiting);
}

CMessageQueue::CDelivery::CDelivery(CMessageQueue& queue) : m_queue(queue)
{
    m_queue.NoteDeliveringThread();
    // Reuses the storage of a finished delivery; a nested delivery gets a list of its own.
    if (!m_queue.m_rgSpareLists.empty())
    {
        m_rgNodes.swap(m_queue.m_rgSpareLists.back());
        m_queue.m_rgSpareLists.pop_back();
    }
}

CMessageQueue::CDelivery::~CDelivery()
{
    if (!m_rgNodes.empty())
    {
        // The holds go first, or Recycle would leave these nodes waiting.
        Release(m_rgNodes.size());
        m_queue.Recycle();
        m_rgNodes.clear();
    }
    if (m_rgNodes.capacity() > 0)
        m_queue.m_rgSpareLists.push_back(std::move(m_rgNodes));
}

void CMessageQueue::CDelivery::Release(size_t nEnd)
{
    // m_nReleased remembers how far the holds were given back, so nodes already released by
    // DoneWith are not counted down twice.
    for (; m_nReleased < nEnd; m_nReleased++)
        m_rgNodes[m_nReleased]->nTaken--;
}

size_t CMessageQueue::CDelivery::TakeAll()
{
    Release(m_rgNodes.size());
    m_queue.TakeInbox();
    // The snapshot can include nodes already marked delivered but not yet unlinked. nTaken is a
    // count because nested deliveries may hold the same node.
    m_rgNodes.assign(m_queue.m_lstPostMessages.begin(), m_queue.m_lstPostMessages.end());
    m_nReleased = 0;
    for (NODE* pNode : m_rgNodes)
        pNode->nTaken++;
    return m_rgNodes.size();
}

bool CMessageQueue::CDelivery::TakeOne(const SPRITE_MES* p, uint64_t nSerial)
{
    Release(m_rgNodes.size());
    m_rgNodes.clear();
    m_nReleased = 0;
    if (!p)
        return false;
    m_queue.TakeInbox();
    // p is only compared, never read, as its node may have been recycled. The serial rules out a
    // newer message at that address; serial 0 accepts whichever is there.
    for (NODE* pNode : m_queue.m_lstPostMessages)
        if (&pNode->mes == p && (nSerial == 0 || pNode->mes.nSerial == nSerial))
        {
            pNode->nTaken++;
            m_rgNodes.push_back(pNode);
            return true;
        }
    return false;
}

void CMessageQueue::CDelivery::MarkDelivered(size_t i)
{
    NODE* pNode = m_rgNodes[i];
    // Counted once however often it is marked, since GetCount subtracts m_nMarked.
    if (!pNode->bDelivered)
    {
        pNode->bDelivered = true;
        m_queue.m_nMarked++;
    }
}

const SpriteMessagePtr& CMessageQueue::CDelivery::MakeRecord(size_t i)
{
    NODE* pNode = m_rgNodes[i];
    if (pNode->pOwn)
    {
        pNode->pOwn->bDelivered = true;
        return pNode->pOwn;
    }
    SpriteMessagePtr& pRecord = m_queue.m_pRecord;
    // The shared record is refilled only when nobody else holds it; a handler that kept the last
    // one keeps its contents.
    if (!pRecord || !pRecord.unique())
        pRecord = SpriteMessagePtr(new SPRITE_MES);
    *pRecord = pNode->mes;
    pRecord->bDelivered = true;
    return pRecord;
}

void CMessageQueue::CDelivery::DoneWith(size_t i)
{
    // After each full batch the holds on it are dropped, so a long delivery can recycle nodes
    // before it ends.
    if ((i + 1) % RECYCLE_EVERY != 0)
        return;
    Release(i + 1);
    m_queue.EraseDelivered(true);
}

void CMessageQueue::CDelivery::Erase(size_t i)
{
    NODE* pNode = m_rgNodes[i];
    auto& lst = m_queue.m_lstPostMessages;
    for (auto it = lst.begin(); it != lst.end(); ++it)
        if (*it == pNode)
        {
            if (pNode->bDelivered)
                m_queue.m_nMarked--;
            lst.erase(it);
            // Retired, not deleted, because this delivery still holds the node.
            m_queue.Retire(pNode);
            return;
        }
}

void CMessageQueue::EraseDelivered(bool bFrontOnly)
{
    while (m_nMarked > 0 && !m_lstPostMessages.empty() && m_lstPostMessages.front()->bDelivered)
    {
        Retire(m_lstPostMessages.front());
        m_lstPostMessages.pop_front();
        m_nMarked--;
    }
    // Records delivered out of order (by their own announcements, or still in a handler further up) sit further
    // back: searched only when there are some.
    if (m_nMarked > 0 && !bFrontOnly)
    {
        // Closes the gaps in place, keeping the undelivered nodes in posting order.
        size_t nKept = 0;
        for (NODE* pNode : m_lstPostMessages)
        {
            if (pNode->bDelivered)
                Retire(pNode);
            else
                m_lstPostMessages[nKept++] = pNode;
        }
        m_lstPostMessages.resize(nKept);
        m_nMarked = 0;
    }
    Recycle();
}

size_t CMessageQueue::GetCount() const
{
    // Posts still in the inbox count too: three listed nodes with one marked give 2.
    TakeInbox();
    return m_lstPostMessages.size() - m_nMarked;
}

void CMessageQueue::Clear()
{
    TakeInbox();
    // A running delivery may still hold these nodes, so they are retired and Recycle decides when
    // they can go.
    for (NODE* pNode : m_lstPostMessages)
        Retire(pNode);
    m_lstPostMessages.clear();
    m_nMarked = 0;
    Recycle();
}
