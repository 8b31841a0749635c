// Fuzz target: hostile bytes as the GPS place-name file gpsname_mac.set. The list is taken whole or refused (records
// larger than ours, or more than the bound); every name read is terminated; the list encodes and decodes back to the
// same bytes; each record's look-up and renaming keep the list's size. Never a crash, hang or unbounded allocation.
#include "Src/Trevix/Album/Search/GpsNameSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

#include "Src/Trevix/Album/Search/SearchNode.h"

namespace
{
constexpr size_t FUZZ_MAX_BYTES = size_t(4) << 20;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > FUZZ_MAX_BYTES)
        return 0;
    CGpsNameSet names;
    if (!names.Decode(pData, nSize))
    {
        Check(names.m_rgItems.empty());
        return 0;
    }
    Check(names.m_rgItems.size() <= CGpsNameSet::MAX_PLACES);
    for (const GPS_NAME& rec : names.m_rgItems)
        Check(std::wmemchr(rec.szName, 0, GPS_NAME::NAME_CHARS) != nullptr);
    const std::vector<uint8_t> rgOut = names.Encode();
    CGpsNameSet back;
    Check(back.Decode(rgOut.data(), rgOut.size()));
    Check(back.Encode() == rgOut);
    // Naming each stored place again: a record found is renamed in place, any other appended.
    const size_t nChecked = names.m_rgItems.size() < 64 ? names.m_rgItems.size() : 64;
    for (size_t i = 0; i < nChecked; ++i)
    {
        CSearchNode node;
        node.m_Condition.rgItems[SEARCH_CONDITION::LATITUDE] = names.m_rgItems[i].Latitude;
        node.m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE] = names.m_rgItems[i].Longitude;
        const int nFound = back.FindNameInSet(&node);
        Check(nFound < int(back.m_rgItems.size()));
        const size_t nBefore = back.m_rgItems.size();
        Check(back.SetName(&node, L"renamed"));
        Check(back.m_rgItems.size() == nBefore + (nFound < 0 ? 1 : 0));
    }
    return 0;
}
