// The live-object registry: id order, compaction after 50 deaths, address reuse, and the hashed lookups against a
// plain linear registry written here the way the registry is described (a vector searched from the front).
#include "Lib/RenderWindow/Core/MemIDList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>

namespace
{
// The reference: entries in registration order, searched linearly, compacted before the 51st invalidation.
class CLinearRegistry
{
public:
    uint32_t Register(void* p)
    {
        // An address already present gets a further entry with its own id; ids are never handed
        // out twice.
        m_rg.push_back({m_nNext, p, true});
        return m_nNext++;
    }
    void Invalidate(uint32_t nID)
    {
        // Compaction comes before the new entry is marked, so the 51st death removes the 50
        // earlier ones and stays in the list itself.
        if (m_nDead >= 50)
        {
            m_rg.erase(std::remove_if(m_rg.begin(), m_rg.end(), [](const _MEM_ID_& e) { return !e.bValid; }),
                       m_rg.end());
            m_nDead = 0;
        }
        for (_MEM_ID_& e : m_rg)
            if (e.nID == nID)
            {
                // Invalidating a dead id again must not raise the count, or compaction would come
                // too early.
                if (e.bValid)
                {
                    e.bValid = false;
                    m_nDead++;
                }
                return;
            }
    }
    bool Valid(uint32_t nID) const
    {
        for (const _MEM_ID_& e : m_rg)
            if (e.nID == nID)
                return e.bValid;
        // An id that was compacted away answers the same as one never given out.
        return false;
    }
    bool Valid(const void* p) const
    {
        // One live entry is enough, so an address registered twice stays valid until both ids are
        // dead. Null is refused even when it has been registered.
        return p && std::any_of(m_rg.begin(), m_rg.end(), [p](const _MEM_ID_& e) { return e.bValid && e.pMem == p; });
    }
    size_t Count() const { return m_rg.size(); }

private:
    std::vector<_MEM_ID_> m_rg;
    uint32_t m_nNext = 1;
    int m_nDead = 0;
};

void* Address(int n)
{
    // The static array gives distinct addresses that stay the same for the whole run; n must be 0
    // to 63.
    static char s_rg[64];
    return &s_rg[n];
}
} // namespace

TEST(MemIDList, IdsStartAtOneAndIncreaseByOne)
{
    CMemIDList reg;
    EXPECT_EQ(1u, reg.RegisterMemory(Address(0)));
    EXPECT_EQ(2u, reg.RegisterMemory(Address(1)));
    EXPECT_EQ(3u, reg.RegisterMemory(Address(0)));
}

TEST(MemIDList, DeadEntriesStayUntilTheFiftyFirstInvalidation)
{
    CMemIDList reg;
    for (int i = 0; i < 60; i++)
        reg.RegisterMemory(Address(i));
    for (uint32_t id = 1; id <= 50; id++)
        reg.InvalidMemory(id);
    EXPECT_EQ(60u, reg.GetEntryCount()) << "50 dead entries are kept";
    reg.InvalidMemory(51);
    // The 10 left are the dead id 51 and the live ids 52 to 60.
    EXPECT_EQ(10u, reg.GetEntryCount()) << "the 51st drops the 50, then keeps its own dead entry";
    EXPECT_FALSE(reg.IsMemValid(51u));
    EXPECT_TRUE(reg.IsMemValid(52u));
    // Ids start at 1 and indexes at 0, so Address(50) belongs to id 51.
    EXPECT_FALSE(reg.IsMemValid(Address(50)));
    EXPECT_TRUE(reg.IsMemValid(Address(51)));
}

TEST(MemIDList, AddressRegisteredAgainIsValidButItsOldIdIsNot)
{
    CMemIDList reg;
    const uint32_t nOld = reg.RegisterMemory(Address(3));
    reg.InvalidMemory(nOld);
    EXPECT_FALSE(reg.IsMemValid(Address(3)));
    const uint32_t nNew = reg.RegisterMemory(Address(3));
    EXPECT_NE(nOld, nNew);
    EXPECT_TRUE(reg.IsMemValid(Address(3)));
    EXPECT_FALSE(reg.IsMemValid(nOld));
    EXPECT_TRUE(reg.IsMemValid(nNew));
    // The address now leads to its new id, although the dead entry is still in the list.
    EXPECT_EQ(nNew, reg.FindID(Address(3)));
}

