// The kit image's storage, pixel access, resampling and HSL conversion, and the dispatch of files and memory to
// the codec of each format id.
#include "Lib/ImageCore/Kit/KitImage.h"

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Kit/KitBmp.h"
#include "Lib/ImageCore/Kit/KitGif.h"
#include "Lib/ImageCore/Kit/KitIco.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Kit/KitPcx.h"
#include "Lib/ImageCore/Kit/KitPng.h"
#include "Lib/ImageCore/Kit/KitTga.h"
#include "Lib/ImageCore/Kit/KitTiff.h"
#include "Lib/ImageCore/Kit/KitWbmp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace
{
// 268 MP: above any camera's picture, and 805 MB at 24 bits, so a forged header cannot ask for more.
constexpr uint64_t DEFAULT_MAX_PIXELS = uint64_t(1) << 28;
// Files above this are not read whole (no picture of the pixel limit needs more).
constexpr size_t MAX_FILE_BYTES = size_t(1) << 30;

// Atomic because every thread reads this one limit while another may set it. Relaxed order is
// enough, as no other data is published through it.
std::atomic<uint64_t> g_nMaxPixels{DEFAULT_MAX_PIXELS};

constexpr int HSL_MAX = 255;
constexpr int RGB_MAX = 255;
constexpr int HUE_UNDEFINED = HSL_MAX * 2 / 3; // 170: the hue given to greys

// Gives one colour channel from the hue wheel of 255 steps: up from n1 to n2 over the first 42,
// level at n2 until 127, down again until 170, then level at n1. Adding 21 (HSL_MAX / 12) rounds
// the division by 42: n1 = 0, n2 = 255, hue 21 gives 5376 / 42 = 128.
int HueToRGB(int n1, int n2, int nHue)
{
    // Callers shift a hue of 0..255 by at most 85 either way, so a single wrap brings it back into
    // range.
    if (nHue < 0)
        nHue += HSL_MAX;
    if (nHue > HSL_MAX)
        nHue -= HSL_MAX;
    if (nHue < HSL_MAX / 6)
        return n1 + ((n2 - n1) * nHue + HSL_MAX / 12) / (HSL_MAX / 6);
    if (nHue < HSL_MAX / 2)
        return n2;
    // Integer sixths do not divide 255 evenly, so the falling edge starts 43 steps from its end
    // but is divided by 42. With n1 = 0 and n2 = 255, hue 127 gives 261, which HSLtoRGB later
    // clamps.
    if (nHue < HSL_MAX * 2 / 3)
        return n1 + ((n2 - n1) * (HSL_MAX * 2 / 3 - nHue) + HSL_MAX / 12) / (HSL_MAX / 6);
    return n1;
}

uint8_t ClampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Source span of destination index i when nSrc samples shrink to nDst: [i * nSrc / nDst, (i + 1) * nSrc / nDst)
// as fixed-point weights, so every source sample contributes exactly its covered fraction.
struct AreaTap
{
    // rgWeight[k] belongs to source sample nFirst + k.
    uint32_t nFirst = 0;
    std::vector<float> rgWeight;
};

// Precomputes the weights once per axis, so AreaResize can reuse them for every row and plane.
// Shrinking 5 samples to 2 gives a scale of 2.5: the first tap weighs samples 0, 1, 2 by 0.4, 0.4,
// 0.2 and the second weighs 2, 3, 4 by 0.2, 0.4, 0.4. Each tap sums to 1 apart from float
// rounding, which keeps the brightness. Both counts must be at least 1.
std::vector<AreaTap> BuildAreaTaps(uint32_t nSrc, uint32_t nDst)
{
    std::vector<AreaTap> rgTaps(nDst);
    const double dScale = double(nSrc) / nDst;
    for (uint32_t i = 0; i < nDst; ++i)
    {
        const double d0 = i * dScale;
        const double d1 = std::min<double>(nSrc, (i + 1) * dScale);
        const uint32_t nFirst = uint32_t(d0);
        // The span's end is exclusive: an end of exactly 5 makes sample 4 the last one. The
        // minimum keeps the index inside the source if rounding pushes the end up.
        const uint32_t nLast = std::min<uint32_t>(nSrc - 1, uint32_t(std::ceil(d1)) - 1);
        AreaTap& tap = rgTaps[i];
        tap.nFirst = nFirst;
        for (uint32_t s = nFirst; s <= nLast; ++s)
        {
            // The overlap of sample [s, s + 1) with the span. Rounding could make it slightly
            // negative, hence the floor of 0 on the next line.
            const double dCover = std::min<double>(s + 1, d1) - std::max<double>(s, d0);
            tap.rgWeight.push_back(float(std::max(0.0, dCover) / dScale));
        }
    }
    return rgTaps;
}

// Bilinear taps: destination centre mapped to the source, clamped at the edges.
struct LinearTap
{
    // n0 and n1 are the neighbouring source samples and fFrac is the share of n1, from 0 to below
    // 1.
    uint32_t n0 = 0;
    uint32_t n1 = 0;
    float fFrac = 0;
};

std::vector<LinearTap> BuildLinearTaps(uint32_t nSrc, uint32_t nDst)
{
    std::vector<LinearTap> rgTaps(nDst);
    const double dScale = double(nSrc) / nDst;
    for (uint32_t i = 0; i < nDst; ++i)
    {
        // The half-sample shifts line up pixel centres, so the result does not drift to one side.
        // Enlarging 2 samples to 4 gives -0.25, 0.25, 0.75, 1.25, clamped to 0, 0.25, 0.75, 1.
        const double d = std::clamp((i + 0.5) * dScale - 0.5, 0.0, double(nSrc - 1));
        rgTaps[i].n0 = uint32_t(d);
        // At the last sample both neighbours are the same one, so nothing past the row is read.
        rgTaps[i].n1 = std::min(rgTaps[i].n0 + 1, nSrc - 1);
        rgTaps[i].fFrac = float(d - rgTaps[i].n0);
    }
    return rgTaps;
}

// A planar float copy of the image's channels (B, G, R and alpha when present), rows bottom-up.
struct FloatPlanes
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    // Planes are packed with no row padding: pixel (x, y) is at y * nWidth + x, unlike the image's
    // own rows.
    std::vector<std::vector<float>> rgPlane;
};

