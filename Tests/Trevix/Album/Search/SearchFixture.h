// What the search-model tests share: index records with the fields a search compares, an index in memory filled
// with them, and a tree of search nodes built in a few lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

namespace SearchTest
{
// One photo of a test index.
struct PHOTO
{
    std::wstring szPath = L"/photos/p.jpg";
    std::wstring szTags;
    int nYear = 0, nMonth = 0, nDay = 0; // a year of 0: no date
    bool bExif = false;
    double dLatitude = 0, dLongitude = 0;
    uint8_t byType = 1;
    // The record tests count on this size: the long side is 64, and the photo is wider than high.
    uint16_t wWidth = 64, wHeight = 48;
};

// Turns the test photo into the head of an index record. Fields not set here keep the defaults of
// PHOTO_DATA.
inline PHOTO_DATA Head(const PHOTO& photo)
{
    PHOTO_DATA d;
    d.bValid = true;
    // The code is computed from the path, so a record has to be built with the same path as its
    // head, as Record does.
    d.dwPathCode = CPhotoCache::GetPathVerifyCode(photo.szPath.c_str());
    d.byType = photo.byType;
    d.wWidth = photo.wWidth;
    d.wHeight = photo.wHeight;
    d.bExif = photo.bExif;
    // The casts cut to the stored width: a month of 256 would become 0.
    d.nYear = uint16_t(photo.nYear);
    d.nMonth = uint8_t(photo.nMonth);
    d.nDay = uint8_t(photo.nDay);
    d.dLatitude = photo.dLatitude;
    d.dLongitude = photo.dLongitude;
    return d;
}

inline std::vector<uint8_t> Record(const PHOTO& photo)
{
    std::vector<uint8_t> rg;
    // The lengths are passed beside the pointers and do not count the terminators.
    BuildPhotoRecord(Head(photo), photo.szPath.c_str(), photo.szPath.size(), photo.szTags.c_str(),
                     photo.szTags.size(), rg);
    return rg;
}

// Adds behind whatever the cache already holds, in the order of the vector.
inline void Fill(CPhotoCache& cache, const std::vector<PHOTO>& rgPhotos)
{
    for (const PHOTO& photo : rgPhotos)
        cache.PushBack(Record(photo));
}

// A photo taken on the date, with EXIF.
inline PHOTO Dated(const std::wstring& szPath, int nYear, int nMonth, int nDay)
{
    PHOTO p;
    p.szPath = szPath;
    p.bExif = true;
    p.nYear = nYear;
    p.nMonth = nMonth;
    p.nDay = nDay;
    return p;
}

inline PHOTO Placed(const std::wstring& szPath, double dLatitude, double dLongitude)
{
    // No date and no EXIF: a position does not depend on either.
    PHOTO p;
    p.szPath = szPath;
    p.dLatitude = dLatitude;
    p.dLongitude = dLongitude;
    return p;
}

inline PHOTO Tagged(const std::wstring& szPath, const std::wstring& szTags)
{
    PHOTO p;
    p.szPath = szPath;
    p.szTags = szTags;
    return p;
}

inline COMP_ITEM Item(uint32_t nOperator, int32_t nValue1, int32_t nValue2 = 0, const wchar_t* pszText = L"")
{
    // Starting from the empty item leaves no member unset when a caller gives only some values.
    COMP_ITEM item = EmptyCompItem();
    item.nOperator = nOperator;
    item.nValue1 = nValue1;
    item.nValue2 = nValue2;
    CopyToWideField(pszText, item.szText, COMP_ITEM::TEXT_CHARS);
    return item;
}

// A node appended to the parent (null: a root), with a condition when bCondition.
inline CSearchNode* Node(CSearchNode* pParent, const wchar_t* pszName, bool bCondition = true, bool bUser = false)
{
    // The caller owns a root and has to keep it, as the tests do with a unique_ptr. A child is
    // also returned as a plain pointer, for filling in its condition.
    CSearchNode* p = new CSearchNode;
    p->m_strName = pszName;
    // Only the flag is set. The condition can be filled in either case, which lets a test check
    // that it is ignored without the flag.
    p->m_bHasCondition = bCondition ? 1 : 0;
    p->m_bUserNode = bUser ? 1 : 0;
    if (pParent)
        CSearchNode::AppendChild(pParent, p);
    return p;
}

// Leaves m_bHasCondition as it is and replaces earlier tags.
inline void SetTags(CSearchNode* p, const wchar_t* pszTags, bool bAnd)
{
    CopyToWideField(pszTags, p->m_Condition.szTags, SEARCH_CONDITION::TAG_CHARS);
    p->m_Condition.bTagAnd = bAnd ? 1 : 0;
}

inline std::wstring Name(const CTreeNode* p)
{
    // A null node or a name without a string gives an empty name.
    return p && p->m_strName.m_pStr ? std::wstring(p->m_strName.m_pStr) : std::wstring();
}

inline std::vector<std::wstring> ChildNames(const CTreeNode* p)
{
    std::vector<std::wstring> rg;
    for (const CTreeNode* c : p->m_rgChilds)
        rg.push_back(Name(c));
    return rg;
}

inline const CSearchNode* Child(const CTreeNode* p, size_t i)
{
    // Null for an index past the end and also for a child that is not a CSearchNode, so check
    // before use.
    return i < p->m_rgChilds.size() ? dynamic_cast<const CSearchNode*>(p->m_rgChilds[i]) : nullptr;
}

inline std::string Narrow(const std::wstring& sz)
{
    // Each character is cut to a char, so this suits ASCII text only: U+0130 would turn into '0'.
    return std::string(sz.begin(), sz.end());
}
} // namespace SearchTest
