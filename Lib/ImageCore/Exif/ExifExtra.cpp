// EXIF reading from JPEG and TIFF files and memory blocks on top of libexif, with the keyword-tag entry.
#include "Lib/ImageCore/Exif/ExifExtra.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <libexif/exif-content.h>
#include <libexif/exif-ifd.h>

#include "Lib/ImageCore/FileIo.h"

namespace
{
const unsigned char EXIF_HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
// A JPEG segment carries at most this many payload bytes behind its two length bytes.
constexpr unsigned MAX_SEGMENT_PAYLOAD = 0xFFFF - 2;
constexpr size_t FILE_BLOCK = 1024;

bool IsTiffHeader(const unsigned char* pBuf, size_t nSize)
{
    return nSize >= 2 && ((pBuf[0] == 'I' && pBuf[1] == 'I') || (pBuf[0] == 'M' && pBuf[1] == 'M'));
}

bool IsKeptUnknown(ExifTag tag, ExifIfd ifd)
{
    return tag == EXIF_TAG_KEYWORDS && (ifd == EXIF_IFD_0 || ifd == EXIF_IFD_1);
}

// Removes what libexif's default option "ignore unknown tags" would have skipped, keeping the keyword tags.
void RemoveUnknownTags(ExifData* pData)
{
    for (int i = 0; i < EXIF_IFD_COUNT; ++i)
    {
        ExifIfd ifd = static_cast<ExifIfd>(i);
        ExifContent* pContent = pData->ifd[i];
        if (!pContent)
            continue;
        for (unsigned n = pContent->count; n-- > 0;)
        {
            ExifEntry* pEntry = pContent->entries[n];
            if (!exif_tag_get_name_in_ifd(pEntry->tag, ifd) && !IsKeptUnknown(pEntry->tag, ifd))
                exif_content_remove_entry(pContent, pEntry);
        }
    }
}

// Parses the bytes of a TIFF file (the file's first IFD is IFD 0), reading at most the cap.
ExifData* NewFromTiffFile(const char* pszPath)
{
    FILE* pFile = fopen(pszPath, "rb");
    if (!pFile)
        return nullptr;
    std::vector<unsigned char> rgData;
    unsigned char rgBlock[FILE_BLOCK];
    size_t n;
    while (rgData.size() < EXIF_TIFF_READ_LIMIT && (n = fread(rgBlock, 1, sizeof(rgBlock), pFile)) > 0)
        rgData.insert(rgData.end(), rgBlock, rgBlock + n);
    fclose(pFile);
    if (!IsTiffHeader(rgData.data(), rgData.size()))
        return nullptr;
    return ExifDataNewFromData(rgData.data(), static_cast<unsigned>(rgData.size()));
}
} // namespace

int ExifGetImageType(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return EXIF_KIND_OTHER;
    const char* pszExt = nullptr;
    for (const char* p = pszPath + strlen(pszPath) - 1; p > pszPath; --p)
    {
        if (*p == '\\' || *p == '/')
            return EXIF_KIND_OTHER;
        if (*p == '.')
        {
            pszExt = p + 1;
            break;
        }
    }
    if (!pszExt)
        return EXIF_KIND_OTHER;
    if (!strcasecmp(pszExt, "jpg") || !strcasecmp(pszExt, "jpeg"))
        return EXIF_KIND_JPEG;
    if (!strcasecmp(pszExt, "tif") || !strcasecmp(pszExt, "tiff"))
        return EXIF_KIND_TIFF;
    return EXIF_KIND_OTHER;
}

