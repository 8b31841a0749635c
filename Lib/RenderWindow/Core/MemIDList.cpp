// The live-object registry: hashed by id and by address, compacted after every 50 invalidations.
#include "Lib/RenderWindow/Core/MemIDList.h"

#include <algorithm>
#include <mutex>

// Made once and never destroyed: sprites owned by other globals (the tools' panels) are destroyed at exit after this
// file's globals, and they still mark themselves dead in it.
CMemIDList& g_MemID = *new CMemIDList;

uint32_t CMemIDList::RegisterMemory(void* p)
{
    std::unique_lock<std::shared_mutex> lock(m_cs);
    const uint32_t nID = m_nNextID++;
    m_mapIDs[nID] = _MEM_ID_{nID, p, true};
    if (p)
        m_mapLive[p].push_back(nID);
    return nID;
}

void CMemIDList::InvalidMemory(uint32_t nID)
{
    std::unique_lock<std::shared_mutex> lock(m_cs);
    if (m_rgDead.size() >= static_cast<size_t>(COMPACT_AFTER))
    {
        for (uint32_t nDead : m_rgDead)
            m_mapIDs.erase(nDead);
        m_rgDead.clear();
    }
    auto it = m_mapIDs.find(nID);
    if (it == m_mapIDs.end() || !it->second.bValid)
        return;
    it->second.bValid = false;
    m_nDeaths.fetch_add(1, std::memory_order_release);
    m_rgDead.push_back(nID);
    if (it->second.pMem)
    {
        auto live = m_mapLive.find(it->second.pMem);
        if (live != m_mapLive.end())
        {
            std::vector<uint32_t>& rg = live->second;
            rg.erase(std::remove(rg.begin(), rg.end(), nID), rg.end());
            if (rg.empty())
                m_mapLive.erase(live);
        }
    }
}

bool CMemIDList::IsMemValid(uint32_t nID) const
{
    std::shared_lock<std::shared_mutex> lock(m_cs);
    auto it = m_mapIDs.find(nID);
    return it != m_mapIDs.end() && it->second.bValid;
}

bool CMemIDList::IsMemValid(const void* p) const
{
    if (!p)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_cs);
    return m_mapLive.count(p) != 0;
}

uint32_t CMemIDList::FindID(const void* p) const
{
    if (!p)
        return 0;
    std::shared_lock<std::shared_mutex> lock(m_cs);
    auto it = m_mapLive.find(p);
    return it == m_mapLive.end() ? 0 : it->second.back();
}

size_t CMemIDList::GetEntryCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_cs);
    return m_mapIDs.size();
}
