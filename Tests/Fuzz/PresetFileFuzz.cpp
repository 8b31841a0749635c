// Fuzz target: preset files ("*.set") from hostile bytes, decoded for the record sizes of every preset kind. Decoded
// records written again must decode to the same records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Src/Trevix/Settings/StructFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > STRUCT_FILE_LIMIT)
        return 0;
    for (size_t nRecordSize : {136u, 144u, 664u, 4544u})
    {
        std::vector<uint8_t> rgRecords;
        if (DecodePresetRecords(pData, nSize, nRecordSize, rgRecords) != PRESET_READ::Records)
            continue;
        if (rgRecords.size() % nRecordSize != 0)
            std::abort();
        const size_t nCount = rgRecords.size() / nRecordSize;
        const std::vector<uint8_t> rgFile = EncodePresetRecords(rgRecords.data(), nCount, nRecordSize);
        std::vector<uint8_t> rgBack;
        if (DecodePresetRecords(rgFile.data(), rgFile.size(), nRecordSize, rgBack) != PRESET_READ::Records ||
            rgBack != rgRecords)
            std::abort();
    }
    return 0;
}
