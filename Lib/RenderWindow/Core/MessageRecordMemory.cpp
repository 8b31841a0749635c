// Message records cut from large blocks: a block counts the records not yet given back, plus a large bias while
// records are still being cut from it, so whoever brings the count to zero (the last record given back, or the
// block's retirement) knows the block is free.
#include "Lib/RenderWindow/Core/MessageRecordMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RECORD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RECORD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RECORD_POISON(p, n) ((void)(p), (void)(n))
#define RECORD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace
{
constexpr size_t BLOCK_BYTES = size_t(2) << 20;
constexpr size_t HEADER_BYTES = 64;
constexpr size_t RECORDS_PER_BLOCK = (BLOCK_BYTES - HEADER_BYTES) / MessageRecordMemory::RECORD_BYTES;
constexpr size_t RECORDS_PER_RUN = 64;
constexpr size_t MAX_SPARE_BLOCKS = 2;
// Added to a block's count while records are cut from it; far above what one block holds.
constexpr int64_t CUTTING = int64_t(1) << 40;

struct BLOCK
{
    std::atomic<int64_t> nOutstanding{CUTTING};
};

BLOCK* BlockOf(void* p)
{
    return reinterpret_cast<BLOCK*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(BLOCK_BYTES) - 1));
}

char* FirstRecord(BLOCK* pBlock)
{
    return reinterpret_cast<char*>(pBlock) + HEADER_BYTES;
}

class CBlockStore
{
public:
    // A run of up to RECORDS_PER_RUN records, one after another in one block; nRecords receives how many.
    char* TakeRun(size_t& nRecords)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        if (!m_pCutting || m_nCut == RECORDS_PER_BLOCK)
        {
            if (m_pCutting)
                RetireCuttingLocked();
            m_pCutting = NewBlockLocked();
            m_nCut = 0;
        }
        nRecords = std::min(RECORDS_PER_RUN, RECORDS_PER_BLOCK - m_nCut);
        char* p = FirstRecord(m_pCutting) + m_nCut * MessageRecordMemory::RECORD_BYTES;
        m_nCut += nRecords;
        return p;
    }

    // nRecords records of one block are given back.
    void GiveBack(void* p, size_t nRecords)
    {
        BLOCK* pBlock = BlockOf(p);
        const int64_t n = static_cast<int64_t>(nRecords);
        if (pBlock->nOutstanding.fetch_sub(n, std::memory_order_acq_rel) == n)
        {
            std::lock_guard<std::mutex> lock(m_cs);
            ReleaseLocked(pBlock);
        }
    }

private:
    BLOCK* NewBlockLocked()
    {
        if (!m_rgSpare.empty())
        {
            BLOCK* pBlock = m_rgSpare.back();
            m_rgSpare.pop_back();
            return new (pBlock) BLOCK;
        }
        // Twice the size, trimmed to a block on a block boundary: records find their block by their address.
        void* pMap = mmap(nullptr, 2 * BLOCK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMap == MAP_FAILED)
            throw std::bad_alloc();
        const uintptr_t nMap = reinterpret_cast<uintptr_t>(pMap);
        const uintptr_t nBlock = (nMap + BLOCK_BYTES - 1) & ~(uintptr_t(BLOCK_BYTES) - 1);
        if (nBlock > nMap)
            munmap(pMap, nBlock - nMap);
        if (nBlock + BLOCK_BYTES < nMap + 2 * BLOCK_BYTES)
            munmap(reinterpret_cast<void*>(nBlock + BLOCK_BYTES), nMap + 2 * BLOCK_BYTES - nBlock - BLOCK_BYTES);
        madvise(reinterpret_cast<void*>(nBlock), BLOCK_BYTES, MADV_HUGEPAGE); // a hint; without it, small pages
        RECORD_POISON(FirstRecord(reinterpret_cast<BLOCK*>(nBlock)), BLOCK_BYTES - HEADER_BYTES);
        return new (reinterpret_cast<void*>(nBlock)) BLOCK;
    }

    // No more records are cut from the current block: its count drops the bias.
    void RetireCuttingLocked()
    {
        const int64_t nBias = CUTTING - static_cast<int64_t>(m_nCut);
        if (m_pCutting->nOutstanding.fetch_sub(nBias, std::memory_order_acq_rel) == nBias)
            ReleaseLocked(m_pCutting);
        m_pCutting = nullptr;
    }

    void ReleaseLocked(BLOCK* pBlock)
    {
        if (m_rgSpare.size() < MAX_SPARE_BLOCKS)
        {
            m_rgSpare.push_back(pBlock);
            return;
        }
        RECORD_UNPOISON(FirstRecord(pBlock), BLOCK_BYTES - HEADER_BYTES);
        munmap(pBlock, BLOCK_BYTES);
    }

    std::mutex m_cs;
    BLOCK* m_pCutting = nullptr;
    size_t m_nCut = 0;
    std::vector<BLOCK*> m_rgSpare;
};

// Made once and never destroyed: threads give their runs back as they end, the main thread's after every global.
CBlockStore& Store()
{
    static CBlockStore* s_pStore = new CBlockStore;
    return *s_pStore;
}

// The rest of the run this thread takes its records from.
struct RUN
{
    char* pNext = nullptr;
    size_t nLeft = 0;
    ~RUN()
    {
        if (nLeft > 0)
            Store().GiveBack(pNext, nLeft);
    }
};
thread_local RUN t_run;
} // namespace

namespace MessageRecordMemory
{
void* Allocate()
{
    RUN& run = t_run;
    if (run.nLeft == 0)
        run.pNext = Store().TakeRun(run.nLeft);
    void* p = run.pNext;
    run.pNext += RECORD_BYTES;
    run.nLeft--;
    RECORD_UNPOISON(p, RECORD_BYTES);
    return p;
}

void Free(void* p)
{
    if (!p)
        return;
    RECORD_POISON(p, RECORD_BYTES);
    Store().GiveBack(p, 1);
}
} // namespace MessageRecordMemory
