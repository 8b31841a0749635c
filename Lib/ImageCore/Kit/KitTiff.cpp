// libtiff behind the kit's TIFF calls, on memory through client procedures. Reading takes the first directory
// through libtiff's RGBA interface (any photometric, depth and compression it knows) and keeps alpha when the file
// has an extra alpha sample. Writing gives 8-bit RGB or RGBA (or greyscale for grey palettes), LZW-coded.
#include "Lib/ImageCore/Kit/KitTiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

namespace
{
// No single libtiff allocation (strip buffers, tag arrays) may exceed this; it covers a full strip of the largest
// picture the kit accepts in 8-bit RGBA, while a forged tag cannot ask for gigabytes.
constexpr tmsize_t MAX_SINGLE_ALLOC = tmsize_t(1) << 30;
// Fax-coded bilevel pages reach a few thousand pixels a byte; far beyond that a small file only claims a size.
constexpr uint64_t MAX_PIXELS_PER_BYTE = 65536;

struct MemFile
{
    const uint8_t* pRead = nullptr;
    std::vector<uint8_t>* pWrite = nullptr;
    size_t nSize = 0;
    size_t nPos = 0;
};

tmsize_t OnRead(thandle_t h, void* pBuf, tmsize_t nLength)
{
    MemFile* pFile = static_cast<MemFile*>(h);
    const uint8_t* pData = pFile->pWrite ? pFile->pWrite->data() : pFile->pRead;
    const size_t nSize = pFile->pWrite ? pFile->pWrite->size() : pFile->nSize;
    if (nLength <= 0 || pFile->nPos >= nSize)
        return 0;
    const size_t n = std::min<size_t>(size_t(nLength), nSize - pFile->nPos);
    std::memcpy(pBuf, pData + pFile->nPos, n);
    pFile->nPos += n;
    return tmsize_t(n);
}

tmsize_t OnWrite(thandle_t h, void* pBuf, tmsize_t nLength)
{
    MemFile* pFile = static_cast<MemFile*>(h);
    if (!pFile->pWrite || nLength < 0)
        return -1;
    try
    {
        std::vector<uint8_t>& rg = *pFile->pWrite;
        if (rg.size() < pFile->nPos + size_t(nLength))
            rg.resize(pFile->nPos + size_t(nLength));
        std::memcpy(rg.data() + pFile->nPos, pBuf, size_t(nLength));
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    pFile->nPos += size_t(nLength);
    return nLength;
}

toff_t OnSeek(thandle_t h, toff_t nOffset, int nWhence)
{
    MemFile* pFile = static_cast<MemFile*>(h);
    const size_t nSize = pFile->pWrite ? pFile->pWrite->size() : pFile->nSize;
    uint64_t nBase = nWhence == SEEK_CUR ? pFile->nPos : nWhence == SEEK_END ? nSize : 0;
    const uint64_t nNew = nBase + nOffset;
    // Reading may not seek past the data; writing may (the gap is filled with zeros on the next write).
    if (!pFile->pWrite && nNew > nSize)
        return toff_t(-1);
    pFile->nPos = size_t(nNew);
    return nNew;
}

int OnClose(thandle_t)
{
    return 0;
}

toff_t OnSizeProc(thandle_t h)
{
    MemFile* pFile = static_cast<MemFile*>(h);
    return pFile->pWrite ? pFile->pWrite->size() : pFile->nSize;
}

int OnMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void OnUnmap(thandle_t, void*, toff_t)
{
}

int OnQuietError(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: libtiff prints nothing
}

// Open options of every TIFF the kit opens: the allocation limit, and no messages.
TIFFOpenOptions* NewOpenOptions()
{
    TIFFOpenOptions* pOptions = TIFFOpenOptionsAlloc();
    if (!pOptions)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(pOptions, MAX_SINGLE_ALLOC);
    TIFFOpenOptionsSetErrorHandlerExtR(pOptions, OnQuietError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(pOptions, OnQuietError, nullptr);
    return pOptions;
}

TIFF* OpenMem(MemFile& file, const char* pszMode)
{
    TIFFOpenOptions* pOptions = NewOpenOptions();
    if (!pOptions)
        return nullptr;
    TIFF* pTif = TIFFClientOpenExt("memory", pszMode, &file, OnRead, OnWrite, OnSeek, OnClose, OnSizeProc, OnMap,
                                   OnUnmap, pOptions);
    TIFFOpenOptionsFree(pOptions);
    return pTif;
}

// Decoded bytes one coded byte can give at most, by compression; 0 where no useful bound is known (fax codings
// give a whole white line for a few bits, JPEG depends on its tables).
uint64_t MaxExpansion(uint16_t nCompression)
{
    switch (nCompression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one byte 128 times
    case COMPRESSION_LZW:
        return 3641; // a code of at least 9 bits stands for at most 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return 1032; // deflate's own limit
    default:
        return 0;
    }
}

// Whether the strips or tiles present in the file can hold every decoded byte the directory declares. Each
// strip counts with the bytes that really lie in the file, so a forged size, a strip list that stops early or
// offsets past the end are found before the picture is allocated (a damaged strip inside the data still decodes
// blank, as before).
bool StripsCanHold(TIFF* pTif, uint32_t nHeight, size_t nFileSize)
{
    uint16_t nCompression = COMPRESSION_NONE, nPlanar = PLANARCONFIG_CONTIG, nSamples = 1;
    TIFFGetFieldDefaulted(pTif, TIFFTAG_COMPRESSION, &nCompression);
    TIFFGetFieldDefaulted(pTif, TIFFTAG_PLANARCONFIG, &nPlanar);
    TIFFGetFieldDefaulted(pTif, TIFFTAG_SAMPLESPERPIXEL, &nSamples);
    const uint64_t nRatio = MaxExpansion(nCompression);
    if (nRatio == 0)
        return true;
    const bool bTiled = TIFFIsTiled(pTif);
    const uint32_t nStriles = bTiled ? TIFFNumberOfTiles(pTif) : TIFFNumberOfStrips(pTif);
    const uint64_t nPlanes = nPlanar == PLANARCONFIG_SEPARATE ? nSamples : 1;
    const uint64_t nNeeded = bTiled ? TIFFTileSize64(pTif) * nStriles : TIFFVStripSize64(pTif, nHeight) * nPlanes;
    uint64_t nHeld = 0;
    for (uint32_t i = 0; i < nStriles && nHeld < nNeeded; ++i)
    {
        const uint64_t nOffset = TIFFGetStrileOffset(pTif, i);
        if (nOffset >= nFileSize)
            continue;
        nHeld += std::min<uint64_t>(TIFFGetStrileByteCount(pTif, i), nFileSize - nOffset) * nRatio;
    }
    return nNeeded > 0 && nHeld >= nNeeded;
}

struct TiffCloser
{
    void operator()(TIFF* pTif) const { TIFFClose(pTif); }
};

bool HasAlphaSample(TIFF* pTif)
{
    uint16_t nExtra = 0;
    uint16_t* pKinds = nullptr;
    if (!TIFFGetField(pTif, TIFFTAG_EXTRASAMPLES, &nExtra, &pKinds) || nExtra == 0 || !pKinds)
        return false;
    return pKinds[0] == EXTRASAMPLE_ASSOCALPHA || pKinds[0] == EXTRASAMPLE_UNASSALPHA ||
           pKinds[0] == EXTRASAMPLE_UNSPECIFIED;
}

void ReadResolution(TIFF* pTif, CKitImage& img)
{
    float fX = 0, fY = 0;
    uint16_t nUnit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(pTif, TIFFTAG_RESOLUTIONUNIT, &nUnit);
    if (!TIFFGetField(pTif, TIFFTAG_XRESOLUTION, &fX) || !TIFFGetField(pTif, TIFFTAG_YRESOLUTION, &fY))
        return;
    const float fScale = nUnit == RESUNIT_CENTIMETER ? 2.54f : nUnit == RESUNIT_INCH ? 1.0f : 0.0f;
    const float fXDpi = fX * fScale, fYDpi = fY * fScale;
    if (fXDpi >= 1 && fYDpi >= 1 && fXDpi < 1e6f && fYDpi < 1e6f)
    {
        img.SetXDPI(uint32_t(fXDpi + 0.5f));
        img.SetYDPI(uint32_t(fYDpi + 0.5f));
    }
}

// 8-bit RGB or RGBA, contiguous strips, top-left origin: read row by row, exactly (the RGBA interface would
// premultiply unassociated alpha and lose the colour of clear pixels).
bool IsPlainRgb(TIFF* pTif)
{
    uint16_t nBits = 0, nSamples = 0, nPhotometric = 0, nPlanar = PLANARCONFIG_CONTIG, nOrientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(pTif, TIFFTAG_BITSPERSAMPLE, &nBits);
    TIFFGetFieldDefaulted(pTif, TIFFTAG_SAMPLESPERPIXEL, &nSamples);
    TIFFGetFieldDefaulted(pTif, TIFFTAG_PLANARCONFIG, &nPlanar);
    TIFFGetFieldDefaulted(pTif, TIFFTAG_ORIENTATION, &nOrientation);
    if (!TIFFGetField(pTif, TIFFTAG_PHOTOMETRIC, &nPhotometric))
        return false;
    return nBits == 8 && (nSamples == 3 || nSamples == 4) && nPhotometric == PHOTOMETRIC_RGB &&
           nPlanar == PLANARCONFIG_CONTIG && nOrientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(pTif);
}

bool ReadPlainRgb(TIFF* pTif, uint32_t nWidth, uint32_t nHeight, bool bAlpha, CKitImage& img)
{
    uint16_t nSamples = 0;
    TIFFGetFieldDefaulted(pTif, TIFFTAG_SAMPLESPERPIXEL, &nSamples);
    if (TIFFScanlineSize64(pTif) != uint64_t(nWidth) * nSamples)
        return false;
    bAlpha = bAlpha && nSamples == 4;
    std::vector<uint8_t> rgRow(size_t(nWidth) * nSamples);
    if (!img.Create(nWidth, nHeight, 24, KIT_FORMAT_TIF) || (bAlpha && !img.AlphaCreate()))
        return false;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        if (TIFFReadScanline(pTif, rgRow.data(), y, 0) < 0)
            return false;
        const uint32_t nRow = nHeight - 1 - y;
        uint8_t* pDst = img.GetBits(nRow);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const uint8_t* p = rgRow.data() + size_t(x) * nSamples;
            pDst[3 * x] = p[2];
            pDst[3 * x + 1] = p[1];
            pDst[3 * x + 2] = p[0];
            if (bAlpha)
                img.AlphaSet(x, nRow, p[3]);
        }
    }
    return true;
}

// Every other layout through libtiff's RGBA interface (palette, grey, CMYK, YCbCr, 16-bit, tiles, old JPEG...).
bool ReadThroughRgba(TIFF* pTif, uint32_t nWidth, uint32_t nHeight, bool bAlpha, CKitImage& img)
{
    char szMessage[1024];
    if (!TIFFRGBAImageOK(pTif, szMessage))
        return false;
    std::vector<uint32_t> rgRaster(size_t(nWidth) * nHeight);
    // Bottom-left orientation gives rows bottom-up, as the kit stores them. A damaged strip leaves its rows blank
    // instead of failing the picture, as fax files often have a bad line or two.
    if (!TIFFReadRGBAImageOriented(pTif, nWidth, nHeight, rgRaster.data(), ORIENTATION_BOTLEFT, 0))
        return false;
    if (!img.Create(nWidth, nHeight, 24, KIT_FORMAT_TIF) || (bAlpha && !img.AlphaCreate()))
        return false;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const uint32_t* pSrc = rgRaster.data() + size_t(y) * nWidth;
        uint8_t* pDst = img.GetBits(y);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            pDst[3 * x] = uint8_t(TIFFGetB(pSrc[x]));
            pDst[3 * x + 1] = uint8_t(TIFFGetG(pSrc[x]));
            pDst[3 * x + 2] = uint8_t(TIFFGetR(pSrc[x]));
        }
        if (bAlpha)
            for (uint32_t x = 0; x < nWidth; ++x)
                img.AlphaSet(x, y, uint8_t(TIFFGetA(pSrc[x])));
    }
    return true;
}
} // namespace

