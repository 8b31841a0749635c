// The kit's GIF codec: decodes bytes into a kit image and encodes a kit image into bytes. Every length, count and
// offset of the input is checked before use; bad or truncated input gives false, never a crash.
#pragma once

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKitGif
{
public:
    // False for bytes that are not a complete, supported GIF picture within the kit's size limit.
    static bool Decode(const uint8_t* pData, size_t nSize, CKitImage& img);
    // Appends the file's bytes to rgOut; false when the image cannot be written in this format.
    static bool Encode(const CKitImage& img, std::vector<uint8_t>& rgOut);
};
