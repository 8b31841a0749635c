// TGA reading and writing of our own: colour-mapped, true-colour and greyscale pictures, raw or run-length coded,
// 8 to 32 bits, any origin corner. Writing gives uncompressed 24-bit (32-bit with alpha) pictures, bottom-up.
#include "Lib/ImageCore/Kit/KitTga.h"

#include "Lib/ImageCore/Kit/KitByteReader.h"

#include <algorithm>

namespace
{
// Decode walks the data once, front to back: header, id field, optional colour map, then pixels,
// each turned into a colour by ToColor or looked up in the map and stored through SetPixelColor.
// Both forms of pixel data share one loop, and every check on the header and data length comes
// before the image is created. Encode goes the other way, appending an 18-byte header and the
// kit's rows as they lie in memory. The two functions share no state beyond the constants.
constexpr uint8_t TYPE_COLOR_MAPPED = 1;
constexpr uint8_t TYPE_TRUE_COLOR = 2;
constexpr uint8_t TYPE_GRAY = 3;
constexpr uint8_t TYPE_RLE_FLAG = 8;
constexpr uint8_t DESC_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t DESC_TOP_DOWN = 0x20;
constexpr uint8_t DESC_ALPHA_BITS = 0x0F;
constexpr uint32_t HEADER_BYTES = 18;
constexpr uint8_t RLE_RUN = 0x80;
// A run packet of two bytes covers at most 128 pixels.
constexpr uint64_t MAX_RLE_PIXELS_PER_BYTE = 64;

uint8_t Expand5(uint32_t v)
{
    // Repeating the top bits at the bottom makes the range reach both ends: 31 gives 248 + 7 =
    // 255, 16 gives 128 + 4 = 132, and 0 stays 0.
    return uint8_t((v << 3) | (v >> 2));
}

// One stored value (index, grey or colour) of nBytes into a colour.
KIT_COLOR ToColor(const uint8_t* p, uint32_t nBytes, bool bGray)
{
    if (bGray)
        return KIT_COLOR{p[0], p[0], p[0], nBytes == 2 ? p[1] : uint8_t(255)};
    if (nBytes == 2)
    {
        // The low byte comes first, with blue in the lowest five bits and alpha in the top one:
        // 0x7C00 is full red with alpha 0. That alpha counts only if the caller keeps an alpha
        // plane.
        const uint32_t v = p[0] | (p[1] << 8);
        return KIT_COLOR{Expand5(v & 0x1F), Expand5((v >> 5) & 0x1F), Expand5((v >> 10) & 0x1F),
                         uint8_t((v & 0x8000) ? 255 : 0)};
    }
    return KIT_COLOR{p[0], p[1], p[2], nBytes == 4 ? p[3] : uint8_t(255)};
}
} // namespace

