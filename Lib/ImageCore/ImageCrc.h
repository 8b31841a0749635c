// The CRC-32 of an image's pixels: a short fingerprint the program's log prints for a layer (when a dialog opens and
// ends) and tests compute on their own copy of a photo to tell that two images hold the same pixels.
#pragma once

#include <cstdint>

class CChannel8;
class CHalvicImage16;

// CRC-32 (zlib's, the one PNG uses) of the 16-bit pixels as they lie in memory, row after row, four channels each;
// the same for any two images of one size with the same pixels. 0 for an empty image.
uint32_t ImageCrc32(const CHalvicImage16& img);
// CRC-32 of a channel's samples row after row (a selection as the log prints it); 0 for a channel without a plane.
uint32_t ChannelCrc32(const CChannel8& ch);
