// One-layer PSD writer. Layout: header, empty colour-mode and resource sections, the layer and mask section (one
// layer: alpha, red, green, blue channels, raw), then the merged image (raw planes red, green, blue, alpha).
#include "Lib/ImageCore/Codec/PSDLayerSave.h"

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MbText.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{
constexpr uint32_t PSD_VERSION = 1;
constexpr uint32_t PSD_CHANNELS = 4;
constexpr uint32_t PSD_DEPTH = 8;
constexpr uint32_t PSD_MODE_RGB = 3;
constexpr uint32_t PSD_LAYER_COUNT_MERGED_ALPHA = 0xFFFF; // -1: the first alpha channel is the merged transparency
constexpr uint32_t PSD_CHANNEL_ALPHA = 0xFFFF;           // -1: transparency mask
constexpr uint8_t PSD_OPACITY = 255;
constexpr uint8_t PSD_FLAGS = 0x20;
constexpr uint32_t PSD_EXTRA_LENGTH = 60;   // mask length 4 + ranges length 4 + ranges 40 + name 6 + pad 6
constexpr uint32_t PSD_RANGES_LENGTH = 40;  // ten blending ranges of 4 bytes
constexpr uint8_t PSD_RANGE[4] = {0x00, 0x00, 0xFF, 0xFF};
constexpr char PSD_LAYER_NAME[] = "Layer";
constexpr uint32_t PSD_COMPRESSION_BYTES = 2;
constexpr uint32_t PSD_LAYER_DATA_START = 126; // first sample of channel 0 inside the layer block
constexpr uint32_t PSD_LAYER_BLOCK_SPARE = 374;
constexpr size_t PSD_FIXED_SECTIONS = 8;       // colour-mode and image-resource lengths

// Channel length: compression word, samples, one pad byte when the sample count is odd.
uint64_t ChannelLength(uint64_t n)
{
    return (n + PSD_COMPRESSION_BYTES + 1) & ~uint64_t(1);
}

bool SizeAllowed(const CHalvicImage8* pImage)
{
    return pImage && pImage->m_pBits && pImage->m_nWidth <= PSD_MAX_SIDE && pImage->m_nHeight <= PSD_MAX_SIDE;
}

void PutU32(uint8_t* p, uint32_t v)
{
    CPSDLayerSave::MAC_DWORD d;
    d = v;
    std::memcpy(p, d.rgBytes, 4);
}
} // namespace

CPSDLayerSave::MAC_WORD& CPSDLayerSave::MAC_WORD::operator=(uint32_t v)
{
    rgBytes[0] = uint8_t(v >> 8);
    rgBytes[1] = uint8_t(v);
    return *this;
}

CPSDLayerSave::MAC_DWORD& CPSDLayerSave::MAC_DWORD::operator=(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        rgBytes[i] = uint8_t(v >> (24 - 8 * i));
    return *this;
}

uint32_t CPSDLayerSave::MAC_DWORD::Get() const
{
    return uint32_t(rgBytes[0]) << 24 | uint32_t(rgBytes[1]) << 16 | uint32_t(rgBytes[2]) << 8 | rgBytes[3];
}

