// The pixel and raster types every subsystem works on: the 8-bit pixel and image (B, G, R, A bytes, as files and
// screens have them) and the 16-bit working image (linear light in Adobe RGB primaries, 0..65535). The memory layout
// is a contract: rows top-down without padding, the first pixel 16-byte aligned, so whole images can be walked as one
// flat array of m_nTotalPixel pixels. Images carry no lock; one thread at a time, or disjoint row strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CChannel8;

// A new block of dwSize bytes, or null when the size is 0, does not fit in a positive 32-bit int, or the memory
// cannot be had. Released with delete[]. Every image and channel block of the program comes from here.
uint8_t* HalvicNew(uint32_t dwSize);

// Backs the nBytes at p with memory now, in one system call, instead of one page fault per page at the first write
// (a fault costs several microseconds on a virtual machine): for a large buffer written whole right after it is
// made. A system without the call ignores it.
void PrefaultBlock(void* p, size_t nBytes);

// Fills the colour tables once; call before any image is converted. Safe to call again (later calls do nothing).
void InitImageCore();

// Colour-space types of every 8-bit <-> 16-bit conversion.
constexpr int COLOR_SPACE_SRGB = 1;
constexpr int COLOR_SPACE_ADOBE_RGB = 2;

// One 8-bit pixel, memory order b, g, r, a; copied as one 32-bit word.
struct CPixel8
{
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0; // 255 opaque, 0 transparent

    CPixel8() = default;
    // Arguments in the order r, g, b, a; stored in memory order.
    CPixel8(uint8_t nR, uint8_t nG, uint8_t nB, uint8_t nA) : b(nB), g(nG), r(nR), a(nA) {}

    // (3 r + 6 g + b) / 10, truncating.
    int GetGray2() const { return (3 * r + 6 * g + b) / 10; }

    bool operator==(const CPixel8& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
    bool operator!=(const CPixel8& o) const { return !(*this == o); }
};

// One 16-bit pixel, memory order b, g, r, a; copied as one 64-bit word.
struct CPixel16
{
    uint16_t b = 0;
    uint16_t g = 0;
    uint16_t r = 0;
    uint16_t a = 0; // 65535 opaque

    CPixel16() = default;
    // Opaque pixel.
    CPixel16(uint16_t nR, uint16_t nG, uint16_t nB) : b(nB), g(nG), r(nR), a(65535) {}
    CPixel16(uint16_t nR, uint16_t nG, uint16_t nB, uint16_t nA) : b(nB), g(nG), r(nR), a(nA) {}

    // (3 r + 6 g + b) / 10, truncating.
    int GetGray2() const { return static_cast<int>((3 * int64_t(r) + 6 * int64_t(g) + int64_t(b)) / 10); }
    // Stores each value clamped to 0..65535; alpha unchanged.
    void SafeSet(int nR, int nG, int nB);

    bool operator==(const CPixel16& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
    bool operator!=(const CPixel16& o) const { return !(*this == o); }
};

static_assert(sizeof(CPixel8) == 4, "CPixel8 is one 32-bit word");
static_assert(sizeof(CPixel16) == 8, "CPixel16 is one 64-bit word");

class CKitImage;
class wxImage;

// 8-bit image. Never copied by value; copies are made with DuplicateFrom.
class CHalvicImage8
{
public:
    uint8_t* m_pBlock = nullptr;  // the allocated block, owned; null when empty
    CPixel8* m_pBits = nullptr;   // first pixel, inside the block, 16-byte aligned; null when empty
    uint32_t m_nWidth = 0;        // pixels a row
    uint32_t m_nHeight = 0;       // rows
    uint32_t m_nbyteSize = 0;     // bytes of pixel data, width * height * 4
    uint32_t m_nTotalPixel = 0;   // width * height

    CHalvicImage8() = default;
    ~CHalvicImage8();
    CHalvicImage8(const CHalvicImage8&) = delete;
    CHalvicImage8& operator=(const CHalvicImage8&) = delete;

    // Sizes the image (0 counts as 1). The same size keeps the block and its pixels; a new block is not cleared.
    // False when the block cannot be had (too large or out of memory); the image is then empty.
    bool Create(uint32_t nWidth, uint32_t nHeight);
    void Free();

    // No bounds checks: out-of-range coordinates are the caller's fault.
    CPixel8* GetBuffer(int x, int y) const { return m_pBits + static_cast<ptrdiff_t>(y) * m_nWidth + x; }
    CPixel8 GetPixel(int x, int y) const { return *GetBuffer(x, y); }
    void PutPixel(int x, int y, CPixel8 px) { *GetBuffer(x, y) = px; }
    // Edge replication: coordinates are clamped into the image.
    CPixel8 GetPixelSafe(int x, int y) const;
    // Writes only inside the image.
    void PutPixelSafe(int x, int y, CPixel8 px);
    uint32_t GetLongSide() const { return m_nWidth > m_nHeight ? m_nWidth : m_nHeight; }

    // Deep copy. The image itself gives true unchanged; a null or empty source gives false and leaves this as it
    // was. An equal byte size keeps the block and takes the source's shape.
    bool DuplicateFrom(const CHalvicImage8* pSrc);
    // This image becomes pSrc (another image) turned 90 degrees clockwise.
    bool RotateCW90From(const CHalvicImage8* pSrc);

    // In place: Y in r, U in g, V in b (fixed-point weights), alpha untouched; ToRGB is the inverse.
    void ToYUV();
    void ToRGB();
    // ToYUV and ToRGB over nCount pixels of any buffer.
    static void ToYUV(CPixel8* pPixels, uint32_t nCount);
    static void ToRGB(CPixel8* pPixels, uint32_t nCount);
    // Writes each pixel's GetGray2 into its own alpha byte.
    void BuildGrayChannel();
    // In place, 8-bit Adobe RGB to 8-bit sRGB, alpha untouched.
    void ConvertFromAdobeRGB();

