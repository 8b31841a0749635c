// The image codec's file kinds, JPEG writing and decoding, pixel conversions, kit resampling and file copying.
// Thumbnails and previews are in ImageCodecThumb.cpp, the lossless JPEG rotation in JpegRotate.cpp.
#include "Lib/ImageCore/Codec/ImageCodec.h"

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Meta/MbText.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int JPEG_QUALITY_FULL = 100;
// Resolution written when the caller names none.
constexpr uint32_t JPEG_DEFAULT_DPI = 72;
// Lowest quality the file writer passes on. EncodeJpeg raises anything lower to it, or drops it to
// 0 for the memory writer.
constexpr int JPEG_QUALITY_MIN = 2;
constexpr uint32_t KIT_IMAGE_DPI = 72;
constexpr size_t COPY_BLOCK = 4096;

struct FileCloser
{
    // unique_ptr runs its deleter only on a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(FILE* p) const { std::fclose(p); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Runs the kit's colour conversion over the pixels in place; hue, saturation and lightness travel in the r, g and
// b fields both ways. Alpha is untouched.
void ConvertPixels(CPixel8* pPixels, int nCount, KIT_COLOR (*pfnConvert)(KIT_COLOR))
{
    // The null test sits in the loop condition, so a null buffer or a count of 0 or less does
    // nothing.
    for (int i = 0; pPixels && i < nCount; ++i)
    {
        CPixel8& px = pPixels[i];
        const KIT_COLOR c = pfnConvert(KIT_COLOR{px.b, px.g, px.r, px.a});
        px.r = c.r;
        px.g = c.g;
        px.b = c.b;
    }
}
} // namespace

int CImageCodec::GetImageType(const wchar_t* pszPath)
{
    return GetImageFileType(pszPath);
}

bool CImageCodec::ThumbSize(uint32_t w, uint32_t h, unsigned nSize, int* pWidth, int* pHeight)
{
    if (w == 0 || h == 0 || nSize == 0)
        return false;
    // The long side gets nSize and the other is scaled, rounding down: 4000 x 3000 at 160 gives
    // 160 x 120. The product is taken in 64 bits because nSize times a side can pass 32 bits. A
    // very thin source can give a short side of 0 (1000 x 4 at 160), which KitToThumb raises to 1
    // for itself.
    if (h < w)
    {
        *pWidth = int(nSize);
        *pHeight = int(uint64_t(nSize) * h / w);
    }
    else
    {
        *pWidth = int(uint64_t(nSize) * w / h);
        *pHeight = int(nSize);
    }
    return true;
}

void CImageCodec::RGB2HSB8(CPixel8* pPixels, int nCount)
{
    ConvertPixels(pPixels, nCount, CKitImage::RGBtoHSL);
}

void CImageCodec::HSB2RGB8(CPixel8* pPixels, int nCount)
{
    ConvertPixels(pPixels, nCount, CKitImage::HSLtoRGB);
}

bool CImageCodec::BmpToImg(const CHalvicImage8* pSrc, CKitImage* pImage)
{
    if (!pSrc || !pSrc->m_pBits || !pImage || !pSrc->BmpToImg(pImage, false))
        return false;
    pImage->SetXDPI(KIT_IMAGE_DPI);
    pImage->SetYDPI(KIT_IMAGE_DPI);
    return true;
}

void CImageCodec::SetQTable(const unsigned* pTable)
{
    // A null pointer keeps the table already set. To go back to no custom table, pass one whose
    // entry 0 is 0.
    if (pTable)
        std::memcpy(m_rgQTable, pTable, sizeof(m_rgQTable));
}

bool CImageCodec::EncodeJpeg(const CHalvicImage8* pImage, int nQuality, bool bClampToZero, int nDpi, bool bSetDpi,
                             uint8_t** ppOut, size_t* pSize)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return false;
    // The settings travel in a kit image without pixels; the rows are read straight from the picture.
    CKitImage kit;
    // With bSetDpi false nDpi is ignored; with it true a negative value is written as 0.
    const uint32_t nResolution = bSetDpi ? uint32_t(nDpi > 0 ? nDpi : 0) : JPEG_DEFAULT_DPI;
    kit.SetXDPI(nResolution);
    kit.SetYDPI(nResolution);
    // Values above 100 carry two settings: 195 turns chroma subsampling off and leaves quality 95,
    // while 200 leaves 0, which the next step makes 100.
    if (nQuality > JPEG_QUALITY_FULL)
    {
        kit.SetJpegYUVSample(0);
        nQuality %= JPEG_QUALITY_FULL;
    }
    // The constructor sets only entry 0, so the other 63 entries hold nothing meaningful until
    // SetQTable has run; this test keeps them from being used.
    kit.SetJpgAdpQTable(m_rgQTable[0] != 0 ? m_rgQTable : nullptr);
    kit.SetJpegOptimizeCoding(m_bOptimizeCoding);
    // Must come before the minimum test, or 0 would end up as the lowest quality instead of the
    // highest. After it only 1 and negative values are below the minimum; 101 gets there too, as 1
    // without subsampling.
    if (nQuality == 0)
        nQuality = JPEG_QUALITY_FULL;
    if (nQuality < JPEG_QUALITY_MIN)
        nQuality = bClampToZero ? 0 : JPEG_QUALITY_MIN;
    kit.SetJpegQuality(uint8_t(nQuality));
    std::vector<uint8_t> rgOut;
    if (!CKitJpeg::EncodeBgra(kit, reinterpret_cast<const uint8_t*>(pImage->m_pBits),
                              size_t(pImage->m_nWidth) * sizeof(CPixel8), pImage->m_nWidth, pImage->m_nHeight, rgOut) ||
        rgOut.empty())
        return false;
    // The caller needs an array it can delete[], which a vector cannot give up, so the bytes are
    // copied. The output parameters are set only after this succeeds.
    uint8_t* pOut = new (std::nothrow) uint8_t[rgOut.size()];
    if (!pOut)
        return false;
    std::memcpy(pOut, rgOut.data(), rgOut.size());
    *ppOut = pOut;
    *pSize = rgOut.size();
    return true;
}

