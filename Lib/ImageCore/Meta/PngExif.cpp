// EXIF in PNG files through the eXIf chunk, by walking the chunks.
#include "Lib/ImageCore/Meta/PngExif.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/types.h>
#include <vector>

#include <zlib.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Lib/ImageCore/FileIo.h"

namespace
{
const uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Length, type and CRC around every chunk's data.
constexpr size_t CHUNK_OVERHEAD = 12;
constexpr size_t CHUNK_HEAD = 8;
constexpr uint32_t PNG_MAX_CHUNK_LENGTH = 0x7FFFFFFF;
// A PNG is read whole to be written again; no picture the editor can hold comes near this.
constexpr size_t PNG_META_READ_LIMIT = size_t(4) << 30;
// libexif's serialisation starts with the six bytes "Exif\0\0", which the eXIf chunk leaves out.
constexpr size_t EXIF_HEADER_BYTES = 6;
// The JPEG writer's serialisation of SOI and one segment: two marker bytes, then marker and length of the segment.
constexpr size_t SOI_BYTES = 2;
constexpr size_t SEGMENT_HEAD_BYTES = 4;

uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void AppendBE32(std::vector<uint8_t>& rg, uint32_t v)
{
    const uint8_t rgBytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    rg.insert(rg.end(), rgBytes, rgBytes + 4);
}

bool IsType(const uint8_t* pChunk, const char* pszType)
{
    return std::memcmp(pChunk + 4, pszType, 4) == 0;
}

// The CRC of a chunk: over its type and data.
uint32_t ChunkCrc(const uint8_t* pType, size_t nLength)
{
    return static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), pType, 4 + nLength));
}

struct PNG_CHUNK
{
    size_t nPos;      // of its length field
    uint32_t nLength; // of its data
};

// The chunks of a whole PNG file up to and with IEND, each inside the data with its right CRC; false for anything
// else, and for a file without IHDR first or without image data.
bool ListChunks(const std::vector<uint8_t>& rgData, std::vector<PNG_CHUNK>& rgChunks)
{
    if (rgData.size() < sizeof(PNG_SIGNATURE) || std::memcmp(rgData.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)))
        return false;
    bool bImageData = false;
    for (size_t nPos = sizeof(PNG_SIGNATURE); nPos + CHUNK_OVERHEAD <= rgData.size();)
    {
        const uint8_t* pChunk = &rgData[nPos];
        const uint32_t nLength = GetBE32(pChunk);
        if (nLength > PNG_MAX_CHUNK_LENGTH || nLength > rgData.size() - nPos - CHUNK_OVERHEAD ||
            ChunkCrc(pChunk + 4, nLength) != GetBE32(pChunk + CHUNK_HEAD + nLength))
            return false;
        if (rgChunks.empty() && !IsType(pChunk, "IHDR"))
            return false;
        rgChunks.push_back({nPos, nLength});
        bImageData = bImageData || IsType(pChunk, "IDAT");
        if (IsType(pChunk, "IEND"))
            return bImageData;
        nPos += CHUNK_OVERHEAD + nLength;
    }
    return false;
}

// The EXIF block of pExif as a bare TIFF structure, serialised by the JPEG section container (the one EXIF
// serialiser, which refuses a block cut short by a lack of memory): a container of SOI and the EXIF APP1.
bool SerialiseExif(ExifData* pExif, std::vector<uint8_t>& rgTiff)
{
    JPEG_CONTAINER* pContainer = jpeg_data_new();
    if (!pContainer)
        return false;
    unsigned char* pBuf = nullptr;
    unsigned nSize = 0;
    if (JPEG_SECTION* pSoi = jpeg_data_append_section(pContainer))
    {
        pSoi->nMarker = JPEG_MARKER_SOI;
        jpeg_data_set_exif_data(pContainer, pExif);
        jpeg_data_save_data(pContainer, &pBuf, &nSize);
    }
    jpeg_data_unref(pContainer);
    const size_t nSkip = SOI_BYTES + SEGMENT_HEAD_BYTES + EXIF_HEADER_BYTES;
    const bool bOk = pBuf && nSize > nSkip && pBuf[SOI_BYTES + 1] == JPEG_MARKER_APP1 &&
                     std::memcmp(pBuf + SOI_BYTES + SEGMENT_HEAD_BYTES, "Exif\0\0", EXIF_HEADER_BYTES) == 0;
    if (bOk)
        rgTiff.assign(pBuf + nSkip, pBuf + nSize);
    free(pBuf);
    return bOk;
}

