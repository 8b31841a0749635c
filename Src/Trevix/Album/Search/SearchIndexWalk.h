// One walk over every record of the photo index under its lock, for the tree builders and the search. The callback
// runs with the lock held and must not keep the record's address; it sees the decoded head, the path and tag text
// (each filled only when asked for), the record's byte at offset 90 and how far into the index the walk is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"

class CPhotoCache;

struct INDEX_ITEM
{
    PHOTO_DATA head;
    std::wstring szPath; // empty unless the walk reads paths
    std::wstring szTags; // empty unless the walk reads tags
    uint8_t byFlags = 0; // the record's byte at offset 90 (reserved; 0 in the records the index writes)
    size_t nEnd = 0;     // bytes of the index walked once this record is done
    size_t nTotal = 0;   // bytes of the index
};

enum WALK_TEXT : unsigned
{
    WALK_PATH = 1,
    WALK_TAGS = 2,
};

// Calls fn for each record in block order until it returns false.
void WalkIndex(CPhotoCache& cache, unsigned nText, const std::function<bool(const INDEX_ITEM&)>& fn);
// The same for the records at the given offsets of the block, in the order given; an offset where no record begins
// is passed over. The offsets must come from the index under a lock held since.
void WalkIndexAt(CPhotoCache& cache, const std::vector<uint32_t>& rgOffsets, unsigned nText,
                 const std::function<bool(const INDEX_ITEM&)>& fn);

// Holds the index lock for a scope.
class CIndexLock
{
public:
    explicit CIndexLock(CPhotoCache& cache);
    ~CIndexLock();
    CIndexLock(const CIndexLock&) = delete;
    CIndexLock& operator=(const CIndexLock&) = delete;

private:
    CPhotoCache& m_cache;
};
