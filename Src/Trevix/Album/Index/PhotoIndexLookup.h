// CPhotoLookup: look-up tables kept in memory beside the photo index, so a search by shooting date, by position or
// by tag visits the few records that can match instead of walking the whole block. Three tables map a key to the
// offsets of the records that have it: the shot-date value by month, the position by grid cell, and each tag word
// (case folded). They are never stored; CPhotoCache builds them from its block when a search first asks, adds each
// record it appends or rewrites, and drops them when the block is replaced (load, compaction).
//
// The tables answer "which records may match": a record rewritten in place is added under its new keys and stays
// under its old ones, and a bucket covers a range of values, so a caller tests every record it gets with the full
// condition. The offsets of one query come unsorted and may repeat.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"

class CPhotoLookup
{
public:
    // Date values per bucket: one month of year * 10000 + month * 100 + day.
    static constexpr int32_t DATE_BUCKET = 100;
    // Scaled coordinates are degrees x COORDINATE_SCALE; a grid cell has GPS_CELL of them a side: 0.05 degree.
    static constexpr double COORDINATE_SCALE = 10000.0;
    static constexpr int32_t GPS_CELL = 500;

    // The values a search compares, derived from a record's head the one way both the tables and the matching use.
    // The shot date: year * 10000 + month * 100 + day for a photo with EXIF, else 0.
    static int32_t ShotDateValue(const PHOTO_DATA& head)
    {
        return head.bExif ? int32_t(head.nYear) * 10000 + head.nMonth * 100 + head.nDay : 0;
    }
    // A coordinate in degrees x 10000, truncated toward zero; a value that is not finite gives 0 and one out of the
    // 32-bit range the nearest end of it.
    static int32_t ScaledCoordinate(double dDegrees)
    {
        if (!std::isfinite(dDegrees))
            return 0;
        const double d = std::trunc(dDegrees * COORDINATE_SCALE);
        if (d >= double(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        if (d <= double(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        return int32_t(d);
    }
    // The key of one tag word: cut to CPhotoCache::TAG_CHARS characters and folded so that every two spellings a
    // case-blind comparison may take as equal (in any locale) share it.
    static std::wstring TagKey(const wchar_t* pszWord, size_t nChars);
    static void TagKey(const wchar_t* pszWord, size_t nChars, std::wstring& szKey);

    // A closed interval of values; lo > hi is empty.
    struct RANGE
    {
        int64_t lo;
        int64_t hi;
    };

    // Empties the tables.
    void Clear();
    // Adds the record at nOffset of the block under its keys. False when memory ran out: the tables are then
    // emptied and marked unusable until the next Clear.
    bool Add(const uint8_t* pRecord, uint32_t nOffset);
    bool IsUsable() const { return m_bUsable; }
    // Records added (rewrites count again).
    size_t Count() const { return m_nAdded; }

    // Each appends to rgOut the offsets of the records that may have a value in the range(s), and returns false
    // without finishing once rgOut would hold more than nLimit offsets.
    bool CollectShotDate(RANGE date, size_t nLimit, std::vector<uint32_t>& rgOut) const;
    bool CollectPosition(RANGE latitude, RANGE longitude, size_t nLimit, std::vector<uint32_t>& rgOut) const;
    // The offsets of the records with a tag word of this key (TagKey); null when none has it.
    const std::vector<uint32_t>* TagRecords(const std::wstring& szKey) const;

private:
    using BUCKET = std::vector<uint32_t>;
    static void AddTo(BUCKET& bucket, uint32_t nOffset);
    static bool Append(const BUCKET& bucket, size_t nLimit, std::vector<uint32_t>& rgOut);
    void AddLocked(const uint8_t* pRecord, uint32_t nOffset);
    void AddTag(uint32_t nOffset);

    std::map<int32_t, BUCKET> m_date;                     // date value / DATE_BUCKET -> records
    std::map<std::pair<int32_t, int32_t>, BUCKET> m_grid; // (latitude cell, longitude cell) -> records
    std::unordered_map<std::wstring, BUCKET> m_tags;      // tag key -> records
    std::wstring m_szWord, m_szKey; // the tag word being read and its key, kept for their room
    size_t m_nAdded = 0;
    bool m_bUsable = true;
};
