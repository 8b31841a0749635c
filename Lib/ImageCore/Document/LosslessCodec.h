// The raster codec of the system's own files: packs 16-bit images, 8-bit images and 8-bit planes into records at
// the current position of an open file and reads them back from the current position (it never seeks). Records
// carry no tag: the container decides which record comes next. An instance keeps the work buffers of its last 8-bit
// image record from a 16-bit image for the next one (a store that writes many records keeps one instance, so the
// buffers are mapped once, not for every record); any thread may use its own instance.
//
// Record kinds: the 16-bit image record (12-bit luma, two 10-bit chroma values, 8-bit alpha a pixel: compact,
// not exact, but decoding, encoding and decoding again gives the first decoded pixels back exactly, so repeated
// undo steps never degrade a layer); the exact 16-bit image record (the pixels' four 16-bit values) and the exact
// channel record (the samples), both in packed blocks (ExactPack.h), for the page memory, whose file is read back
// only by the run that wrote it, on the same machine; the 8-bit image record (exact YUV bytes); the channel record
// (exact, deflated); the sparse V2 record (colour only where alpha is not 0).
//
// Readers check every stored size and length against the record's own limits and what the file still holds, and
// fail on a short read, a length that cannot belong to the record or a stream that does not decompress to exactly
// the expected size. Writers refuse images of 65536 pixels or more in either direction (sizes are stored in 16 bits).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Lib/ImageCore/CoreUtil.h"

class CHalvicImage8;
class CHalvicImage16;
class CChannel8;

// Largest width or height a record can hold.
constexpr uint32_t CODEC_MAX_SIDE = 65535;

class CLosslessCodec
{
public:
    CLosslessCodec();
    ~CLosslessCodec();
    CLosslessCodec(const CLosslessCodec&) = delete;
    CLosslessCodec& operator=(const CLosslessCodec&) = delete;

    // 16-bit image record of the whole image. False on an empty or oversized image or a failed write.
    bool Encode(const CHalvicImage16* pImage, FILE* pFile);
    // Reads a 16-bit image record; the image is created at the stored size.
    bool Decode(FILE* pFile, CHalvicImage16* pImage);

    // Exact 16-bit image record: width and height, then the pixels' four 16-bit values as four interleaved lanes
    // packed (ExactPack.h) on the helper pool; an opaque layer's alpha takes almost nothing. The image reads back bit
    // for bit. False on an empty or oversized image, a failed write or memory for the packing that cannot be had.
    bool EncodeExact(const CHalvicImage16* pImage, FILE* pFile);
    // Reads an exact 16-bit image record; the image is created at the stored size. A failed read leaves it empty.
    bool DecodeExact(FILE* pFile, CHalvicImage16* pImage);
    // Exact channel record: width and height (both 0 for a channel without a plane), then the samples packed
    // (ExactPack.h), unpacked on the helper pool.
    bool EncodeExactChannel(const CChannel8* pChannel, FILE* pFile);
    // Reads an exact channel record; a failed read leaves the channel without a plane.
    bool DecodeExactChannel(FILE* pFile, CChannel8* pChannel);

    // 8-bit image record of rect, which must lie inside the image; a non-zero nAlpha adds the alpha block.
    bool Encode(const CHalvicImage8* pImage, FILE* pFile, const CRectI& rect, uint8_t nAlpha);
    // Reads an 8-bit image record of rect's size into that rectangle of an existing image; false without reading
    // when the rectangle is empty or does not lie inside the image.
    bool Decode(FILE* pFile, CHalvicImage8* pImage, const CRectI& rect);

    // The image as 8-bit sRGB in an 8-bit image record; the alpha block is written when any alpha is below 255.
    bool EncodeAs8(const CHalvicImage16* pImage, FILE* pFile);
    // Frees the work buffers kept from the last EncodeAs8; the next one maps them again.
    void ReleaseBuffers();
    // Reads an 8-bit image record of the 16-bit image's current size and converts it (sRGB source) into it.
    bool DecodeAs8(FILE* pFile, CHalvicImage16* pImage);
    // The same into rect of the image (a record of rect's size); false without touching the image when the
    // rectangle is empty or does not lie inside it, or the record is bad.
    bool DecodeAs8(FILE* pFile, CHalvicImage16* pImage, const CRectI& rect);

    // Channel record; a channel without a plane is written as four zero bytes and reads back freed.
    bool EncodeChannel(const CChannel8* pChannel, FILE* pFile);
    bool DecodeChannel(FILE* pFile, CChannel8* pChannel);

    // Sparse record: with nAlpha 0 an 8-bit image record without alpha; otherwise the alpha plane and colour only
    // for pixels whose alpha is not 0.
    bool EncodeV2(const CHalvicImage8* pImage, FILE* pFile, const CRectI& rect, uint8_t nAlpha);
    bool DecodeV2(FILE* pFile, CHalvicImage8* pImage, const CRectI& rect);

    // The pixel word of one 16-bit pixel as Encode stores it, and the pixel a word reads back as (alpha 65535).
    // A pixel that some word reads back as exactly gets such a word, which makes decoding a fixed point.
    static uint32_t EncodeWord(int nR, int nG, int nB);
    static void DecodeWord(uint32_t nWord, int* pR, int* pG, int* pB);

private:
    struct CWorkBuffers;
    std::unique_ptr<CWorkBuffers> m_pBuffers;
};
