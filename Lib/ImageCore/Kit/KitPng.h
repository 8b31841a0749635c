// The kit's PNG codec: every PNG colour type decodes to 24 bits with an alpha plane when the file has
// transparency (16-bit samples are reduced to 8); encoding writes 24-bit RGB, RGBA with an alpha plane, or a palette.
#pragma once

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKitPng
{
public:
    // False for bytes that are not a complete PNG within the kit's size limit.
    static bool Decode(const uint8_t* pData, size_t nSize, CKitImage& img);
    static bool Encode(const CKitImage& img, std::vector<uint8_t>& rgOut);
    // Reads only the header of the file: true and height and width (low 16 bits of each) when both are non-zero;
    // otherwise false with both outputs untouched. Height comes first.
    static bool DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth);
};