// Expects a true-colour image, as it reads 3 bytes a pixel; Resample makes sure of that with
// IncreaseBpp24.
FloatPlanes ToPlanes(const CKitImage& img)
{
    FloatPlanes planes;
    planes.nWidth = img.GetWidth();
    planes.nHeight = img.GetHeight();
    const size_t nPixels = size_t(planes.nWidth) * planes.nHeight;
    planes.rgPlane.assign(img.HasAlpha() ? 4 : 3, std::vector<float>(nPixels));
    for (uint32_t y = 0; y < planes.nHeight; ++y)
    {
        const uint8_t* pRow = img.GetBits(y);
        for (uint32_t x = 0; x < planes.nWidth; ++x)
        {
            const size_t i = size_t(y) * planes.nWidth + x;
            planes.rgPlane[0][i] = pRow[3 * x];
            planes.rgPlane[1][i] = pRow[3 * x + 1];
            planes.rgPlane[2][i] = pRow[3 * x + 2];
            // The alpha plane is unpadded too, so the packed index i fits it directly, while the
            // colours have to go through the padded row pointer.
            if (img.HasAlpha())
                planes.rgPlane[3][i] = img.GetAlpha()[i];
        }
    }
    return planes;
}

// Works in two passes for each plane: rows are first narrowed into a buffer of the new width and
// old height, then its rows are combined into the new height. Splitting the axes costs the sum of
// the two spans per pixel instead of their product.
FloatPlanes AreaResize(const FloatPlanes& src, uint32_t nWidth, uint32_t nHeight)
{
    const std::vector<AreaTap> rgX = BuildAreaTaps(src.nWidth, nWidth);
    const std::vector<AreaTap> rgY = BuildAreaTaps(src.nHeight, nHeight);
    FloatPlanes dst;
    dst.nWidth = nWidth;
    dst.nHeight = nHeight;
    std::vector<float> rgRow(nWidth);
    for (const std::vector<float>& plane : src.rgPlane)
    {
        std::vector<float> rgTmp(size_t(nWidth) * src.nHeight);
        for (uint32_t y = 0; y < src.nHeight; ++y)
        {
            const float* pSrc = plane.data() + size_t(y) * src.nWidth;
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                float f = 0;
                for (size_t k = 0; k < rgX[x].rgWeight.size(); ++k)
                    f += pSrc[rgX[x].nFirst + k] * rgX[x].rgWeight[k];
                rgTmp[size_t(y) * nWidth + x] = f;
            }
        }
        // Must start at zero, since the loops below add one weighted source row after another into
        // it.
        std::vector<float> rgOut(size_t(nWidth) * nHeight, 0.0f);
        for (uint32_t y = 0; y < nHeight; ++y)
            for (size_t k = 0; k < rgY[y].rgWeight.size(); ++k)
            {
                const float w = rgY[y].rgWeight[k];
                const float* pSrc = rgTmp.data() + size_t(rgY[y].nFirst + k) * nWidth;
                float* pDst = rgOut.data() + size_t(y) * nWidth;
                for (uint32_t x = 0; x < nWidth; ++x)
                    pDst[x] += pSrc[x] * w;
            }
        // The source's plane order is kept, and Resample relies on it: 0 to 2 are B, G, R and 3 is
        // alpha.
        dst.rgPlane.push_back(std::move(rgOut));
    }
    return dst;
}

