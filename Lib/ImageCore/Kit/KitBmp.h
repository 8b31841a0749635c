// The kit's BMP codec: decodes bytes into a kit image and encodes a kit image into bytes. Every length, count and
// offset of the input is checked before use; bad or truncated input gives false, never a crash.
#pragma once

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKitBmp
{
public:
    // False for bytes that are not a complete, supported BMP picture within the kit's size limit.
    static bool Decode(const uint8_t* pData, size_t nSize, CKitImage& img);
    // Appends the file's bytes to rgOut; false when the image cannot be written in this format.
    static bool Encode(const CKitImage& img, std::vector<uint8_t>& rgOut);
    // A device-independent bitmap (info header, palette, pixels) without the file header, as icons hold it: the
    // header's height counts the colour rows and the 1-bit transparency mask that follows them, which becomes alpha.
    static bool DecodeIconDib(const uint8_t* pData, size_t nSize, CKitImage& img);
    // An icon's bitmap: 32-bit B, G, R, A rows and the 1-bit mask (set where alpha is 0), height doubled.
    static bool EncodeIconDib(const CKitImage& img, std::vector<uint8_t>& rgOut);
};
