// BMP reading and writing of our own: OS/2 and Windows info headers (12 to 124 bytes), 1/2/4/8-bit palettes,
// 16/24/32-bit pixels with or without bit-field masks, RLE4 and RLE8. Pictures of 8 bits or less stay indexed.
#include "Lib/ImageCore/Kit/KitBmp.h"

#include "Lib/ImageCore/Kit/KitByteReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// Both decoding entries build a bounds-checked reader and hand it to one routine, which reads the
// info header, checks size, depth and compression before the image is created, then reads palette
// and pixels in that order. The reader's position carries the state between these steps, so the
// order of reads matters. Run-length data has its own decoder, and other pixels are unpacked row
// by row. A failure can come after the image was created, leaving it partly filled. The two
// encoders share the header writer and append to the caller's bytes.
constexpr uint16_t BMP_MAGIC = 0x4D42; // "BM"
constexpr uint32_t FILE_HEADER_BYTES = 14;
constexpr uint32_t CORE_HEADER_BYTES = 12;
constexpr uint32_t INFO_HEADER_BYTES = 40;
constexpr uint32_t V2_HEADER_BYTES = 52; // adds the RGB masks
constexpr uint32_t V3_HEADER_BYTES = 56; // adds the alpha mask
constexpr uint32_t MAX_HEADER_BYTES = 124;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr uint64_t MAX_RLE_PIXELS_PER_BYTE = 16384;

// Bytes per row, rounded up to a multiple of 4. Five 24-bit pixels take 120 bits: (120 + 31) / 32
// = 4 words, so 16 bytes. The product is 64-bit so a large width cannot wrap it.
uint32_t RowStride(uint32_t nWidth, uint32_t nBpp)
{
    return uint32_t(((uint64_t(nWidth) * nBpp + 31) / 32) * 4);
}

// Position and length of one colour channel inside a packed pixel. Mask 0x07E0 gives shift 5 and 6
// bits.
struct BitField
{
    uint32_t nMask = 0;
    int nShift = 0;
    int nBits = 0;

    explicit BitField(uint32_t nFieldMask = 0) : nMask(nFieldMask)
    {
        // A zero mask must leave here: the loop below looks for a set bit and would never find
        // one.
        if (!nMask)
            return;
        while (!((nMask >> nShift) & 1))
            ++nShift;
        while (nShift + nBits < 32 && ((nMask >> (nShift + nBits)) & 1))
            ++nBits;
    }
    // The field's value scaled to 0..255.
    uint8_t Get(uint32_t v) const
    {
        if (!nMask)
            return 0;
        // A shift by 32 is undefined, hence the separate case for a full-width field.
        const uint32_t nMax = nBits >= 32 ? 0xFFFFFFFFu : (1u << nBits) - 1;
        const uint64_t f = (v & nMask) >> nShift;
        // Adding half the maximum rounds to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 =
        // 132. The 64-bit value keeps the product of a wide field from overflowing.
        return uint8_t((f * 255 + nMax / 2) / nMax);
    }
};

// The defaults matter: the 12-byte header sets only size and depth, so the rest must already mean
// uncompressed, full palette, no masks. Width and height are 64-bit so that negating the lowest
// 32-bit height stays in range.
struct DibHeader
{
    uint32_t nHeaderBytes = 0;
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    uint32_t nBpp = 0;
    uint32_t nCompression = BI_RGB;
    uint32_t nColorsUsed = 0;
    uint32_t nXPpm = 0;
    uint32_t nYPpm = 0;
    uint32_t rgMask[4] = {0, 0, 0, 0}; // R, G, B, A
    bool bHasMasks = false;
};

