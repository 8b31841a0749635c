// The per-photo values of the condition's items and the tag chain of the user catalogues.
#include "Src/Trevix/Album/Search/SearchMatch.h"

#include <cstring>
#include <cwchar>

#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

namespace
{
// Tags of a list and of a photo that take part.
constexpr int MAX_TAGS = 16;
// The exposure item's scale: seconds x 10000.
constexpr int64_t EXPOSURE_SCALE = 10000;
// The ISO byte holds the speed / 50.
constexpr int32_t ISO_STEP = 50;

// The item order of MeetCondition: 0 to 21, then the two coordinates; the reserved item 22 is only merged.
constexpr int ITEM_ORDER[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                              13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24};

// A make or model field, each byte widened to one character.
template <size_t N>
void Widen(const char (&sz)[N], wchar_t (&szOut)[N])
{
    // The cast through unsigned char keeps a byte such as 0xE9 at 233; a signed char would widen
    // to a negative value. The last element is then forced to 0, so a field filled to its end
    // still gives a terminated text.
    for (size_t i = 0; i < N; ++i)
        szOut[i] = wchar_t(static_cast<unsigned char>(sz[i]));
    szOut[N - 1] = 0;
}

} // namespace

bool SearchMatch::MeetCondition(const PHOTO_DATA& data, const wchar_t* pszName, int nType, SEARCH_CONDITION cond,
                                uint8_t byFlags)
{
    // cond is a copy here, so an item that Meet turns off stays on in the caller's condition.
    return MeetConditionInPlace(data, pszName, nType, cond, byFlags);
}

bool SearchMatch::MeetConditionInPlace(const PHOTO_DATA& data, const wchar_t* pszName, int nType,
                                       SEARCH_CONDITION& cond, uint8_t byFlags)
{
    wchar_t szMake[PHOTO_DATA::MAKE_CHARS + 1];
    wchar_t szModel[PHOTO_DATA::MODEL_CHARS + 1];
    Widen(data.szMake, szMake);
    Widen(data.szModel, szModel);
    const bool bExif = data.bExif;
    // A zero denominator gives 0 instead of a division by zero. The quotient is truncated: 1/125 s
    // becomes 10000 / 125 = 80, and anything shorter than 1/10000 s becomes 0.
    const int32_t nExposure =
        data.wExposureDen ? int32_t(int64_t(data.wExposureNum) * EXPOSURE_SCALE / data.wExposureDen) : 0;
    for (int i : ITEM_ORDER)
    {
        // Read afresh for each record, so an item that Meet turned off on an earlier record is
        // skipped here. A condition with no active item is met by every record.
        if (cond.rgItems[i].nOperator == COMP_ITEM::OP_NONE)
            continue;
        int32_t nValue = 0;
        const wchar_t* pszText = nullptr;
        switch (i)
        {
        case SEARCH_CONDITION::FILE_NAME: pszText = pszName ? pszName : L""; break;
        case SEARCH_CONDITION::FILE_TYPE: nValue = nType; break;
        case SEARCH_CONDITION::WIDTH: nValue = data.wWidth; break;
        case SEARCH_CONDITION::HEIGHT: nValue = data.wHeight; break;
        case SEARCH_CONDITION::LONG_SIDE: nValue = data.wWidth > data.wHeight ? data.wWidth : data.wHeight; break;
        // A square photo counts as not landscape.
        case SEARCH_CONDITION::LANDSCAPE: nValue = data.wWidth > data.wHeight ? 1 : 0; break;
        case SEARCH_CONDITION::FILE_LENGTH: nValue = int32_t(data.dwFileLength); break;
        case SEARCH_CONDITION::HAVE_EXIF: nValue = bExif ? 1 : 0; break;
        case SEARCH_CONDITION::SHOT_DATE: nValue = CPhotoLookup::ShotDateValue(data); break;
        case SEARCH_CONDITION::MAKE: pszText = szMake; break;
        case SEARCH_CONDITION::MODEL: pszText = szModel; break;
        // NO_EXIF_VALUE lies above anything a byte can hold, and above the largest ISO value, 255
        // x 50 = 12750, so a photo without EXIF never shares a value with one that has it.
        case SEARCH_CONDITION::COLOR_SPACE: nValue = bExif ? data.byColorSpace : NO_EXIF_VALUE; break;
        case SEARCH_CONDITION::METERING: nValue = bExif ? data.byMetering : NO_EXIF_VALUE; break;
        case SEARCH_CONDITION::FLASH: nValue = bExif ? data.byFlash : NO_EXIF_VALUE; break;
        case SEARCH_CONDITION::ISO: nValue = bExif ? data.byISO * ISO_STEP : NO_EXIF_VALUE; break;
        case SEARCH_CONDITION::F_NUMBER: nValue = data.byFNumber; break;
        case SEARCH_CONDITION::EXPOSURE: nValue = nExposure; break;
        // The five flag items split one byte without overlap: 0xAD gives 5 for bits 0 to 2, 1 for
        // bits 3 and 4, then 1, 0 and 1 for bits 5, 6 and 7.
        case SEARCH_CONDITION::FLAGS0: nValue = byFlags & 0x07; break;
        case SEARCH_CONDITION::FLAGS3: nValue = (byFlags >> 3) & 0x03; break;
        case SEARCH_CONDITION::FLAG5: nValue = (byFlags >> 5) & 1; break;
        case SEARCH_CONDITION::FLAG6: nValue = (byFlags >> 6) & 1; break;
        case SEARCH_CONDITION::FLAG7: nValue = (byFlags >> 7) & 1; break;
        case SEARCH_CONDITION::LATITUDE: nValue = ScaledCoordinate(data.dLatitude); break;
        case SEARCH_CONDITION::LONGITUDE: nValue = ScaledCoordinate(data.dLongitude); break;
        default: break;
        }
        // The items are joined by AND: the first one that fails rejects the record, and later
        // items are not tested.
        if (!cond.rgItems[i].Meet(nValue, pszText))
            return false;
    }
    return true;
}

