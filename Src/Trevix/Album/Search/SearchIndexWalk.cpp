// The index walk of the search model.
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"

#include "Src/Trevix/Album/PhotoIndex.h"

namespace
{
// The record byte that the flag items of a condition read.
constexpr size_t OFFSET_FLAGS = 90;

// Fills item from the checked record at p (its texts already read) and hands it to fn.
bool Visit(const uint8_t* pData, const uint8_t* p, INDEX_ITEM& item,
           const std::function<bool(const INDEX_ITEM&)>& fn)
{
    item.head = PHOTO_DATA::Load(p);
    item.byFlags = p[OFFSET_FLAGS];
    item.nEnd = size_t(p - pData) + RecordSize(p);
    return fn(item);
}
} // namespace

CIndexLock::CIndexLock(CPhotoCache& cache) : m_cache(cache)
{
    m_cache.Lock(true);
}

CIndexLock::~CIndexLock()
{
    m_cache.Lock(false);
}

void WalkIndex(CPhotoCache& cache, unsigned nText, const std::function<bool(const INDEX_ITEM&)>& fn)
{
    CIndexLock lock(cache);
    const uint8_t* pData = cache.GetData();
    INDEX_ITEM item;
    item.nTotal = cache.GetBufLen();
    std::wstring* pPath = (nText & WALK_PATH) ? &item.szPath : nullptr;
    std::wstring* pTags = (nText & WALK_TAGS) ? &item.szTags : nullptr;
    for (const uint8_t* p = pData; (p = cache.GetNextItem(p, pPath, pTags)) != nullptr; p += RecordSize(p))
        if (!Visit(pData, p, item, fn))
            break;
}

void WalkIndexAt(CPhotoCache& cache, const std::vector<uint32_t>& rgOffsets, unsigned nText,
                 const std::function<bool(const INDEX_ITEM&)>& fn)
{
    CIndexLock lock(cache);
    const uint8_t* pData = cache.GetData();
    INDEX_ITEM item;
    item.nTotal = cache.GetBufLen();
    std::wstring* pPath = (nText & WALK_PATH) ? &item.szPath : nullptr;
    std::wstring* pTags = (nText & WALK_TAGS) ? &item.szTags : nullptr;
    for (const uint32_t nOffset : rgOffsets)
    {
        if (!pData || nOffset >= item.nTotal)
            continue;
        const uint8_t* p = cache.GetNextItem(pData + nOffset, pPath, pTags);
        if (p && !Visit(pData, p, item, fn))
            break;
    }
}
