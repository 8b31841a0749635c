// The image codec's thumbnails and previews. Whole files are decoded through the imaging kit with the format told
// by the first bytes (the extension's format where they say nothing, as for TGA); JPEG thumbnails take one DC-only
// sample per 8x8 block; camera raw files give their embedded preview, fetched under the raw lock. No road decodes a
// picture with a side above IMAGE_MAX_LOAD_SIDE: the kit refuses it from the header.
#include "Lib/ImageCore/Codec/ImageCodec.h"

#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/RawMutex.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr size_t MAX_IMAGE_FILE_BYTES = size_t(1) << 30; // no picture file the program opens is larger
constexpr uint32_t DCT_BLOCK = 8;
constexpr unsigned PPM_HEADER = 4;
constexpr int THUMB_SAMPLES = 2; // point samples a side of one thumbnail pixel

// The kit format of bytes by their signature; nFallback when the signature says nothing.
int DetectFormat(const uint8_t* p, size_t n, int nFallback)
{
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return KIT_FORMAT_JPG;
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0)
        return KIT_FORMAT_PNG;
    if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return KIT_FORMAT_GIF;
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
        return KIT_FORMAT_BMP;
    if (n >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
        return KIT_FORMAT_TIF;
    // PCX: manufacturer 10, version 0..5, run-length encoding 1.
    if (n >= 128 && p[0] == 0x0A && p[1] <= 5 && p[2] == 1)
        return KIT_FORMAT_PCX;
    return nFallback;
}

// A kit image for a preview or thumbnail: its decoders refuse a side above the one load limit.
CKitImage LimitedKitImage()
{
    CKitImage kit;
    kit.SetMaxSide(IMAGE_MAX_LOAD_SIDE);
    return kit;
}

bool DecodeByContent(const uint8_t* pData, size_t nSize, int nFallback, CKitImage& kit, int* pFormat = nullptr)
{
    const int nFormat = DetectFormat(pData, nSize, nFallback);
    kit.SetMaxSide(IMAGE_MAX_LOAD_SIDE);
    if (nFormat == KIT_FORMAT_UNKNOWN || !kit.Decode(pData, nSize, nFormat))
        return false;
    if (pFormat)
        *pFormat = nFormat;
    return true;
}

bool ReadWholeFile(const wchar_t* pszPath, std::vector<uint8_t>& rgData)
{
    std::string szPath;
    return WideToMultiByte(pszPath, szPath) && ReadFileBytes(szPath.c_str(), MAX_IMAGE_FILE_BYTES, rgData);
}

// The file decoded into a kit image, the format by content, else by the extension; pFormat (may be null)
// receives the format that read it.
bool LoadFileByContent(const wchar_t* pszPath, CKitImage& kit, int* pFormat = nullptr)
{
    std::vector<uint8_t> rgData;
    return ReadWholeFile(pszPath, rgData) &&
           DecodeByContent(rgData.data(), rgData.size(), CHalvicImage8::GetFileType(pszPath), kit, pFormat);
}

// The file decoded by the format its first bytes name, when they name one other than its extension's (whose
// decoder has refused it); pFormat receives that format.
bool LoadMisnamedFile(const wchar_t* pszPath, CKitImage& kit, int* pFormat)
{
    std::vector<uint8_t> rgData;
    if (!ReadWholeFile(pszPath, rgData))
        return false;
    const int nFormat = DetectFormat(rgData.data(), rgData.size(), KIT_FORMAT_UNKNOWN);
    return nFormat != CHalvicImage8::GetFileType(pszPath) &&
           DecodeByContent(rgData.data(), rgData.size(), KIT_FORMAT_UNKNOWN, kit, pFormat);
}

// A preview decoded by load (a kit image and the format that read it), with the kind of that format in pKind.
template <class LOAD>
bool ReadPreview(LOAD load, CHalvicImage8* pImage, int* pKind)
{
    CKitImage kit;
    int nFormat = KIT_FORMAT_UNKNOWN;
    if (!load(kit, &nFormat) || !pImage->ImgToBmp(&kit))
        return false;
    if (pKind)
        *pKind = ImageTypeOfKitFormat(nFormat);
    return true;
}

// True when the file's first bytes are those of a picture format the kit reads (a raw-named file that is really
// a JPEG, for example).
bool HasKnownSignature(const wchar_t* pszPath)
{
    std::vector<uint8_t> rgData;
    return ReadWholeFile(pszPath, rgData) &&
           DetectFormat(rgData.data(), rgData.size(), KIT_FORMAT_UNKNOWN) != KIT_FORMAT_UNKNOWN;
}

