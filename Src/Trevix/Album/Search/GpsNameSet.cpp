// The GPS place names: the preset file through the shared preset helpers, and the look-up by position.
#include "Src/Trevix/Album/Search/GpsNameSet.h"

#include <cstdlib>
#include <cstring>

#include "Src/Trevix/Album/Search/SearchNode.h"

// Keeps a list of user-given names for GPS positions, moves it between memory and a preset file,
// and finds the name that belongs to a position. Load reads the file's bytes and Decode turns them
// into records; Save runs Encode and writes the result. SetName relies on the same look-up as
// FindNameInSet and changes the list in memory alone, so a Save must follow for a new name to
// last.
const wchar_t* const GPS_NAME_FILE = L"gpsname_mac.set";

namespace
{
// The tolerances must be equal and the distance strictly below them: with a record at 485000 and
// tolerance 200, 485199 matches and 485200 does not. Widening to 64 bits keeps the subtraction
// from overflowing.
bool Within(const COMP_ITEM& rec, const COMP_ITEM& probe)
{
    return rec.nValue2 == probe.nValue2 && std::llabs(int64_t(rec.nValue1) - probe.nValue1) < int64_t(rec.nValue2);
}
} // namespace

void StoreGpsName(const GPS_NAME& rec, uint8_t* p)
{
    StoreCompItem(rec.Latitude, p);
    StoreCompItem(rec.Longitude, p + offsetof(GPS_NAME, Longitude));
    StoreWideField(rec.szName, GPS_NAME::NAME_CHARS, p + offsetof(GPS_NAME, szName));
}

GPS_NAME LoadGpsName(const uint8_t* p)
{
    GPS_NAME rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.Latitude = LoadCompItem(p);
    rec.Longitude = LoadCompItem(p + offsetof(GPS_NAME, Longitude));
    LoadWideField(p + offsetof(GPS_NAME, szName), GPS_NAME::NAME_CHARS, rec.szName);
    return rec;
}

bool CGpsNameSet::CheckFile(const wchar_t* pszName)
{
    // A non-empty m_szFolder marks the paths as resolved and skips the look-up.
    return m_szFolder[0] || PresetFilePath(pszName, m_szFolder, m_szPath);
}

bool CGpsNameSet::Load(const wchar_t* pszName)
{
    if (!CheckFile(pszName))
        return false;
    std::vector<uint8_t> rgData;
    bool bFound = false;
    if (!ReadPresetFile(m_szPath, pszName, rgData, bFound))
        return false;
    return !bFound || Decode(rgData.data(), rgData.size());
}

bool CGpsNameSet::Save(const wchar_t* pszName)
{
    if (!CheckFile(pszName))
        return false;
    return WritePresetFile(m_szPath, Encode());
}

bool CGpsNameSet::Decode(const uint8_t* pData, size_t nSize)
{
    // Records of an older layout are padded to ours: a tiny stored size in a large file would make far more records
    // than the file holds bytes, so the count is bounded before anything is allocated.
    if (pData && nSize >= 2)
    {
        const size_t nStored = size_t(pData[0] | pData[1] << 8);
        // For example, a stored size of 1 with 100000 bytes after the header gives 100000 records,
        // more than 65536, and is refused. The test for zero keeps the division defined.
        if (nStored && (nSize - 2) / nStored > MAX_PLACES)
            return false;
    }
    std::vector<uint8_t> rgRecords;
    if (DecodePresetRecords(pData, nSize, sizeof(GPS_NAME), rgRecords) != PRESET_READ::Records)
        return false;
    std::vector<GPS_NAME> rgItems;
    rgItems.reserve(rgRecords.size() / sizeof(GPS_NAME));
    for (size_t i = 0; i + sizeof(GPS_NAME) <= rgRecords.size(); i += sizeof(GPS_NAME))
        rgItems.push_back(LoadGpsName(rgRecords.data() + i));
    // Swapped in last, so an early return above leaves the old list whole.
    m_rgItems.swap(rgItems);
    return true;
}

std::vector<uint8_t> CGpsNameSet::Encode() const
{
    std::vector<uint8_t> rgRecords(m_rgItems.size() * sizeof(GPS_NAME));
    for (size_t i = 0; i < m_rgItems.size(); ++i)
        StoreGpsName(m_rgItems[i], rgRecords.data() + i * sizeof(GPS_NAME));
    return EncodePresetRecords(rgRecords.data(), m_rgItems.size(), sizeof(GPS_NAME));
}

int CGpsNameSet::FindNameInSet(const COMP_ITEM& latitude, const COMP_ITEM& longitude) const
{
    for (size_t i = 0; i < m_rgItems.size(); ++i)
    {
        // The first match in list order wins, even if a later record lies closer.
        if (Within(m_rgItems[i].Latitude, latitude) && Within(m_rgItems[i].Longitude, longitude))
            return int(i);
    }
    return -1;
}

int CGpsNameSet::FindNameInSet(const CSearchNode* pNode) const
{
    if (!pNode)
        return -1;
    return FindNameInSet(pNode->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE],
                         pNode->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE]);
}

bool CGpsNameSet::SetName(const CSearchNode* pNode, const wchar_t* pszName)
{
    if (!pNode)
        return false;
    const int nFound = FindNameInSet(pNode);
    if (nFound >= 0)
    {
        // Just the name changes: the record keeps its own centre, so renaming from a slightly
        // shifted node does not move the place.
        CopyToWideField(pszName, m_rgItems[size_t(nFound)].szName, GPS_NAME::NAME_CHARS);
        return true;
    }
    GPS_NAME rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.Latitude = pNode->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE];
    rec.Longitude = pNode->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE];
    CopyToWideField(pszName, rec.szName, GPS_NAME::NAME_CHARS);
    m_rgItems.push_back(rec);
    return true;
}