struct FILE_CLOSER
{
    void operator()(FILE* pFile) const { fclose(pFile); }
};
} // namespace

ExifData* ExifDataNewFromPng(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    std::unique_ptr<FILE, FILE_CLOSER> pFile(fopen(pszPath, "rb"));
    if (!pFile || fseeko(pFile.get(), 0, SEEK_END) != 0)
        return nullptr;
    const off_t nEnd = ftello(pFile.get());
    uint8_t rgHead[CHUNK_HEAD];
    if (nEnd < off_t(sizeof(PNG_SIGNATURE)) || fseeko(pFile.get(), 0, SEEK_SET) != 0 ||
        fread(rgHead, 1, sizeof(PNG_SIGNATURE), pFile.get()) != sizeof(PNG_SIGNATURE) ||
        std::memcmp(rgHead, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)))
        return nullptr;
    const uint64_t nSize = uint64_t(nEnd);
    for (uint64_t nPos = sizeof(PNG_SIGNATURE); nPos + CHUNK_OVERHEAD <= nSize;)
    {
        if (fseeko(pFile.get(), off_t(nPos), SEEK_SET) != 0 || fread(rgHead, 1, CHUNK_HEAD, pFile.get()) != CHUNK_HEAD)
            return nullptr;
        const uint32_t nLength = GetBE32(rgHead);
        if (nLength > PNG_MAX_CHUNK_LENGTH || nLength > nSize - nPos - CHUNK_OVERHEAD || IsType(rgHead, "IEND"))
            return nullptr;
        if (IsType(rgHead, "eXIf"))
        {
            if (nLength == 0 || nLength > EXIF_TIFF_READ_LIMIT)
                return nullptr;
            try
            {
                // Type, data and CRC, so the CRC is checked over the bytes as read.
                std::vector<uint8_t> rgChunk(4 + size_t(nLength) + 4);
                std::memcpy(rgChunk.data(), rgHead + 4, 4);
                if (fread(rgChunk.data() + 4, 1, nLength + 4, pFile.get()) != nLength + 4 ||
                    ChunkCrc(rgChunk.data(), nLength) != GetBE32(&rgChunk[4 + nLength]))
                    return nullptr;
                return ExifDataNewFromData(rgChunk.data() + 4, nLength);
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }
        nPos += CHUNK_OVERHEAD + nLength;
    }
    return nullptr;
}

bool SaveExifIntoPng(const std::string& szPath, ExifData* pExif)
{
    if (!pExif || szPath.empty())
        return false;
    try
    {
        std::vector<uint8_t> rgData;
        std::vector<PNG_CHUNK> rgChunks;
        std::vector<uint8_t> rgExif;
        if (!ReadFileBytes(szPath.c_str(), PNG_META_READ_LIMIT, rgData) || !ListChunks(rgData, rgChunks) ||
            !SerialiseExif(pExif, rgExif))
            return false;
        std::vector<uint8_t> rgOut;
        rgOut.reserve(rgData.size() + rgExif.size() + CHUNK_OVERHEAD);
        rgOut.insert(rgOut.end(), PNG_SIGNATURE, PNG_SIGNATURE + sizeof(PNG_SIGNATURE));
        bool bWritten = false;
        for (const PNG_CHUNK& chunk : rgChunks)
        {
            const uint8_t* pChunk = &rgData[chunk.nPos];
            if (IsType(pChunk, "eXIf"))
                continue;
            if (!bWritten && IsType(pChunk, "IDAT"))
            {
                AppendBE32(rgOut, static_cast<uint32_t>(rgExif.size()));
                const size_t nType = rgOut.size();
                rgOut.insert(rgOut.end(), {'e', 'X', 'I', 'f'});
                rgOut.insert(rgOut.end(), rgExif.begin(), rgExif.end());
                AppendBE32(rgOut, ChunkCrc(&rgOut[nType], rgExif.size()));
                bWritten = true;
            }
            rgOut.insert(rgOut.end(), pChunk, pChunk + CHUNK_OVERHEAD + chunk.nLength);
        }
        return WriteFileReplacing(szPath.c_str(), rgOut.data(), rgOut.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
