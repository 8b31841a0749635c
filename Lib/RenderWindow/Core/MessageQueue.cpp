// Posted-message queue. Delivery is in posting order, so the record searched for is almost always at the front.
#include "Lib/RenderWindow/Core/MessageQueue.h"

#include <algorithm>

const SPRITE_MES* CMessageQueue::Push(const SpriteMessagePtr& pMes)
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_lstPostMessages.push_back(pMes);
    return pMes.get();
}

SpriteMessagePtr CMessageQueue::Find(const SPRITE_MES* p) const
{
    if (!p)
        return SpriteMessagePtr();
    std::lock_guard<std::mutex> lock(m_cs);
    for (const SpriteMessagePtr& pMes : m_lstPostMessages)
        if (pMes.get() == p)
            return pMes;
    return SpriteMessagePtr();
}

void CMessageQueue::Erase(const SPRITE_MES* p)
{
    std::lock_guard<std::mutex> lock(m_cs);
    for (auto it = m_lstPostMessages.begin(); it != m_lstPostMessages.end(); ++it)
        if (it->get() == p)
        {
            if ((*it)->bDelivered)
                m_nMarked--;
            m_lstPostMessages.erase(it);
            return;
        }
}

std::vector<SpriteMessagePtr> CMessageQueue::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return std::vector<SpriteMessagePtr>(m_lstPostMessages.begin(), m_lstPostMessages.end());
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

void CMessageQueue::EraseDelivered()
{
    std::lock_guard<std::mutex> lock(m_cs);
    while (m_nMarked > 0 && !m_lstPostMessages.empty() && m_lstPostMessages.front()->bDelivered)
    {
        m_lstPostMessages.pop_front();
        m_nMarked--;
    }
    // Records delivered out of order (by their own announcements, or still in a handler further up) sit further
    // back: searched only when there are some.
    if (m_nMarked == 0)
        return;
    m_lstPostMessages.erase(std::remove_if(m_lstPostMessages.begin(), m_lstPostMessages.end(),
                                           [](const SpriteMessagePtr& p) { return p->bDelivered; }),
                            m_lstPostMessages.end());
    m_nMarked = 0;
}

size_t CMessageQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_lstPostMessages.size() - m_nMarked;
}

void CMessageQueue::Clear()
{
    std::deque<SpriteMessagePtr> lst;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        lst.swap(m_lstPostMessages);
        m_nMarked = 0;
    }
}