bool CKitTiff::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    MemFile file;
    file.pRead = pData;
    file.nSize = nSize;
    std::unique_ptr<TIFF, TiffCloser> pTif(OpenMem(file, "rm"));
    if (!pTif)
        return false;
    uint32_t nWidth = 0, nHeight = 0;
    if (!TIFFGetField(pTif.get(), TIFFTAG_IMAGEWIDTH, &nWidth) || !TIFFGetField(pTif.get(), TIFFTAG_IMAGELENGTH, &nHeight) ||
        !img.AcceptsSize(nWidth, nHeight) || uint64_t(nWidth) * nHeight > uint64_t(nSize) * MAX_PIXELS_PER_BYTE ||
        !StripsCanHold(pTif.get(), nHeight, nSize))
        return false;
    const bool bAlpha = HasAlphaSample(pTif.get());
    if (IsPlainRgb(pTif.get()))
    {
        if (!ReadPlainRgb(pTif.get(), nWidth, nHeight, bAlpha, img))
            return false;
    }
    else if (!ReadThroughRgba(pTif.get(), nWidth, nHeight, bAlpha, img))
        return false;
    ReadResolution(pTif.get(), img);
    return true;
}

bool CKitTiff::DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth)
{
    if (!pszPath || !pHeight || !pWidth)
        return false;
    TIFFOpenOptions* pOptions = NewOpenOptions();
    if (!pOptions)
        return false;
    // Memory-mapped where the system allows: only the pages of the header and first directory are read.
    std::unique_ptr<TIFF, TiffCloser> pTif(TIFFOpenExt(pszPath, "r", pOptions));
    TIFFOpenOptionsFree(pOptions);
    uint32_t nWidth = 0, nHeight = 0;
    if (!pTif || !TIFFGetField(pTif.get(), TIFFTAG_IMAGEWIDTH, &nWidth) ||
        !TIFFGetField(pTif.get(), TIFFTAG_IMAGELENGTH, &nHeight) || nWidth == 0 || nHeight == 0)
        return false;
    *pHeight = uint16_t(nHeight & 0xFFFF);
    *pWidth = uint16_t(nWidth & 0xFFFF);
    return true;
}