bool SearchMatch::MeetTag(const wchar_t* pszTags, const CSearchNode* pNode)
{
    return CTagMatcher(pNode).Meet(pszTags);
}

// The tags are copied into strings, so the matcher keeps no pointer into the tree and does not see
// later edits of it. A null node leaves no lists, which Meet accepts for any photo.
SearchMatch::CTagMatcher::CTagMatcher(const CSearchNode* pNode)
{
    // The node, then each enclosing user catalogue; the catalogue root has no tags and ends the chain.
    while (pNode)
    {
        wchar_t szList[SEARCH_CONDITION::TAG_CHARS];
        std::memcpy(szList, pNode->m_Condition.szTags, sizeof(szList));
        // Ends the text even when the field is filled to its last character, since ParseTags gets
        // no length for it.
        szList[SEARCH_CONDITION::TAG_CHARS - 1] = 0;
        CPhotoCache::_TAG_ rgTags[MAX_TAGS];
        const int nTags = CPhotoCache::ParseTags(szList, rgTags, MAX_TAGS);
        // An empty list must not be stored: in OR mode it could never find a tag, and Meet would
        // reject every photo.
        if (nTags > 0)
        {
            TAG_LIST list;
            list.bAnd = pNode->m_Condition.bTagAnd != 0;
            for (int i = 0; i < nTags; ++i)
                list.rgTags.emplace_back(rgTags[i].szTag);
            m_rgLists.push_back(std::move(list));
        }
        // The cast gives null for a missing parent or one of another node type, which ends the
        // loop. Only parents are checked for m_bUserNode; the starting node's own tags count
        // whatever its kind.
        const CSearchNode* pParent = dynamic_cast<const CSearchNode*>(pNode->m_pParent);
        pNode = pParent && pParent->m_bUserNode ? pParent : nullptr;
    }
}

bool SearchMatch::CTagMatcher::Meet(const wchar_t* pszTags) const
{
    // This test has to precede the one for a photo without tags, otherwise untagged photos would
    // fail a search that asks for no tags.
    if (m_rgLists.empty())
        return true;
    CPhotoCache::_TAG_ rgPhotoTags[MAX_TAGS];
    const int nPhotoTags = pszTags ? CPhotoCache::ParseTags(pszTags, rgPhotoTags, MAX_TAGS) : 0;
    if (nPhotoTags <= 0)
        return false;
    // Every list must be met, each in its own mode. With "cat" or "dog" on the node and "trip" on
    // its catalogue, a photo tagged "dog" and "trip" passes, while one tagged only "dog" fails.
    for (const TAG_LIST& list : m_rgLists)
    {
        bool bAnyFound = false;
        for (const std::wstring& szTag : list.rgTags)
        {
            bool bFound = false;
            // Whole tags are compared, ignoring case, and the loop stops at the first match.
            for (int j = 0; j < nPhotoTags && !bFound; ++j)
                bFound = std::wcscmp(szTag.c_str(), rgPhotoTags[j].szTag) == 0 || wcscasecmp(szTag.c_str(), rgPhotoTags[j].szTag) == 0;
            if (list.bAnd && !bFound)
                return false;
            // In OR mode one match settles this list; the break leaves only the tag loop, and the
            // next list is still tested.
            if (!list.bAnd && bFound)
            {
                bAnyFound = true;
                break;
            }
        }
        // The mode is checked again because bAnyFound stays false for an AND list even when all
        // its tags were found.
        if (!list.bAnd && !bAnyFound)
            return false;
    }
    return true;
}
