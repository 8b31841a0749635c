// Choosing the smallest set of records the look-up tables give for a search.
#include "Src/Trevix/Album/Search/SearchCandidates.h"

#include <algorithm>

#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
// A narrowed search must test fewer than this share of the records; above it the plain walk is as quick.
constexpr size_t WALK_SHARE = 4;

// The offsets of the records that may meet one tag list: for an AND list those of its rarest tag, for an OR list
// those of all its tags. False when they would pass nLimit.
bool CollectTagList(const CPhotoLookup& lookup, const SearchMatch::CTagMatcher::TAG_LIST& list, size_t nLimit,
                    std::vector<uint32_t>& rgOut)
{
    const std::vector<uint32_t>* pRarest = nullptr;
    size_t nTotal = 0;
    std::vector<const std::vector<uint32_t>*> rgAll;
    for (const std::wstring& szTag : list.rgTags)
    {
        const std::vector<uint32_t>* pRecords = lookup.TagRecords(CPhotoLookup::TagKey(szTag.c_str(), szTag.size()));
        if (list.bAnd)
        {
            if (!pRecords)
                return true; // no photo has this tag: none meets the list
            if (!pRarest || pRecords->size() < pRarest->size())
                pRarest = pRecords;
        }
        else if (pRecords)
        {
            nTotal += pRecords->size();
            rgAll.push_back(pRecords);
        }
    }
    if (pRarest)
        rgAll.assign(1, pRarest);
    for (const std::vector<uint32_t>* pRecords : rgAll)
    {
        if (rgOut.size() + pRecords->size() > nLimit)
            return false;
        rgOut.insert(rgOut.end(), pRecords->begin(), pRecords->end());
    }
    return true;
}
} // namespace

bool SearchCandidates::ItemRange(const COMP_ITEM& item, CPhotoLookup::RANGE& range)
{
    switch (item.nOperator)
    {
    case COMP_ITEM::OP_EQUAL: range = {item.nValue1, item.nValue1}; return true;
    case COMP_ITEM::OP_RANGE:
    case COMP_ITEM::OP_DATE_RANGE: range = {item.nValue1, int64_t(item.nValue2) - 1}; return true;
    case COMP_ITEM::OP_NEAR:
        if (item.nValue1 == 0)
            return false;
        // A negative tolerance meets nothing: the range comes out empty.
        range = {int64_t(item.nValue1) - item.nValue2, int64_t(item.nValue1) + item.nValue2};
        return true;
    default: return false;
    }
}

bool SearchCandidates::Find(CPhotoCache& cache, const SEARCH_CONDITION& cond, const SearchMatch::CTagMatcher& tags,
                            std::vector<uint32_t>& rgOffsets)
{
    rgOffsets.clear();
    const CPhotoLookup* pLookup = cache.GetLookup();
    if (!pLookup)
        return false;
    // Each way that narrows the search is tried with the best count so far as its limit.
    bool bFound = false;
    size_t nLimit = pLookup->Count() / WALK_SHARE;
    std::vector<uint32_t> rgTry;
    const auto fnTake = [&](bool bWithin) {
        if (bWithin && (!bFound || rgTry.size() < rgOffsets.size()))
        {
            rgOffsets.swap(rgTry);
            nLimit = rgOffsets.size();
            bFound = true;
        }
        rgTry.clear();
    };
    CPhotoLookup::RANGE date;
    if (ItemRange(cond.rgItems[SEARCH_CONDITION::SHOT_DATE], date))
        fnTake(pLookup->CollectShotDate(date, nLimit, rgTry));
    CPhotoLookup::RANGE latitude = {INT32_MIN, INT32_MAX}, longitude = {INT32_MIN, INT32_MAX};
    const bool bLatitude = ItemRange(cond.rgItems[SEARCH_CONDITION::LATITUDE], latitude);
    const bool bLongitude = ItemRange(cond.rgItems[SEARCH_CONDITION::LONGITUDE], longitude);
    if (bLatitude || bLongitude)
        fnTake(pLookup->CollectPosition(latitude, longitude, nLimit, rgTry));
    for (const SearchMatch::CTagMatcher::TAG_LIST& list : tags.Lists())
        fnTake(CollectTagList(*pLookup, list, nLimit, rgTry));
    if (!bFound)
        return false;
    std::sort(rgOffsets.begin(), rgOffsets.end());
    rgOffsets.erase(std::unique(rgOffsets.begin(), rgOffsets.end()), rgOffsets.end());
    return true;
}
