// giflib behind the kit's GIF calls. Reading gives the first picture on the logical screen as an 8-bit image with
// its palette and transparent index (pixels outside the picture take the transparent or background index).
// Writing keeps a palette image's indices; a true-colour image gets an exact palette when it has at most 255
// colours, else a fixed 6x7x6 colour cube; alpha below half becomes the transparent index.
#include "Lib/ImageCore/Kit/KitGif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include <gif_lib.h>

namespace
{
constexpr uint8_t GCE_TRANSPARENT_FLAG = 0x01;
constexpr int GCE_BYTES = 4;
constexpr uint8_t HALF_ALPHA = 128;
constexpr int CUBE_R = 6, CUBE_G = 7, CUBE_B = 6;
// Extension blocks before the first picture are skipped; a stream of nothing but extensions is cut off here.
constexpr int MAX_RECORDS = 100000;
// An LZW code of at least 12 bits late in a stream yields at most 4096 pixels, so no real GIF holds more than
// 4096 pixels a byte; a few forged bytes cannot ask for a giant screen.
constexpr uint64_t MAX_PIXELS_PER_BYTE = 4096;
// The longest string an LZW code can stand for (the dictionary's size).
constexpr uint64_t MAX_LZW_STRING = 4096;
const int INTERLACE_START[4] = {0, 4, 2, 1};
const int INTERLACE_STEP[4] = {8, 8, 4, 2};

struct MemReader
{
    const uint8_t* pData;
    size_t nSize;
    size_t nPos;
};

int OnRead(GifFileType* pGif, GifByteType* pOut, int nLength)
{
    MemReader* pReader = static_cast<MemReader*>(pGif->UserData);
    const size_t n = std::min<size_t>(size_t(std::max(nLength, 0)), pReader->nSize - pReader->nPos);
    std::memcpy(pOut, pReader->pData + pReader->nPos, n);
    pReader->nPos += n;
    return int(n);
}

int OnWrite(GifFileType* pGif, const GifByteType* pData, int nLength)
{
    std::vector<uint8_t>* pOut = static_cast<std::vector<uint8_t>*>(pGif->UserData);
    try
    {
        pOut->insert(pOut->end(), pData, pData + std::max(nLength, 0));
    }
    catch (const std::bad_alloc&)
    {
        return 0; // giflib reports a write error
    }
    return nLength;
}

// Bytes of LZW data in the sub-blocks starting at nPos, up to the terminating empty block or the end of the data.
uint64_t CountLzwBytes(const uint8_t* pData, size_t nSize, size_t nPos)
{
    uint64_t nBytes = 0;
    while (nPos < nSize && pData[nPos] != 0)
    {
        const size_t nBlock = pData[nPos];
        nBytes += std::min(nBlock, nSize - nPos - 1);
        nPos += 1 + nBlock;
    }
    return nBytes;
}

// The most pixels nBytes of LZW data can give. Every code takes at least nCodeSize + 1 bits, and the n-th code
// gives at most n pixels (each code's string is at most one pixel longer than the longest before it), never more
// than the dictionary's longest string. A flat picture comes close to this; a forged size does not.
uint64_t MaxLzwPixels(uint64_t nBytes, int nCodeSize)
{
    const uint64_t nCodes = nBytes * 8 / uint64_t(std::max(nCodeSize, 1) + 1);
    if (nCodes <= MAX_LZW_STRING)
        return nCodes * (nCodes + 1) / 2;
    return MAX_LZW_STRING * (MAX_LZW_STRING + 1) / 2 + (nCodes - MAX_LZW_STRING) * MAX_LZW_STRING;
}

struct GifCloser
{
    void operator()(GifFileType* pGif) const
    {
        int nError = 0;
        DGifCloseFile(pGif, &nError);
    }
};

bool ReadFirstImage(GifFileType* pGif, const MemReader& reader, CKitImage& img)
{
    const size_t nSize = reader.nSize;
    const uint32_t nWidth = uint32_t(std::max(pGif->SWidth, 0));
    const uint32_t nHeight = uint32_t(std::max(pGif->SHeight, 0));
    if (!img.AcceptsSize(nWidth, nHeight) || uint64_t(nWidth) * nHeight > uint64_t(nSize) * MAX_PIXELS_PER_BYTE)
        return false;
    int nTrans = -1;
    for (int nRecords = 0; nRecords < MAX_RECORDS; ++nRecords)
    {
        GifRecordType nRecord;
        if (DGifGetRecordType(pGif, &nRecord) == GIF_ERROR)
            return false;
        if (nRecord == TERMINATE_RECORD_TYPE)
            return false;
        if (nRecord == EXTENSION_RECORD_TYPE)
        {
            int nCode = 0;
            GifByteType* pExt = nullptr;
            if (DGifGetExtension(pGif, &nCode, &pExt) == GIF_ERROR)
                return false;
            if (nCode == GRAPHICS_EXT_FUNC_CODE && pExt && pExt[0] >= GCE_BYTES)
                nTrans = (pExt[1] & GCE_TRANSPARENT_FLAG) ? pExt[4] : -1;
            while (pExt)
                if (DGifGetExtensionNext(pGif, &pExt) == GIF_ERROR)
                    return false;
            continue;
        }
        if (nRecord != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(pGif) == GIF_ERROR)
            return false;
        const GifImageDesc& desc = pGif->Image;
        const ColorMapObject* pMap = desc.ColorMap ? desc.ColorMap : pGif->SColorMap;
        if (!pMap || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            return false;
        // The picture's data follows its code size byte, which the descriptor read has just taken; a picture
        // larger than that data can hold is refused before the screen is allocated.
        const int nCodeSize = reader.nPos > 0 ? reader.pData[reader.nPos - 1] : 0;
        if (uint64_t(desc.Width) * uint64_t(desc.Height) >
            MaxLzwPixels(CountLzwBytes(reader.pData, reader.nSize, reader.nPos), nCodeSize))
            return false;
        if (!img.Create(nWidth, nHeight, 8, KIT_FORMAT_GIF))
            return false;
        const int nColors = std::min(pMap->ColorCount, 256);
        for (int i = 0; i < nColors; ++i)
            img.SetPaletteColor(uint8_t(i), pMap->Colors[i].Red, pMap->Colors[i].Green, pMap->Colors[i].Blue);
        img.SetNumColors(uint32_t(nColors));
        img.SetTransIndex(nTrans);
        const uint8_t nFill = uint8_t(nTrans >= 0 ? nTrans : pGif->SBackGroundColor);
        for (uint32_t y = 0; y < nHeight; ++y)
            std::memset(img.GetBits(y), nFill, nWidth);
        std::vector<GifPixelType> rgLine(size_t(desc.Width));
        const int nPasses = desc.Interlace ? 4 : 1;
        for (int nPass = 0; nPass < nPasses; ++nPass)
        {
            const int nStart = desc.Interlace ? INTERLACE_START[nPass] : 0;
            const int nStep = desc.Interlace ? INTERLACE_STEP[nPass] : 1;
            for (int row = nStart; row < desc.Height; row += nStep)
            {
                if (DGifGetLine(pGif, rgLine.data(), desc.Width) == GIF_ERROR)
                    return false;
                const int64_t y = int64_t(desc.Top) + row;
                if (y >= int64_t(nHeight))
                    continue;
                for (int x = 0; x < desc.Width && int64_t(desc.Left) + x < int64_t(nWidth); ++x)
                    img.SetPixelIndex(uint32_t(desc.Left + x), nHeight - 1 - uint32_t(y), rgLine[size_t(x)]);
            }
        }
        return true;
    }
    return false;
}

// Palette of a true-colour image: its exact colours when they fit, else the colour cube. rgIndex gets each
// pixel's index (stored-row order); nTrans is the transparent index or -1.
void BuildPalette(const CKitImage& img, std::vector<GifColorType>& rgPalette, std::vector<uint8_t>& rgIndex,
                  int& nTrans)
{
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    rgIndex.resize(size_t(nWidth) * nHeight);
    bool bAnyClear = false;
    std::unordered_map<uint32_t, uint8_t> mapColors;
    bool bExact = true;
    for (uint32_t y = 0; y < nHeight && bExact; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const KIT_COLOR c = img.GetPixelColor(x, y);
            if (c.a < HALF_ALPHA)
            {
                bAnyClear = true;
                continue;
            }
            const uint32_t nKey = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
            if (mapColors.count(nKey))
                continue;
            if (mapColors.size() >= 255)
            {
                bExact = false;
                break;
            }
            mapColors.emplace(nKey, uint8_t(rgPalette.size()));
            rgPalette.push_back(GifColorType{c.r, c.g, c.b});
        }
    if (!bExact)
    {
        rgPalette.clear();
        for (int r = 0; r < CUBE_R; ++r)
            for (int g = 0; g < CUBE_G; ++g)
                for (int b = 0; b < CUBE_B; ++b)
                    rgPalette.push_back(GifColorType{uint8_t(r * 255 / (CUBE_R - 1)), uint8_t(g * 255 / (CUBE_G - 1)),
                                                     uint8_t(b * 255 / (CUBE_B - 1))});
    }
    nTrans = bAnyClear ? int(rgPalette.size()) : -1;
    if (bAnyClear)
        rgPalette.push_back(GifColorType{0, 0, 0});
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const KIT_COLOR c = img.GetPixelColor(x, y);
            uint8_t nIndex = 0;
            if (c.a < HALF_ALPHA)
                nIndex = uint8_t(nTrans);
            else if (bExact)
                nIndex = mapColors[(uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b];
            else
                nIndex = uint8_t(((c.r * (CUBE_R - 1) + 127) / 255) * CUBE_G * CUBE_B +
                                 ((c.g * (CUBE_G - 1) + 127) / 255) * CUBE_B + (c.b * (CUBE_B - 1) + 127) / 255);
            rgIndex[size_t(y) * nWidth + x] = nIndex;
        }
}
} // namespace

bool CKitGif::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    MemReader reader{pData, nSize, 0};
    int nError = 0;
    std::unique_ptr<GifFileType, GifCloser> pGif(DGifOpen(&reader, OnRead, &nError));
    return pGif && ReadFirstImage(pGif.get(), reader, img);
}

