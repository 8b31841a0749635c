// The imaging kit's image: the form in which every codec of the kit hands pixels over. Rows are stored bottom-up
// (row 0 is the picture's last row), 3 bytes a pixel in the order B, G, R for true colour or one palette index a
// pixel for 8-bit images, each row padded to a multiple of 4 bytes (GetEffWidth). An optional alpha plane holds
// width bytes a row in the same bottom-up order. One thread at a time per image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Files that store resolution per metre (BMP, PNG) convert it with this.
constexpr double KIT_METRES_PER_INCH = 0.0254;

// Kit format ids: which codec Load, Save, Decode and Encode use.
constexpr int KIT_FORMAT_UNKNOWN = -1;
constexpr int KIT_FORMAT_BMP = 0;
constexpr int KIT_FORMAT_GIF = 1;
constexpr int KIT_FORMAT_JPG = 2;
constexpr int KIT_FORMAT_PNG = 3;
constexpr int KIT_FORMAT_ICO = 4;
constexpr int KIT_FORMAT_TIF = 5;
constexpr int KIT_FORMAT_TGA = 6;
constexpr int KIT_FORMAT_PCX = 7;
constexpr int KIT_FORMAT_WBMP = 8;

// Resample modes.
constexpr int KIT_RESAMPLE_SMOOTH = 0;  // area average when a true-colour image shrinks both ways, else bilinear
constexpr int KIT_RESAMPLE_NEAREST = 1; // nearest neighbour

// The longest side of any kit image.
constexpr uint32_t KIT_MAX_SIDE = 65535;

// Kit defaults set by Startup.
constexpr uint8_t KIT_DEFAULT_JPEG_QUALITY = 75;
constexpr uint8_t KIT_DEFAULT_JPEG_YUV_SAMPLE = 1;
constexpr uint32_t KIT_DEFAULT_DPI = 96;

// One palette entry or pixel colour; a is the alpha (palette alpha, or the alpha plane's value).
struct KIT_COLOR
{
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 255;
};

class CKitImage
{
public:
    explicit CKitImage(int nFormat = KIT_FORMAT_BMP);

    // Empties the image and resets every setting to the kit's defaults: JPEG quality 75, chroma sampling on, no
    // custom quantisation table, 96 dpi, no transparent index, alpha palette off, no side limit of its own.
    void Startup(int nFormat);
    // A new image of nBpp 8 (indexed, greyscale palette) or 24 bits a pixel, filled with 0; the settings stay.
    // False for a zero or oversize side, another depth, or no memory.
    bool Create(uint32_t nWidth, uint32_t nHeight, uint32_t nBpp, int nFormat = KIT_FORMAT_BMP);
    void Destroy();

    bool IsValid() const { return !m_rgBits.empty(); }
    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetBpp() const { return m_nBpp; }
    int GetType() const { return m_nFormat; }
    // Bytes a stored row, padded to a multiple of 4.
    uint32_t GetEffWidth() const { return m_nEffWidth; }
    // The first stored row (the picture's bottom row); null when empty.
    uint8_t* GetBits(uint32_t nRow = 0);
    const uint8_t* GetBits(uint32_t nRow = 0) const;

    // Palette (8-bit images only).
    bool IsIndexed() const { return m_nBpp == 8; }
    bool IsGrayScale() const;
    uint32_t GetNumColors() const { return IsIndexed() ? m_nColors : 0; }
    const KIT_COLOR* GetPalette() const { return m_rgPalette; }
    // Sets entry nIndex (0..255) and grows the used colour count to cover it.
    void SetPaletteColor(uint8_t nIndex, uint8_t nR, uint8_t nG, uint8_t nB, uint8_t nA = 255);
    KIT_COLOR GetPaletteColor(uint8_t nIndex) const { return m_rgPalette[nIndex]; }
    void SetGrayPalette();
    void SetNumColors(uint32_t nColors);
    // The palette index drawn transparent, or -1 for none.
    int GetTransIndex() const { return m_nTransIndex; }
    void SetTransIndex(int nIndex) { m_nTransIndex = nIndex < 0 || nIndex > 255 ? -1 : nIndex; }

    // Pixel access at (x, stored row y); positions outside the image give 0 / black and writes are ignored.
    uint8_t GetPixelIndex(uint32_t x, uint32_t y) const;
    void SetPixelIndex(uint32_t x, uint32_t y, uint8_t nIndex);
    // The colour of a pixel; a is the alpha plane's value, or for indexed images with the alpha palette on the
    // palette's alpha, else 255.
    KIT_COLOR GetPixelColor(uint32_t x, uint32_t y) const;
    // True-colour images only; bSetAlpha writes c.a into the alpha plane when there is one.
    void SetPixelColor(uint32_t x, uint32_t y, KIT_COLOR c, bool bSetAlpha = false);

    // Alpha plane: width bytes a row, bottom-up like the pixel rows.
    bool HasAlpha() const { return !m_rgAlpha.empty(); }
    // Creates the plane fully opaque; true when it exists afterwards.
    bool AlphaCreate();
    void AlphaDelete() { m_rgAlpha.clear(); m_rgAlpha.shrink_to_fit(); }
    uint8_t* GetAlpha() { return m_rgAlpha.empty() ? nullptr : m_rgAlpha.data(); }
    const uint8_t* GetAlpha() const { return m_rgAlpha.empty() ? nullptr : m_rgAlpha.data(); }
    uint8_t AlphaGet(uint32_t x, uint32_t y) const;
    void AlphaSet(uint32_t x, uint32_t y, uint8_t nAlpha);
    // Whether the palette's alpha entries count as the pixels' alpha.
    void AlphaPaletteEnable(bool bEnable) { m_bAlphaPalette = bEnable; }
    bool AlphaPaletteIsEnabled() const { return m_bAlphaPalette; }

