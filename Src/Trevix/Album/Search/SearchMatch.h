// Matching one photo-index record against a search: MeetCondition tests the 25 comparisons of a merged condition
// against the values derived from the record, MeetTag the record's tags against the tag lists of a node and of its
// enclosing user catalogues. Pure functions of their arguments; the caller holds the index lock while it reads
// the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndexLookup.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"

class CSearchNode;

namespace SearchMatch
{
// Value of the image type for files the codec does not know (CImageCodec::GetImageType).
constexpr int32_t OTHER_TYPE = -1;
// Value of the EXIF-only items (colour space, metering, flash, ISO) for a photo without EXIF.
constexpr int32_t NO_EXIF_VALUE = 0xFFFF;
// Scale of the stored latitude and longitude items: degrees x 10000.
constexpr double COORDINATE_SCALE = CPhotoLookup::COORDINATE_SCALE;

// A coordinate in degrees as an item value: x 10000, truncated toward zero; a value that is not finite gives 0 and
// one out of the 32-bit range the nearest end of it: the value the index's look-up tables key positions by.
inline int32_t ScaledCoordinate(double dDegrees)
{
    return CPhotoLookup::ScaledCoordinate(dDegrees);
}

// Whether the record meets cond. pszName is the file name without folder and extension, nType the image type of the
// path, byFlags the record's byte at offset 90 (items 17 to 21; 0 in the records the index writes).
bool MeetCondition(const PHOTO_DATA& data, const wchar_t* pszName, int nType, SEARCH_CONDITION cond,
                   uint8_t byFlags = 0);
// The same on the caller's condition, which a search tests every record against: an item that turns itself off
// (a word item without words) stays off, which gives the same results and saves copying the record each time.
bool MeetConditionInPlace(const PHOTO_DATA& data, const wchar_t* pszName, int nType, SEARCH_CONDITION& cond,
                          uint8_t byFlags = 0);

// Whether the photo's tag text meets the node's tag list and those of the user catalogues enclosing it, each with
// its own mode. A node without tags passes on to the next enclosing catalogue; a photo without tags fails any list.
bool MeetTag(const wchar_t* pszTags, const CSearchNode* pNode);

// MeetTag with the node's chain of tag lists parsed once, for a search that tests every record against one node.
class CTagMatcher
{
public:
    struct TAG_LIST
    {
        std::vector<std::wstring> rgTags; // parsed: distinct, each cut to CPhotoCache::TAG_CHARS characters
        bool bAnd = false;
    };

    explicit CTagMatcher(const CSearchNode* pNode);
    bool Meet(const wchar_t* pszTags) const;
    // The node's list, then each enclosing catalogue's; lists without tags are left out. A photo meets every one.
    const std::vector<TAG_LIST>& Lists() const { return m_rgLists; }

private:
    std::vector<TAG_LIST> m_rgLists;
};
} // namespace SearchMatch
