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

// The format byte and the favourites; false when the file ends before the last of them.
bool ReadFavourites(FILE* pFile, CONFIG_RECORD& rec)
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
            return SkipBytes(pFile, uint64_t(nFavourites - i) * FAV_FOLDER_BYTES);
        }
        _FAV_FOLDER_ fav;
        if (!ReadFavourite(pFile, fav))
            return false;
        rec.rgFavourites.push_back(fav);
    }
    return true;
}

bool IsAlbumLength(uint16_t nLength)
{
    return nLength != 0 && nLength < CONFIG_PATH_LEN;
}

void ReadSearchPaths(FILE* pFile, CONFIG_RECORD& rec)
{
    uint16_t nPaths = 0;
    if (!StreamIo::ReadU16(pFile, &nPaths))
        return;
    for (size_t i = 0; i < nPaths; ++i)
    {
        _SEARCH_PATH_ path;
        if (!ReadSearchPath(pFile, path))
            break;
        rec.rgSearchPaths.push_back(path);
    }
}

// Behind a damaged album length the search paths are found by the file's size: the album text (below 1024
// characters of 4 bytes, so less than one path's size), the path count and the paths must fill the rest exactly,
// which only one text length can do. Without such a fit the search paths are left out too.
void ReadSearchPathsBehindDamage(FILE* pFile, CONFIG_RECORD& rec)
{
    const uint64_t nLeft = StreamIo::RemainingBytes(pFile);
    if (nLeft == UINT64_MAX || nLeft < 2)
        return;
    for (uint64_t nText = 0; nText < 4 * uint64_t(CONFIG_PATH_LEN) && nText + 2 <= nLeft; nText += 4)
    {
        const uint64_t nPathBytes = nLeft - nText - 2;
        if (nPathBytes % SEARCH_PATH_BYTES != 0)
            continue;
        uint16_t nPaths = 0;
        if (!SkipBytes(pFile, nText) || !StreamIo::ReadU16(pFile, &nPaths) ||
            uint64_t(nPaths) * SEARCH_PATH_BYTES != nPathBytes)
            return;
        for (size_t i = 0; i < nPaths; ++i)
        {
            _SEARCH_PATH_ path;
            if (!ReadSearchPath(pFile, path))
                return;
            rec.rgSearchPaths.push_back(path);
        }
        return;
    }
}
} // namespace

CONFIG_READ ReadConfigRecord(FILE* pFile, CONFIG_RECORD& rec)
{
    rec = CONFIG_RECORD();
    uint16_t nLength = 0;
    if (!pFile || !ReadFavourites(pFile, rec) || !StreamIo::ReadU16(pFile, &nLength))
    {
        rec.rgFavourites.clear();
        return CONFIG_READ::Incomplete;
    }
    if (!IsAlbumLength(nLength))
    {
        // Only the album field is lost: the favourites before it are whole, and the search paths behind it are found
        // by the file's size.
        ReadSearchPathsBehindDamage(pFile, rec);
        return CONFIG_READ::Damaged;
    }
    uint8_t rgText[4 * CONFIG_PATH_LEN];
    if (!StreamIo::ReadBytes(pFile, rgText, 4 * size_t(nLength)))
    {
        rec.rgFavourites.clear();
        return CONFIG_READ::Incomplete;
    }
    for (size_t i = 0; i < nLength; ++i)
        rec.szLastAlbum[i] = wchar_t(StreamIo::GetU32(rgText + 4 * i));
    rec.szLastAlbum[nLength] = 0;
    ReadSearchPaths(pFile, rec);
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