void ExifLoaderWriteFile(ExifLoader* pLoader, const char* pszPath)
{
    if (!pLoader || !pszPath)
        return;
    int nKind = ExifGetImageType(pszPath);
    if (nKind == EXIF_KIND_TIFF)
    {
        // libexif's loader only takes JPEG input: the TIFF's EXIF is parsed here and handed over as one APP1.
        ExifData* pData = NewFromTiffFile(pszPath);
        if (!pData)
            return;
        unsigned char* pBuf = nullptr;
        unsigned int nSize = 0;
        exif_data_save_data(pData, &pBuf, &nSize);
        exif_data_unref(pData);
        if (pBuf && nSize > 0 && nSize <= MAX_SEGMENT_PAYLOAD)
        {
            unsigned char rgHead[6] = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<unsigned char>((nSize + 2) >> 8),
                                       static_cast<unsigned char>((nSize + 2) & 0xFF)};
            if (exif_loader_write(pLoader, rgHead, sizeof(rgHead)))
                exif_loader_write(pLoader, pBuf, nSize);
        }
        free(pBuf);
        return;
    }
    if (nKind != EXIF_KIND_JPEG)
        return;
    FILE* pFile = fopen(pszPath, "rb");
    if (!pFile)
        return;
    unsigned char rgBlock[FILE_BLOCK];
    size_t n;
    while ((n = fread(rgBlock, 1, sizeof(rgBlock), pFile)) > 0)
    {
        if (!exif_loader_write(pLoader, rgBlock, static_cast<unsigned>(n)))
            break;
    }
    fclose(pFile);
}

ExifData* ExifDataNewFromFile(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    int nKind = ExifGetImageType(pszPath);
    if (nKind == EXIF_KIND_TIFF)
        return NewFromTiffFile(pszPath);
    if (nKind != EXIF_KIND_JPEG)
        return nullptr;
    ExifLoader* pLoader = exif_loader_new();
    if (!pLoader)
        return nullptr;
    ExifLoaderWriteFile(pLoader, pszPath);
    const unsigned char* pBuf = nullptr;
    unsigned int nSize = 0;
    exif_loader_get_buf(pLoader, &pBuf, &nSize);
    // The loader's own exif_loader_get_data would drop the keyword tags; parse its bytes here instead.
    ExifData* pData = (pBuf && nSize) ? ExifDataNewFromData(pBuf, nSize) : nullptr;
    exif_loader_unref(pLoader);
    return pData;
}

void ExifDataLoadData(ExifData* pData, const unsigned char* pBuf, unsigned nSize)
{
    if (!pData || !pBuf || !nSize)
        return;
    // Unknown tags are let through the library's parse and dropped afterwards, so the keyword tags survive; the
    // follow-specification fix-up keeps entries it does not know.
    exif_data_unset_option(pData, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    if (IsTiffHeader(pBuf, nSize))
    {
        // libexif wants the EXIF header in front of the TIFF data; offsets stay relative to the TIFF header.
        std::vector<unsigned char> rgBlock;
        try
        {
            rgBlock.resize(sizeof(EXIF_HEADER) + nSize);
        }
        catch (...)
        {
            exif_data_set_option(pData, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
            return;
        }
        memcpy(rgBlock.data(), EXIF_HEADER, sizeof(EXIF_HEADER));
        memcpy(rgBlock.data() + sizeof(EXIF_HEADER), pBuf, nSize);
        exif_data_load_data(pData, rgBlock.data(), static_cast<unsigned>(rgBlock.size()));
    }
    else
    {
        exif_data_load_data(pData, pBuf, nSize);
    }
    exif_data_set_option(pData, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    RemoveUnknownTags(pData);
}

ExifData* ExifDataNewFromData(const unsigned char* pBuf, unsigned nSize)
{
    ExifData* pData = exif_data_new();
    if (pData)
        ExifDataLoadData(pData, pBuf, nSize);
    return pData;
}

ExifSupportLevel ExifTagGetSupportLevelInIfd(ExifTag tag, ExifIfd ifd, ExifDataType type)
{
    if (tag == EXIF_TAG_KEYWORDS)
        return (ifd == EXIF_IFD_0 || ifd == EXIF_IFD_1) ? EXIF_SUPPORT_LEVEL_OPTIONAL : EXIF_SUPPORT_LEVEL_NOT_RECORDED;
    return exif_tag_get_support_level_in_ifd(tag, ifd, type);
}