// One pixel per whole 8x8 block of a DC-only decode: work pixel (x, y) is the decoded pixel (8x, 8y), a work image
// of (width / 8) x (height / 8) pixels (at least 1 x 1). The decode comes at 1/8 scale, where pixel (x, y) is
// already that block's value, so the samples are its top-left corner; a partial last block column or row is left
// out as in the full-size form.
bool SampleBlocks(const CKitImage& kit, uint32_t nFullWidth, uint32_t nFullHeight, CHalvicImage8& work)
{
    const uint32_t nW = std::max(1u, nFullWidth / DCT_BLOCK), nH = std::max(1u, nFullHeight / DCT_BLOCK);
    if (!kit.IsValid() || kit.GetWidth() < nW || kit.GetHeight() < nH || !work.Create(nW, nH))
        return false;
    const uint32_t nTop = kit.GetHeight() - 1; // kit rows are bottom-up
    for (uint32_t y = 0; y < nH; ++y)
    {
        CPixel8* pDst = work.GetBuffer(0, int(y));
        if (kit.IsIndexed())
        {
            for (uint32_t x = 0; x < nW; ++x)
            {
                const KIT_COLOR c = kit.GetPixelColor(x, nTop - y);
                pDst[x] = CPixel8(c.r, c.g, c.b, 255);
            }
            continue;
        }
        const uint8_t* pSrc = kit.GetBits(nTop - y);
        for (uint32_t x = 0; x < nW; ++x, pSrc += 3)
            pDst[x] = CPixel8(pSrc[2], pSrc[1], pSrc[0], 255);
    }
    return true;
}

// The DC-only work image of JPEG bytes, one pixel a whole block.
bool DecodeBlockSamples(const uint8_t* pData, size_t nSize, CHalvicImage8& work)
{
    CKitImage kit = LimitedKitImage();
    uint32_t nFullWidth = 0, nFullHeight = 0;
    return CKitJpeg::DecodeDCOnlyEighth(pData, nSize, kit, &nFullWidth, &nFullHeight) &&
           SampleBlocks(kit, nFullWidth, nFullHeight, work);
}

// A kit image scaled to the thumbnail size (smooth mode) and converted to the 8-bit thumbnail.
bool KitToThumb(CKitImage& kit, unsigned nSize, CHalvicImage8* pThumb)
{
    int nWidth = 0, nHeight = 0;
    if (!CImageCodec::ThumbSize(kit.GetWidth(), kit.GetHeight(), nSize, &nWidth, &nHeight))
        return false;
    return kit.Resample(uint32_t(std::max(nWidth, 1)), uint32_t(std::max(nHeight, 1)), KIT_RESAMPLE_SMOOTH) &&
           pThumb->ImgToBmp(&kit);
}

// The raw file's embedded preview, fetched under the raw lock; null when there is none.
std::unique_ptr<uint8_t[]> FetchRawThumb(const wchar_t* pszPath, unsigned* pSize, int* pFormat)
{
    std::lock_guard<std::mutex> lock(g_rawmutex);
    CRAW raw;
    return std::unique_ptr<uint8_t[]>(raw.LoadThumbnailData(pszPath, pSize, pFormat));
}

bool CheckPPM(const uint8_t* pData, unsigned nLength, uint32_t* pWidth, uint32_t* pHeight)
{
    if (!pData || nLength < PPM_HEADER)
        return false;
    *pWidth = uint32_t(pData[0]) | uint32_t(pData[1]) << 8;
    *pHeight = uint32_t(pData[2]) | uint32_t(pData[3]) << 8;
    // In 64 bits: 3 w h overflows 32 bits for large u16 sides.
    return *pWidth > 0 && *pHeight > 0 && uint64_t(nLength) == PPM_HEADER + uint64_t(3) * *pWidth * *pHeight;
}
} // namespace

