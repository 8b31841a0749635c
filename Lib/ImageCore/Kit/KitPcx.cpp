// PCX reading and writing of our own: run-length coded planes of 1, 2, 4 or 8 bits (monochrome, CGA, EGA
// planar, 16-colour, 256-colour with the palette at the end, 24-bit and 32-bit). Writing gives 24-bit, 3 planes.
#include "Lib/ImageCore/Kit/KitPcx.h"

#include "Lib/ImageCore/Kit/KitByteReader.h"

#include <algorithm>

namespace
{
constexpr uint8_t PCX_MAGIC = 0x0A;
constexpr uint8_t PCX_VERSION_5 = 5;
constexpr uint8_t PCX_RLE = 1;
constexpr uint32_t HEADER_BYTES = 128;
constexpr uint32_t HEADER_PALETTE_OFFSET = 16;
constexpr uint32_t PALETTE_256_BYTES = 769; // marker 0x0C and 256 RGB triples
constexpr uint8_t PALETTE_256_MARKER = 0x0C;
// Both top bits set mark a run byte, whose low six bits hold the count, so one run covers at most
// 63 bytes.
constexpr uint8_t RLE_FLAG = 0xC0;
constexpr uint8_t RLE_COUNT_MASK = 0x3F;

// Decodes the run-length stream into nTotal bytes; runs may cross scan lines. False when the data ends first.
bool Unpack(CKitByteReader& rd, size_t nTotal, bool bRle, std::vector<uint8_t>& rgOut)
{
    // Decode has already bounded nTotal by the bytes left in the stream, so this allocation stays
    // in proportion to the file.
    rgOut.resize(nTotal);
    size_t n = 0;
    while (n < nTotal)
    {
        uint8_t b = rd.U8();
        if (rd.Failed())
            return false;
        size_t nCount = 1;
        if (bRle && (b & RLE_FLAG) == RLE_FLAG)
        {
            // A count of zero adds nothing to the output, yet two input bytes are consumed, so the
            // loop still ends when the data does.
            nCount = b & RLE_COUNT_MASK;
            b = rd.U8();
            if (rd.Failed())
                return false;
        }
        // A last run longer than the space left is clipped rather than refused, which keeps the
        // fill inside rgOut.
        nCount = std::min(nCount, nTotal - n);
        std::fill_n(rgOut.begin() + n, nCount, b);
        n += nCount;
    }
    return true;
}

// Expects nCount in 1..63, since it is ORed into the flag byte. A single value whose top two bits
// are set would read back as a run byte, so it is written as a run of one: 0xC5 once gives C1 C5,
// while 0x12 once gives just 12.
void PutRun(std::vector<uint8_t>& rg, uint8_t v, uint32_t nCount)
{
    if (nCount == 1 && (v & RLE_FLAG) != RLE_FLAG)
        rg.push_back(v);
    else
        rg.insert(rg.end(), {uint8_t(RLE_FLAG | nCount), v});
}
} // namespace