// Reads the info header at the reader's position and any masks after it; leaves the reader at the palette.
bool ReadDibHeader(CKitByteReader& rd, DibHeader& h)
{
    // The header's length counts from its own size field, so the seek below needs this position.
    const size_t nStart = rd.Pos();
    h.nHeaderBytes = rd.U32();
    if (h.nHeaderBytes == CORE_HEADER_BYTES)
    {
        h.nWidth = rd.U16();
        // The cast keeps the sign of the 16-bit height; without it a negative height would become
        // a large positive one.
        h.nHeight = int16_t(rd.U16());
        rd.U16();
        h.nBpp = rd.U16();
        return !rd.Failed();
    }
    if (h.nHeaderBytes < INFO_HEADER_BYTES || h.nHeaderBytes > MAX_HEADER_BYTES)
        return false;
    h.nWidth = rd.I32();
    h.nHeight = rd.I32();
    if (rd.U16() != 1) // planes
        return false;
    h.nBpp = rd.U16();
    h.nCompression = rd.U32();
    rd.U32(); // image bytes
    h.nXPpm = rd.U32();
    h.nYPpm = rd.U32();
    h.nColorsUsed = rd.U32();
    rd.U32(); // important colours
    if (h.nHeaderBytes >= V2_HEADER_BYTES)
    {
        for (int i = 0; i < 3; ++i)
            h.rgMask[i] = rd.U32();
        h.bHasMasks = true;
    }
    if (h.nHeaderBytes >= V3_HEADER_BYTES)
        h.rgMask[3] = rd.U32();
    // Steps over header fields not read here, and fails when the stated header length runs past
    // the data.
    if (!rd.Seek(nStart + h.nHeaderBytes))
        return false;
    // A 40-byte header has no room for masks, so they follow it, three or four of them. Reading
    // them here moves the reader on to the palette.
    if (h.nHeaderBytes == INFO_HEADER_BYTES &&
        (h.nCompression == BI_BITFIELDS || h.nCompression == BI_ALPHABITFIELDS))
    {
        for (int i = 0; i < (h.nCompression == BI_ALPHABITFIELDS ? 4 : 3); ++i)
            h.rgMask[i] = rd.U32();
        h.bHasMasks = true;
    }
    return !rd.Failed();
}

