// The index walk of the search model.
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"

#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
// The record byte that the flag items of a condition read.
constexpr size_t OFFSET_FLAGS = 90;

// One walk: the lock, the start of the records and the item handed to the callback, its texts read as asked.
class CWalk
{
public:
    CWalk(CPhotoCache& cache, unsigned nText) : m_lock(cache), m_cache(cache), m_pData(cache.GetData())
    {
        m_item.nTotal = cache.GetBufLen();
        m_pPath = (nText & WALK_PATH) ? &m_item.szPath : nullptr;
        m_pTags = (nText & WALK_TAGS) ? &m_item.szTags : nullptr;
    }

    const uint8_t* Data() const { return m_pData; }
    size_t Total() const { return m_item.nTotal; }
    // The record at p with its texts, or null where none begins.
    const uint8_t* Read(const uint8_t* p) { return m_cache.GetNextItem(p, m_pPath, m_pTags); }
    // Hands the record just read to fn; its answer.
    bool Visit(const uint8_t* p, const std::function<bool(const INDEX_ITEM&)>& fn)
    {
        m_item.head = PHOTO_DATA::Load(p);
        m_item.byFlags = p[OFFSET_FLAGS];
        m_item.nEnd = size_t(p - m_pData) + RecordSize(p);
        return fn(m_item);
    }

private:
    CIndexLock m_lock;
    CPhotoCache& m_cache;
    const uint8_t* m_pData;
    INDEX_ITEM m_item;
    std::wstring* m_pPath = nullptr;
    std::wstring* m_pTags = nullptr;
};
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
    CWalk walk(cache, nText);
    for (const uint8_t* p = walk.Data(); (p = walk.Read(p)) != nullptr; p += RecordSize(p))
        if (!walk.Visit(p, fn))
            break;
}

void WalkIndexAt(CPhotoCache& cache, const std::vector<uint32_t>& rgOffsets, unsigned nText,
                 const std::function<bool(const INDEX_ITEM&)>& fn)
{
    CWalk walk(cache, nText);
    for (const uint32_t nOffset : rgOffsets)
    {
        if (!walk.Data() || nOffset >= walk.Total())
            continue;
        const uint8_t* p = walk.Read(walk.Data() + nOffset);
        if (p && !walk.Visit(p, fn))
            break;
    }
}
