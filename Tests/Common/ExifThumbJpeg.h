// JPEGs with a thumbnail embedded in their EXIF block, built at run time for the thumbnail loaders' tests and
// benchmark (no GoogleTest here, so the benchmarks link it too).
#pragma once

#include <cstdint>
#include <vector>

class CHalvicImage8;

namespace ExifThumbJpeg
{
// The image as JPEG bytes at the quality (4:2:0); empty on failure.
std::vector<uint8_t> Encode(const CHalvicImage8& img, int nQuality);
// The JPEG bytes with an APP1 EXIF block right after SOI holding an FNumber of nFNumberTenths / 10 and rgThumb (JPEG
// bytes, under 60 KB) as the embedded thumbnail. Empty when the block cannot be built or does not fit a segment.
std::vector<uint8_t> WithThumbnail(const std::vector<uint8_t>& rgJpeg, const std::vector<uint8_t>& rgThumb,
                                   uint32_t nFNumberTenths);
} // namespace ExifThumbJpeg
