// Reading and writing the settings record file's bytes.
#include "Src/Settings/ConfigRecord.h"

#include "Lib/ImageCore/Document/StreamIo.h"

#include <algorithm>
#include <cwchar>

namespace
{
bool SkipBytes(FILE* pFile, uint64_t nBytes)
{
    const uint64_t nLeft = StreamIo::RemainingBytes(pFile);
    if (nLeft != UINT64_MAX)
        return nBytes <= nLeft && std::fseek(pFile, long(nBytes), SEEK_CUR) == 0;
    uint8_t rgScratch[4096];
    while (nBytes > 0)
    {
        const size_t nStep = size_t(std::min<uint64_t>(nBytes, sizeof(rgScratch)));
        if (!StreamIo::ReadBytes(pFile, rgScratch, nStep))
            return false;
        nBytes -= nStep;
    }
    return true;
}

bool ReadFavourite(FILE* pFile, _FAV_FOLDER_& fav)
{
    uint8_t rgBytes[FAV_FOLDER_BYTES];
    if (!StreamIo::ReadBytes(pFile, rgBytes, sizeof(rgBytes)))
        return false;
    StreamIo::GetWideField(rgBytes, fav.szName, FAV_NAME_LEN);
    StreamIo::GetWideField(rgBytes + 4 * FAV_NAME_LEN, fav.szPath, CONFIG_PATH_LEN);
    return true;
}

bool ReadSearchPath(FILE* pFile, _SEARCH_PATH_& path)
{
    uint8_t rgBytes[SEARCH_PATH_BYTES];
    if (!StreamIo::ReadBytes(pFile, rgBytes, sizeof(rgBytes)))
        return false;
    StreamIo::GetWideField(rgBytes, path.szPath, CONFIG_PATH_LEN);
    return true;
}

// The favourites and the last album folder; false when the file ends or is damaged before the folder is read.
bool ReadFavouritesAndAlbum(FILE* pFile, CONFIG_RECORD& rec)
{
    uint8_t uFormat = 0;
    uint16_t nFavourites = 0;
    if (!StreamIo::ReadU8(pFile, &uFormat) || !StreamIo::ReadU16(pFile, &nFavourites))
        return false;
    for (size_t i = 0; i < nFavourites; ++i)
    {
        if (i == CONFIG_MAX_FAVOURITES)
        {
            // Favourites beyond the limit are skipped by their known size, so the rest of the file still reads.
            if (!SkipBytes(pFile, uint64_t(nFavourites - i) * FAV_FOLDER_BYTES))
                return false;
            break;
        }
        _FAV_FOLDER_ fav;
        if (!ReadFavourite(pFile, fav))
            return false;
        rec.rgFavourites.push_back(fav);
    }

    uint16_t nLength = 0;
    if (!StreamIo::ReadU16(pFile, &nLength) || nLength == 0 || nLength >= CONFIG_PATH_LEN)
        return false;
    uint8_t rgText[4 * CONFIG_PATH_LEN];
    if (!StreamIo::ReadBytes(pFile, rgText, 4 * size_t(nLength)))
        return false;
    for (size_t i = 0; i < nLength; ++i)
        rec.szLastAlbum[i] = wchar_t(StreamIo::GetU32(rgText + 4 * i));
    rec.szLastAlbum[nLength] = 0;
    return true;
}
} // namespace

CONFIG_READ ReadConfigRecord(FILE* pFile, CONFIG_RECORD& rec)
{
    rec = CONFIG_RECORD();
    if (!pFile || !ReadFavouritesAndAlbum(pFile, rec))
    {
        rec.rgFavourites.clear();
        rec.szLastAlbum[0] = 0;
        return CONFIG_READ::Incomplete;
    }
    uint16_t nPaths = 0;
    if (StreamIo::ReadU16(pFile, &nPaths))
    {
        for (size_t i = 0; i < nPaths; ++i)
        {
            _SEARCH_PATH_ path;
            if (!ReadSearchPath(pFile, path))
                break;
            rec.rgSearchPaths.push_back(path);
        }
    }
    return CONFIG_READ::Complete;
}

std::vector<uint8_t> EncodeConfigRecord(const CONFIG_RECORD& rec)
{
    const size_t nFavourites = std::min(rec.rgFavourites.size(), CONFIG_MAX_FAVOURITES);
    const size_t nLength = wcsnlen(rec.szLastAlbum, CONFIG_PATH_LEN - 1);
    const size_t nPaths = std::min<size_t>(rec.rgSearchPaths.size(), UINT16_MAX);
    std::vector<uint8_t> rgOut(7 + nFavourites * FAV_FOLDER_BYTES + 4 * nLength + nPaths * SEARCH_PATH_BYTES, 0);
    uint8_t* p = rgOut.data();
    *p++ = CONFIG_FORMAT;
    StreamIo::PutU16(p, uint16_t(nFavourites));
    p += 2;
    for (size_t i = 0; i < nFavourites; ++i)
    {
        StreamIo::PutWideField(p, rec.rgFavourites[i].szName, FAV_NAME_LEN);
        StreamIo::PutWideField(p + 4 * FAV_NAME_LEN, rec.rgFavourites[i].szPath, CONFIG_PATH_LEN);
        p += FAV_FOLDER_BYTES; // the reserved bytes stay zero
    }
    StreamIo::PutU16(p, uint16_t(nLength));
    p += 2;
    for (size_t i = 0; i < nLength; ++i, p += 4)
        StreamIo::PutU32(p, uint32_t(rec.szLastAlbum[i]));
    StreamIo::PutU16(p, uint16_t(nPaths));
    p += 2;
    for (size_t i = 0; i < nPaths; ++i, p += SEARCH_PATH_BYTES)
        StreamIo::PutWideField(p, rec.rgSearchPaths[i].szPath, CONFIG_PATH_LEN);
    return rgOut;
}