bool CImageCodec::LoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, bool bFastJpeg,
                            bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, ExifData** ppExif)
{
    if (ppExif)
        *ppExif = nullptr;
    if (!pThumb)
        return false;
    const int nKind = GetImageType(pszPath);
    // A file named JPEG that is not one (a PNG named .jpg) is read by its first bytes.
    if (nKind == IMAGE_TYPE_JPEG && bFastJpeg)
        return JpgLoadThumb(pszPath, nSize, pThumb, nullptr, nullptr) ||
               (HasKnownSignature(pszPath) &&
                LoadThumbDirect(pszPath, nSize, pThumb, IMAGE_TYPE_NONE, nullptr, nullptr, nullptr));
    if (nKind == IMAGE_TYPE_TGA)
    {
        std::string szPath;
        CKitImage kit = LimitedKitImage();
        if (!WideToMultiByte(pszPath, szPath) || !kit.Load(szPath.c_str(), KIT_FORMAT_TGA))
            return false;
        if (pHeight)
            *pHeight = uint16_t(kit.GetHeight());
        if (pWidth)
            *pWidth = uint16_t(kit.GetWidth());
        return KitToThumb(kit, nSize, pThumb);
    }
    if (nKind == IMAGE_TYPE_RAW)
    {
        unsigned nLength = 0;
        int nFormat = RAW_THUMB_OTHER;
        std::unique_ptr<uint8_t[]> pData = FetchRawThumb(pszPath, &nLength, &nFormat);
        if (!pData)
            // A file named raw that LibRaw cannot open may be a plain picture under the wrong name.
            return HasKnownSignature(pszPath) &&
                   wxLoadThumb(pszPath, nSize, pThumb, IMAGE_TYPE_NONE, pbFromExif, pHeight, pWidth);
        if (nFormat == RAW_THUMB_JPEG)
            return JpgLoadThumbMem(pData.get(), nLength, nSize, pThumb);
        CKitImage kit;
        return LoadPPMData(pData.get(), nLength, &kit) && KitToThumb(kit, nSize, pThumb);
    }
    return wxLoadThumb(pszPath, nSize, pThumb, nKind, pbFromExif, pHeight, pWidth, ppExif);
}

bool CImageCodec::wxLoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, int nKind,
                              bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, ExifData** ppExif)
{
    if (LoadThumbDirect(pszPath, nSize, pThumb, nKind, pbFromExif, pHeight, pWidth, ppExif))
        return true;
    return JpgLoadThumb(pszPath, nSize, pThumb, pHeight, pWidth);
}

bool CImageCodec::LoadThumbDirect(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, int nKind,
                                  bool* pbFromExif, uint16_t* pHeight, uint16_t* pWidth, ExifData** ppExif)
{
    if (ppExif)
        *ppExif = nullptr;
    if (!pThumb || nSize == 0)
        return false;
    CHalvicImage8 image;
    bool bExif = false;
    // The parsed EXIF block goes to the caller only with a thumbnail made from it.
    ExifData* pExif = nullptr;
    const auto release = [&pExif] {
        if (pExif)
            exif_data_unref(pExif);
        pExif = nullptr;
    };
    if (nKind == IMAGE_TYPE_JPEG)
    {
        std::string szPath;
        bExif = WideToMultiByte(pszPath, szPath) &&
                LoadThumbFromScheme(szPath.c_str(), pThumb, image, ppExif ? &pExif : nullptr);
        if (pbFromExif)
            *pbFromExif = bExif;
    }
    if (!bExif)
    {
        CKitImage kit;
        if (!LoadFileByContent(pszPath, kit) || !image.ImgToBmp(&kit))
            return false;
    }
    if (image.m_nWidth == 0 || image.m_nHeight == 0)
    {
        release();
        return false;
    }
    if (image.m_nWidth >= nSize || image.m_nHeight >= nSize)
    {
        int nWidth = 0, nHeight = 0;
        CHalvicImage8 scaled;
        // One point sample an output pixel: nearest neighbour.
        if (!ThumbSize(image.m_nWidth, image.m_nHeight, nSize, &nWidth, &nHeight) ||
            !FastSubSampleResize(&image, &scaled, nWidth, nHeight, 1, CRectI()) || !image.DuplicateFrom(&scaled))
        {
            release();
            return false;
        }
    }
    if (!bExif)
        return pThumb->DuplicateFrom(&image);
    RemoveBlackEdge(&image);
    if (!BmpToThumb(&image, pThumb, nSize))
    {
        release();
        return false;
    }
    if (ppExif)
        *ppExif = pExif;
    return true;
}

