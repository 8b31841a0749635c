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
// Used for the data object and for every exif_set_ call, because libexif stores entry values as
// raw bytes in the object's order. If the two differed, a reader would see the numbers
// byte-swapped.
constexpr ExifByteOrder ORDER = EXIF_BYTE_ORDER_INTEL;
constexpr uint32_t GPS_SECOND_SCALE = 100;

// A new entry of the tag in the folder, initialised to the tag's default; null when libexif cannot make one.
ExifEntry* AddEntry(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = exif_entry_new();
    if (!pEntry)
        return nullptr;
    exif_content_add_entry(pData->ifd[ifd], pEntry);
    // Has to follow exif_content_add_entry: libexif takes the byte order from the entry's parent
    // folder and does nothing for an entry without one.
    exif_entry_initialize(pEntry, tag);
    exif_entry_unref(pEntry); // the folder holds it
    return pEntry;
}

// An entry whose data the caller sizes (the GPS tags have no defaults in libexif).
ExifEntry* AddSizedEntry(ExifData* pData, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned nComponents)
{
    ExifEntry* pEntry = exif_entry_new();
    if (!pEntry)
        return nullptr;
    pEntry->tag = tag;
    pEntry->format = format;
    pEntry->components = nComponents;
    pEntry->size = exif_format_get_size(format) * nComponents;
    // Allocated with calloc since libexif's default allocator releases entry data with free. The
    // zero fill also ends the ASCII entries, whose callers copy the text without its terminator.
    // Three rationals of 8 bytes give 24.
    pEntry->data = static_cast<unsigned char*>(std::calloc(1, pEntry->size));
    exif_content_add_entry(pData->ifd[ifd], pEntry);
    exif_entry_unref(pEntry);
    return pEntry->data ? pEntry : nullptr;
}

// Degrees as the three rationals degrees, minutes, hundredths of seconds, with the hemisphere letter.
void AddGpsCoordinate(ExifData* pData, ExifTag refTag, ExifTag tag, double dDegrees, char cPositive, char cNegative)
{
    // Two components: the letter and the zero already behind it. The sign goes only here, since
    // the rationals below are unsigned; 0 degrees counts as positive.
    if (ExifEntry* pRef = AddSizedEntry(pData, EXIF_IFD_GPS, refTag, EXIF_FORMAT_ASCII, 2))
        pRef->data[0] = static_cast<unsigned char>(dDegrees >= 0 ? cPositive : cNegative);
    ExifEntry* pValue = AddSizedEntry(pData, EXIF_IFD_GPS, tag, EXIF_FORMAT_RATIONAL, 3);
    if (!pValue)
        return;
    const double dAbs = dDegrees < 0 ? -dDegrees : dDegrees;
    const uint32_t nDeg = uint32_t(dAbs);
    const double dMinutes = (dAbs - nDeg) * 60.0;
    const uint32_t nMin = uint32_t(dMinutes);
    // Rounded to the nearest hundredth, where degrees and minutes are cut off. For 48.14 degrees:
    // 48, then 0.14 * 60 = 8.4 gives 8 minutes, and 0.4 * 60 * 100 gives 2400, stored as 2400/100
    // seconds.
    const uint32_t nSec = uint32_t((dMinutes - nMin) * 60.0 * GPS_SECOND_SCALE + 0.5);
    const unsigned nSize = exif_format_get_size(EXIF_FORMAT_RATIONAL);
    exif_set_rational(pValue->data, ORDER, ExifRational{nDeg, 1});
    exif_set_rational(pValue->data + nSize, ORDER, ExifRational{nMin, 1});
    exif_set_rational(pValue->data + 2 * nSize, ORDER, ExifRational{nSec, GPS_SECOND_SCALE});
}

// The folder of a further entry: the image's own tags (below 0x8000, and Copyright) belong to the first folder, the
// camera's to the EXIF folder.
ExifIfd FolderOf(uint16_t nTag)
{
    // The keywords (0xCF61) live in the first folder, where the program's metadata writer puts them.
    return nTag < 0x8000 || nTag == EXIF_TAG_COPYRIGHT || nTag == 0xCF61 ? EXIF_IFD_0 : EXIF_IFD_EXIF;
}

