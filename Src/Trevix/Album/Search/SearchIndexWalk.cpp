// The index walk of the search model.
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"

#include "Src/Trevix/Album/PhotoIndex.h"

namespace
{
// The record byte that the flag items of a condition read.
constexpr size_t OFFSET_FLAGS = 90;

// Holds the index lock for a scope.
class CIndexLock
{
public:
    explicit CIndexLock(CPhotoCache& cache) : m_cache(cache) { m_cache.Lock(true); }
    ~CIndexLock() { m_cache.Lock(false); }
    CIndexLock(const CIndexLock&) = delete;
    CIndexLock& operator=(const CIndexLock&) = delete;

private:
    CPhotoCache& m_cache;
};
} // namespace

void WalkIndex(CPhotoCache& cache, unsigned nText, const std::function<bool(const INDEX_ITEM&)>& fn)
{
    CIndexLock lock(cache);
    const uint8_t* pData = cache.GetData();
    INDEX_ITEM item;
    item.nTotal = cache.GetBufLen();
    std::wstring* pPath = (nText & WALK_PATH) ? &item.szPath : nullptr;
    std::wstring* pTags = (nText & WALK_TAGS) ? &item.szTags : nullptr;
    for (const uint8_t* p = pData; (p = cache.GetNextItem(p, pPath, pTags)) != nullptr; p += RecordSize(p))
    {
        item.head = PHOTO_DATA::Load(p);
        item.byFlags = p[OFFSET_FLAGS];
        item.nEnd = size_t(p - pData) + RecordSize(p);
        if (!fn(item))
            break;
    }
}
