// The kit's JPEG codec on libjpeg: decoding (full, or DC-only where each 8x8 block is rebuilt from its DC
// coefficient alone, at full size or one pixel a block), a header-only size probe, and encoding with the image's
// quality, chroma-sampling switch and custom luminance table. Greyscale pictures decode to 8-bit images with a grey
// palette, the rest to 24 bits.
#pragma once

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CKitJpeg
{
public:
    // False for bytes that are not a complete JPEG within the kit's size limit (a truncated stream is refused).
    static bool Decode(const uint8_t* pData, size_t nSize, CKitImage& img);
    // Decodes a colour picture (three components, not CMYK) straight into pixels of four bytes (blue, green, red,
    // 255) with the samples Decode gives, under the same limits with nMaxSide for the kit's side limit. Once the
    // header is read, fnTarget(width, height) provides the top row, rows width * 4 bytes apart (null refuses the
    // picture); it may be left partly written when the stream then fails. NOT_COLOUR, without a call of fnTarget,
    // for grey and CMYK pictures, which Decode reads. TRUNCATED: the stream ended early after some rows decoded;
    // they are kept and the rows below are mid grey, as picture viewers show such a file.
    enum class DIRECT_RESULT
    {
        DONE,
        FAILED,
        NOT_COLOUR,
        TRUNCATED,
    };
    static DIRECT_RESULT DecodeBgra(const uint8_t* pData, size_t nSize, uint32_t nMaxSide,
                                    const std::function<uint8_t*(uint32_t, uint32_t)>& fnTarget);
    // Like Decode, with every block's samples set to 128 + ((c0 * q0) >> 3) clamped to 0..255 (c0 its DC
    // coefficient, q0 the DC quantiser, the shift rounding toward minus infinity) before colour conversion. The
    // result has the picture's full size; chroma is spread over its blocks without smoothing.
    static bool DecodeDCOnly(const uint8_t* pData, size_t nSize, CKitImage& img);
    // The same DC-only picture at 1/8 scale: one pixel a block, ceil(width / 8) x ceil(height / 8) pixels, each
    // equal to every pixel of its block in DecodeDCOnly's result. Accepts and refuses exactly the streams
    // DecodeDCOnly does, at a fraction of the memory and time. pFullWidth and pFullHeight (may be null) receive
    // the picture's own size on success.
    static bool DecodeDCOnlyEighth(const uint8_t* pData, size_t nSize, CKitImage& img, uint32_t* pFullWidth = nullptr,
                                   uint32_t* pFullHeight = nullptr);
    // True when the header reads and the stream stays within the limits the decoders hold every stream to (the
    // kit's pixel limit, at most 1024 pixels a byte unless arithmetic-coded, at most 500 scans), so that code
    // handing the bytes to another libjpeg reader (the lossless transformer) bounds its memory and time the same way.
    static bool IsWithinDecodeLimits(const uint8_t* pData, size_t nSize);
    // Writes greyscale-palette or 24-bit images (alpha is dropped); false for any other image.
    static bool Encode(const CKitImage& img, std::vector<uint8_t>& rgOut);
    // Writes nWidth x nHeight pixels of four bytes (blue, green, red, unused), rows top-down nStride bytes apart,
    // with the JPEG settings (quality, chroma-sampling switch, custom table, resolution) of settings, whose pixels
    // are not used: no 24-bit copy of a large picture is made.
    static bool EncodeBgra(const CKitImage& settings, const uint8_t* pTop, size_t nStride, uint32_t nWidth,
                           uint32_t nHeight, std::vector<uint8_t>& rgOut);
    // Reads only the header of the file: true and height and width (low 16 bits of each) when both are non-zero;
    // otherwise false with both outputs untouched. Height comes first.
    static bool DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth);
};