// Checks the header, unpacks all planes into one buffer, and only then creates the image, so a bad
// header or a short stream fails before Create. Pixels are set next and the palette last.
bool CKitPcx::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    const uint8_t* pHead = rd.Take(HEADER_BYTES);
    if (!pHead || pHead[0] != PCX_MAGIC || pHead[2] > PCX_RLE)
        return false;
    const bool bRle = pHead[2] == PCX_RLE;
    const uint32_t nBits = pHead[3];
    const uint32_t nXMin = pHead[4] | (pHead[5] << 8), nYMin = pHead[6] | (pHead[7] << 8);
    const uint32_t nXMax = pHead[8] | (pHead[9] << 8), nYMax = pHead[10] | (pHead[11] << 8);
    const uint32_t nXDpi = pHead[12] | (pHead[13] << 8), nYDpi = pHead[14] | (pHead[15] << 8);
    const uint32_t nPlanes = pHead[65];
    const uint32_t nLineBytes = pHead[66] | (pHead[67] << 8);
    if (nXMax < nXMin || nYMax < nYMin)
        return false;
    // The header's corners are inclusive: 0 to 639 is 640 pixels.
    const uint32_t nWidth = nXMax - nXMin + 1, nHeight = nYMax - nYMin + 1;
    if (!img.AcceptsSize(nWidth, nHeight))
        return false;
    const bool bTrue = nBits == 8 && (nPlanes == 3 || nPlanes == 4);
    const bool bIndexed = (nBits == 8 && nPlanes == 1) || (nBits == 1 && nPlanes >= 1 && nPlanes <= 4) ||
                          ((nBits == 2 || nBits == 4) && nPlanes == 1);
    // A line may be padded but must hold every pixel: 10 pixels at 1 bit need 2 bytes. The pixel
    // loop below relies on this to stay inside each plane's line.
    if ((!bTrue && !bIndexed) || nLineBytes < (uint64_t(nWidth) * nBits + 7) / 8)
        return false;
    // A run of two bytes gives at most 63 bytes, so the file bounds the picture before anything is allocated.
    const uint64_t nTotal = uint64_t(nLineBytes) * nPlanes * nHeight;
    if (nTotal > uint64_t(rd.Remaining()) * (bRle ? RLE_COUNT_MASK : 1))
        return false;
    std::vector<uint8_t> rgPlanes;
    if (!Unpack(rd, size_t(nTotal), bRle, rgPlanes))
        return false;
    if (!img.Create(nWidth, nHeight, bTrue ? 24 : 8, KIT_FORMAT_PCX))
        return false;
    if (nXDpi && nYDpi)
    {
        img.SetXDPI(nXDpi);
        img.SetYDPI(nYDpi);
    }
    if (bTrue && nPlanes == 4 && !img.AlphaCreate())
        return false;
    const size_t nLine = size_t(nLineBytes) * nPlanes;
    for (uint32_t row = 0; row < nHeight; ++row)
    {
        const uint8_t* pLine = rgPlanes.data() + nLine * row;
        // Kit rows run bottom-up while the file's run top-down.
        const uint32_t y = nHeight - 1 - row;
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            if (bTrue)
            {
                // Each line holds its planes one after another as red, green, blue and optionally
                // alpha, whereas the colour is filled blue first.
                KIT_COLOR c{pLine[2 * nLineBytes + x], pLine[nLineBytes + x], pLine[x],
                            nPlanes == 4 ? pLine[3 * nLineBytes + x] : uint8_t(255)};
                img.SetPixelColor(x, y, c, true);
                continue;
            }
            uint32_t nIndex = 0;
            if (nBits == 1)
                for (uint32_t p = 0; p < nPlanes; ++p)
                    nIndex |= ((pLine[p * nLineBytes + x / 8] >> (7 - x % 8)) & 1u) << p;
            else
            {
                // Pixels are packed from the high bits down. With 2 bits and x = 5, nBit is 10, so
                // byte 1 is shifted right by 4 and masked with 3.
                const uint32_t nBit = x * nBits;
                nIndex = (pLine[nBit / 8] >> (8 - nBits - nBit % 8)) & ((1u << nBits) - 1);
            }
            img.SetPixelIndex(x, y, uint8_t(nIndex));
        }
    }
    if (bTrue)
        return true;
    if (nBits == 8)
    {
        // The 256-colour palette follows the pixels at the very end; without it the picture is grey.
        if (nSize >= HEADER_BYTES + PALETTE_256_BYTES && pData[nSize - PALETTE_256_BYTES] == PALETTE_256_MARKER)
        {
            const uint8_t* pPal = pData + nSize - PALETTE_256_BYTES + 1;
            for (uint32_t i = 0; i < 256; ++i)
                img.SetPaletteColor(uint8_t(i), pPal[3 * i], pPal[3 * i + 1], pPal[3 * i + 2]);
        }
        return true;
    }
    // At most 4 bits a pixel get here, so 16 colours at most, whose 48 palette bytes lie within
    // the header.
    const uint32_t nColors = 1u << (nBits * nPlanes);
    // Two-colour pictures ignore the header palette and are always black and white.
    if (nColors == 2)
    {
        img.SetPaletteColor(0, 0, 0, 0);
        img.SetPaletteColor(1, 255, 255, 255);
    }
    else
        for (uint32_t i = 0; i < nColors; ++i)
        {
            const uint8_t* p = pHead + HEADER_PALETTE_OFFSET + 3 * i;
            img.SetPaletteColor(uint8_t(i), p[0], p[1], p[2]);
        }
    img.SetNumColors(nColors);
    return true;
}

// Appends to rgOut, keeping what it already holds; the refusals come before anything is written.
// Pixels are read as colours, so indexed images also come out as three planes, and alpha is
// dropped.
bool CKitPcx::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    if (nWidth > 0xFFFF || nHeight > 0xFFFF)
        return false;
    const uint32_t nLineBytes = (nWidth + 1) & ~1u; // even, as the format asks
    std::vector<uint8_t> rgHead(HEADER_BYTES, 0);
    rgHead[0] = PCX_MAGIC;
    rgHead[1] = PCX_VERSION_5;
    rgHead[2] = PCX_RLE;
    rgHead[3] = 8;
    // The far corner is inclusive, hence the minus one; the near corner stays at the zeros the
    // header was filled with.
    rgHead[8] = uint8_t(nWidth - 1);
    rgHead[9] = uint8_t((nWidth - 1) >> 8);
    rgHead[10] = uint8_t(nHeight - 1);
    rgHead[11] = uint8_t((nHeight - 1) >> 8);
    const uint32_t nXDpi = std::min<uint32_t>(img.GetXDPI(), 0xFFFF), nYDpi = std::min<uint32_t>(img.GetYDPI(), 0xFFFF);
    rgHead[12] = uint8_t(nXDpi);
    rgHead[13] = uint8_t(nXDpi >> 8);
    rgHead[14] = uint8_t(nYDpi);
    rgHead[15] = uint8_t(nYDpi >> 8);
    rgHead[65] = 3;
    rgHead[66] = uint8_t(nLineBytes);
    rgHead[67] = uint8_t(nLineBytes >> 8);
    rgHead[68] = 1; // colour palette info
    rgOut.insert(rgOut.end(), rgHead.begin(), rgHead.end());
    // For an odd width the last byte is never assigned, so the padding stays zero.
    std::vector<uint8_t> rgPlane(nLineBytes, 0);
    for (uint32_t row = 0; row < nHeight; ++row)
        for (int nChannel = 2; nChannel >= 0; --nChannel) // planes R, G, B
        {
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                const KIT_COLOR c = img.GetPixelColor(x, nHeight - 1 - row);
                rgPlane[x] = nChannel == 2 ? c.r : nChannel == 1 ? c.g : c.b;
            }
            // Runs restart for each plane of each row, so none crosses a line. 100 equal bytes v
            // split into 63 and 37, written FF v E5 v.
            for (uint32_t x = 0; x < nLineBytes;)
            {
                uint32_t n = 1;
                while (x + n < nLineBytes && n < RLE_COUNT_MASK && rgPlane[x + n] == rgPlane[x])
                    ++n;
                PutRun(rgOut, rgPlane[x], n);
                x += n;
            }
        }
    return true;
}
