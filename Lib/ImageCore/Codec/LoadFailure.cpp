// The reasons behind a refused picture file: presence, signature and the size the header declares.
#include "Lib/ImageCore/Codec/LoadFailure.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Meta/MbText.h"

namespace
{
// Enough of the file's start to hold a JPEG's frame header behind the largest metadata segments.
constexpr size_t HEAD_BYTES = size_t(1) << 20;
constexpr uint8_t MARKER = 0xFF;
constexpr uint8_t JPEG_SOI = 0xD8;

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }

// Frame headers (start of frame) are C0..CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic tables).
bool IsStartOfFrame(uint8_t nMarker)
{
    return nMarker >= 0xC0 && nMarker <= 0xCF && nMarker != 0xC4 && nMarker != 0xC8 && nMarker != 0xCC;
}

// The JPEG frame size from the segments before the first frame header; false when the bytes end first.
bool JpegSize(const uint8_t* p, size_t n, uint32_t* pWidth, uint32_t* pHeight)
{
    size_t i = 2;
    while (i + 4 <= n)
    {
        if (p[i] != MARKER)
            return false;
        const uint8_t nMarker = p[i + 1];
        if (nMarker == MARKER)
        {
            ++i; // fill byte
            continue;
        }
        const size_t nLength = Big16(p + i + 2);
        if (IsStartOfFrame(nMarker))
        {
            if (i + 9 > n)
                return false;
            *pHeight = Big16(p + i + 5);
            *pWidth = Big16(p + i + 7);
            return true;
        }
        if (nLength < 2)
            return false;
        i += 2 + nLength;
    }
    return false;
}

// The declared picture size by the signature of the bytes; false for a kind without a plain header or too few
// bytes. *pKnown tells whether the signature is one of the picture kinds the program reads.
bool DeclaredSize(const uint8_t* p, size_t n, bool* pKnown, uint32_t* pWidth, uint32_t* pHeight)
{
    *pKnown = true;
    if (n >= 3 && p[0] == MARKER && p[1] == JPEG_SOI && p[2] == MARKER)
        return JpegSize(p, n, pWidth, pHeight);
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0)
    {
        if (n < 24)
            return false;
        *pWidth = Big32(p + 16);
        *pHeight = Big32(p + 20);
        return true;
    }
    if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
    {
        if (n < 10)
            return false;
        *pWidth = Little16(p + 6);
        *pHeight = Little16(p + 8);
        return true;
    }
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
    {
        if (n < 26)
            return false;
        *pWidth = Little32(p + 18);
        // A negative height marks top-down rows.
        const int32_t nHeight = int32_t(Little32(p + 22));
        *pHeight = uint32_t(nHeight < 0 ? -int64_t(nHeight) : nHeight);
        return true;
    }
    // TIFF, PCX and TGA keep their size where a plain look cannot tell it, or have no signature: they are taken as
    // pictures and judged by their reader alone.
    if (n >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
        return false;
    if (n >= 3 && p[0] == 0x0A && p[1] <= 5 && p[2] == 1)
        return false;
    *pKnown = false;
    return false;
}
} // namespace

LoadFailure DiagnoseLoadFailure(const uint8_t* pHead, size_t nHead)
{
    bool bKnown = false;
    uint32_t nWidth = 0, nHeight = 0;
    const bool bSized = DeclaredSize(pHead, nHead, &bKnown, &nWidth, &nHeight);
    if (!bKnown)
        return LoadFailure::NotAPicture;
    if (bSized && (nWidth > IMAGE_MAX_LOAD_SIDE || nHeight > IMAGE_MAX_LOAD_SIDE ||
                   !CKitImage::IsSizeAllowed(nWidth, nHeight)))
        return LoadFailure::TooLarge;
    return LoadFailure::Damaged;
}

LoadFailure DiagnoseLoadFailure(const wchar_t* pszPath)
{
    std::string szPath;
    if (!pszPath || !WideToMultiByte(pszPath, szPath))
        return LoadFailure::NoSuchFile;
    struct stat st;
    if (stat(szPath.c_str(), &st) != 0)
        return LoadFailure::NoSuchFile;
    if (!S_ISREG(st.st_mode))
        return LoadFailure::NotAPicture;
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    if (!pFile)
        return LoadFailure::Unreadable;
    std::vector<uint8_t> rgHead(HEAD_BYTES);
    rgHead.resize(std::fread(rgHead.data(), 1, rgHead.size(), pFile));
    std::fclose(pFile);
    // A camera raw file is read by its own library, whose refusals say nothing more.
    if (GetImageFileType(pszPath) == IMAGE_TYPE_RAW)
        return LoadFailure::Damaged;
    return DiagnoseLoadFailure(rgHead.data(), rgHead.size());
}

const char* LoadFailureKey(LoadFailure reason)
{
    switch (reason)
    {
    case LoadFailure::NoSuchFile:
        return "openNoSuchFile";
    case LoadFailure::Unreadable:
        return "openUnreadable";
    case LoadFailure::NotAPicture:
        return "openNotAPicture";
    case LoadFailure::TooLarge:
        return "openTooLarge";
    case LoadFailure::Damaged:
        break;
    }
    return "openDamaged";
}