    // Resolution in dots per inch.
    void SetXDPI(uint32_t nDpi) { m_nXDpi = nDpi; }
    void SetYDPI(uint32_t nDpi) { m_nYDpi = nDpi; }
    uint32_t GetXDPI() const { return m_nXDpi; }
    uint32_t GetYDPI() const { return m_nYDpi; }

    // JPEG writing settings.
    void SetJpegQuality(uint8_t nQuality) { m_nJpegQuality = nQuality; }
    uint8_t GetJpegQuality() const { return m_nJpegQuality; }
    // Non-zero: colour JPEGs are written 4:2:0; zero: without chroma subsampling.
    void SetJpegYUVSample(uint8_t nOn) { m_nJpegYUVSample = nOn; }
    uint8_t GetJpegYUVSample() const { return m_nJpegYUVSample; }
    // True (the default): Huffman tables made for each picture in a second pass over its coefficients, files a tenth
    // to a third smaller; false: the standard tables in one pass, several times quicker on large pictures (the whole
    // picture's coefficients are not kept), for files made to be handed on at once rather than kept.
    void SetJpegOptimizeCoding(bool bOn) { m_bJpegOptimizeCoding = bOn; }
    bool GetJpegOptimizeCoding() const { return m_bJpegOptimizeCoding; }
    // 64 entries in natural order replacing the luminance table on writing, or null. Not owned: the caller's table
    // must outlive every Save or Encode.
    void SetJpgAdpQTable(const unsigned* pTable) { m_pJpgAdpQTable = pTable; }
    const unsigned* GetJpgAdpQTable() const { return m_pJpgAdpQTable; }
    // Told the share of the picture encoded so far, in percent, while Save or Encode writes it; the values rise and
    // end at 100, and may come from any of the threads the encoder's strips run on (one at a time). Returning false
    // stops the encoding: it fails and Save writes nothing. Only the PNG writer reports. Empty (the default):
    // nothing is told.
    void SetWriteProgress(std::function<bool(int)> fnProgress) { m_fnWriteProgress = std::move(fnProgress); }
    const std::function<bool(int)>& GetWriteProgress() const { return m_fnWriteProgress; }

    // The longest side Load and Decode accept for this image (at most the kit's own 65535): a picture whose header
    // declares a longer side is refused before any of it is allocated or decoded.
    void SetMaxSide(uint32_t nSide) { m_nMaxSide = nSide < KIT_MAX_SIDE ? nSide : KIT_MAX_SIDE; }
    uint32_t GetMaxSide() const { return m_nMaxSide; }
    // Whether a decoder may allocate a picture of that size for this image: IsSizeAllowed and the side limit.
    bool AcceptsSize(uint64_t nWidth, uint64_t nHeight) const
    {
        return IsSizeAllowed(nWidth, nHeight) && nWidth <= m_nMaxSide && nHeight <= m_nMaxSide;
    }

    // Files and memory by format id. A failed load leaves the image empty; settings are kept.
    bool Load(const char* pszPath, int nFormat);
    bool Save(const char* pszPath, int nFormat) const;
    bool Decode(const uint8_t* pData, size_t nSize, int nFormat);
    bool Encode(std::vector<uint8_t>& rgOut, int nFormat) const;

    // This image resampled to nWidth x nHeight in place (see the KIT_RESAMPLE_ modes). The result is 24 bits a
    // pixel, keeping an alpha plane resampled the same way. False for a zero or oversize size, an empty image or
    // no memory (the image is then unchanged).
    bool Resample(uint32_t nWidth, uint32_t nHeight, int nMode);
    // Turns an indexed image into a 24-bit one (the transparent index and palette alpha become an alpha plane).
    bool IncreaseBpp24();

    // RGB <-> hue, saturation, lightness, all on 0..255; greys get hue 170.
    static KIT_COLOR RGBtoHSL(KIT_COLOR c);
    static KIT_COLOR HSLtoRGB(KIT_COLOR c);

    // The largest picture any decoder accepts, in pixels; a lower limit may be set (fuzzing, thumbnails). Applies
    // to all threads.
    static uint64_t GetMaxPixels();
    static void SetMaxPixels(uint64_t nPixels);
    // Whether a picture of that size may be allocated: both sides 1..65535 and the pixel limit.
    static bool IsSizeAllowed(uint64_t nWidth, uint64_t nHeight);

private:
    std::vector<uint8_t> m_rgBits;
    std::vector<uint8_t> m_rgAlpha;
    KIT_COLOR m_rgPalette[256];
    uint32_t m_nColors = 0;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nBpp = 0;
    uint32_t m_nEffWidth = 0;
    int m_nFormat = KIT_FORMAT_BMP;
    int m_nTransIndex = -1;
    bool m_bAlphaPalette = false;
    uint32_t m_nXDpi = KIT_DEFAULT_DPI;
    uint32_t m_nYDpi = KIT_DEFAULT_DPI;
    uint8_t m_nJpegQuality = KIT_DEFAULT_JPEG_QUALITY;
    uint8_t m_nJpegYUVSample = KIT_DEFAULT_JPEG_YUV_SAMPLE;
    bool m_bJpegOptimizeCoding = true;
    const unsigned* m_pJpgAdpQTable = nullptr;
    std::function<bool(int)> m_fnWriteProgress;
    uint32_t m_nMaxSide = KIT_MAX_SIDE;
};