// Decodes RLE8 / RLE4 into an index per pixel, rows bottom-up; pixels not set stay 0.
bool DecodeRle(CKitByteReader& rd, bool b4, uint32_t nWidth, uint32_t nHeight, CKitImage& img)
{
    uint32_t x = 0, y = 0;
    while (y < nHeight)
    {
        const uint8_t n = rd.U8();
        const uint8_t v = rd.U8();
        if (rd.Failed())
            return false;
        if (n > 0)
        {
            // RLE4 alternates the two nibbles, high first: count 5 with value 0x12 gives 1, 2, 1,
            // 2, 1. Pixels past the right edge are dropped.
            for (uint32_t i = 0; i < n && x < nWidth; ++i, ++x)
                img.SetPixelIndex(x, y, b4 ? ((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
            continue;
        }
        // A zero count is an escape, and the second byte says which kind.
        if (v == 0) // end of line
        {
            x = 0;
            ++y;
        }
        else if (v == 1) // end of bitmap
            return true;
        else if (v == 2) // delta
        {
            // The move is relative to the current pixel. Landing right of the picture makes later
            // runs draw nothing until the line ends; landing beyond the last row ends the loop as
            // a success.
            x += rd.U8();
            y += rd.U8();
            if (rd.Failed())
                return false;
        }
        else // absolute run of v pixels, padded to 16 bits
        {
            // Five RLE4 pixels need 3 bytes, and 4 are taken with the padding. The whole run is
            // consumed even when clipped, so the reader stands at the next code.
            const uint32_t nBytes = b4 ? (v + 1u) / 2 : v;
            const uint8_t* p = rd.Take(nBytes + (nBytes & 1));
            if (!p)
                return false;
            for (uint32_t i = 0; i < v && x < nWidth; ++i, ++x)
                img.SetPixelIndex(x, y, b4 ? ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
        }
    }
    // Reaching the last row is enough; the end-of-bitmap code is not required.
    return true;
}

// The whole DIB: header at the reader's position, then the palette, then pixels at nBitsOffset (0: right after the
// palette). bIcon: the height covers the colour rows and the AND mask.
bool DecodeDib(CKitByteReader& rd, size_t nBitsOffset, bool bIcon, CKitImage& img)
{
    DibHeader h;
    if (!ReadDibHeader(rd, h))
        return false;
    const bool bTopDown = h.nHeight < 0;
    uint64_t nHeight = uint64_t(bTopDown ? -h.nHeight : h.nHeight);
    if (bIcon)
        nHeight /= 2;
    // A negative width becomes 0, so the unsigned conversion cannot turn it into a huge one.
    const uint64_t nWidth = uint64_t(std::max<int64_t>(h.nWidth, 0));
    if (!img.AcceptsSize(nWidth, nHeight))
        return false;
    const uint32_t nBpp = h.nBpp;
    const bool bRle = h.nCompression == BI_RLE8 || h.nCompression == BI_RLE4;
    const bool bFields = h.nCompression == BI_BITFIELDS || h.nCompression == BI_ALPHABITFIELDS;
    if (h.nCompression != BI_RGB && !bRle && !bFields)
        return false;
    if ((h.nCompression == BI_RLE8 && nBpp != 8) || (h.nCompression == BI_RLE4 && nBpp != 4) || (bRle && bTopDown))
        return false;
    if (bFields && nBpp != 16 && nBpp != 32)
        return false;
    if (nBpp != 1 && nBpp != 2 && nBpp != 4 && nBpp != 8 && nBpp != 16 && nBpp != 24 && nBpp != 32)
        return false;

    // RLE deltas skip at most 255 x 255 pixels for 4 bytes; raw rows are checked against the data below.
    if (bRle && nWidth * nHeight > uint64_t(rd.Remaining()) * MAX_RLE_PIXELS_PER_BYTE)
        return false;
    // Compares before creating the image, so a header cannot claim far more pixels than there is
    // data. The remaining bytes still include the palette here; the later Take is the exact check.
    if (!bRle && uint64_t(RowStride(uint32_t(nWidth), nBpp)) * nHeight > rd.Remaining())
        return false;
    const bool bIndexed = nBpp <= 8;
    if (!img.Create(uint32_t(nWidth), uint32_t(nHeight), bIndexed ? 8 : 24, KIT_FORMAT_BMP))
        return false;
    if (bIndexed)
    {
        const uint32_t nMaxColors = 1u << nBpp;
        // Zero means the full palette for the depth, such as 16 colours at 4 bits. A count above
        // that is refused, which also keeps every index within a byte.
        const uint32_t nColors = h.nColorsUsed == 0 ? nMaxColors : h.nColorsUsed;
        if (nColors > nMaxColors)
            return false;
        // The 12-byte header goes with 3-byte entries, the others with 4. Both store blue first.
        const uint32_t nEntry = h.nHeaderBytes == CORE_HEADER_BYTES ? 3 : 4;
        const uint8_t* pPal = rd.Take(size_t(nColors) * nEntry);
        if (!pPal)
            return false;
        for (uint32_t i = 0; i < nColors; ++i)
            img.SetPaletteColor(uint8_t(i), pPal[i * nEntry + 2], pPal[i * nEntry + 1], pPal[i * nEntry]);
        img.SetNumColors(nColors);
    }
    // The offset counts from the start of the reader's data and allows for a gap after the
    // palette. With 0 the reader already stands at the pixels.
    if (nBitsOffset && !rd.Seek(nBitsOffset))
        return false;
    if (h.nXPpm && h.nYPpm)
    {
        img.SetXDPI(uint32_t(h.nXPpm * KIT_METRES_PER_INCH + 0.5));
        img.SetYDPI(uint32_t(h.nYPpm * KIT_METRES_PER_INCH + 0.5));
    }
    const uint32_t nW = uint32_t(nWidth), nH = uint32_t(nHeight);
    if (bRle)
        return DecodeRle(rd, h.nCompression == BI_RLE4, nW, nH, img);

    const uint32_t nStride = RowStride(nW, nBpp);
    const uint8_t* pBits = rd.Take(size_t(nStride) * nH);
    if (!pBits)
        return false;
    uint32_t rgMask[4] = {h.rgMask[0], h.rgMask[1], h.rgMask[2], h.rgMask[3]};
    if (!bFields && !h.bHasMasks)
    {
        if (nBpp == 16)
        {
            rgMask[0] = 0x7C00;
            rgMask[1] = 0x03E0;
            rgMask[2] = 0x001F;
        }
        else if (nBpp == 32)
        {
            rgMask[0] = 0x00FF0000;
            rgMask[1] = 0x0000FF00;
            rgMask[2] = 0x000000FF;
            // Only icons take the top byte as alpha by default; for a plain file it is ignored.
            rgMask[3] = bIcon ? 0xFF000000 : 0;
        }
    }
    const BitField fieldR(rgMask[0]), fieldG(rgMask[1]), fieldB(rgMask[2]), fieldA(rgMask[3]);
    const bool bAlpha = (nBpp == 16 || nBpp == 32) && rgMask[3] != 0;
    if (bAlpha && !img.AlphaCreate())
        return false;
    bool bAnyAlpha = false;
    for (uint32_t row = 0; row < nH; ++row)
    {
        // Kit rows run bottom-up, so in a 10-row top-down file the first row goes to row 9.
        const uint32_t y = bTopDown ? nH - 1 - row : row;
        const uint8_t* pSrc = pBits + size_t(row) * nStride;
        uint8_t* pDst = img.GetBits(y);
        if (nBpp == 24)
        {
            // Both sides hold B, G, R bytes, so the row is copied as it is, without its padding.
            std::memcpy(pDst, pSrc, size_t(nW) * 3);
            continue;
        }
        for (uint32_t x = 0; x < nW; ++x)
        {
            if (bIndexed)
            {
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit
                // 12: byte 1, shift 8 - 4 - 4 = 0, the low nibble.
                const uint32_t nBit = x * nBpp;
                const uint8_t nIndex = uint8_t((pSrc[nBit / 8] >> (8 - nBpp - nBit % 8)) & ((1u << nBpp) - 1));
                pDst[x] = nIndex;
                continue;
            }
            const uint32_t v = nBpp == 16 ? uint32_t(pSrc[2 * x] | (pSrc[2 * x + 1] << 8))
                                          : uint32_t(pSrc[4 * x]) | (uint32_t(pSrc[4 * x + 1]) << 8) |
                                                (uint32_t(pSrc[4 * x + 2]) << 16) | (uint32_t(pSrc[4 * x + 3]) << 24);
            pDst[3 * x] = fieldB.Get(v);
            pDst[3 * x + 1] = fieldG.Get(v);
            pDst[3 * x + 2] = fieldR.Get(v);
            if (bAlpha)
            {
                const uint8_t a = fieldA.Get(v);
                img.AlphaSet(x, y, a);
                bAnyAlpha |= a != 0;
            }
        }
    }
    // 32-bit files whose alpha bytes are all 0 mean "no alpha", not "invisible".
    if (bAlpha && !bAnyAlpha)
        img.AlphaDelete();
    // Must follow the all-zero alpha test above: an icon whose alpha was dropped there gets its
    // transparency from the mask. Real alpha wins over the mask, and a mask cut short is ignored
    // rather than failing the icon.
    if (bIcon)
    {
        const uint32_t nMaskStride = RowStride(nW, 1);
        const uint8_t* pMask = rd.Take(size_t(nMaskStride) * nH);
        if (pMask && !img.HasAlpha())
        {
            if (!img.AlphaCreate())
                return false;
            for (uint32_t y = 0; y < nH; ++y)
                for (uint32_t x = 0; x < nW; ++x)
                    if ((pMask[size_t(y) * nMaskStride + x / 8] >> (7 - x % 8)) & 1)
                        img.AlphaSet(x, y, 0);
        }
    }
    return true;
}

// Appends the 40 header bytes only. The height is a parameter, not taken from the image, because
// icons pass it doubled.
void PutInfoHeader(std::vector<uint8_t>& rg, uint32_t nWidth, uint32_t nHeight, uint32_t nBpp, uint32_t nColors,
                   uint32_t nImageBytes, const CKitImage& img)
{
    KitPutU32(rg, INFO_HEADER_BYTES);
    KitPutU32(rg, nWidth);
    KitPutU32(rg, nHeight);
    KitPutU16(rg, 1);
    KitPutU16(rg, nBpp);
    KitPutU32(rg, BI_RGB);
    KitPutU32(rg, nImageBytes);
    KitPutU32(rg, uint32_t(img.GetXDPI() / KIT_METRES_PER_INCH + 0.5));
    KitPutU32(rg, uint32_t(img.GetYDPI() / KIT_METRES_PER_INCH + 0.5));
    KitPutU32(rg, nColors);
    KitPutU32(rg, 0);
}
} // namespace

// Reads the 14-byte file header, then passes on its pixel offset, which must leave room for the
// smallest info header and lie within the data.
bool CKitBmp::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    if (rd.U16() != BMP_MAGIC)
        return false;
    rd.U32(); // file size, often wrong in real files
    rd.U32(); // reserved
    const uint32_t nBitsOffset = rd.U32();
    if (rd.Failed() || nBitsOffset < FILE_HEADER_BYTES + CORE_HEADER_BYTES || nBitsOffset > nSize)
        return false;
    return DecodeDib(rd, nBitsOffset, false, img);
}

// There is no file header, so offset 0 makes the pixels follow the palette directly.
bool CKitBmp::DecodeIconDib(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    return DecodeDib(rd, 0, true, img);
}

bool CKitBmp::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    // At least one entry is written for an indexed image, since a count of 0 in the header would
    // read back as a full palette.
    const uint32_t nColors = img.IsIndexed() ? std::max<uint32_t>(img.GetNumColors(), 1) : 0;
    const uint32_t nImageBytes = img.GetEffWidth() * img.GetHeight();
    // With 16 colours the pixels start at 14 + 40 + 64 = 118, counted from the first byte appended
    // here.
    const uint32_t nBitsOffset = FILE_HEADER_BYTES + INFO_HEADER_BYTES + nColors * 4;
    KitPutU16(rgOut, BMP_MAGIC);
    KitPutU32(rgOut, nBitsOffset + nImageBytes);
    KitPutU32(rgOut, 0);
    KitPutU32(rgOut, nBitsOffset);
    PutInfoHeader(rgOut, img.GetWidth(), img.GetHeight(), img.GetBpp(), nColors, nImageBytes, img);
    for (uint32_t i = 0; i < nColors; ++i)
    {
        const KIT_COLOR c = img.GetPaletteColor(uint8_t(i));
        rgOut.insert(rgOut.end(), {c.b, c.g, c.r, 0});
    }
    // The kit's rows are a BMP's rows: bottom-up, padded to 4 bytes.
    rgOut.insert(rgOut.end(), img.GetBits(0), img.GetBits(0) + nImageBytes);
    return true;
}

// Always writes 32-bit pixels, looking up palette colours, so the header announces no palette.
bool CKitBmp::EncodeIconDib(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    const uint32_t nMaskStride = RowStride(nWidth, 1);
    // The byte count covers colour and mask rows: 16 x 16 gives (64 + 4) x 16 = 1088.
    PutInfoHeader(rgOut, nWidth, nHeight * 2, 32, 0, (nWidth * 4 + nMaskStride) * nHeight, img);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const KIT_COLOR c = img.GetPixelColor(x, y);
            // The transparent index of a palette image is turned into alpha 0; the mask below
            // repeats the test so both agree.
            const bool bClear = img.IsIndexed() && img.GetPixelIndex(x, y) == img.GetTransIndex();
            rgOut.insert(rgOut.end(), {c.b, c.g, c.r, bClear ? uint8_t(0) : c.a});
        }
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        // A fresh zeroed row per line leaves opaque pixels and the padding at 0.
        std::vector<uint8_t> rgRow(nMaskStride, 0);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const bool bClear = img.GetPixelColor(x, y).a == 0 ||
                                (img.IsIndexed() && img.GetPixelIndex(x, y) == img.GetTransIndex());
            if (bClear)
                rgRow[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        rgOut.insert(rgOut.end(), rgRow.begin(), rgRow.end());
    }
    return true;
}