// Blends four source samples for each result pixel: across within two neighbouring rows, then down
// between them. However far a side shrinks, only two samples per axis count, which is why Resample
// uses AreaResize when both sides shrink.
FloatPlanes LinearResize(const FloatPlanes& src, uint32_t nWidth, uint32_t nHeight)
{
    const std::vector<LinearTap> rgX = BuildLinearTaps(src.nWidth, nWidth);
    const std::vector<LinearTap> rgY = BuildLinearTaps(src.nHeight, nHeight);
    FloatPlanes dst;
    dst.nWidth = nWidth;
    dst.nHeight = nHeight;
    for (const std::vector<float>& plane : src.rgPlane)
    {
        std::vector<float> rgOut(size_t(nWidth) * nHeight);
        for (uint32_t y = 0; y < nHeight; ++y)
        {
            const float* p0 = plane.data() + size_t(rgY[y].n0) * src.nWidth;
            const float* p1 = plane.data() + size_t(rgY[y].n1) * src.nWidth;
            const float fy = rgY[y].fFrac;
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                const LinearTap& t = rgX[x];
                const float fTop = p0[t.n0] + (p0[t.n1] - p0[t.n0]) * t.fFrac;
                const float fBottom = p1[t.n0] + (p1[t.n1] - p1[t.n0]) * t.fFrac;
                rgOut[size_t(y) * nWidth + x] = fTop + (fBottom - fTop) * fy;
            }
        }
        dst.rgPlane.push_back(std::move(rgOut));
    }
    return dst;
}
} // namespace

CKitImage::CKitImage(int nFormat)
{
    Startup(nFormat);
}

// Destroy drops the pixels but leaves the settings, so they are set again here. The quantisation
// table is only forgotten, not freed, because the caller owns it.
void CKitImage::Startup(int nFormat)
{
    Destroy();
    m_nFormat = nFormat;
    m_nTransIndex = -1;
    m_bAlphaPalette = false;
    m_nXDpi = KIT_DEFAULT_DPI;
    m_nYDpi = KIT_DEFAULT_DPI;
    m_nJpegQuality = KIT_DEFAULT_JPEG_QUALITY;
    m_nJpegYUVSample = KIT_DEFAULT_JPEG_YUV_SAMPLE;
    m_pJpgAdpQTable = nullptr;
    m_fnWriteProgress = nullptr;
    m_nMaxSide = KIT_MAX_SIDE;
}

