// WBMP (type 0) reading and writing of our own: 1 bit a pixel, 1 white, rows top-down padded to bytes. Pictures
// decode to 8-bit images with a black-and-white palette; writing thresholds lightness at half.
#include "Lib/ImageCore/Kit/KitWbmp.h"

#include "Lib/ImageCore/Kit/KitByteReader.h"

namespace
{
// Multi-byte integers: 7 bits a byte, high bit set on all but the last. More than 4 bytes cannot be a valid size.
constexpr int MAX_MB_BYTES = 4;
constexpr int LIGHT_THRESHOLD = 128;

bool ReadMultiByte(CKitByteReader& rd, uint32_t& nValue)
{
    nValue = 0;
    for (int i = 0; i < MAX_MB_BYTES; ++i)
    {
        const uint8_t b = rd.U8();
        if (rd.Failed())
            return false;
        nValue = (nValue << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void PutMultiByte(std::vector<uint8_t>& rg, uint32_t v)
{
    uint8_t rgTmp[5];
    int n = 0;
    do
    {
        rgTmp[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        rg.push_back(uint8_t(rgTmp[--n] | 0x80));
    rg.push_back(rgTmp[0]);
}
} // namespace

bool CKitWbmp::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    CKitByteReader rd(pData, nSize);
    uint32_t nType = 0, nWidth = 0, nHeight = 0;
    if (!ReadMultiByte(rd, nType) || nType != 0)
        return false;
    const uint8_t nFixHeader = rd.U8();
    if (rd.Failed() || nFixHeader != 0)
        return false;
    if (!ReadMultiByte(rd, nWidth) || !ReadMultiByte(rd, nHeight) || !img.AcceptsSize(nWidth, nHeight))
        return false;
    const size_t nStride = (size_t(nWidth) + 7) / 8;
    const uint8_t* pBits = rd.Take(nStride * nHeight);
    if (!pBits || !img.Create(nWidth, nHeight, 8, KIT_FORMAT_WBMP))
        return false;
    img.SetPaletteColor(0, 0, 0, 0);
    img.SetPaletteColor(1, 255, 255, 255);
    img.SetNumColors(2);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            img.SetPixelIndex(x, nHeight - 1 - y, (pBits[y * nStride + x / 8] >> (7 - x % 8)) & 1);
    return true;
}

bool CKitWbmp::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    PutMultiByte(rgOut, 0);
    rgOut.push_back(0);
    PutMultiByte(rgOut, nWidth);
    PutMultiByte(rgOut, nHeight);
    const size_t nStride = (size_t(nWidth) + 7) / 8;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        std::vector<uint8_t> rgRow(nStride, 0);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const KIT_COLOR c = img.GetPixelColor(x, nHeight - 1 - y);
            if ((c.r * 3 + c.g * 6 + c.b) / 10 >= LIGHT_THRESHOLD)
                rgRow[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        rgOut.insert(rgOut.end(), rgRow.begin(), rgRow.end());
    }
    return true;
}
