// CImageCodec: the program's operations on whole image files: the kind of a file by its name, quick thumbnails,
// full-size 8-bit previews, JPEG writing to files and memory (quality, resolution, chroma sampling, a custom
// luminance table), JPEG decoding from memory, lossless JPEG rotation, HSB bytes and kit resampling. Files are
// read through the imaging kit, the format told by the file's first bytes (the extension where they say nothing).
// The static operations share no state except LibRaw, serialised by the raw lock, and may run on any thread; an
// instance (its custom table) belongs to one caller at a time.
#pragma once

#include "Lib/ImageCore/ImageFileType.h"

#include <cstddef>
#include <cstdint>

class CHalvicImage8;
class CKitImage;
struct CPixel8;
struct _ExifData;

// Largest side DecodeJpegMem accepts: the one limit of every picture opened.
constexpr uint32_t CODEC_MAX_JPEG_SIDE = IMAGE_MAX_LOAD_SIDE;
// Quarter turns of LosslessJPGTransform.
constexpr unsigned JPEG_TURN_CW90 = 1;
constexpr unsigned JPEG_TURN_180 = 2;
constexpr unsigned JPEG_TURN_CCW90 = 3;

class CImageCodec
{
public:
    CImageCodec() { m_rgQTable[0] = 0; }
    ~CImageCodec() = default;

    // 1 JPEG, 2 BMP, 3 GIF, 4 PNG, 5 TIFF, 6 TGA, 7 PCX, 8 camera raw, -1 anything else (ImageFileType.h).
    static int GetImageType(const wchar_t* pszPath);
    // Width and height of a thumbnail of long side nSize for a w x h source (integer division); false for an
    // empty source or size.
    static bool ThumbSize(uint32_t w, uint32_t h, unsigned nSize, int* pWidth, int* pHeight);

