// The camera-raw module's calls into LibRaw (built into the module only). Each call makes its own LibRaw processor;
// the caller holds g_rawmutex.
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <libraw/libraw.h>

#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/Codec/RawModule.h"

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

bool Develop(const char* pszPath, RawPictureSink fnSink, void* pContext)
{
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
    if (!fnSink(pContext, uint32_t(nOutWidth), uint32_t(nOutHeight), pRaw->imgdata.image))
        return false;
    pRaw->recycle();
    return true;
}

uint8_t* LoadThumbnail(const char* pszPath, unsigned* pSize, int* pFormat)
{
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

bool ReadFacts(const char* pszPath, RAW_FACTS* pFacts)
{
    std::unique_ptr<LibRaw> pRaw = NewProcessor();
    if (!pRaw)
        return false;
    if (pRaw->open_file(pszPath, RAW_MAX_BUFFERED) != LIBRAW_SUCCESS)
        return false;
    const libraw_data_t& data = pRaw->imgdata;
    static_assert(sizeof(pFacts->szMake) == sizeof(data.idata.make) && sizeof(pFacts->szModel) == sizeof(data.idata.model),
                  "the texts are LibRaw's own size");
    std::memcpy(pFacts->szMake, data.idata.make, sizeof(pFacts->szMake));
    std::memcpy(pFacts->szModel, data.idata.model, sizeof(pFacts->szModel));
    pFacts->szMake[sizeof(pFacts->szMake) - 1] = 0;
    pFacts->szModel[sizeof(pFacts->szModel) - 1] = 0;
    pFacts->bFlashUsed = data.color.flash_used != 0;
    pFacts->fExposureBias = data.color.canon_ev;
    pFacts->fIsoSpeed = data.other.iso_speed;
    pFacts->fShutter = data.other.shutter;
    pFacts->fAperture = data.other.aperture;
    pFacts->fFocalLength = data.other.focal_len;
    pFacts->nWidth = data.sizes.width;
    pFacts->nHeight = data.sizes.height;
    static_assert(sizeof(pFacts->rgGps) == sizeof(data.other.gpsdata), "LibRaw's GPS words");
    std::memcpy(pFacts->rgGps, data.other.gpsdata, sizeof(pFacts->rgGps));
    pFacts->nTimestamp = data.other.timestamp;
    pRaw->recycle();
    return true;
}

const RAW_MODULE_CALLS CALLS = {&Develop, &LoadThumbnail, &ReadFacts};
} // namespace

extern "C" __attribute__((visibility("default"))) const RAW_MODULE_CALLS* TrevixRawModuleCalls()
{
    return &CALLS;
}
