// JPEGs with a thumbnail embedded in their EXIF block, built at run time for the thumbnail loaders' tests and
// benchmark (no GoogleTest here, so the benchmarks link it too).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CHalvicImage8;

namespace ExifThumbJpeg
{
// The image as JPEG bytes at the quality (4:2:0); empty on failure.
std::vector<uint8_t> Encode(const CHalvicImage8& img, int nQuality);
// Camera data written beside the F-number; zero or empty fields are left out.
struct CAMERA_DATA
{
    uint32_t nFNumberTenths = 0;
    uint32_t nExposureNum = 0; // exposure time in seconds, as a fraction
    uint32_t nExposureDen = 0;
    uint16_t nIso = 0;
    std::string szDateTime;      // "YYYY:MM:DD HH:MM:SS", the original shot time
    double dLatitude = 0.0;      // degrees, north positive; written with the longitude when bGps
    double dLongitude = 0.0;     // degrees, east positive
    bool bGps = false;
    // Further entries by tag number: ASCII texts (those of the first folder, as Make 271, and dates of the EXIF
    // folder, as DateTimeDigitized 36868), SHORTs and fractions of the EXIF folder (ExposureBiasValue 37380 is
    // written signed).
    struct FRACTION
    {
        uint16_t nTag;
        int32_t nNumerator;
        uint32_t nDenominator;
    };
    std::vector<std::pair<uint16_t, std::string>> rgTexts;
    std::vector<std::pair<uint16_t, uint16_t>> rgShorts;
    std::vector<FRACTION> rgFractions;
};
// The JPEG bytes with an APP1 EXIF block right after SOI holding an FNumber of nFNumberTenths / 10 and rgThumb (JPEG
// bytes, under 60 KB; none when empty) as the embedded thumbnail. Empty when the block cannot be built or does not fit a segment.
std::vector<uint8_t> WithThumbnail(const std::vector<uint8_t>& rgJpeg, const std::vector<uint8_t>& rgThumb,
                                   uint32_t nFNumberTenths);
// The same with the camera data's fields in the block.
std::vector<uint8_t> WithThumbnail(const std::vector<uint8_t>& rgJpeg, const std::vector<uint8_t>& rgThumb,
                                   const CAMERA_DATA& camera);
} // namespace ExifThumbJpeg