uint8_t* CPSDLayerSave::CreateLayerData(const CHalvicImage8* pImage, unsigned& nLength)
{
    if (!SizeAllowed(pImage))
        return nullptr;
    const uint64_t n = pImage->m_nTotalPixel;
    const uint64_t nL = ChannelLength(n);
    const uint64_t nBlock = 4 * n + PSD_LAYER_BLOCK_SPARE;
    uint8_t* pData = new (std::nothrow) uint8_t[nBlock];
    if (!pData)
        return nullptr;
    std::memset(pData, 0, nBlock);

    // Channels in the record's order: alpha, red, green, blue.
    uint8_t* pA = pData + PSD_LAYER_DATA_START;
    uint8_t* pR = pA + nL;
    uint8_t* pG = pR + nL;
    uint8_t* pB = pG + nL;
    const CPixel8* pSrc = pImage->m_pBits;
    for (uint64_t i = 0; i < n; ++i)
    {
        pA[i] = pSrc[i].a;
        pR[i] = pSrc[i].r;
        pG[i] = pSrc[i].g;
        pB[i] = pSrc[i].b;
    }

    PSD_LAYER_HEAD head;
    head.bottom = pImage->m_nHeight;
    head.right = pImage->m_nWidth;
    head.channels = PSD_CHANNELS;
    const uint32_t rgIds[4] = {PSD_CHANNEL_ALPHA, 0, 1, 2};
    for (int k = 0; k < 4; ++k)
    {
        head.rgChannels[k].id = rgIds[k];
        head.rgChannels[k].length = uint32_t(nL);
    }
    std::memcpy(head.szBlendSignature, "8BIM", 4);
    std::memcpy(head.szBlendKey, "norm", 4);
    head.nOpacity = PSD_OPACITY;
    head.nFlags = PSD_FLAGS;
    head.extraLength = PSD_EXTRA_LENGTH;
    head.rangesLength = PSD_RANGES_LENGTH;
    for (int i = 0; i < 10; ++i)
        std::memcpy(head.rgRanges + 4 * i, PSD_RANGE, 4);
    head.nNameLength = uint8_t(sizeof(PSD_LAYER_NAME) - 1);
    std::memcpy(head.szName, PSD_LAYER_NAME, sizeof(PSD_LAYER_NAME) - 1);

    PutU32(pData, uint32_t(4 * nL + 120));
    pData[4] = uint8_t(PSD_LAYER_COUNT_MERGED_ALPHA >> 8);
    pData[5] = uint8_t(PSD_LAYER_COUNT_MERGED_ALPHA);
    std::memcpy(pData + 6, &head, sizeof(head));
    nLength = unsigned(4 * nL + 124);
    return pData;
}

bool CPSDLayerSave::Save(const wchar_t* pszPath, const CHalvicImage16* pImage)
{
    std::string szPath;
    CHalvicImage8 img8;
    if (!pImage || !pImage->m_pBits || !WideToMultiByte(pszPath, szPath) ||
        !pImage->To8BitWithDither(&img8, COLOR_SPACE_SRGB))
        return false;
    unsigned nLayerLength = 0;
    uint8_t* pLayer = CreateLayerData(&img8, nLayerLength);
    if (!pLayer)
        return false;
    std::unique_ptr<uint8_t[]> ownLayer(pLayer);
    const size_t n = img8.m_nTotalPixel;

    // The whole file is built in memory and written once: header, two empty sections, section length, layer
    // data, empty global mask, compression, merged planes.
    const size_t nFile = sizeof(PSD_HEAD) + PSD_FIXED_SECTIONS + 4 + nLayerLength + 4 + PSD_COMPRESSION_BYTES + 4 * n;
    uint8_t* pFile = new (std::nothrow) uint8_t[nFile];
    if (!pFile)
        return false;
    std::unique_ptr<uint8_t[]> ownFile(pFile);
    std::memset(pFile, 0, nFile);
    PSD_HEAD head;
    head.version = PSD_VERSION;
    head.channels = PSD_CHANNELS;
    head.rows = img8.m_nHeight;
    head.columns = img8.m_nWidth;
    head.depth = PSD_DEPTH;
    head.mode = PSD_MODE_RGB;
    uint8_t* p = pFile;
    std::memcpy(p, &head, sizeof(head));
    p += sizeof(head) + PSD_FIXED_SECTIONS;
    PutU32(p, nLayerLength + 4);
    p += 4;
    std::memcpy(p, pLayer, nLayerLength);
    p += nLayerLength + 4 + PSD_COMPRESSION_BYTES;
    const CPixel8* pSrc = img8.m_pBits;
    for (size_t i = 0; i < n; ++i)
    {
        p[i] = pSrc[i].r;
        p[n + i] = pSrc[i].g;
        p[2 * n + i] = pSrc[i].b;
        p[3 * n + i] = pSrc[i].a;
    }
    return WriteFileReplacing(szPath.c_str(), pFile, nFile);
}
