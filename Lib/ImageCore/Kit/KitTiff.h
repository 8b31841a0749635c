// The kit's TIFF codec: decodes bytes into a kit image and encodes a kit image into bytes. Every length, count and
// offset of the input is checked before use; bad or truncated input gives false, never a crash.
#pragma once

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKitTiff
{
public:
    // False for bytes that are not a complete, supported TIFF picture within the image's size limits, or whose
    // strips or tiles cannot hold the picture their directory declares.
    static bool Decode(const uint8_t* pData, size_t nSize, CKitImage& img);
    // Reads only the header and first directory of the file: true and height and width (low 16 bits of each) when
    // both are non-zero; otherwise false with both outputs untouched. Height comes first.
    static bool DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth);
    // Appends the file's bytes to rgOut; false when the image cannot be written in this format.
    static bool Encode(const CKitImage& img, std::vector<uint8_t>& rgOut);
};