TEST(MemIDList, NullZeroAndUnknownAreNeverValid)
{
    CMemIDList reg;
    // Null still takes an entry, as the count of 1 at the end shows, but no lookup reports it.
    reg.RegisterMemory(nullptr);
    EXPECT_FALSE(reg.IsMemValid(0u));
    EXPECT_FALSE(reg.IsMemValid(static_cast<const void*>(nullptr)));
    EXPECT_FALSE(reg.IsMemValid(999u));
    // 0 can stand for "not found" because ids start at 1.
    EXPECT_EQ(0u, reg.FindID(nullptr));
    EXPECT_EQ(0u, reg.FindID(Address(9)));
    reg.InvalidMemory(999); // unknown: nothing happens
    EXPECT_EQ(1u, reg.GetEntryCount());
}

TEST(MemIDList, HashedLookupsAnswerLikeTheLinearRegistry)
{
    // A seeded walk of registrations (addresses reused often) and invalidations, past several compactions.
    CMemIDList reg;
    CLinearRegistry ref;
    std::mt19937 rng(11);
    std::vector<uint32_t> rgIDs;
    for (int step = 0; step < 5000; step++)
    {
        // About two steps in three register. The empty check comes first, as the other branch
        // takes a remainder by the list's size.
        if (rgIDs.empty() || rng() % 3 != 0)
        {
            void* p = Address(static_cast<int>(rng() % 40));
            const uint32_t nID = reg.RegisterMemory(p);
            ASSERT_EQ(ref.Register(p), nID);
            rgIDs.push_back(nID);
        }
        else
        {
            // Drawn from all ids given so far, so ids already dead or compacted away are
            // invalidated again too.
            const uint32_t nID = rgIDs[rng() % rgIDs.size()];
            reg.InvalidMemory(nID);
            ref.Invalidate(nID);
        }
        // With n ids given out, the probe runs from 0 to n + 4, which takes in 0 and ids not yet
        // issued.
        const uint32_t nProbe = static_cast<uint32_t>(rng() % (rgIDs.size() + 5));
        ASSERT_EQ(ref.Valid(nProbe), reg.IsMemValid(nProbe)) << "id " << nProbe << " step " << step;
        const void* pProbe = Address(static_cast<int>(rng() % 40));
        ASSERT_EQ(ref.Valid(pProbe), reg.IsMemValid(pProbe)) << "step " << step;
        ASSERT_EQ(ref.Count(), reg.GetEntryCount()) << "step " << step;
    }
}

TEST(MemIDList, ThreadsGetDistinctIds)
{
    CMemIDList reg;
    // Sized before the threads start, so each thread appends only to its own inner vector and
    // needs no lock; the registry is the only object they all change.
    std::vector<std::vector<uint32_t>> rgPerThread(4);
    std::vector<std::thread> rgThreads;
    for (int t = 0; t < 4; t++)
        rgThreads.emplace_back([&reg, &rgPerThread, t] {
            for (int i = 0; i < 2000; i++)
            {
                const uint32_t nID = reg.RegisterMemory(Address(t));
                rgPerThread[t].push_back(nID);
                // Odd rounds invalidate their id and even rounds leave it, so each thread's
                // address ends with 1000 live entries.
                if (i % 2)
                    reg.InvalidMemory(nID);
            }
        });
    for (std::thread& th : rgThreads)
        th.join();
    std::set<uint32_t> all;
    for (const auto& rg : rgPerThread)
        all.insert(rg.begin(), rg.end());
    // 4 x 2000 distinct ids with lowest 1 and highest 8000 means none was given twice and none was
    // skipped.
    EXPECT_EQ(8000u, all.size());
    EXPECT_EQ(1u, *all.begin());
    EXPECT_EQ(8000u, *all.rbegin());
    for (int t = 0; t < 4; t++)
        EXPECT_TRUE(reg.IsMemValid(Address(t))) << "every thread's even registrations stay live";
}