bool CKitTga::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    const uint8_t nIdLength = rd.U8();
    const uint8_t nMapType = rd.U8();
    const uint8_t nType = rd.U8();
    const uint32_t nMapFirst = rd.U16();
    const uint32_t nMapLength = rd.U16();
    const uint32_t nMapBits = rd.U8();
    rd.U16();
    rd.U16();
    const uint32_t nWidth = rd.U16();
    const uint32_t nHeight = rd.U16();
    const uint32_t nDepth = rd.U8();
    const uint8_t nDesc = rd.U8();
    // The fixed fields are read without checks, so nothing read above may be relied on before this
    // test. The id field is skipped to reach the colour map.
    if (rd.Failed() || nMapType > 1 || !rd.Skip(nIdLength))
        return false;
    // Type 10, for example, splits into base 2 (true colour) and the run-length flag.
    const uint8_t nBase = nType & ~TYPE_RLE_FLAG;
    const bool bRle = (nType & TYPE_RLE_FLAG) != 0;
    if (nBase != TYPE_COLOR_MAPPED && nBase != TYPE_TRUE_COLOR && nBase != TYPE_GRAY)
        return false;
    if (!img.AcceptsSize(nWidth, nHeight))
        return false;

    // Colour map: entries of 15/16/24/32 bits; pixel values index it from nMapFirst.
    std::vector<KIT_COLOR> rgMap;
    // A map is read even when the pixels don't use it, because the pixel data starts behind it.
    if (nMapType == 1)
    {
        if (nMapBits != 15 && nMapBits != 16 && nMapBits != 24 && nMapBits != 32)
            return false;
        // Rounds up to whole bytes, so a 15-bit entry takes 2.
        const uint32_t nEntry = (nMapBits + 7) / 8;
        const uint8_t* pMap = rd.Take(size_t(nMapLength) * nEntry);
        if (!pMap)
            return false;
        for (uint32_t i = 0; i < nMapLength; ++i)
            rgMap.push_back(ToColor(pMap + size_t(i) * nEntry, nEntry, false));
    }
    uint32_t nBytes = 0;
    if (nBase == TYPE_COLOR_MAPPED)
    {
        if (nMapType != 1 || (nDepth != 8 && nDepth != 16))
            return false;
        nBytes = nDepth / 8;
    }
    else if (nBase == TYPE_GRAY)
    {
        if (nDepth != 8 && nDepth != 16)
            return false;
        nBytes = nDepth / 8;
    }
    else
    {
        if (nDepth != 15 && nDepth != 16 && nDepth != 24 && nDepth != 32)
            return false;
        nBytes = (nDepth + 7) / 8;
    }
    const bool bGray = nBase == TYPE_GRAY;
    // 32-bit values and two-byte grey always count as having alpha; 16-bit ones only when the
    // descriptor declares alpha bits, and 15-bit ones never.
    const bool bAlpha = (nBase == TYPE_TRUE_COLOR && (nDepth == 32 || (nDepth == 16 && (nDesc & DESC_ALPHA_BITS)))) ||
                        (bGray && nBytes == 2) ||
                        (nBase == TYPE_COLOR_MAPPED && (nMapBits == 32 || (nMapBits == 16 && (nDesc & DESC_ALPHA_BITS))));
    const uint64_t nPixels = uint64_t(nWidth) * nHeight;
    // Raw data must all be present before anything is allocated; coded data holds at least a byte a packet.
    if (!bRle && rd.Remaining() < nPixels * nBytes)
        return false;
    // A 1000 x 1000 picture needs at least 15625 bytes, so a tiny file can't claim a huge picture.
    if (bRle && rd.Remaining() * MAX_RLE_PIXELS_PER_BYTE < nPixels)
        return false;
    if (!img.Create(nWidth, nHeight, 24, KIT_FORMAT_TGA) || (bAlpha && !img.AlphaCreate()))
        return false;

    bool bAnyAlpha = false;
    uint64_t nDone = 0;
    uint32_t nRun = 0;       // pixels left in the current packet
    bool bRepeat = false;    // current packet repeats one value
    const uint8_t* pValue = nullptr;
    while (nDone < nPixels)
    {
        if (bRle && nRun == 0)
        {
            const uint8_t nHead = rd.U8();
            if (rd.Failed())
                return false;
            // The low seven bits hold the count less one: 0x83 repeats one value 4 times, 0x02 is
            // followed by 3 separate values.
            nRun = (nHead & ~RLE_RUN) + 1u;
            bRepeat = (nHead & RLE_RUN) != 0;
            if (bRepeat && !(pValue = rd.Take(nBytes)))
                return false;
        }
        // Within a repeat packet pValue keeps pointing at the value taken with the packet head;
        // otherwise each pixel takes its own.
        if (!bRle || !bRepeat)
        {
            if (!(pValue = rd.Take(nBytes)))
                return false;
        }
        if (bRle)
            --nRun;
        KIT_COLOR c;
        if (nBase == TYPE_COLOR_MAPPED)
        {
            const uint32_t nIndex = nBytes == 1 ? pValue[0] : uint32_t(pValue[0] | (pValue[1] << 8));
            // With nMapFirst 16, pixel value 20 picks entry 4. The first comparison keeps the
            // unsigned subtraction from wrapping; values outside the map get a default colour.
            c = nIndex >= nMapFirst && nIndex - nMapFirst < rgMap.size() ? rgMap[nIndex - nMapFirst] : KIT_COLOR();
        }
        else
            c = ToColor(pValue, nBytes, bGray);
        // The position comes from the running pixel count, not from the packet, so a packet may
        // run on across a row's end.
        const uint32_t nRow = uint32_t(nDone / nWidth);
        const uint32_t nCol = uint32_t(nDone % nWidth);
        const uint32_t x = (nDesc & DESC_RIGHT_TO_LEFT) ? nWidth - 1 - nCol : nCol;
        // Kit row 0 is the bottom one, so only top-down files are flipped.
        const uint32_t y = (nDesc & DESC_TOP_DOWN) ? nHeight - 1 - nRow : nRow;
        img.SetPixelColor(x, y, c, bAlpha);
        bAnyAlpha |= c.a != 0;
        ++nDone;
    }
    // Writers that leave the alpha bytes at 0 mean an opaque picture.
    if (bAlpha && !bAnyAlpha)
        img.AlphaDelete();
    return true;
}

bool CKitTga::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    if (img.IsIndexed())
    {
        // The source is const, so the palette is expanded in a copy, which is then encoded
        // instead.
        CKitImage copy = img;
        return copy.IncreaseBpp24() && Encode(copy, rgOut);
    }
    const bool bAlpha = img.HasAlpha();
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    // Twelve bytes: no id, no map, the type, an empty map description and a zero origin. Size,
    // depth and descriptor complete the 18.
    rgOut.insert(rgOut.end(), {0, 0, TYPE_TRUE_COLOR, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    KitPutU16(rgOut, nWidth);
    KitPutU16(rgOut, nHeight);
    rgOut.push_back(bAlpha ? 32 : 24);
    rgOut.push_back(bAlpha ? 8 : 0); // bottom-up, alpha bits
    rgOut.reserve(rgOut.size() + size_t(nWidth) * nHeight * (bAlpha ? 4 : 3));
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        // Rows go out from kit row 0 upwards, matching the descriptor's clear top-down bit, and
        // their blue-first bytes need no reordering.
        const uint8_t* pRow = img.GetBits(y);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            rgOut.insert(rgOut.end(), pRow + 3 * x, pRow + 3 * x + 3);
            if (bAlpha)
                rgOut.push_back(img.AlphaGet(x, y));
        }
    }
    return rgOut.size() >= HEADER_BYTES;
}