// Frees pixels and alpha and resets sizes, palette and transparent index. Resolution, JPEG
// settings, progress callback and side limit stay, which lets Create and Decode call this without
// losing them. shrink_to_fit is there because clear alone keeps the vector's memory.
void CKitImage::Destroy()
{
    m_rgBits.clear();
    m_rgBits.shrink_to_fit();
    AlphaDelete();
    m_nWidth = m_nHeight = m_nBpp = m_nEffWidth = 0;
    m_nColors = 0;
    m_nTransIndex = -1;
    for (KIT_COLOR& c : m_rgPalette)
        c = KIT_COLOR();
}

// The old picture is dropped before the arguments are checked, so a refused or failed call leaves
// the image empty rather than unchanged.
bool CKitImage::Create(uint32_t nWidth, uint32_t nHeight, uint32_t nBpp, int nFormat)
{
    Destroy();
    // Must come before the row size is computed: with a width of at most 65535, nWidth * nBpp is
    // at most 1,572,840 and cannot overflow.
    if ((nBpp != 8 && nBpp != 24) || !IsSizeAllowed(nWidth, nHeight))
        return false;
    // Rounds the row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, so 16 bytes for 15 used.
    const uint32_t nEffWidth = ((nWidth * nBpp + 31) / 32) * 4;
    try
    {
        m_rgBits.assign(size_t(nEffWidth) * nHeight, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Sizes are stored only once the memory is there, so IsValid and the dimensions never disagree
    // after a failure.
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nBpp = nBpp;
    m_nEffWidth = nEffWidth;
    m_nFormat = nFormat;
    if (nBpp == 8)
        SetGrayPalette();
    return true;
}

uint8_t* CKitImage::GetBits(uint32_t nRow)
{
    return m_rgBits.empty() || nRow >= m_nHeight ? nullptr : m_rgBits.data() + size_t(nRow) * m_nEffWidth;
}

const uint8_t* CKitImage::GetBits(uint32_t nRow) const
{
    return m_rgBits.empty() || nRow >= m_nHeight ? nullptr : m_rgBits.data() + size_t(nRow) * m_nEffWidth;
}

// Means that index and grey value are the same for each used entry, so the indices can be read as
// brightness. A palette of greys in another order gives false, as does one with no used entries.
bool CKitImage::IsGrayScale() const
{
    if (!IsIndexed())
        return false;
    for (uint32_t i = 0; i < m_nColors; ++i)
        if (m_rgPalette[i].r != i || m_rgPalette[i].g != i || m_rgPalette[i].b != i)
            return false;
    return m_nColors > 0;
}

void CKitImage::SetPaletteColor(uint8_t nIndex, uint8_t nR, uint8_t nG, uint8_t nB, uint8_t nA)
{
    // KIT_COLOR is laid out b, g, r, a, hence the reversed order of the arguments.
    m_rgPalette[nIndex] = KIT_COLOR{nB, nG, nR, nA};
    // The count only grows here; SetNumColors can lower it. The sum is formed as unsigned int, so
    // index 255 gives 256 instead of wrapping to 0.
    m_nColors = std::max<uint32_t>(m_nColors, nIndex + 1u);
}

void CKitImage::SetGrayPalette()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_rgPalette[i] = KIT_COLOR{uint8_t(i), uint8_t(i), uint8_t(i), 255};
    m_nColors = 256;
}

void CKitImage::SetNumColors(uint32_t nColors)
{
    // The cap keeps loops up to m_nColors inside the 256-entry palette.
    m_nColors = std::min<uint32_t>(nColors, 256);
}

uint8_t CKitImage::GetPixelIndex(uint32_t x, uint32_t y) const
{
    if (!IsIndexed() || x >= m_nWidth || y >= m_nHeight)
        return 0;
    return m_rgBits[size_t(y) * m_nEffWidth + x];
}

void CKitImage::SetPixelIndex(uint32_t x, uint32_t y, uint8_t nIndex)
{
    if (IsIndexed() && x < m_nWidth && y < m_nHeight)
        m_rgBits[size_t(y) * m_nEffWidth + x] = nIndex;
}

// Alpha is settled in steps, the later one winning: opaque, then the palette's alpha if enabled,
// then the alpha plane. The transparent index is not considered here; IncreaseBpp24 applies it
// itself.
KIT_COLOR CKitImage::GetPixelColor(uint32_t x, uint32_t y) const
{
    KIT_COLOR c;
    if (!IsValid() || x >= m_nWidth || y >= m_nHeight)
    {
        // Outside the image the colour is black with alpha 0, which tells it apart from an opaque
        // black pixel.
        c.a = 0;
        return c;
    }
    if (IsIndexed())
    {
        // A pixel byte cannot exceed 255 and the palette has 256 entries, so an index beyond the
        // used count still reads inside the array.
        c = m_rgPalette[m_rgBits[size_t(y) * m_nEffWidth + x]];
        if (!m_bAlphaPalette)
            c.a = 255;
    }
    else
    {
        const uint8_t* p = m_rgBits.data() + size_t(y) * m_nEffWidth + 3 * size_t(x);
        c = KIT_COLOR{p[0], p[1], p[2], 255};
    }
    // Alpha rows are m_nWidth bytes apart, not m_nEffWidth; mixing up the two strides would skew
    // the plane.
    if (HasAlpha())
        c.a = m_rgAlpha[size_t(y) * m_nWidth + x];
    return c;
}

void CKitImage::SetPixelColor(uint32_t x, uint32_t y, KIT_COLOR c, bool bSetAlpha)
{
    if (m_nBpp != 24 || x >= m_nWidth || y >= m_nHeight)
        return;
    uint8_t* p = m_rgBits.data() + size_t(y) * m_nEffWidth + 3 * size_t(x);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if (bSetAlpha && HasAlpha())
        m_rgAlpha[size_t(y) * m_nWidth + x] = c.a;
}

// An existing plane is kept with its values, so this does not reset alpha to opaque; call
// AlphaDelete first for that.
bool CKitImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    if (HasAlpha())
        return true;
    try
    {
        m_rgAlpha.assign(size_t(m_nWidth) * m_nHeight, 255);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

uint8_t CKitImage::AlphaGet(uint32_t x, uint32_t y) const
{
    if (!HasAlpha() || x >= m_nWidth || y >= m_nHeight)
        return 255;
    return m_rgAlpha[size_t(y) * m_nWidth + x];
}

void CKitImage::AlphaSet(uint32_t x, uint32_t y, uint8_t nAlpha)
{
    if (HasAlpha() && x < m_nWidth && y < m_nHeight)
        m_rgAlpha[size_t(y) * m_nWidth + x] = nAlpha;
}

// An unreadable file empties the image just as a failed Decode does, so callers see one kind of
// failure.
bool CKitImage::Load(const char* pszPath, int nFormat)
{
    std::vector<uint8_t> rgData;
    if (!pszPath || !ReadFileBytes(pszPath, MAX_FILE_BYTES, rgData))
    {
        Destroy();
        return false;
    }
    return Decode(rgData.data(), rgData.size(), nFormat);
}

// The file is encoded completely in memory first, so a failed encoding never touches the file at
// pszPath.
bool CKitImage::Save(const char* pszPath, int nFormat) const
{
    std::vector<uint8_t> rgData;
    if (!pszPath || !Encode(rgData, nFormat))
        return false;
    return WriteFileReplacing(pszPath, rgData.data(), rgData.size());
}

// Empties the image, lets the codec for nFormat fill it, then puts the caller's settings back. The
// format comes from the caller and is not detected from the bytes; an unknown id fails. Resolution
// is not restored, so a value the codec sets from the file survives.
bool CKitImage::Decode(const uint8_t* pData, size_t nSize, int nFormat)
{
    // Destroy does not touch these four. They are copied because the codec gets the whole image to
    // write to and may change them on the way.
    const uint8_t nQuality = m_nJpegQuality;
    const uint8_t nYUV = m_nJpegYUVSample;
    const unsigned* pTable = m_pJpgAdpQTable;
    const uint32_t nMaxSide = m_nMaxSide;
    Destroy();
    bool bOk = false;
    if (pData && nSize > 0)
    {
        // Allocation failures and other standard exceptions from a codec end here as a plain
        // false, so callers need no handler.
        try
        {
            switch (nFormat)
            {
            case KIT_FORMAT_BMP: bOk = CKitBmp::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_GIF: bOk = CKitGif::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_JPG: bOk = CKitJpeg::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_PNG: bOk = CKitPng::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_ICO: bOk = CKitIco::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_TIF: bOk = CKitTiff::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_TGA: bOk = CKitTga::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_PCX: bOk = CKitPcx::Decode(pData, nSize, *this); break;
            case KIT_FORMAT_WBMP: bOk = CKitWbmp::Decode(pData, nSize, *this); break;
            default: break;
            }
        }
        catch (const std::exception&)
        {
            bOk = false;
        }
    }
    // A codec may fail after writing part of the picture, and that part must not look like a valid
    // image.
    if (!bOk)
        Destroy();
    else
        m_nFormat = nFormat;
    m_nJpegQuality = nQuality;
    m_nJpegYUVSample = nYUV;
    m_pJpgAdpQTable = pTable;
    m_nMaxSide = nMaxSide;
    return bOk;
}

// The output is cleared first, so each codec appends from offset 0, which CKitIco::Encode needs
// for its fixed picture offset. Bytes already in rgOut are lost even when the call fails.
bool CKitImage::Encode(std::vector<uint8_t>& rgOut, int nFormat) const
{
    rgOut.clear();
    if (!IsValid())
        return false;
    bool bOk = false;
    try
    {
        switch (nFormat)
        {
        case KIT_FORMAT_BMP: bOk = CKitBmp::Encode(*this, rgOut); break;
        case KIT_FORMAT_GIF: bOk = CKitGif::Encode(*this, rgOut); break;
        case KIT_FORMAT_JPG: bOk = CKitJpeg::Encode(*this, rgOut); break;
        case KIT_FORMAT_PNG: bOk = CKitPng::Encode(*this, rgOut); break;
        case KIT_FORMAT_ICO: bOk = CKitIco::Encode(*this, rgOut); break;
        case KIT_FORMAT_TIF: bOk = CKitTiff::Encode(*this, rgOut); break;
        case KIT_FORMAT_TGA: bOk = CKitTga::Encode(*this, rgOut); break;
        case KIT_FORMAT_PCX: bOk = CKitPcx::Encode(*this, rgOut); break;
        case KIT_FORMAT_WBMP: bOk = CKitWbmp::Encode(*this, rgOut); break;
        default: break;
        }
    }
    catch (const std::exception&)
    {
        bOk = false;
    }
    // Drops whatever a codec appended before it failed.
    if (!bOk)
        rgOut.clear();
    return bOk;
}

// Builds the result in a separate image and moves it over this one at the end, so a failure leaves
// this image as it was. A 24-bit image returns true with nothing to do; an empty one returns
// false.
bool CKitImage::IncreaseBpp24()
{
    if (!IsIndexed())
        return m_nBpp == 24;
    CKitImage img(m_nFormat);
    if (!img.Create(m_nWidth, m_nHeight, 24, m_nFormat))
        return false;
    // An alpha plane is made only if something can be transparent: an existing plane, a
    // transparent index, or a used palette entry below 255 while the alpha palette is on. The loop
    // condition stops at the first such entry.
    bool bAlpha = HasAlpha() || m_nTransIndex >= 0;
    for (uint32_t i = 0; i < m_nColors && m_bAlphaPalette && !bAlpha; ++i)
        bAlpha = m_rgPalette[i].a != 255;
    if (bAlpha && !img.AlphaCreate())
        return false;
    for (uint32_t y = 0; y < m_nHeight; ++y)
        for (uint32_t x = 0; x < m_nWidth; ++x)
        {
            KIT_COLOR c = GetPixelColor(x, y);
            // Applied after GetPixelColor, so the transparent index wins over the alpha plane and
            // the palette's alpha.
            if (m_nTransIndex >= 0 && GetPixelIndex(x, y) == m_nTransIndex)
                c.a = 0;
            img.SetPixelColor(x, y, c, true);
        }
    // The move below replaces settings along with pixels, so these are carried over first.
    img.m_nXDpi = m_nXDpi;
    img.m_nYDpi = m_nYDpi;
    img.m_nJpegQuality = m_nJpegQuality;
    img.m_nJpegYUVSample = m_nJpegYUVSample;
    img.m_pJpgAdpQTable = m_pJpgAdpQTable;
    img.m_fnWriteProgress = m_fnWriteProgress;
    *this = std::move(img);
    return true;
}

// Works on copies and assigns the result only at the end, so each failure path leaves this image
// untouched. The price is holding several full pictures at once, plus a float per channel and
// pixel in smooth mode.
bool CKitImage::Resample(uint32_t nWidth, uint32_t nHeight, int nMode)
{
    if (!IsValid() || !IsSizeAllowed(nWidth, nHeight) ||
        (nMode != KIT_RESAMPLE_SMOOTH && nMode != KIT_RESAMPLE_NEAREST))
        return false;
    try
    {
        CKitImage src = *this;
        if (!src.IncreaseBpp24())
            return false;
        // The copy is made for its settings, such as resolution; Create then replaces the pixels,
        // and its alpha plane has to be made anew.
        CKitImage dst = src;
        if (!dst.Create(nWidth, nHeight, 24, m_nFormat) || (src.HasAlpha() && !dst.AlphaCreate()))
            return false;
        if (nMode == KIT_RESAMPLE_NEAREST)
        {
            for (uint32_t y = 0; y < nHeight; ++y)
            {
                // Rounds down, so the result stays below the source height: 10 rows to 4 take rows
                // 0, 2, 5 and 7.
                const uint32_t sy = uint32_t(uint64_t(y) * src.m_nHeight / nHeight);
                for (uint32_t x = 0; x < nWidth; ++x)
                    dst.SetPixelColor(x, y, src.GetPixelColor(uint32_t(uint64_t(x) * src.m_nWidth / nWidth), sy), true);
            }
        }
        else
        {
            const FloatPlanes planes = ToPlanes(src);
            // Both sides have to get smaller: 100 x 100 to 50 x 200 is bilinear, as is a size
            // where one side stays the same.
            const bool bShrink = nWidth < src.m_nWidth && nHeight < src.m_nHeight;
            const FloatPlanes out = bShrink ? AreaResize(planes, nWidth, nHeight) : LinearResize(planes, nWidth, nHeight);
            for (uint32_t y = 0; y < nHeight; ++y)
            {
                uint8_t* pRow = dst.GetBits(y);
                for (uint32_t x = 0; x < nWidth; ++x)
                {
                    const size_t i = size_t(y) * nWidth + x;
                    // Rounded rather than truncated, because float weights may sum to just under 1
                    // and turn a plain 255 into 254.
                    for (int c = 0; c < 3; ++c)
                        pRow[3 * x + c] = ClampByte(int(std::lround(out.rgPlane[c][i])));
                    if (dst.HasAlpha())
                        dst.m_rgAlpha[i] = ClampByte(int(std::lround(out.rgPlane[3][i])));
                }
            }
        }
        *this = std::move(dst);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Integer arithmetic with half the divisor added for rounding. For r, g, b = 200, 100, 50:
// lightness is 64005 / 510 = 125, saturation 38375 / 250 = 153, and the distances from the maximum
// are 0, 28 and 42, giving hue 42 - 28 = 14.
KIT_COLOR CKitImage::RGBtoHSL(KIT_COLOR c)
{
    const int r = c.r, g = c.g, b = c.b;
    const int nMax = std::max({r, g, b});
    const int nMin = std::min({r, g, b});
    const int nL = ((nMax + nMin) * HSL_MAX + RGB_MAX) / (2 * RGB_MAX);
    int nH = HUE_UNDEFINED;
    int nS = 0;
    if (nMax != nMin)
    {
        const int nSum = nMax + nMin;
        const int nDelta = nMax - nMin;
        // Saturation is the spread relative to the largest one possible at this lightness, so dark
        // and light colours need different divisors. Neither can be 0, because differing channels
        // keep nSum between 1 and 509.
        if (nL <= HSL_MAX / 2)
            nS = (nDelta * HSL_MAX + nSum / 2) / nSum;
        else
            nS = (nDelta * HSL_MAX + (2 * RGB_MAX - nSum) / 2) / (2 * RGB_MAX - nSum);
        const int nRd = ((nMax - r) * (HSL_MAX / 6) + nDelta / 2) / nDelta;
        const int nGd = ((nMax - g) * (HSL_MAX / 6) + nDelta / 2) / nDelta;
        const int nBd = ((nMax - b) * (HSL_MAX / 6) + nDelta / 2) / nDelta;
        // The largest channel picks the third of the wheel, starting at 0, 85 or 170, and the
        // other two give the offset within it. On a tie red is taken before green, and green
        // before blue.
        if (r == nMax)
            nH = nBd - nGd;
        else if (g == nMax)
            nH = HSL_MAX / 3 + nRd - nBd;
        else
            nH = 2 * HSL_MAX / 3 + nGd - nRd;
        // Reds leaning to blue come out negative: 255, 0, 10 gives 40 - 42 = -2, which wraps to
        // 253.
        if (nH < 0)
            nH += HSL_MAX;
        if (nH > HSL_MAX)
            nH -= HSL_MAX;
    }
    // Hue, saturation, lightness travel in the r, g, b fields.
    return KIT_COLOR{ClampByte(nL), ClampByte(nS), ClampByte(nH), c.a};
}

// Expects hue, saturation and lightness in r, g and b, as RGBtoHSL returns them. Hue 14,
// saturation 153, lightness 125 gives n2 = 200 and n1 = 50, and the three channels come back as
// 200, 100, 50. Rounding means that not every colour returns exactly.
KIT_COLOR CKitImage::HSLtoRGB(KIT_COLOR c)
{
    const int nH = c.r, nS = c.g, nL = c.b;
    // Without saturation the hue has no meaning, so the 170 given to greys is ignored.
    if (nS == 0)
    {
        const uint8_t v = ClampByte(nL * RGB_MAX / HSL_MAX);
        return KIT_COLOR{v, v, v, c.a};
    }
    // n2 is the highest channel value and n1 the lowest, placed evenly around the lightness. Red
    // and blue then read the wheel a third of a turn (85) to either side of green.
    const int n2 = nL <= HSL_MAX / 2 ? (nL * (HSL_MAX + nS) + HSL_MAX / 2) / HSL_MAX
                                      : nL + nS - (nL * nS + HSL_MAX / 2) / HSL_MAX;
    const int n1 = 2 * nL - n2;
    const int nR = (HueToRGB(n1, n2, nH + HSL_MAX / 3) * RGB_MAX + HSL_MAX / 2) / HSL_MAX;
    const int nG = (HueToRGB(n1, n2, nH) * RGB_MAX + HSL_MAX / 2) / HSL_MAX;
    const int nB = (HueToRGB(n1, n2, nH - HSL_MAX / 3) * RGB_MAX + HSL_MAX / 2) / HSL_MAX;
    return KIT_COLOR{ClampByte(nB), ClampByte(nG), ClampByte(nR), c.a};
}

uint64_t CKitImage::GetMaxPixels()
{
    return g_nMaxPixels.load(std::memory_order_relaxed);
}

void CKitImage::SetMaxPixels(uint64_t nPixels)
{
    // The limit can be lowered and raised again, but never above the default. A value of 0 makes
    // IsSizeAllowed refuse every size; images that already exist are not affected.
    g_nMaxPixels.store(std::min(nPixels, DEFAULT_MAX_PIXELS), std::memory_order_relaxed);
}

bool CKitImage::IsSizeAllowed(uint64_t nWidth, uint64_t nHeight)
{
    // The sides are tested before they are multiplied, so huge 64-bit values from a header cannot
    // wrap the product. At the default limit 16384 x 16384 just passes, while 20000 x 20000 is
    // refused although each side is allowed.
    return nWidth >= 1 && nHeight >= 1 && nWidth <= KIT_MAX_SIDE && nHeight <= KIT_MAX_SIDE &&
           nWidth * nHeight <= GetMaxPixels();
}