bool CImageCodec::SaveJpegFile(const wchar_t* pszPath, const CHalvicImage8* pImage, int nQuality, int nDpi)
{
    // Checked before encoding so that a wrong name costs no work; WriteJpegBytes repeats the test
    // for its direct callers.
    if (GetImageType(pszPath) != IMAGE_TYPE_JPEG)
        return false;
    uint8_t* pOut = nullptr;
    size_t nSize = 0;
    if (!EncodeJpeg(pImage, nQuality, false, nDpi, true, &pOut, &nSize))
        return false;
    // Owns the buffer from here on, so it is freed whether or not the write succeeds.
    std::unique_ptr<uint8_t[]> own(pOut);
    return WriteJpegBytes(pszPath, pOut, nSize);
}

bool CImageCodec::WriteJpegBytes(const wchar_t* pszPath, const uint8_t* pData, size_t nSize)
{
    std::string szPath;
    if (pData == nullptr || nSize == 0 || GetImageType(pszPath) != IMAGE_TYPE_JPEG || !WideToMultiByte(pszPath, szPath))
        return false;
    return WriteFileReplacing(szPath.c_str(), pData, nSize);
}

bool CImageCodec::SaveJpegFileMem(uint8_t** ppBuffer, unsigned* pLength, const CHalvicImage8* pImage, int nQuality)
{
    // A non-null *ppBuffer is refused rather than overwritten, so a caller reusing the variable
    // must free it and reset it to null first.
    if (!ppBuffer || *ppBuffer || !pLength)
        return false;
    uint8_t* pOut = nullptr;
    size_t nSize = 0;
    if (!EncodeJpeg(pImage, nQuality, true, 0, false, &pOut, &nSize))
        return false;
    // The length goes out as a 32-bit unsigned. The buffer has not been handed over yet, so it is
    // freed here.
    if (nSize > UINT32_MAX)
    {
        delete[] pOut;
        return false;
    }
    *ppBuffer = pOut;
    *pLength = unsigned(nSize);
    return true;
}

bool CImageCodec::DecodeJpegMem(const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage)
{
    auto pKit = std::make_shared<CKitImage>(KIT_FORMAT_JPG);
    // Set before Decode, which applies the limit.
    pKit->SetMaxSide(CODEC_MAX_JPEG_SIDE);
    if (!pImage || !pKit->Decode(pData, nLength, KIT_FORMAT_JPG))
        return false;
    if (pKit->GetWidth() > CODEC_MAX_JPEG_SIDE || pKit->GetHeight() > CODEC_MAX_JPEG_SIDE)
        return false;
    return pImage->ImgToBmp(pKit.get());
}

bool CImageCodec::Resample(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, bool bSmooth)
{
    // Rejecting sizes of 0 or less here keeps the unsigned casts below from turning a negative
    // side into a huge one.
    if (!pSrc || !pSrc->m_pBits || !pDst || nWidth <= 0 || nHeight <= 0)
        return false;
    if (uint32_t(nWidth) == pSrc->m_nWidth && uint32_t(nHeight) == pSrc->m_nHeight)
        return pDst->DuplicateFrom(pSrc);
    CKitImage kit;
    if (!pSrc->BmpToImg(&kit, false) ||
        !kit.Resample(uint32_t(nWidth), uint32_t(nHeight), bSmooth ? KIT_RESAMPLE_SMOOTH : KIT_RESAMPLE_NEAREST))
        return false;
    return pDst->ImgToBmp(&kit);
}

bool CImageCodec::CopyFile(const wchar_t* pszSource, const wchar_t* pszTarget)
{
    std::string szSource, szTarget;
    if (!WideToMultiByte(pszSource, szSource) || !WideToMultiByte(pszTarget, szTarget))
        return false;
    FilePtr pIn(std::fopen(szSource.c_str(), "rb"));
    if (!pIn)
        return false;
    // Opening with wb empties an existing target, so the source is opened first: a missing source
    // leaves the target as it was.
    FilePtr pOut(std::fopen(szTarget.c_str(), "wb"));
    if (!pOut)
        return false;
    uint8_t rgBlock[COPY_BLOCK];
    size_t nRead;
    while ((nRead = std::fread(rgBlock, 1, sizeof(rgBlock), pIn.get())) > 0)
        if (std::fwrite(rgBlock, 1, nRead, pOut.get()) != nRead)
            return false;
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool bReadOk = !std::ferror(pIn.get());
    // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
    // release() keeps the deleter from closing the stream a second time.
    return std::fclose(pOut.release()) == 0 && bReadOk;
}