bool CImageCodec::LoadThumbFromScheme(const char* pszPath, CHalvicImage8* pThumb, CHalvicImage8& image,
                                      ExifData** ppExif)
{
    if (ppExif)
        *ppExif = nullptr;
    if (!pszPath || !pThumb)
        return false;
    // The metadata reader's parse of the block (keyword tags kept), so the block read here can serve it as well.
    ExifData* pData = ExifDataNewFromFile(pszPath);
    if (!pData)
        return false;
    bool bOk = false;
    if (pData->data && pData->size > 0)
    {
        CKitImage kit;
        bOk = DecodeByContent(pData->data, pData->size, KIT_FORMAT_UNKNOWN, kit) && image.ImgToBmp(&kit);
    }
    if (bOk && ppExif)
        *ppExif = pData;
    else
        exif_data_unref(pData);
    return bOk;
}

bool CImageCodec::JpgLoadThumb(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pThumb, uint16_t* pHeight,
                               uint16_t* pWidth)
{
    std::string szPath;
    uint16_t nHeight = 0, nWidth = 0;
    if (!pThumb || !WideToMultiByte(pszPath, szPath) ||
        !CKitJpeg::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth))
        return false;
    if (pHeight)
        *pHeight = nHeight;
    if (pWidth)
        *pWidth = nWidth;
    std::vector<uint8_t> rgData;
    if (!ReadFileBytes(szPath.c_str(), MAX_IMAGE_FILE_BYTES, rgData))
        return false;
    CHalvicImage8 work;
    CKitImage kit;
    // Small pictures are decoded whole; larger ones give one DC-only sample per block. (The size probe reads
    // only the header, where a whole decode would be thrown away for large pictures.)
    if (uint64_t(nWidth) < uint64_t(DCT_BLOCK) * nSize && uint64_t(nHeight) < uint64_t(DCT_BLOCK) * nSize)
    {
        if (!DecodeByContent(rgData.data(), rgData.size(), KIT_FORMAT_JPG, kit) || !work.ImgToBmp(&kit))
            return false;
    }
    else if (!DecodeBlockSamples(rgData.data(), rgData.size(), work))
        return false;
    return BmpToThumb(&work, pThumb, nSize);
}

bool CImageCodec::JpgLoadThumbMem(const uint8_t* pData, unsigned nLength, unsigned nSize, CHalvicImage8* pThumb)
{
    CHalvicImage8 work;
    return pThumb && DecodeBlockSamples(pData, nLength, work) && BmpToThumb(&work, pThumb, nSize);
}

bool CImageCodec::LoadPPMData(const uint8_t* pData, unsigned nLength, CKitImage* pImage)
{
    uint32_t nWidth = 0, nHeight = 0;
    if (!pImage || !CheckPPM(pData, nLength, &nWidth, &nHeight) || !pImage->Create(nWidth, nHeight, 24))
        return false;
    const uint8_t* pSrc = pData + PPM_HEADER;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        uint8_t* pDst = pImage->GetBits(y);
        for (uint32_t x = 0; x < nWidth; ++x, pSrc += 3)
        {
            pDst[3 * x] = pSrc[2];
            pDst[3 * x + 1] = pSrc[1];
            pDst[3 * x + 2] = pSrc[0];
        }
    }
    return true;
}

bool CImageCodec::LoadPPMData(const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage)
{
    uint32_t nWidth = 0, nHeight = 0;
    if (!pImage || !CheckPPM(pData, nLength, &nWidth, &nHeight) || !pImage->Create(nWidth, nHeight))
        return false;
    const uint8_t* pSrc = pData + PPM_HEADER;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i, pSrc += 3)
        pImage->m_pBits[i] = CPixel8(pSrc[0], pSrc[1], pSrc[2], 255);
    return true;
}

bool CImageCodec::LoadImagePreview(const wchar_t* pszPath, CHalvicImage8* pImage, int* pKind)
{
    if (!pImage)
        return false;
    const int nKind = GetImageType(pszPath);
    if (pKind)
        *pKind = nKind;
    if (nKind == IMAGE_TYPE_JPEG)
        return ReadPreview([pszPath](CKitImage& kit, int* pFormat) { return LoadFileByContent(pszPath, kit, pFormat); },
                           pImage, pKind);
    if (nKind == IMAGE_TYPE_RAW)
    {
        unsigned nLength = 0;
        int nFormat = RAW_THUMB_OTHER;
        std::unique_ptr<uint8_t[]> pData = FetchRawThumb(pszPath, &nLength, &nFormat);
        if (!pData)
            return HasKnownSignature(pszPath) && GdiJpgLoad(pszPath, nullptr, 0, pImage);
        if (nFormat == RAW_THUMB_JPEG)
            return GdiJpgLoad(nullptr, pData.get(), nLength, pImage);
        return LoadPPMData(pData.get(), nLength, pImage);
    }
    return pImage->LoadFile(pszPath) ||
           ReadPreview([pszPath](CKitImage& kit, int* pFormat) { return LoadMisnamedFile(pszPath, kit, pFormat); },
                       pImage, pKind);
}

