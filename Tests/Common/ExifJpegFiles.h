// JPEG files with a chosen EXIF block built at run time, file bytes, and reading EXIF back (codec and album tests).
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ExifJpegFiles
{
struct TEST_EXIF
{
    int nOrientation = 0;   // 0: no entry
    int nColorSpace = -1;   // -1: no entry
    const char* pszMake = nullptr;
    bool bGps = false;      // latitude N 48/1 8/1 3000/100
    uint32_t nPixelX = 0;   // 0: no entry (LONG)
    uint32_t nPixelY = 0;
};

// The image as a baseline JPEG (4:2:0 at the quality) with an APP1 EXIF block right after SOI.
std::vector<uint8_t> MakeExifJpeg(const CHalvicImage8& img, int nQuality, const TEST_EXIF& exif);
bool WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgData);
std::wstring Wide(const std::string& sz);

// EXIF of a JPEG file read back.
struct READ_EXIF
{
    bool bFound = false;
    int nOrientation = 0;
    uint32_t nPixelX = 0, nPixelY = 0;
    std::vector<uint8_t> rgGpsLatitude; // raw bytes of the entry
};
READ_EXIF ReadExif(const std::string& szPath);
} // namespace ExifJpegFiles
