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

// libexif reads no further than the first 0xFFFE bytes of a block (one APP1 segment), so a TIFF whose IFDs or
// values lie further in is first rebuilt as a compact block: IFD 0 with its EXIF, GPS and interoperability IFDs,
// then IFD 1, each followed by its values, with every offset rewritten. Every count, offset and length is checked
// against the file; layout entries that point at picture data (strip and tile offsets and lengths, the JPEG
// thumbnail's offset and length) are left out, as are values that do not fit the block.
class CTiffCompactor
{
public:
    CTiffCompactor(const unsigned char* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool Build(std::vector<unsigned char>& rgOut)
    {
        if (m_nSize < TIFF_HEADER_BYTES || !IsTiffHeader(m_pData, m_nSize))
            return false;
        m_bBig = m_pData[0] == 'M';
        if (Get16(2) != TIFF_MAGIC)
            return false;
        m_rgOut.assign(m_pData, m_pData + 4);
        Put32At(Append(4), TIFF_HEADER_BYTES);
        uint32_t nIfd1 = 0;
        if (!CopyIfd(Get32(4), IFD_LEVEL_MAIN, &nIfd1))
            return false;
        size_t nLinkAt = m_nLastLink;
        if (nIfd1 != 0)
        {
            size_t nStart = m_rgOut.size();
            if (CopyIfd(nIfd1, IFD_LEVEL_THUMB, nullptr))
                Put32At(nLinkAt, static_cast<uint32_t>(nStart));
            else
                m_rgOut.resize(nStart);
        }
        rgOut.swap(m_rgOut);
        return true;
    }

private:
    static constexpr size_t TIFF_HEADER_BYTES = 8;
    static constexpr uint16_t TIFF_MAGIC = 42;
    static constexpr size_t ENTRY_BYTES = 12;
    // The compact block must fit one APP1 segment behind the six-byte EXIF header.
    static constexpr size_t MAX_BLOCK = 0xFFFE - sizeof(EXIF_HEADER);
    static constexpr uint16_t TAG_EXIF_IFD = 0x8769;
    static constexpr uint16_t TAG_GPS_IFD = 0x8825;
    static constexpr uint16_t TAG_INTEROP_IFD = 0xA005;
    enum { IFD_LEVEL_MAIN, IFD_LEVEL_THUMB, IFD_LEVEL_SUB, IFD_LEVEL_LEAF }; // LEAF: interoperability, no pointers

    const unsigned char* m_pData;
    size_t m_nSize;
    bool m_bBig = false;
    std::vector<unsigned char> m_rgOut;
    size_t m_nLastLink = 0;

    uint16_t Get16(size_t n) const
    {
        return m_bBig ? static_cast<uint16_t>(m_pData[n] << 8 | m_pData[n + 1])
                      : static_cast<uint16_t>(m_pData[n] | m_pData[n + 1] << 8);
    }
    uint32_t Get32(size_t n) const
    {
        uint32_t a = Get16(n), b = Get16(n + 2);
        return m_bBig ? a << 16 | b : b << 16 | a;
    }
    void Put16At(size_t n, uint16_t v)
    {
        m_rgOut[n] = static_cast<unsigned char>(m_bBig ? v >> 8 : v);
        m_rgOut[n + 1] = static_cast<unsigned char>(m_bBig ? v : v >> 8);
    }
    void Put32At(size_t n, uint32_t v)
    {
        Put16At(n + (m_bBig ? 0 : 2), static_cast<uint16_t>(v >> 16));
        Put16At(n + (m_bBig ? 2 : 0), static_cast<uint16_t>(v));
    }
    size_t Append(size_t nBytes)
    {
        size_t n = m_rgOut.size();
        m_rgOut.resize(n + nBytes, 0);
        return n;
    }

    static size_t TypeSize(uint16_t nType)
    {
        static const unsigned char SIZES[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        return nType < sizeof(SIZES) ? SIZES[nType] : 0;
    }

    static bool IsPictureLayout(uint16_t nTag)
    {
        return nTag == 273 || nTag == 279 || nTag == 324 || nTag == 325 || nTag == 513 || nTag == 514;
    }

    bool IsPointer(uint16_t nTag, int nLevel) const
    {
        if (nLevel == IFD_LEVEL_LEAF)
            return false;
        if (nLevel == IFD_LEVEL_SUB)
            return nTag == TAG_INTEROP_IFD;
        return nTag == TAG_EXIF_IFD || nTag == TAG_GPS_IFD;
    }

    // Copies the IFD at nOffset to the end of the block; pnNext receives its link to the next IFD.
    bool CopyIfd(uint32_t nOffset, int nLevel, uint32_t* pnNext)
    {
        if (nOffset < TIFF_HEADER_BYTES || nOffset > m_nSize - 2)
            return false;
        size_t nCount = Get16(nOffset);
        if (nOffset + 2 + nCount * ENTRY_BYTES + 4 > m_nSize)
            return false;
        if (pnNext)
            *pnNext = Get32(nOffset + 2 + nCount * ENTRY_BYTES);
        struct KEPT
        {
            size_t nFrom;
            uint16_t nTag;
        };
        std::vector<KEPT> rgKept;
        for (size_t i = 0; i < nCount; ++i)
        {
            size_t nEntry = nOffset + 2 + i * ENTRY_BYTES;
            uint16_t nTag = Get16(nEntry);
            if (!IsPictureLayout(nTag) && TypeSize(Get16(nEntry + 2)))
                rgKept.push_back({nEntry, nTag});
        }
        size_t nIfdAt = Append(2 + rgKept.size() * ENTRY_BYTES + 4);
        if (m_rgOut.size() > MAX_BLOCK)
            return false;
        m_nLastLink = nIfdAt + 2 + rgKept.size() * ENTRY_BYTES;
        size_t nWritten = 0;
        std::vector<std::pair<size_t, uint32_t>> rgSubIfds; // entry position in the block, source offset
        for (const KEPT& kept : rgKept)
        {
            uint16_t nType = Get16(kept.nFrom + 2);
            uint32_t nValues = Get32(kept.nFrom + 4);
            uint64_t nBytes = static_cast<uint64_t>(TypeSize(nType)) * nValues;
            size_t nAt = nIfdAt + 2 + nWritten * ENTRY_BYTES;
            if (IsPointer(kept.nTag, nLevel))
            {
                memcpy(&m_rgOut[nAt], m_pData + kept.nFrom, ENTRY_BYTES);
                rgSubIfds.emplace_back(nAt, Get32(kept.nFrom + 8));
                ++nWritten;
                continue;
            }
            if (nBytes <= 4)
            {
                memcpy(&m_rgOut[nAt], m_pData + kept.nFrom, ENTRY_BYTES);
                ++nWritten;
                continue;
            }
            uint32_t nFrom = Get32(kept.nFrom + 8);
            if (nFrom > m_nSize || nBytes > m_nSize - nFrom || m_rgOut.size() + nBytes + 1 > MAX_BLOCK)
                continue; // out of the file, or too large for the block: left out
            size_t nValueAt = Append(static_cast<size_t>(nBytes + (nBytes & 1)));
            memcpy(&m_rgOut[nValueAt], m_pData + nFrom, static_cast<size_t>(nBytes));
            memcpy(&m_rgOut[nAt], m_pData + kept.nFrom, 8);
            Put32At(nAt + 8, static_cast<uint32_t>(nValueAt));
            ++nWritten;
        }
        Put16At(nIfdAt, static_cast<uint16_t>(nWritten));
        size_t nLink = m_nLastLink;
        for (const auto& sub : rgSubIfds)
        {
            size_t nStart = m_rgOut.size();
            int nChild = nLevel == IFD_LEVEL_SUB ? IFD_LEVEL_LEAF : IFD_LEVEL_SUB;
            if (CopyIfd(sub.second, nChild, nullptr))
                Put32At(sub.first + 8, static_cast<uint32_t>(nStart));
            else
            {
                m_rgOut.resize(nStart);
                Put32At(sub.first + 8, 0); // a sub-IFD that cannot be copied is dropped by libexif's checks
            }
        }
        m_nLastLink = nLink;
        return true;
    }
};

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
    // Beyond one segment's reach libexif would stop reading; hand it the compact form instead.
    std::vector<unsigned char> rgCompact;
    if (rgData.size() > MAX_SEGMENT_PAYLOAD - sizeof(EXIF_HEADER) &&
        CTiffCompactor(rgData.data(), rgData.size()).Build(rgCompact))
        rgData.swap(rgCompact);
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
    // Unknown tags are let through the library's parse and dropped afterwards, so the keyword tags survive; libexif's
    // fix-up toward the EXIF standard keeps entries it does not know.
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
