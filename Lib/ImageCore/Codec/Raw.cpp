// Camera raw development and embedded previews through LibRaw. The caller holds g_rawmutex; nothing here locks.
#include "Lib/ImageCore/Codec/Raw.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/RawExif.h"
#include "Lib/ImageCore/RawMutex.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <string>

namespace
{
// LibRaw's limit between its two file-stream kinds: files up to this size are read into memory.
constexpr long long RAW_MAX_BUFFERED = 0xFA00000;
constexpr int RAW_OUTPUT_ADOBE_RGB = 2;
constexpr int RAW_QUALITY_AHD = 3;
constexpr int RAW_HIGHLIGHT_CLIP = 0;
constexpr unsigned RAW_BITMAP_HEADER = 4;
constexpr int RAW_FLIP_SWAPS_SIDES = 4; // LibRaw's flip bit for a quarter turn
constexpr unsigned RAW_MAX_THUMB_BYTES = 64u << 20; // no embedded preview is larger; a bigger length is damage

// One processor for one operation; LibRaw's constructor can throw on memory shortage.
std::unique_ptr<LibRaw> NewProcessor()
{
    try
    {
        return std::make_unique<LibRaw>(0);
    }
    catch (...)
    {
        return nullptr;
    }
}

bool SupportedMultiByte(const wchar_t* pszPath, std::string& szPath)
{
    return WideToMultiByte(pszPath, szPath) && CRAW::IsFileSupported(szPath.c_str());
}
} // namespace

void CRAW::LockDCRaw(bool bLock)
{
    if (bLock)
        g_rawmutex.lock();
    else
        g_rawmutex.unlock();
}

bool CRAW::IsFileSupported(const char* pszPath)
{
    std::wstring szWide;
    return pszPath && MultiByteToWide(pszPath, szWide) && GetImageFileType(szWide.c_str()) == IMAGE_TYPE_RAW;
}

bool CRAW::DevelopRAW(const wchar_t* pszPath, CHalvicImage16* pImage)
{
    std::string szPath;
    return SupportedMultiByte(pszPath, szPath) && DevelopRawFile(szPath.c_str(), pImage);
}

bool CRAW::DevelopRawFile(const char* pszPath, CHalvicImage16* pImage)
{
    if (!pszPath || !pImage)
        return false;
    std::unique_ptr<LibRaw> pRaw = NewProcessor();
    if (!pRaw)
        return false;
    libraw_output_params_t& params = pRaw->imgdata.params;
    params.highlight = RAW_HIGHLIGHT_CLIP;
    params.use_auto_wb = 0;
    params.use_camera_wb = 1;
    params.output_color = RAW_OUTPUT_ADOBE_RGB;
    params.user_qual = RAW_QUALITY_AHD;
    try
    {
        if (pRaw->open_file(pszPath, RAW_MAX_BUFFERED) != LIBRAW_SUCCESS || pRaw->unpack() != LIBRAW_SUCCESS ||
            pRaw->dcraw_process() != LIBRAW_SUCCESS || !pRaw->imgdata.image)
            return false;
    }
    catch (...)
    {
        return false;
    }
    // The processed picture's size: processing stretches pictures of cameras with non-square pixels and records
    // the new size in the output size, not in the interpolation size. The output size is reported as the picture
    // will be shown; the orientation is not applied here, so a swap for a quarter turn is undone.
    int nOutWidth = 0, nOutHeight = 0, nColors = 0, nBps = 0;
    pRaw->get_mem_image_format(&nOutWidth, &nOutHeight, &nColors, &nBps);
    if (pRaw->imgdata.sizes.flip & RAW_FLIP_SWAPS_SIDES)
        std::swap(nOutWidth, nOutHeight);
    if (nOutWidth <= 0 || nOutHeight <= 0)
        return false;
    const uint32_t nWidth = uint32_t(nOutWidth);
    const uint32_t nHeight = uint32_t(nOutHeight);
    if (nWidth == 0 || nHeight == 0)
        return false;
    if (!pImage->Create(nWidth, nHeight))
        return false;
    const ushort(*pSrc)[4] = pRaw->imgdata.image;
    CPixel16* pDst = pImage->m_pBits;
    const size_t nTotal = size_t(nWidth) * nHeight;
    for (size_t i = 0; i < nTotal; ++i)
        pDst[i] = CPixel16(pSrc[i][0], pSrc[i][1], pSrc[i][2], 65535);
    pRaw->recycle();
    return true;
}

uint8_t* CRAW::LoadThumbnailData(const wchar_t* pszPath, unsigned* pSize, int* pFormat)
{
    std::string szPath;
    return SupportedMultiByte(pszPath, szPath) ? LoadThumbnailFile(szPath.c_str(), pSize, pFormat) : nullptr;
}

uint8_t* CRAW::LoadThumbnailFile(const char* pszPath, unsigned* pSize, int* pFormat)
{
    if (!pszPath || !pSize || !pFormat)
        return nullptr;
    std::unique_ptr<LibRaw> pRaw = NewProcessor();
    if (!pRaw)
        return nullptr;
    try
    {
        if (pRaw->open_file(pszPath, RAW_MAX_BUFFERED) != LIBRAW_SUCCESS || pRaw->unpack_thumb() != LIBRAW_SUCCESS)
            return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
    const libraw_thumbnail_t& thumb = pRaw->imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0 || thumb.tlength > RAW_MAX_THUMB_BYTES)
        return nullptr;
    int nFormat = RAW_THUMB_OTHER;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG)
        nFormat = RAW_THUMB_JPEG;
    else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP)
        nFormat = RAW_THUMB_BITMAP;
    // LibRaw's bitmap is bare R, G, B triples; its size goes in front so the block can be read on its own. A
    // bitmap whose length does not match its size stays bare and is refused by the bitmap reader.
    const bool bHeader = nFormat == RAW_THUMB_BITMAP && thumb.twidth > 0 && thumb.theight > 0 &&
                         uint64_t(thumb.twidth) * thumb.theight * 3 == thumb.tlength;
    const unsigned nHeader = bHeader ? RAW_BITMAP_HEADER : 0;
    uint8_t* pData = new (std::nothrow) uint8_t[thumb.tlength + nHeader];
    if (!pData)
    {
        pRaw->recycle();
        return nullptr;
    }
    if (bHeader)
    {
        pData[0] = uint8_t(thumb.twidth);
        pData[1] = uint8_t(thumb.twidth >> 8);
        pData[2] = uint8_t(thumb.theight);
        pData[3] = uint8_t(thumb.theight >> 8);
    }
    std::memcpy(pData + nHeader, thumb.thumb, thumb.tlength);
    *pSize = thumb.tlength + nHeader;
    *pFormat = nFormat;
    pRaw->recycle();
    return pData;
}

bool CRAW::LoadExifData(const wchar_t* pszPath, EXIF_INFO* pInfo)
{
    std::string szPath;
    return pInfo && SupportedMultiByte(pszPath, szPath) && LoadRawExifInfo(szPath.c_str(), pInfo);
}
