// The names the user gives to GPS places of the search tree, kept in the preset file "gpsname_mac.set": a u16 record
// size (664), then GPS_NAME records. A place is keyed by its latitude and longitude items, tolerance included, so a
// coarse place (tolerance 1000) and a fine one (200) at the same position are two records. Records are moved to and
// from the file field by field, their texts terminated on the way in. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Src/Settings/StructFile.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"

class CSearchNode;

#pragma pack(push, 1)
struct GPS_NAME
{
    static constexpr int NAME_CHARS = 32;

    COMP_ITEM Latitude;          // the named node's latitude item: operator 6, degrees x 10000, tolerance
    COMP_ITEM Longitude;         // likewise, west positive
    wchar_t szName[NAME_CHARS];  // at most 31 characters, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(GPS_NAME) == 664, "GPS_NAME is stored as 664 bytes");
static_assert(offsetof(GPS_NAME, szName) == 536, "GPS_NAME layout");

// File name of the place names in the preset folder.
extern const wchar_t* const GPS_NAME_FILE;

class CGpsNameSet
{
public:
    // More named places than a person names by hand; a file claiming more is not ours.
    static constexpr size_t MAX_PLACES = 65536;

    // Replaces the list with the file's records (the user's copy, else the default beside the program). No file
    // leaves the list unchanged and returns true; a file that cannot be read or holds records larger than ours
    // returns false with the list unchanged.
    bool Load(const wchar_t* pszName = GPS_NAME_FILE);
    // Writes the whole list through a temp file and a rename; false (the old file intact) when that fails.
    bool Save(const wchar_t* pszName = GPS_NAME_FILE);

    // The list from a preset file's bytes; false (list unchanged) for records larger than ours or more than
    // MAX_PLACES of them.
    bool Decode(const uint8_t* pData, size_t nSize);
    // The preset file's bytes of the list.
    std::vector<uint8_t> Encode() const;

    // Index of the record naming the position, or -1: a record matches when each coordinate lies strictly within
    // the record's tolerance and both tolerances are the node's own.
    int FindNameInSet(const COMP_ITEM& latitude, const COMP_ITEM& longitude) const;
    int FindNameInSet(const CSearchNode* pNode) const;
    // Names the node's place: replaces the name of its record, or appends a record made of the node's two items.
    // False without a node.
    bool SetName(const CSearchNode* pNode, const wchar_t* pszName);

    std::vector<GPS_NAME> m_rgItems;

private:
    // Fixes the file's path in the preset folder on the first call; false without a configuration folder.
    bool CheckFile(const wchar_t* pszName);

    wchar_t m_szFolder[STRUCT_FILE_PATH_LEN] = {};
    wchar_t m_szPath[STRUCT_FILE_PATH_LEN] = {};
};

// The record's bytes and back, field by field (the name terminated).
void StoreGpsName(const GPS_NAME& rec, uint8_t* p);
GPS_NAME LoadGpsName(const uint8_t* p);
