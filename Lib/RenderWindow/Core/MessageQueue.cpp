// Posted-message queue. Delivery is in posting order, so the record searched for is almost always at the front.
#include "Lib/RenderWindow/Core/MessageQueue.h"

CMessageQueue::~CMessageQueue()
{
    DeleteNodes(std::vector<NODE*>(m_lstPostMessages.begin(), m_lstPostMessages.end()));
    DeleteNodes(m_rgFree);
    DeleteNodes(m_rgRetired);
}

void CMessageQueue::DeleteNodes(const std::vector<NODE*>& rgNodes)
{
    for (NODE* pNode : rgNodes)
        delete pNode;
}

CMessageQueue::NODE* CMessageQueue::Enqueue(const SPRITE_MES* pFields, const SpriteMessagePtr* pOwn)
{
    NODE* pNode = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        if (!m_rgFree.empty())
        {
            pNode = m_rgFree.back();
            m_rgFree.pop_back();
        }
    }
    // The record is filled outside the lock: no other thread holds a free node.
    if (!pNode)
        pNode = new NODE;
    if (pOwn)
    {
        pNode->pMes = *pOwn;
        pNode->bOwnRecord = false;
    }
    else
    {
        if (!pNode->pMes)
            pNode->pMes = SpriteMessagePtr(new SPRITE_MES);
        *pNode->pMes = *pFields;
        pNode->pMes->bDelivered = false;
        pNode->bOwnRecord = true;
    }
    pNode->bAnnounced.store(false, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_cs);
    pNode->nSerial = ++m_nLastSerial;
    pNode->pMes->nSerial = pNode->nSerial;
    m_lstPostMessages.push_back(pNode);
    return pNode;
}

void CMessageQueue::RecycleLocked(std::vector<NODE*>& rgDelete)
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
        // A record a handler kept, or one its poster brought, stays with its other holders; the node gets a new
        // record when it is next used.
        if (!pNode->bOwnRecord || !pNode->pMes.unique())
        {
            pNode->pMes.reset();
            pNode->bOwnRecord = true;
        }
        if (m_rgFree.size() < MAX_FREE)
            m_rgFree.push_back(pNode);
        else
            rgDelete.push_back(pNode);
    }
    m_rgRetired.resize(nWaiting);
}

CMessageQueue::CDelivery::CDelivery(CMessageQueue& queue) : m_queue(queue)
{
}

CMessageQueue::CDelivery::~CDelivery()
{
    if (m_rgNodes.empty())
        return;
    Release(m_rgNodes.size());
    std::vector<NODE*> rgDelete;
    {
        std::lock_guard<std::mutex> lock(m_queue.m_cs);
        m_queue.RecycleLocked(rgDelete);
    }
    DeleteNodes(rgDelete);
}

void CMessageQueue::CDelivery::Release(size_t nEnd)
{
    for (; m_nReleased < nEnd; m_nReleased++)
        m_rgNodes[m_nReleased]->nTaken--;
}

size_t CMessageQueue::CDelivery::TakeAll()
{
    Release(m_rgNodes.size());
    {
        std::lock_guard<std::mutex> lock(m_queue.m_cs);
        m_rgNodes.assign(m_queue.m_lstPostMessages.begin(), m_queue.m_lstPostMessages.end());
    }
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
    {
        std::lock_guard<std::mutex> lock(m_queue.m_cs);
        for (NODE* pNode : m_queue.m_lstPostMessages)
            if (pNode->pMes.get() == p && (nSerial == 0 || pNode->nSerial == nSerial))
            {
                m_rgNodes.push_back(pNode);
                break;
            }
    }
    for (NODE* pNode : m_rgNodes)
        pNode->nTaken++;
    return !m_rgNodes.empty();
}

void CMessageQueue::CDelivery::DoneWith(size_t i)
{
    if ((i + 1) % RECYCLE_EVERY != 0)
        return;
    Release(i + 1);
    m_queue.EraseDelivered(true);
}

void CMessageQueue::CDelivery::Erase(size_t i)
{
    NODE* pNode = m_rgNodes[i];
    std::lock_guard<std::mutex> lock(m_queue.m_cs);
    auto& lst = m_queue.m_lstPostMessages;
    for (auto it = lst.begin(); it != lst.end(); ++it)
        if (*it == pNode)
        {
            if (pNode->pMes->bDelivered)
                m_queue.m_nMarked--;
            lst.erase(it);
            m_queue.RetireLocked(pNode);
            return;
        }
}

// No lock: the mark and its count are main-thread state; posters never read them.
void CMessageQueue::MarkDelivered(const SpriteMessagePtr& pMes)
{
    if (!pMes->bDelivered)
    {
        pMes->bDelivered = true;
        m_nMarked++;
    }
}

void CMessageQueue::EraseDelivered(bool bFrontOnly)
{
    std::vector<NODE*> rgDelete;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        while (m_nMarked > 0 && !m_lstPostMessages.empty() && m_lstPostMessages.front()->pMes->bDelivered)
        {
            RetireLocked(m_lstPostMessages.front());
            m_lstPostMessages.pop_front();
            m_nMarked--;
        }
        // Records delivered out of order (by their own announcements, or still in a handler further up) sit
        // further back: searched only when there are some.
        if (m_nMarked > 0 && !bFrontOnly)
        {
            size_t nKept = 0;
            for (NODE* pNode : m_lstPostMessages)
            {
                if (pNode->pMes->bDelivered)
                    RetireLocked(pNode);
                else
                    m_lstPostMessages[nKept++] = pNode;
            }
            m_lstPostMessages.resize(nKept);
            m_nMarked = 0;
        }
        RecycleLocked(rgDelete);
    }
    DeleteNodes(rgDelete);
}

size_t CMessageQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_lstPostMessages.size() - m_nMarked;
}

void CMessageQueue::Clear()
{
    std::vector<NODE*> rgDelete;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        for (NODE* pNode : m_lstPostMessages)
            RetireLocked(pNode);
        m_lstPostMessages.clear();
        m_nMarked = 0;
        RecycleLocked(rgDelete);
    }
    DeleteNodes(rgDelete);
}