bool CImageCodec::LoadImageInto(const wchar_t* pszPath, CHalvicImage8* pImage, int* pKind, bool* pTruncated)
{
    if (!pImage)
        return false;
    if (pTruncated)
        *pTruncated = false;
    std::vector<uint8_t> rgData;
    // A file named as a JPEG is read by its content, as LoadImagePreview reads it; grey and CMYK JPEGs and other
    // content take LoadImagePreview's road.
    if (GetImageType(pszPath) == IMAGE_TYPE_JPEG && ReadWholeFile(pszPath, rgData) &&
        DetectFormat(rgData.data(), rgData.size(), KIT_FORMAT_JPG) == KIT_FORMAT_JPG)
    {
        const auto fnTarget = [pImage](uint32_t nWidth, uint32_t nHeight) -> uint8_t* {
            return pImage->Create(nWidth, nHeight) ? reinterpret_cast<uint8_t*>(pImage->m_pBits) : nullptr;
        };
        switch (CKitJpeg::DecodeBgra(rgData.data(), rgData.size(), IMAGE_MAX_LOAD_SIDE, fnTarget))
        {
        case CKitJpeg::DIRECT_RESULT::TRUNCATED:
            if (pTruncated)
                *pTruncated = true;
            [[fallthrough]];
        case CKitJpeg::DIRECT_RESULT::DONE:
            if (pKind)
                *pKind = IMAGE_TYPE_JPEG;
            return true;
        case CKitJpeg::DIRECT_RESULT::FAILED: return false;
        case CKitJpeg::DIRECT_RESULT::NOT_COLOUR: break;
        }
    }
    return LoadImagePreview(pszPath, pImage, pKind);
}

bool CImageCodec::GdiJpgLoad(const wchar_t* pszPath, const uint8_t* pData, unsigned nLength, CHalvicImage8* pImage)
{
    if (!pImage)
        return false;
    CKitImage kit;
    if (pszPath)
    {
        if (!LoadFileByContent(pszPath, kit))
            return false;
    }
    else if (!DecodeByContent(pData, nLength, KIT_FORMAT_UNKNOWN, kit))
        return false;
    return pImage->ImgToBmp(&kit);
}

bool CImageCodec::BmpToThumb(const CHalvicImage8* pSrc, CHalvicImage8* pThumb, unsigned nSize)
{
    int nWidth = 0, nHeight = 0;
    if (!pSrc || !pSrc->m_pBits || !pThumb || !ThumbSize(pSrc->m_nWidth, pSrc->m_nHeight, nSize, &nWidth, &nHeight))
        return false;
    return FastSubSampleResize(pSrc, pThumb, nWidth, nHeight, THUMB_SAMPLES, CRectI());
}

void CImageCodec::RemoveBlackEdge(CHalvicImage8* pImage)
{
    if (!pImage || !pImage->m_pBits)
        return;
    const int w = int(pImage->m_nWidth), h = int(pImage->m_nHeight);
    // A line is black when its probe at one quarter has green 0 and its probe at three quarters red 0.
    auto rowBlack = [&](int y) { return pImage->GetPixel(w / 4, y).g == 0 && pImage->GetPixel(3 * w / 4, y).r == 0; };
    auto colBlack = [&](int x) { return pImage->GetPixel(x, h / 4).g == 0 && pImage->GetPixel(x, 3 * h / 4).r == 0; };
    int top = 0, bottom = h - 1, left = 0, right = w - 1;
    while (top < h / 4 && rowBlack(top))
        ++top;
    while (bottom > h - h / 4 && rowBlack(bottom))
        --bottom;
    while (left < w / 4 && colBlack(left))
        ++left;
    while (right > w - w / 4 && colBlack(right))
        --right;
    if (top == 0 && left == 0 && right == w - 1 && bottom == h - 1)
        return;
    CHalvicImage8 cropped;
    const int nWidth = right - left + 1, nHeight = bottom - top + 1;
    if (nWidth <= 0 || nHeight <= 0 || !cropped.Create(uint32_t(nWidth), uint32_t(nHeight)))
        return;
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(cropped.GetBuffer(0, y), pImage->GetBuffer(left, top + y), size_t(nWidth) * sizeof(CPixel8));
    pImage->DuplicateFrom(&cropped);
}
