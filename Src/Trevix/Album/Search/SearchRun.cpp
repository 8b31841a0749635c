// The search: one walk of the index with the merged condition, the tag chain and the cap.
#include "Src/Trevix/Album/Search/SearchRun.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Search/SearchCandidates.h"
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"
#include "Src/Trevix/Album/Search/SearchMatch.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

std::wstring SearchRun::FileTitle(const std::wstring& szPath)
{
    const size_t nSlash = szPath.find_last_of(L'/');
    std::wstring szName = nSlash == std::wstring::npos ? szPath : szPath.substr(nSlash + 1);
    const size_t nDot = szName.find_last_of(L'.');
    if (nDot != std::wstring::npos)
        szName.resize(nDot);
    return szName;
}

bool SearchRun::Search(CPhotoCache& cache, CSearchNode* pNode, const HitFn& fnHit, const ProgressFn& fnProgress,
                       ROUTE route)
{
    if (!pNode || !pNode->m_bHasCondition)
        return false;
    SEARCH_CONDITION cond;
    pNode->GetCombineCondition(cond);
    pNode->m_nFound = 0;
    int nLastPercent = -1;
    const SearchMatch::CTagMatcher tags(pNode);
    // The name and the type are worked out per record only when an item compares them; a hit needs the type anyway.
    const bool bNameUsed = cond.rgItems[SEARCH_CONDITION::FILE_NAME].nOperator != COMP_ITEM::OP_NONE;
    const bool bTypeUsed = cond.rgItems[SEARCH_CONDITION::FILE_TYPE].nOperator != COMP_ITEM::OP_NONE;
    const auto fnVisit = [&](const INDEX_ITEM& item) {
        int nType = bTypeUsed ? CImageCodec::GetImageType(item.szPath.c_str()) : 0;
        const std::wstring szName = bNameUsed ? FileTitle(item.szPath) : std::wstring();
        if (SearchMatch::MeetConditionInPlace(item.head, szName.c_str(), nType, cond, item.byFlags) &&
            tags.Meet(item.szTags.c_str()))
        {
            if (!bTypeUsed)
                nType = CImageCodec::GetImageType(item.szPath.c_str());
            ++pNode->m_nFound;
            if (fnHit)
                fnHit(nType, item.szPath);
        }
        if (fnProgress && item.nTotal)
        {
            const int nPercent = int(uint64_t(item.nEnd) * 100 / item.nTotal);
            if (nPercent != nLastPercent)
            {
                nLastPercent = nPercent;
                fnProgress(nPercent);
            }
        }
        return pNode->m_nFound < MAX_FOUND;
    };
    CIndexLock lock(cache);
    std::vector<uint32_t> rgOffsets;
    if (route == ROUTE::NARROWED && SearchCandidates::Find(cache, cond, tags, rgOffsets))
    {
        WalkIndexAt(cache, rgOffsets, WALK_PATH | WALK_TAGS, fnVisit);
        // The walk passed over the records after the last one tested: it ends where the full walk ends.
        if (fnProgress && pNode->m_nFound < MAX_FOUND && cache.GetBufLen() != 0 && nLastPercent != 100)
            fnProgress(100);
    }
    else
        WalkIndex(cache, WALK_PATH | WALK_TAGS, fnVisit);
    return true;
}
