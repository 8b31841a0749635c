// ICO reading and writing: the directory's largest picture (then deepest) is read, as a PNG or as a bitmap with
// its transparency mask; writing gives one 32-bit bitmap picture of at most 256 x 256 pixels.
#include "Lib/ImageCore/Kit/KitIco.h"

#include "Lib/ImageCore/Kit/KitBmp.h"
#include "Lib/ImageCore/Kit/KitByteReader.h"
#include "Lib/ImageCore/Kit/KitPng.h"

#include <cstring>

namespace
{
constexpr uint16_t ICO_TYPE_ICON = 1;
constexpr uint16_t ICO_TYPE_CURSOR = 2;
constexpr uint32_t DIR_BYTES = 6;
constexpr uint32_t ENTRY_BYTES = 16;
constexpr uint32_t MAX_ICON_SIDE = 256;
const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
} // namespace

// Walks the whole directory to pick one entry, then hands that entry's bytes to a codec chosen by
// content, not by anything the directory says. Both comparisons with the best entry are strict, so
// of two entries equal in area and depth the earlier one is kept.
bool CKitIco::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    const uint16_t nReserved = rd.U16();
    const uint16_t nType = rd.U16();
    const uint16_t nCount = rd.U16();
    if (rd.Failed() || nReserved != 0 || (nType != ICO_TYPE_ICON && nType != ICO_TYPE_CURSOR) || nCount == 0)
        return false;
    uint64_t nBestArea = 0;
    uint32_t nBestBits = 0, nBestOffset = 0, nBestBytes = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // A directory cut short fails the whole file, whereas an entry that points outside the
        // file is merely skipped.
        const uint8_t* p = rd.Take(ENTRY_BYTES);
        if (!p)
            return false;
        // A side is stored in one byte, so 256 does not fit and is written as 0.
        const uint32_t nW = p[0] ? p[0] : MAX_ICON_SIDE, nH = p[1] ? p[1] : MAX_ICON_SIDE;
        const uint32_t nBits = p[6] | (p[7] << 8);
        // The top byte is widened before its shift; as a plain int, a value of 128 or more would
        // be shifted into the sign bit.
        const uint32_t nBytes = p[8] | (p[9] << 8) | (p[10] << 16) | (uint32_t(p[11]) << 24);
        const uint32_t nOffset = p[12] | (p[13] << 8) | (p[14] << 16) | (uint32_t(p[15]) << 24);
        // The offset is compared with nSize first, so the subtraction cannot wrap. With 100 bytes,
        // offset 90 and length 20, 20 > 10 skips the entry.
        if (nOffset < DIR_BYTES || nOffset > nSize || nBytes > nSize - nOffset)
            continue;
        const uint64_t nArea = uint64_t(nW) * nH;
        if (nArea > nBestArea || (nArea == nBestArea && nBits > nBestBits))
        {
            nBestArea = nArea;
            nBestBits = nBits;
            nBestOffset = nOffset;
            nBestBytes = nBytes;
        }
    }
    // A usable entry has an area of at least 1, so 0 means that none qualified.
    if (nBestArea == 0)
        return false;
    const uint8_t* pImage = pData + nBestOffset;
    // The length test comes first, so memcmp never reads past a picture shorter than the
    // signature.
    if (nBestBytes >= sizeof(PNG_SIGNATURE) && std::memcmp(pImage, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0)
        return CKitPng::Decode(pImage, nBestBytes, img);
    return CKitBmp::DecodeIconDib(pImage, nBestBytes, img);
}

bool CKitIco::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid() || img.GetWidth() > MAX_ICON_SIDE || img.GetHeight() > MAX_ICON_SIDE)
        return false;
    // Built in its own buffer because the entry needs its size before the bytes follow, and so a
    // failure leaves rgOut untouched.
    std::vector<uint8_t> rgDib;
    if (!CKitBmp::EncodeIconDib(img, rgDib))
        return false;
    KitPutU16(rgOut, 0);
    KitPutU16(rgOut, ICO_TYPE_ICON);
    KitPutU16(rgOut, 1);
    rgOut.push_back(uint8_t(img.GetWidth() & 0xFF)); // 256 is written as 0
    rgOut.push_back(uint8_t(img.GetHeight() & 0xFF));
    rgOut.push_back(0); // colour count
    rgOut.push_back(0);
    KitPutU16(rgOut, 1);  // planes
    KitPutU16(rgOut, 32); // bits
    KitPutU32(rgOut, uint32_t(rgDib.size()));
    // The picture starts at 6 + 16 = 22, counted from the start of the file. This holds when rgOut
    // is empty on entry, as CKitImage::Encode makes it.
    KitPutU32(rgOut, DIR_BYTES + ENTRY_BYTES);
    rgOut.insert(rgOut.end(), rgDib.begin(), rgDib.end());
    return true;
}
