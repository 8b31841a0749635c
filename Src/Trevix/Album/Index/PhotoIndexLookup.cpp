// The photo index's look-up tables: the keys of a record, the buckets and the range queries over them. The tag key
// is one of the index's text rules and lives with them (PhotoIndexText.cpp).
#include "Src/Trevix/Album/Index/PhotoIndexLookup.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
// Rounds toward minus infinity, so negative coordinates fall into their own cells.
int32_t FloorDiv(int64_t v, int32_t d)
{
    int64_t q = v / d;
    if (v % d != 0 && v < 0)
        --q;
    return int32_t(q);
}

// The buckets a value range touches, clamped to the keys the values can have.
std::pair<int32_t, int32_t> BucketSpan(CPhotoLookup::RANGE r, int32_t nWidth)
{
    constexpr int64_t MIN = std::numeric_limits<int32_t>::min();
    constexpr int64_t MAX = std::numeric_limits<int32_t>::max();
    return {FloorDiv(std::max(r.lo, MIN), nWidth), FloorDiv(std::min(r.hi, MAX), nWidth)};
}
} // namespace

void CPhotoLookup::Clear()
{
    m_date.clear();
    m_grid.clear();
    m_tags.clear();
    m_nAdded = 0;
    m_bUsable = true;
}

void CPhotoLookup::AddTo(BUCKET& bucket, uint32_t nOffset)
{
    // A record's words are added one after another, so a word it repeats lands next to itself.
    if (bucket.empty() || bucket.back() != nOffset)
        bucket.push_back(nOffset);
}

bool CPhotoLookup::Add(const uint8_t* pRecord, uint32_t nOffset)
{
    if (!m_bUsable)
        return false;
    try
    {
        AddLocked(pRecord, nOffset);
        ++m_nAdded;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        Clear();
        m_bUsable = false;
        return false;
    }
}

void CPhotoLookup::AddLocked(const uint8_t* pRecord, uint32_t nOffset)
{
    const PHOTO_DATA head = PHOTO_DATA::Load(pRecord);
    AddTo(m_date[FloorDiv(ShotDateValue(head), DATE_BUCKET)], nOffset);
    AddTo(m_grid[{FloorDiv(ScaledCoordinate(head.dLatitude), GPS_CELL),
                  FloorDiv(ScaledCoordinate(head.dLongitude), GPS_CELL)}],
          nOffset);
    // The tag text, split at spaces as the tag parser splits it.
    const uint8_t* pText = pRecord + PHOTO_DATA::HEAD_SIZE + head.wPathLen;
    const size_t nChars = head.wTagLen / 4;
    m_szWord.clear();
    for (size_t i = 0; i <= nChars; ++i)
    {
        const wchar_t c = i < nChars ? wchar_t(uint32_t(pText[4 * i]) | uint32_t(pText[4 * i + 1]) << 8 |
                                               uint32_t(pText[4 * i + 2]) << 16 | uint32_t(pText[4 * i + 3]) << 24)
                                     : L' ';
        // The parser stops at a terminator: nothing after it is a tag.
        if (c == L' ' || c == L'\0')
        {
            if (!m_szWord.empty())
                AddTag(nOffset);
            m_szWord.clear();
            if (c == L'\0')
                break;
        }
        else
            m_szWord += c;
    }
}

void CPhotoLookup::AddTag(uint32_t nOffset)
{
    TagKey(m_szWord.c_str(), m_szWord.size(), m_szKey);
    const auto it = m_tags.find(m_szKey);
    AddTo(it != m_tags.end() ? it->second : m_tags[m_szKey], nOffset);
}

bool CPhotoLookup::Append(const BUCKET& bucket, size_t nLimit, std::vector<uint32_t>& rgOut)
{
    if (rgOut.size() + bucket.size() > nLimit)
        return false;
    rgOut.insert(rgOut.end(), bucket.begin(), bucket.end());
    return true;
}

bool CPhotoLookup::CollectShotDate(RANGE date, size_t nLimit, std::vector<uint32_t>& rgOut) const
{
    if (date.lo > date.hi)
        return true;
    const auto span = BucketSpan(date, DATE_BUCKET);
    for (auto it = m_date.lower_bound(span.first); it != m_date.end() && it->first <= span.second; ++it)
        if (!Append(it->second, nLimit, rgOut))
            return false;
    return true;
}

bool CPhotoLookup::CollectPosition(RANGE latitude, RANGE longitude, size_t nLimit, std::vector<uint32_t>& rgOut) const
{
    if (latitude.lo > latitude.hi || longitude.lo > longitude.hi)
        return true;
    const auto lat = BucketSpan(latitude, GPS_CELL);
    const auto lon = BucketSpan(longitude, GPS_CELL);
    // Row by row of the cells that hold records: inside a row the longitude span, then a jump to the next row.
    auto it = m_grid.lower_bound({lat.first, lon.first});
    while (it != m_grid.end() && it->first.first <= lat.second)
    {
        const int32_t nRow = it->first.first;
        if (it->first.second < lon.first)
            it = m_grid.lower_bound({nRow, lon.first});
        else if (it->first.second > lon.second)
        {
            if (nRow == std::numeric_limits<int32_t>::max())
                break;
            it = m_grid.lower_bound({nRow + 1, lon.first});
        }
        else
        {
            if (!Append(it->second, nLimit, rgOut))
                return false;
            ++it;
        }
    }
    return true;
}

const std::vector<uint32_t>* CPhotoLookup::TagRecords(const std::wstring& szKey) const
{
    const auto it = m_tags.find(szKey);
    return it == m_tags.end() ? nullptr : &it->second;
}