    // --- Bilinear point read (FastResample.cpp) ---
    // r, g, b blended from the four pixels around (x, y) with 8-bit weights, alpha of the pixel (ix, iy) the
    // position truncates to; (0, 0, 0, 0) outside the image.
    CPixel8 GetPixelLiner(double x, double y) const;

    // --- Image files and the imaging kit (ImageFileBridge.cpp) ---
    // Kit format id from the path's extension: bmp 0, gif 1, jpg/jpeg 2, png 3, tif/tiff 5, tga 6, pcx 7, any case;
    // -1 for anything else, a null or empty path, a backslash after the last dot, or a path cut by the 512-wide
    // field copy.
    static int GetFileType(const wchar_t* pszPath);
    // Reads the file through the kit by its extension's format; false when it cannot be read or a side exceeds
    // 20000 pixels.
    bool LoadFile(const wchar_t* pszPath);
    // Writes through the kit in the extension's format; the alpha reaches the file where the format keeps it (PNG).
    // fnProgress (may be empty) is told the kit's write progress and may stop the write (CKitImage::SetWriteProgress).
    bool SaveToFile(const wchar_t* pszPath, bool bWithAlpha, const std::function<bool(int)>& fnProgress = {}) const;
    // This image = the kit image: palette pixels take their palette colour (alpha 0 at the transparent index),
    // true-colour pixels their alpha plane or 255.
    bool ImgToBmp(const CKitImage* pKit);
    // The kit image = this image at 24 bits, 72 dpi, with an alpha plane when bWithAlpha.
    bool BmpToImg(CKitImage* pKit, bool bWithAlpha) const;
    // Raw data file: u32 width, u32 height, then the rows top-down as B, G, R triples. Loading refuses sides of 0
    // or above 65535 and a short file (the rows read so far are kept).
    bool SaveAsData(const wchar_t* pszPath) const;
    bool LoadFromData(const wchar_t* pszPath);

    // --- Window-library images (Wx/ImageWxBridge.cpp, target ImageCoreWx) ---
    bool ConvertToImage(wxImage& image, bool bWithAlpha) const;
    bool GetFromImage(const wxImage* pImage);
};

// 16-bit working image: linear light in Adobe RGB primaries. Never copied by value.
class CHalvicImage16
{
public:
    uint8_t* m_pBlock = nullptr;  // the allocated block, owned; null when empty
    CPixel16* m_pBits = nullptr;  // first pixel, inside the block, 16-byte aligned; null when empty
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nbyteSize = 0;     // bytes of pixel data, width * height * 8
    uint32_t m_nTotalPixel = 0;

    CHalvicImage16() = default;
    ~CHalvicImage16();
    CHalvicImage16(const CHalvicImage16&) = delete;
    CHalvicImage16& operator=(const CHalvicImage16&) = delete;

    bool Create(uint32_t nWidth, uint32_t nHeight);
    void Free();

    CPixel16* GetBuffer(int x, int y) const { return m_pBits + static_cast<ptrdiff_t>(y) * m_nWidth + x; }
    CPixel16 GetPixel(int x, int y) const { return *GetBuffer(x, y); }
    CPixel16 GetPixelSafe(int x, int y) const;
    // (0, 0, 0, 0) for any position outside the image.
    CPixel16 GetPixelWithNull(int x, int y) const;

    bool DuplicateFrom(const CHalvicImage16* pSrc);
    bool DuplicateFrom(const std::shared_ptr<CHalvicImage16>& pSrc) { return DuplicateFrom(pSrc.get()); }

    // Same weights and shifts as the 8-bit pair, centred on 32768.
    void ToYUV();
    void ToRGB();
    // The same on nCount pixels of a row or block, for strips that convert their own rows.
    static void PixelsToYUV(CPixel16* pPixels, uint32_t nCount);
    static void PixelsToRGB(CPixel16* pPixels, uint32_t nCount);

    // Converts an 8-bit image of colour-space type nType (1 sRGB, 2 Adobe RGB) into this one; another type leaves
    // the new pixels unwritten. False on a null or empty source or when this image cannot be created.
    bool From8Bit(const CHalvicImage8* pImage8, int nType);
    // Converts this image to 8-bit of type nType; another type leaves pImage8 sized but unwritten. False when this
    // image is empty or pImage8 cannot be created.
    bool To8Bit(CHalvicImage8* pImage8, int nType) const;
    // Converts to 8-bit sRGB with error diffusion (type 1: change primaries first; other types encode as they
    // stand). The error is diffused into a private copy of two rows, so this image is left untouched. fnProgress (may
    // be empty) is told the percent of rows done each time it grows.
    bool To8BitWithDither(CHalvicImage8* pImage8, int nType, const std::function<void(int)>& fnProgress = {}) const;
    // Spreads one pixel's quantisation error: 2/5 to the right, 2/5 below, 1/5 below-right (integer division
    // toward zero), each sum clamped to 0..65535; alpha untouched. pPixel must not lie in the last row or column.
    void Dither(CPixel16* pPixel, int nErrR, int nErrG, int nErrB);

    // --- Channel bridge (HalvicImageGray.cpp) ---
    // Sizes pChannel to the image and fills it with each pixel's grey (3 R + 6 G + B) / 10, formed in linear light
    // and encoded to 8-bit sRGB. False when the image is empty or the channel cannot be created.
    bool BuildGrayChannel(CChannel8* pChannel) const;

    // --- Image files (ImageFileBridge.cpp) ---
    // Debugging aid: the image as 8-bit sRGB written to the path (format by extension), without alpha.
    bool Dump(const wchar_t* pszPath) const;
};
