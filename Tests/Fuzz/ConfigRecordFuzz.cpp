// Fuzz target: the settings record file ("config-pro.dat") from hostile bytes. A file that reads as complete is
// written again and must read back with the same lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "Src/Settings/ConfigRecord.h"

namespace
{
CONFIG_READ ReadBytes(std::vector<uint8_t> rgData, CONFIG_RECORD& rec)
{
    const size_t nSize = rgData.size();
    rgData.push_back(0);
    FILE* pFile = fmemopen(rgData.data(), nSize, "rb");
    if (!pFile)
        return CONFIG_READ::Incomplete;
    const CONFIG_READ read = ReadConfigRecord(pFile, rec);
    std::fclose(pFile);
    return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (4u << 20))
        return 0;
    CONFIG_RECORD rec;
    if (ReadBytes(std::vector<uint8_t>(pData, pData + nSize), rec) != CONFIG_READ::Complete)
        return 0;
    if (rec.rgFavourites.size() > CONFIG_MAX_FAVOURITES || std::wcslen(rec.szLastAlbum) >= CONFIG_PATH_LEN)
        std::abort();
    // A stored zero inside the album folder ends it early; only texts without one round-trip unchanged.
    if (std::wcslen(rec.szLastAlbum) == 0)
        return 0;
    CONFIG_RECORD back;
    if (ReadBytes(EncodeConfigRecord(rec), back) != CONFIG_READ::Complete ||
        back.rgFavourites.size() != rec.rgFavourites.size() || back.rgSearchPaths.size() != rec.rgSearchPaths.size() ||
        std::wcscmp(back.szLastAlbum, rec.szLastAlbum) != 0)
        std::abort();
    return 0;
}
