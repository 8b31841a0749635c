// The live-object registry g_MemID: every sprite (and every photo item of the lists) is entered when it comes to
// life and marked dead when it goes, so any thread can ask whether a pointer or an id still names a live object
// before touching it. Ids start at 1 and are never reused; an address may come back after its object died, under a
// new id. Lookups share one lock and changes hold it alone; any thread may call anything; an answer is a snapshot.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

// One entry: the id handed out, the object's address and whether the object still lives.
struct _MEM_ID_
{
    uint32_t nID = 0;
    void* pMem = nullptr;
    bool bValid = false;
};

class CMemIDList
{
public:
    // Dead entries kept before the next invalidation drops them all.
    static constexpr int COMPACT_AFTER = 50;

    CMemIDList() = default;
    CMemIDList(const CMemIDList&) = delete;
    CMemIDList& operator=(const CMemIDList&) = delete;

    // Enters p (null too) as a live object and returns its new id (1, 2, 3, ...).
    uint32_t RegisterMemory(void* p);
    // Marks the entry of nID dead. Once 50 entries died since the last compaction, they are dropped first. An id
    // that is not entered does nothing.
    void InvalidMemory(uint32_t nID);
    // Whether nID names a live entry; 0 and unknown ids are never valid.
    bool IsMemValid(uint32_t nID) const;
    // Whether some live entry holds the address p; null is never valid.
    bool IsMemValid(const void* p) const;
    // The id of the newest live entry that holds p, or 0. Lets a poster capture the receiver's identity without
    // touching the receiver.
    uint32_t FindID(const void* p) const;
    // Entries held: the live ones and those that died since the last compaction.
    size_t GetEntryCount() const;
    // How many entries were marked dead so far. While it stays the same, an id found live is still live, so a
    // caller asking about the same id again and again may keep the answer and skip the lock.
    uint64_t GetDeathCount() const { return m_nDeaths.load(std::memory_order_acquire); }

private:
    // Both lookups are hashed so the answers stay O(1) with thousands of photo items entered. m_mapIDs holds every
    // entry (live or dead since the last compaction); m_mapLive the ids of the live entries of each address, oldest
    // first.
    mutable std::shared_mutex m_cs; // lookups (every posted message, every delivery) share it
    uint32_t m_nNextID = 1;
    std::unordered_map<uint32_t, _MEM_ID_> m_mapIDs;
    std::unordered_map<const void*, std::vector<uint32_t>> m_mapLive;
    std::vector<uint32_t> m_rgDead; // ids invalidated since the last compaction
    std::atomic<uint64_t> m_nDeaths{0};
};

// The one registry of the program; it outlives every sprite, those of globals destroyed at exit included.
extern CMemIDList& g_MemID;