    // --- Thumbnails and previews (ImageCodecThumb.cpp) ---
    // A thumbnail whose long side is nSize. pbFromExif, pHeight and pWidth may be null; the EXIF flag is set on the
    // whole-file path only, the source size on the TGA path and by JpgLoadThumb. Not turned by EXIF orientation.
    // ppExif (may be null) receives the file's parsed EXIF block when the picture came from the thumbnail embedded
    // in it, so a caller that wants the metadata too parses the block once (a reference the caller releases with
    // exif_data_unref); null otherwise.
    static bool LoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, bool bFastJpeg,
                          bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, _ExifData** ppExif = nullptr);
    // The whole-file thumbnail (LoadThumbDirect), and JpgLoadThumb when that fails.
    static bool wxLoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, int nKind,
                            bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, _ExifData** ppExif = nullptr);
    // JPEGs (kind 1) first try their embedded EXIF thumbnail; otherwise the whole file is decoded and shrunk by
    // nearest neighbour when a side reaches nSize. ppExif as LoadThumb's.
    static bool LoadThumbDirect(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, int nKind,
                                bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, _ExifData** ppExif = nullptr);
    // JPEG thumbnails from one DC-only sample per 8x8 block (whole decode when both sides are below 8 x nSize).
    static bool JpgLoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, uint16_t* pHeight,
                             uint16_t* pWidth);
    static bool JpgLoadThumbMem(const uint8_t* pData, unsigned nLength, unsigned nSize, CHalvicImage8* pThumb);
    // Bitmap thumbnail bytes: u16 width, u16 height (little-endian), then width x height R, G, B triples; the
    // length must be exactly 4 + 3 w h. Into a 24-bit kit image (first stored row = the kit's first scan line) or
    // an 8-bit image (top-left first, alpha 255).
    static bool LoadPPMData(const uint8_t* pData, unsigned nLength, CKitImage* pImage);
    static bool LoadPPMData(const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage);
    // A full-size 8-bit preview: JPEG through GdiJpgLoad, camera raw from its embedded preview, the rest by file
    // through the decoder its extension names and, when that one refuses it, the one its first bytes name (a
    // misnamed file opens as it shows a thumbnail). A side above IMAGE_MAX_LOAD_SIDE is refused. pKind (may be
    // null) receives the kind of picture read: the name's kind, or the kind of the first bytes when they decided.
    static bool LoadImagePreview(const wchar_t* pszPath, CHalvicImage8* pImage, int* pKind = nullptr);
    // The same picture and kind, with a colour JPEG decoded straight into pImage (its plane kept when it has the
    // picture's size): no kit image and no conversion, for loads of large photos one after another. Unlike
    // LoadImagePreview, a failed load may leave pImage changed. A colour JPEG cut short after some rows loads with
    // the rows below them mid grey; *pTruncated (may be null) tells so.
    static bool LoadImageInto(const wchar_t* pszPath, CHalvicImage8* pImage, int* pKind = nullptr,
                              bool* pTruncated = nullptr);
    // Shrinks or enlarges to the thumbnail size of long side nSize by 2 x 2 point samples an output pixel.
    static bool BmpToThumb(const CHalvicImage8* pSrc, CHalvicImage8* pThumb, unsigned nSize);
    // Crops black bars of a letter-boxed thumbnail in place (each scan stops at a quarter of its side).
    static void RemoveBlackEdge(CHalvicImage8* pImage);
    // The file's embedded EXIF thumbnail into image; pThumb must not be null and is otherwise not used. ppExif (may
    // be null) receives the parsed EXIF block when the thumbnail was read (a reference for the caller to release).
    static bool LoadThumbFromScheme(const char* pszPath, CHalvicImage8* pThumb, CHalvicImage8& image,
                                    _ExifData** ppExif = nullptr);
    // Decodes the file at pszPath, or the bytes when the path is null, into pImage (format by content); a side above
    // IMAGE_MAX_LOAD_SIDE is refused.
    static bool GdiJpgLoad(const wchar_t* pszPath, const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage);

    // --- Pixels (ImageCodec.cpp) ---
    // In place: hue into r, saturation into g, lightness into b (0..255, hue 170 for greys); alpha untouched.
    static void RGB2HSB8(CPixel8* pPixels, int nCount);
    static void HSB2RGB8(CPixel8* pPixels, int nCount);
    // The image upright into a 24-bit kit image at 72 dpi (alpha dropped).
    static bool BmpToImg(const CHalvicImage8* pSrc, CKitImage* pImage);

    // --- JPEG writing and decoding (ImageCodec.cpp) ---
    // Copies 64 entries in natural order; an entry 0 of 0 means no custom table.
    void SetQTable(const unsigned* pTable);
    // Whether the JPEG writers make Huffman tables for each picture (the default; see
    // CKitImage::SetJpegOptimizeCoding) or use the standard ones, several times quicker on large pictures.
    void SetOptimizeCoding(bool bOn) { m_bOptimizeCoding = bOn; }
    // Quality above 100: no chroma subsampling at quality % 100; 0 becomes 100, then below 2 becomes 2. Fails and
    // writes nothing unless the path names a JPEG. Written through a temp file and a rename.
    bool SaveJpegFile(const wchar_t* pszPath, const CHalvicImage8* pImage, int nQuality, int nDpi);
    // The same into a new buffer (delete[]) stored in *ppBuffer, which must be null on entry; a quality below 2
    // (after 0 became 100) becomes 0.
    bool SaveJpegFileMem(uint8_t** ppBuffer, unsigned* pLength, const CHalvicImage8* pImage, int nQuality);
    // Writes bytes SaveJpegFileMem made as the file, under SaveJpegFile's path rule and through its temp file and
    // rename. For a quality from 2 on (after 0 became 100) they are the very bytes SaveJpegFile writes at 72 dots per
    // inch, so a picture already encoded in memory is not encoded again.
    static bool WriteJpegBytes(const wchar_t* pszPath, const uint8_t* pData, size_t nSize);
    // False for bytes that are not a JPEG or a side above CODEC_MAX_JPEG_SIDE.
    static bool DecodeJpegMem(const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage);
    // Through a kit image: smooth (area average / bilinear) or nearest neighbour; the result has alpha 255. The
    // same size makes a copy.
    static bool Resample(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, bool bSmooth);
    // Copies a file in blocks; false when either file cannot be opened or a write fails.
    static bool CopyFile(const wchar_t* pszSource, const wchar_t* pszTarget);

    // --- JPEG rotation (JpegRotate.cpp) ---
    // Turns a JPEG file in place without re-encoding (DCT-domain transform): 1 = 90 degrees clockwise, 2 = 180,
    // 3 = 90 counter-clockwise, other values rewrite the file unturned. Every marker segment (EXIF with GPS,
    // maker notes, ICC, comments) is kept; the EXIF orientation is reset to 1 and, for quarter turns, the EXIF
    // pixel dimensions swap. Partial edge blocks that cannot be turned losslessly are trimmed away. The new file
    // replaces the old through a temp file and a rename, so on any failure the file is left byte for byte.
    static bool LosslessJPGTransform(const wchar_t* pszPath, unsigned nOperation);

private:
    bool EncodeJpeg(const CHalvicImage8* pImage, int nQuality, bool bClampToZero, int nDpi, bool bSetDpi,
                    uint8_t** ppOut, size_t* pSize);

    unsigned m_rgQTable[64];
    bool m_bOptimizeCoding = true;
};
