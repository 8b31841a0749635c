// The kit's PNG reading on libpng (writing is in KitPngEncode.cpp). libpng reports errors by longjmp to png_jmpbuf,
// so each function keeps its C++ objects outside the jumped-over range and destroys the library state on both paths.
#include "Lib/ImageCore/Kit/KitPng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

namespace
{
constexpr int PNG_SIGNATURE_BYTES = 8;
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// Ancillary chunks (text, profiles) above this are refused instead of buffered; forged lengths otherwise make
// libpng allocate and touch up to 2 GB for a 57-byte file.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = png_alloc_size_t(8) << 20;

// At most this many ancillary chunks (text, sPLT, unknown) are kept; the rest are skipped.
constexpr png_uint_32 MAX_CACHED_CHUNKS = 1000;
constexpr size_t CHUNK_OVERHEAD = 12; // length, type, CRC

// Ancillary chunks the kit never uses: skipped unread, so compressed text or profiles (a decompression bomb of a
// few kilobytes) cost nothing.
const png_byte IGNORED_CHUNKS[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0tIME";
constexpr int IGNORED_CHUNK_COUNT = 10;

// Set on every read struct before the first byte is read.
void LimitReader(png_structp pPng)
{
    png_set_chunk_malloc_max(pPng, MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(pPng, MAX_CACHED_CHUNKS);
    png_set_user_limits(pPng, KIT_MAX_SIDE, KIT_MAX_SIDE);
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_NEVER, IGNORED_CHUNKS, IGNORED_CHUNK_COUNT);
}

uint32_t ChunkLength(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct MemReader
{
    const uint8_t* pData;
    size_t nSize;
    size_t nPos;
};

void OnRead(png_structp pPng, png_bytep pOut, png_size_t nLength)
{
    MemReader* pReader = static_cast<MemReader*>(png_get_io_ptr(pPng));
    if (nLength > pReader->nSize - pReader->nPos)
        png_error(pPng, "read past end");
    std::memcpy(pOut, pReader->pData + pReader->nPos, nLength);
    pReader->nPos += nLength;
}

void OnWarning(png_structp, png_const_charp)
{
}

// Errors go back to the caller's png_jmpbuf without a line on stderr.
void OnError(png_structp pPng, png_const_charp)
{
    png_longjmp(pPng, 1);
}

// Reads the header and picks the output layout: BGR, or BGRA when the file has any transparency.
bool ReadHeader(png_structp pPng, png_infop pInfo, const CKitImage& img, uint32_t& nWidth, uint32_t& nHeight,
                bool& bAlpha, int& nPasses)
{
    png_read_info(pPng, pInfo);
    nWidth = png_get_image_width(pPng, pInfo);
    nHeight = png_get_image_height(pPng, pInfo);
    if (!img.AcceptsSize(nWidth, nHeight))
        return false;
    const int nColorType = png_get_color_type(pPng, pInfo);
    bAlpha = (nColorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(pPng, pInfo, PNG_INFO_tRNS);
    png_set_expand(pPng);
    png_set_scale_16(pPng);
    if (!(nColorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(pPng);
    png_set_bgr(pPng);
    nPasses = png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    return png_get_rowbytes(pPng, pInfo) == size_t(nWidth) * (bAlpha ? 4 : 3);
}

// Decodes into pPixels (BGRA, top-down, 4 bytes a pixel) and then the kit image. pPixels is owned by the caller.
bool DecodePng(png_structp pPng, png_infop pInfo, std::vector<uint8_t>& rgPixels, std::vector<png_bytep>& rgRows,
               CKitImage& img)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    uint32_t nWidth = 0, nHeight = 0;
    bool bAlpha = false;
    int nPasses = 1;
    if (!ReadHeader(pPng, pInfo, img, nWidth, nHeight, bAlpha, nPasses))
        return false;
    if (!img.Create(nWidth, nHeight, 24, KIT_FORMAT_PNG) || (bAlpha && !img.AlphaCreate()))
        return false;
    const size_t nRowBytes = size_t(nWidth) * (bAlpha ? 4 : 3);
    if (bAlpha)
    {
        // Sized before any row is read; no C++ object is made from here to the end of the jump range.
        if (rgPixels.size() < nRowBytes * nHeight || rgRows.size() < nHeight)
            return false;
        for (uint32_t y = 0; y < nHeight; ++y)
            rgRows[y] = rgPixels.data() + nRowBytes * y;
    }
    else
    {
        if (rgRows.size() < nHeight)
            return false;
        for (uint32_t y = 0; y < nHeight; ++y)
            rgRows[y] = img.GetBits(nHeight - 1 - y);
    }
    png_read_image(pPng, rgRows.data());
    png_uint_32 nResX = 0, nResY = 0;
    int nUnit = 0;
    if (png_get_pHYs(pPng, pInfo, &nResX, &nResY, &nUnit) && nUnit == PNG_RESOLUTION_METER && nResX && nResY)
    {
        img.SetXDPI(uint32_t(nResX * KIT_METRES_PER_INCH + 0.5));
        img.SetYDPI(uint32_t(nResY * KIT_METRES_PER_INCH + 0.5));
    }
    if (bAlpha)
        for (uint32_t y = 0; y < nHeight; ++y)
        {
            const uint8_t* pSrc = rgRows[y];
            uint8_t* pDst = img.GetBits(nHeight - 1 - y);
            uint8_t* pAlpha = img.GetAlpha() + size_t(nHeight - 1 - y) * nWidth;
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                pDst[3 * x] = pSrc[4 * x];
                pDst[3 * x + 1] = pSrc[4 * x + 1];
                pDst[3 * x + 2] = pSrc[4 * x + 2];
                pAlpha[x] = pSrc[4 * x + 3];
            }
        }
    return true;
}

// Every chunk's length must fit in the data: libpng would otherwise allocate what a forged ancillary chunk
// claims (up to 2 GB for a 57-byte file) before finding the data short.
bool ChunksFitInData(const uint8_t* pData, size_t nSize)
{
    for (size_t nPos = PNG_SIGNATURE_BYTES; nPos + CHUNK_OVERHEAD <= nSize;)
    {
        const uint32_t nLength = ChunkLength(pData + nPos);
        if (nLength > nSize - nPos - CHUNK_OVERHEAD)
            return false;
        if (std::memcmp(pData + nPos + 4, "IEND", 4) == 0)
            return true;
        nPos += CHUNK_OVERHEAD + nLength;
    }
    return false;
}

// A read struct with its info struct; false, with nothing left allocated, when either cannot be made.
bool CreateReader(png_structp& pPng, png_infop& pInfo)
{
    pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    if (pInfo)
        return true;
    png_destroy_read_struct(&pPng, nullptr, nullptr);
    return false;
}

// The header is read once to size the buffers (outside the jump range), then the stream is decoded from the start.
bool PeekSize(const uint8_t* pData, size_t nSize, const CKitImage& img, uint32_t& nWidth, uint32_t& nHeight,
              bool& bAlpha)
{
    png_structp pPng;
    png_infop pInfo;
    if (!CreateReader(pPng, pInfo))
        return false;
    MemReader reader{pData, nSize, 0};
    bool bOk = false;
    if (!setjmp(png_jmpbuf(pPng)))
    {
        png_set_read_fn(pPng, &reader, OnRead);
        LimitReader(pPng);
        png_read_info(pPng, pInfo);
        nWidth = png_get_image_width(pPng, pInfo);
        nHeight = png_get_image_height(pPng, pInfo);
        bAlpha = (png_get_color_type(pPng, pInfo) & PNG_COLOR_MASK_ALPHA) || png_get_valid(pPng, pInfo, PNG_INFO_tRNS);
        // Deflate expands at most 1032 to 1; a file too small for its filtered rows is refused before the
        // picture is allocated.
        const uint64_t nRaw = uint64_t(nHeight) * (1 + uint64_t(png_get_rowbytes(pPng, pInfo)));
        bOk = img.AcceptsSize(nWidth, nHeight) && nRaw <= uint64_t(nSize) * MAX_DEFLATE_RATIO;
    }
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return bOk;
}

// The file's bytes up to and including the first image-data chunk's length and type: all that libpng reads for
// the header. Every chunk before it must fit in the file, so a forged length fails here instead of being
// allocated or skipped through by libpng.
bool ReadHead(FILE* pFile, std::vector<uint8_t>& rgHead)
{
    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return false;
    const long nFileSize = std::ftell(pFile);
    if (nFileSize < long(PNG_SIGNATURE_BYTES + CHUNK_OVERHEAD))
        return false;
    const uint64_t nSize = uint64_t(nFileSize);
    uint8_t rgChunk[8];
    if (std::fseek(pFile, 0, SEEK_SET) != 0 || std::fread(rgChunk, 1, 8, pFile) != 8 ||
        png_sig_cmp(rgChunk, 0, PNG_SIGNATURE_BYTES) != 0)
        return false;
    for (uint64_t nPos = PNG_SIGNATURE_BYTES; nPos + CHUNK_OVERHEAD <= nSize;)
    {
        if (std::fseek(pFile, long(nPos), SEEK_SET) != 0 || std::fread(rgChunk, 1, 8, pFile) != 8)
            return false;
        // The image data's own length does not matter here: a file cut inside it still has its header.
        if (std::memcmp(rgChunk + 4, "IDAT", 4) == 0)
        {
            rgHead.resize(size_t(nPos) + 8);
            return std::fseek(pFile, 0, SEEK_SET) == 0 &&
                   std::fread(rgHead.data(), 1, rgHead.size(), pFile) == rgHead.size();
        }
        const uint32_t nLength = ChunkLength(rgChunk);
        if (nLength > nSize - nPos - CHUNK_OVERHEAD || std::memcmp(rgChunk + 4, "IEND", 4) == 0)
            return false;
        nPos += CHUNK_OVERHEAD + nLength;
    }
    return false;
}

bool ProbeSize(const std::vector<uint8_t>& rgHead, uint32_t& nWidth, uint32_t& nHeight)
{
    png_structp pPng;
    png_infop pInfo;
    if (!CreateReader(pPng, pInfo))
        return false;
    MemReader reader{rgHead.data(), rgHead.size(), 0};
    bool bOk = false;
    if (!setjmp(png_jmpbuf(pPng)))
    {
        png_set_read_fn(pPng, &reader, OnRead);
        LimitReader(pPng);
        png_read_info(pPng, pInfo);
        nWidth = png_get_image_width(pPng, pInfo);
        nHeight = png_get_image_height(pPng, pInfo);
        bOk = nWidth != 0 && nHeight != 0;
    }
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return bOk;
}
} // namespace

bool CKitPng::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    if (!pData || nSize < PNG_SIGNATURE_BYTES || png_sig_cmp(pData, 0, PNG_SIGNATURE_BYTES) != 0)
        return false;
    uint32_t nWidth = 0, nHeight = 0;
    bool bAlpha = false;
    if (!ChunksFitInData(pData, nSize) || !PeekSize(pData, nSize, img, nWidth, nHeight, bAlpha))
        return false;
    std::vector<uint8_t> rgPixels(bAlpha ? size_t(nWidth) * 4 * nHeight : 0);
    std::vector<png_bytep> rgRows(nHeight);
    png_structp pPng;
    png_infop pInfo;
    if (!CreateReader(pPng, pInfo))
        return false;
    MemReader reader{pData, nSize, 0};
    png_set_read_fn(pPng, &reader, OnRead);
    LimitReader(pPng);
    const bool bOk = DecodePng(pPng, pInfo, rgPixels, rgRows, img);
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    if (!bOk)
        img.Destroy();
    return bOk;
}

bool CKitPng::DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth)
{
    if (!pszPath || !pHeight || !pWidth)
        return false;
    FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return false;
    std::vector<uint8_t> rgHead;
    bool bOk = false;
    try
    {
        bOk = ReadHead(pFile, rgHead);
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    std::fclose(pFile);
    uint32_t nWidth = 0, nHeight = 0;
    if (!bOk || !ProbeSize(rgHead, nWidth, nHeight))
        return false;
    *pHeight = uint16_t(nHeight & 0xFFFF);
    *pWidth = uint16_t(nWidth & 0xFFFF);
    return true;
}

