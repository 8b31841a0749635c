// Posted-message queue. Delivery is in posting order, so the record searched for is almost always at the front.
#include "Lib/RenderWindow/Core/MessageQueue.h"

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
            m_lstPostMessages.erase(it);
            return;
        }
}

std::vector<const SPRITE_MES*> CMessageQueue::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    std::vector<const SPRITE_MES*> rg;
    rg.reserve(m_lstPostMessages.size());
    for (const SpriteMessagePtr& pMes : m_lstPostMessages)
        rg.push_back(pMes.get());
    return rg;
}

size_t CMessageQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_lstPostMessages.size();
}

void CMessageQueue::Clear()
{
    std::deque<SpriteMessagePtr> lst;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        lst.swap(m_lstPostMessages);
    }
}