bool CKitTiff::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    if (img.IsIndexed() && (!img.IsGrayScale() || img.HasAlpha() || img.GetTransIndex() >= 0))
    {
        CKitImage copy = img;
        return copy.IncreaseBpp24() && Encode(copy, rgOut);
    }
    const uint32_t nWidth = img.GetWidth(), nHeight = img.GetHeight();
    const bool bGray = img.IsIndexed();
    const bool bAlpha = img.HasAlpha();
    const uint16_t nSamples = bGray ? 1 : bAlpha ? 4 : 3;
    std::vector<uint8_t> rgFile;
    std::vector<uint8_t> rgRow(size_t(nWidth) * nSamples);
    MemFile file;
    file.pWrite = &rgFile;
    {
        std::unique_ptr<TIFF, TiffCloser> pTif(OpenMem(file, "w"));
        if (!pTif)
            return false;
        TIFF* t = pTif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, nWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, nHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, nSamples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bGray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(img.GetXDPI()));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(img.GetYDPI()));
        if (bAlpha)
        {
            uint16_t nKind = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &nKind);
        }
        for (uint32_t y = 0; y < nHeight; ++y)
        {
            const uint32_t nRow = nHeight - 1 - y;
            const uint8_t* pSrc = img.GetBits(nRow);
            if (bGray)
                std::memcpy(rgRow.data(), pSrc, nWidth);
            else
                for (uint32_t x = 0; x < nWidth; ++x)
                {
                    uint8_t* p = rgRow.data() + size_t(x) * nSamples;
                    p[0] = pSrc[3 * x + 2];
                    p[1] = pSrc[3 * x + 1];
                    p[2] = pSrc[3 * x];
                    if (bAlpha)
                        p[3] = img.AlphaGet(x, nRow);
                }
            if (TIFFWriteScanline(t, rgRow.data(), y, 0) < 0)
                return false;
        }
        if (!TIFFWriteDirectory(t))
            return false;
    }
    rgOut.insert(rgOut.end(), rgFile.begin(), rgFile.end());
    return true;
}
