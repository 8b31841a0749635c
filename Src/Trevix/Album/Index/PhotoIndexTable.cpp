// The photo index's path-code table.
#include "Src/Trevix/Album/Index/PhotoIndexTable.h"

#include <new>

namespace
{
// Must be a power of two: Grow only doubles it, and probes wrap by masking with the size minus
// one.
constexpr size_t FIRST_SLOTS = 1024;
} // namespace

void CPathCodeTable::Clear()
{
    m_rgSlots.clear();
    m_nCount = 0;
}

bool CPathCodeTable::Grow()
{
    std::vector<SLOT> rgOld;
    rgOld.swap(m_rgSlots);
    try
    {
        m_rgSlots.resize(rgOld.empty() ? FIRST_SLOTS : 2 * rgOld.size());
    }
    catch (const std::bad_alloc&)
    {
        // The swap already emptied the slots; this zeroes the count to match.
        Clear();
        return false;
    }
    const size_t nMask = m_rgSlots.size() - 1;
    for (const SLOT& slot : rgOld)
    {
        if (slot.nOffset == EMPTY)
            continue;
        // The wider mask can change a code's home slot, so entries are placed afresh.
        size_t i = Home(slot.dwCode) & nMask;
        while (m_rgSlots[i].nOffset != EMPTY)
            i = (i + 1) & nMask;
        m_rgSlots[i] = slot;
    }
    return true;
}

bool CPathCodeTable::Insert(uint32_t dwCode, uint32_t nOffset)
{
    // Probe loops end only at a free slot, so half stay free: with 1024 slots the 513th insert
    // gives 1026 and doubles the table.
    if (2 * (m_nCount + 1) > m_rgSlots.size() && !Grow())
        return false;
    const size_t nMask = m_rgSlots.size() - 1;
    size_t i = Home(dwCode) & nMask;
    while (m_rgSlots[i].nOffset != EMPTY)
        i = (i + 1) & nMask;
    m_rgSlots[i] = {dwCode, nOffset};
    ++m_nCount;
    return true;
}
