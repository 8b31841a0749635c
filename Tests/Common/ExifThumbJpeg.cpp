// The EXIF block is made by libexif (its thumbnail is the data object's own field) and spliced in after SOI.
#include "Tests/Common/ExifThumbJpeg.h"

#include <cstdlib>
#include <cstring>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace
{
// Largest payload of one APP1 segment (its 16-bit length counts itself).
constexpr unsigned MAX_SEGMENT_PAYLOAD = 65533;
} // namespace

std::vector<uint8_t> ExifThumbJpeg::Encode(const CHalvicImage8& img, int nQuality)
{
    CImageCodec codec;
    uint8_t* pJpeg = nullptr;
    unsigned nJpeg = 0;
    if (!codec.SaveJpegFileMem(&pJpeg, &nJpeg, &img, nQuality))
        return {};
    std::vector<uint8_t> rg(pJpeg, pJpeg + nJpeg);
    delete[] pJpeg;
    return rg;
}

std::vector<uint8_t> ExifThumbJpeg::WithThumbnail(const std::vector<uint8_t>& rgJpeg,
                                                  const std::vector<uint8_t>& rgThumb, uint32_t nFNumberTenths)
{
    if (rgJpeg.size() < 2 || rgJpeg[0] != 0xFF || rgJpeg[1] != 0xD8)
        return {};
    ExifData* pData = exif_data_new();
    if (!pData)
        return {};
    exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* pEntry = exif_entry_new();
    exif_content_add_entry(pData->ifd[EXIF_IFD_EXIF], pEntry);
    exif_entry_initialize(pEntry, EXIF_TAG_FNUMBER);
    exif_set_rational(pEntry->data, EXIF_BYTE_ORDER_INTEL, ExifRational{nFNumberTenths, 10});
    exif_entry_unref(pEntry);
    // libexif frees the thumbnail with the data object.
    pData->data = static_cast<unsigned char*>(std::malloc(rgThumb.size()));
    if (pData->data)
    {
        std::memcpy(pData->data, rgThumb.data(), rgThumb.size());
        pData->size = unsigned(rgThumb.size());
    }
    unsigned char* pExif = nullptr;
    unsigned int nExif = 0;
    exif_data_save_data(pData, &pExif, &nExif);
    exif_data_unref(pData);
    if (!pExif || nExif == 0 || nExif > MAX_SEGMENT_PAYLOAD)
    {
        std::free(pExif);
        return {};
    }
    std::vector<uint8_t> rgOut = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t((nExif + 2) >> 8), uint8_t(nExif + 2)};
    rgOut.insert(rgOut.end(), pExif, pExif + nExif);
    std::free(pExif);
    rgOut.insert(rgOut.end(), rgJpeg.begin() + 2, rgJpeg.end());
    return rgOut;
}