// Turns each field that is set into one entry and passes over one that cannot be made, without
// reporting it. The byte order of pData must already be ORDER.
void AddCameraData(ExifData* pData, const ExifThumbJpeg::CAMERA_DATA& camera)
{
    if (camera.nFNumberTenths != 0)
        if (ExifEntry* pEntry = AddEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER))
            exif_set_rational(pEntry->data, ORDER, ExifRational{camera.nFNumberTenths, 10});
    // The denominator decides whether there is an entry, so a fraction over zero is not written
    // here; 1 and 250 give 1/250 s.
    if (camera.nExposureDen != 0)
        if (ExifEntry* pEntry = AddEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME))
            exif_set_rational(pEntry->data, ORDER, ExifRational{camera.nExposureNum, camera.nExposureDen});
    if (camera.nIso != 0)
        if (ExifEntry* pEntry = AddSizedEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, 1))
            exif_set_short(pEntry->data, ORDER, camera.nIso);
    // The component count of an ASCII entry includes the terminating zero, so the 19 characters of
    // a full date and time make 20 components.
    if (!camera.szDateTime.empty())
        if (ExifEntry* pEntry = AddSizedEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII,
                                              unsigned(camera.szDateTime.size() + 1)))
            std::memcpy(pEntry->data, camera.szDateTime.c_str(), camera.szDateTime.size());
    for (const auto& text : camera.rgTexts)
        if (ExifEntry* pEntry = AddSizedEntry(pData, FolderOf(text.first), ExifTag(text.first), EXIF_FORMAT_ASCII,
                                              unsigned(text.second.size() + 1)))
            std::memcpy(pEntry->data, text.second.c_str(), text.second.size());
    for (const auto& value : camera.rgShorts)
        if (ExifEntry* pEntry = AddSizedEntry(pData, FolderOf(value.first), ExifTag(value.first), EXIF_FORMAT_SHORT, 1))
            exif_set_short(pEntry->data, ORDER, value.second);
    for (const ExifThumbJpeg::CAMERA_DATA::FRACTION& f : camera.rgFractions)
    {
        // The exposure bias can be negative: -1 over 3 stays -1/3 as SRATIONAL, while the unsigned
        // form would turn the numerator into 4294967295. The fractions go to the EXIF folder
        // whatever their tag, unlike the texts and shorts, which ask FolderOf.
        const bool bSigned = f.nTag == EXIF_TAG_EXPOSURE_BIAS_VALUE;
        ExifEntry* pEntry = AddSizedEntry(pData, EXIF_IFD_EXIF, ExifTag(f.nTag),
                                          bSigned ? EXIF_FORMAT_SRATIONAL : EXIF_FORMAT_RATIONAL, 1);
        if (pEntry && bSigned)
            exif_set_srational(pEntry->data, ORDER, ExifSRational{f.nNumerator, int32_t(f.nDenominator)});
        else if (pEntry)
            exif_set_rational(pEntry->data, ORDER, ExifRational{uint32_t(f.nNumerator), f.nDenominator});
    }
    if (camera.bGps)
    {
        // The casts are needed because libexif defines the GPS tags as plain macros, not as
        // ExifTag members: their numbers overlap those of the interoperability tags.
        AddGpsCoordinate(pData, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), ExifTag(EXIF_TAG_GPS_LATITUDE),
                         camera.dLatitude, 'N', 'S');
        AddGpsCoordinate(pData, ExifTag(EXIF_TAG_GPS_LONGITUDE_REF), ExifTag(EXIF_TAG_GPS_LONGITUDE),
                         camera.dLongitude, 'E', 'W');
    }
}
} // namespace

std::vector<uint8_t> ExifThumbJpeg::Encode(const CHalvicImage8& img, int nQuality)
{
    CImageCodec codec;
    uint8_t* pJpeg = nullptr;
    unsigned nJpeg = 0;
    if (!codec.SaveJpegFileMem(&pJpeg, &nJpeg, &img, nQuality))
        return {};
    // The codec hands over a new[] buffer, so the bytes are copied out before it is released here.
    std::vector<uint8_t> rg(pJpeg, pJpeg + nJpeg);
    delete[] pJpeg;
    return rg;
}

// Forwards to the overload below with only the F-number set; 28 is written as 28/10, and 0 leaves
// the entry out.
std::vector<uint8_t> ExifThumbJpeg::WithThumbnail(const std::vector<uint8_t>& rgJpeg,
                                                  const std::vector<uint8_t>& rgThumb, uint32_t nFNumberTenths)
{
    CAMERA_DATA camera;
    camera.nFNumberTenths = nFNumberTenths;
    return WithThumbnail(rgJpeg, rgThumb, camera);
}

std::vector<uint8_t> ExifThumbJpeg::WithThumbnail(const std::vector<uint8_t>& rgJpeg,
                                                  const std::vector<uint8_t>& rgThumb, const CAMERA_DATA& camera)
{
    // The input must begin with SOI (FF D8), because the end of this function drops these two
    // bytes and writes its own.
    if (rgJpeg.size() < 2 || rgJpeg[0] != 0xFF || rgJpeg[1] != 0xD8)
        return {};
    ExifData* pData = exif_data_new();
    if (!pData)
        return {};
    // Set before the first entry is added, so that entries are initialised and filled in the same
    // order.
    exif_data_set_byte_order(pData, ORDER);
    AddCameraData(pData, camera);
    // libexif frees the thumbnail with the data object.
    if (!rgThumb.empty())
        pData->data = static_cast<unsigned char*>(std::malloc(rgThumb.size()));
    if (pData->data)
    {
        std::memcpy(pData->data, rgThumb.data(), rgThumb.size());
        pData->size = unsigned(rgThumb.size());
    }
    unsigned char* pExif = nullptr;
    unsigned int nExif = 0;
    // libexif puts the "Exif" identifier and its two zero bytes at the start of the output, so the
    // result is the complete APP1 payload. The buffer comes from malloc and is ours to free, on
    // the failure path too.
    exif_data_save_data(pData, &pExif, &nExif);
    exif_data_unref(pData);
    if (!pExif || nExif == 0 || nExif > MAX_SEGMENT_PAYLOAD)
    {
        std::free(pExif);
        return {};
    }
    // SOI, the APP1 marker and the length, high byte first and counting its own two bytes. A block
    // of 1000 bytes gives 1002, written as 03 EA; the size check above keeps the sum within 16
    // bits.
    std::vector<uint8_t> rgOut = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t((nExif + 2) >> 8), uint8_t(nExif + 2)};
    rgOut.insert(rgOut.end(), pExif, pExif + nExif);
    std::free(pExif);
    // Goes on after the source's own SOI, so any segments it already had follow the new block
    // unchanged.
    rgOut.insert(rgOut.end(), rgJpeg.begin() + 2, rgJpeg.end());
    return rgOut;
}