bool CKitGif::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid() || img.GetWidth() > 0xFFFF || img.GetHeight() > 0xFFFF)
        return false;
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    std::vector<GifColorType> rgPalette;
    std::vector<uint8_t> rgIndex;
    int nTrans = -1;
    if (img.IsIndexed() && !img.HasAlpha())
    {
        for (uint32_t i = 0; i < std::max<uint32_t>(img.GetNumColors(), 1); ++i)
        {
            const KIT_COLOR c = img.GetPaletteColor(uint8_t(i));
            rgPalette.push_back(GifColorType{c.r, c.g, c.b});
        }
        rgIndex.resize(size_t(nWidth) * nHeight);
        for (uint32_t y = 0; y < nHeight; ++y)
            std::memcpy(rgIndex.data() + size_t(y) * nWidth, img.GetBits(y), nWidth);
        nTrans = img.GetTransIndex();
    }
    else
        BuildPalette(img, rgPalette, rgIndex, nTrans);
    // giflib wants a power-of-two palette.
    int nBits = 1;
    while ((1 << nBits) < int(rgPalette.size()))
        ++nBits;
    rgPalette.resize(size_t(1) << nBits, GifColorType{0, 0, 0});

    int nError = 0;
    GifFileType* pGif = EGifOpen(&rgOut, OnWrite, &nError);
    if (!pGif)
        return false;
    ColorMapObject* pMap = GifMakeMapObject(int(rgPalette.size()), rgPalette.data());
    bool bOk = pMap != nullptr;
    EGifSetGifVersion(pGif, true);
    bOk = bOk && EGifPutScreenDesc(pGif, int(nWidth), int(nHeight), nBits, 0, pMap) != GIF_ERROR;
    if (bOk && nTrans >= 0)
    {
        GifByteType rgGce[GCE_BYTES] = {GCE_TRANSPARENT_FLAG, 0, 0, GifByteType(nTrans)};
        bOk = EGifPutExtension(pGif, GRAPHICS_EXT_FUNC_CODE, GCE_BYTES, rgGce) != GIF_ERROR;
    }
    bOk = bOk && EGifPutImageDesc(pGif, 0, 0, int(nWidth), int(nHeight), false, nullptr) != GIF_ERROR;
    for (uint32_t y = 0; y < nHeight && bOk; ++y)
        bOk = EGifPutLine(pGif, rgIndex.data() + size_t(nHeight - 1 - y) * nWidth, int(nWidth)) != GIF_ERROR;
    GifFreeMapObject(pMap);
    if (EGifCloseFile(pGif, &nError) == GIF_ERROR)
        bOk = false;
    return bOk;
}
