// CPathCodeTable: the photo index's look-up table from path code to the offsets of the records with that code. An
// open-addressing hash table of (code, offset) pairs in one array: no allocation per record, one cache line per probe,
// so loading 100,000 records and looking each one up stays in the milliseconds. Several records may share a code
// (paths that differ in case, or a path with an old and a new record); each has its own slot. Offsets are relative
// to the start of the records, so they stay good when the block moves; a compaction rebuilds the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPathCodeTable
{
public:
    void Clear();
    // Adds one record's code and offset; false when memory runs out (the table is then empty, and look-ups find
    // nothing until it is rebuilt).
    bool Insert(uint32_t dwCode, uint32_t nOffset);
    size_t Count() const { return m_nCount; }

    // Calls fn(offset) for every record of the code, in no particular order.
    template <class FN>
    void ForEach(uint32_t dwCode, FN&& fn) const
    {
        if (m_rgSlots.empty())
            return;
        const size_t nMask = m_rgSlots.size() - 1;
        for (size_t i = Home(dwCode) & nMask; m_rgSlots[i].nOffset != EMPTY; i = (i + 1) & nMask)
            if (m_rgSlots[i].dwCode == dwCode)
                fn(m_rgSlots[i].nOffset);
    }

private:
    static constexpr uint32_t EMPTY = 0xFFFFFFFF; // no record starts there: offsets are below the 32-bit lengths
    struct SLOT
    {
        uint32_t dwCode = 0;
        uint32_t nOffset = EMPTY;
    };
    // Spreads the path code's bits over the slot index.
    static size_t Home(uint32_t dwCode) { return size_t(dwCode * 0x9E3779B1u) ^ (dwCode >> 16); }
    bool Grow();

    std::vector<SLOT> m_rgSlots; // a power of two long, at most half full
    size_t m_nCount = 0;
};
