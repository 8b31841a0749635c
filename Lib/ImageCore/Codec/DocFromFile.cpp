// Document from an image file and the JPEG chroma smoothing it applies.
#include "Lib/ImageCore/Codec/DocFromFile.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/RawMutex.h"
#include "Lib/ImageCore/StripRunner.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <mutex>

namespace
{
constexpr int UV_DETAIL_STEP = 2;       // |dU| above this between block neighbours counts as chroma detail
constexpr uint32_t UV_DETAIL_SHARE = 10; // replicated when detail blocks < pixels / 10
// Rows of a strip of the per-row passes; even, so the 2x2 blocks of the chroma smoothing never straddle two strips.
constexpr int STRIP_ROWS = 64;

// The file's name and extension without its folders.
const wchar_t* FileNamePart(const wchar_t* pszPath)
{
    const wchar_t* pName = pszPath;
    for (const wchar_t* p = pszPath; *p; ++p)
        if (*p == L'/' || *p == L'\\')
            pName = p + 1;
    return pName;
}

// Colour-space type of the conversion: Adobe RGB only when the metadata says so; unset, sRGB, uncalibrated and
// any other value (3 included, for which no conversion exists) give sRGB.
int ConversionType(uint16_t nColorSpace)
{
    return nColorSpace == EXIF_COLORSPACE_ADOBE_RGB ? COLOR_SPACE_ADOBE_RGB : COLOR_SPACE_SRGB;
}

// Loads a picture that is not camera raw into pImage16; the result code, or FLAT_LOAD_FAILED. Alpha and the JPEG
// smoothing follow the kind of picture read, which for a misnamed file is the kind its first bytes name.
int LoadPicture(const wchar_t* pszPath, CHalvicImage16* pImage16, CHalvicImage8& image)
{
    CMetaData meta;
    meta.FromFile(pszPath); // a file without metadata leaves the colour space unset
    int nType = IMAGE_TYPE_NONE;
    bool bTruncated = false;
    if (!CImageCodec::LoadImageInto(pszPath, &image, &nType, &bTruncated))
        return FLAT_LOAD_FAILED;
    const int nTruncated = bTruncated ? FLAT_LOAD_TRUNCATED : 0;
    if (nType != IMAGE_TYPE_GIF && nType != IMAGE_TYPE_PNG)
        for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
            image.m_pBits[i].a = 255;
    if (nType == IMAGE_TYPE_JPEG)
        UVSmooth(&image);
    const uint16_t nColorSpace = meta.m_Info.m_ColorSpace.nValue;
    const int nConversion = ConversionType(nColorSpace);
    if (nConversion != COLOR_SPACE_SRGB)
    {
        if (!pImage16->From8Bit(&image, nConversion))
            return FLAT_LOAD_FAILED;
    }
    else
    {
        // From8Bit's sRGB conversion, a pixel at a time, in strips.
        if (!pImage16->Create(image.m_nWidth, image.m_nHeight))
            return FLAT_LOAD_FAILED;
        const uint32_t nWidth = image.m_nWidth;
        RunEveryRowBand(int(image.m_nHeight), STRIP_ROWS, [&](int y0, int y1) {
            CColorSpace::PixelFromSRGB8(pImage16->GetBuffer(0, y0), image.GetBuffer(0, y0), int((y1 - y0) * nWidth));
            return true;
        });
    }
    return (nType == IMAGE_TYPE_JPEG && nColorSpace == SHORTNUM::UNSET ? FLAT_LOAD_OK_NO_COLORSPACE : FLAT_LOAD_OK) |
           nTruncated;
}
} // namespace

int LoadFlatPicture(const wchar_t* pszPath, CHalvicImage16* pImage)
{
    CHalvicImage8 load8;
    return LoadFlatPicture(pszPath, pImage, &load8);
}

int LoadFlatPicture(const wchar_t* pszPath, CHalvicImage16* pImage, CHalvicImage8* pLoad8)
{
    if (!pImage || !pLoad8 || !pszPath || !*pszPath)
        return FLAT_LOAD_FAILED;
    if (CImageCodec::GetImageType(pszPath) == IMAGE_TYPE_RAW)
    {
        std::lock_guard<std::mutex> lock(g_rawmutex);
        CRAW raw;
        return raw.DevelopRAW(pszPath, pImage) ? FLAT_LOAD_OK : FLAT_LOAD_FAILED;
    }
    return LoadPicture(pszPath, pImage, *pLoad8);
}

int LoadFromFlatFile(COVDoc* pDoc, const wchar_t* pszPath)
{
    if (!pDoc || !pszPath || !*pszPath)
        return FLAT_LOAD_FAILED;
    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    if (!pLayer)
        return FLAT_LOAD_FAILED;
    sscpy(pLayer->m_szName, LAYER_NAME_LEN, FileNamePart(pszPath));
    pLayer->m_bFloating = 0;

    const int nResult = LoadFlatPicture(pszPath, &pLayer->m_Bmp);
    if (nResult == FLAT_LOAD_FAILED)
        return FLAT_LOAD_FAILED;

    pDoc->Free();
    pDoc->Lock(true);
    pDoc->m_sizeCavas.width = int(pLayer->m_Bmp.m_nWidth);
    pDoc->m_sizeCavas.height = int(pLayer->m_Bmp.m_nHeight);
    sscpy(pDoc->m_szPath, DOC_PATH_LEN, pszPath);
    pDoc->m_rgpLayers.push_back(pLayer);
    pDoc->m_nCurLayer = 0;
    pDoc->Lock(false);
    return nResult;
}

void UVSmooth(CHalvicImage8* pImage)
{
    if (!pImage || !pImage->m_pBits)
        return;
    const int w = int(pImage->m_nWidth), h = int(pImage->m_nHeight);
    // U in g, V in b after ToYUV.
    auto U = [&](int x, int y) { return int(pImage->GetBuffer(x, y)->g); };
    // The strips start on even rows, so a block's detail test reads only rows its own strip has converted.
    std::atomic<uint32_t> nDetail{0};
    RunEveryRowBand(int(pImage->m_nHeight), STRIP_ROWS, [&](int y0, int y1) {
        CHalvicImage8::ToYUV(pImage->GetBuffer(0, y0), uint32_t(y1 - y0) * pImage->m_nWidth);
        uint32_t nStrip = 0;
        for (int y = y0; y < std::min(y1, h - 2); y += 2)
            for (int x = 0; x < w - 2; x += 2)
                if (std::abs(U(x, y) - U(x + 1, y)) > UV_DETAIL_STEP ||
                    std::abs(U(x, y) - U(x, y + 1)) > UV_DETAIL_STEP)
                    ++nStrip;
        nDetail += nStrip;
        return true;
    });
    if (nDetail < pImage->m_nTotalPixel / UV_DETAIL_SHARE)
    {
        // Only block top-left pixels are read, and they are never written, so the pass can work in place, a strip
        // of block rows at a time (the row below a strip is read, never written).
        RunEveryRowBand(int(pImage->m_nHeight), STRIP_ROWS, [&](int y0, int y1) {
            for (int y = y0; y < std::min(y1, h - 2); y += 2)
                for (int x = 0; x < w - 2; x += 2)
                {
                    CPixel8* p00 = pImage->GetBuffer(x, y);
                    CPixel8* p10 = p00 + 1;
                    const CPixel8* p20 = p00 + 2;
                    CPixel8* p01 = pImage->GetBuffer(x, y + 1);
                    CPixel8* p11 = p01 + 1;
                    const CPixel8* p02 = pImage->GetBuffer(x, y + 2);
                    const CPixel8* p22 = p02 + 2;
                    p10->g = uint8_t((p00->g + p20->g) >> 1);
                    p10->b = uint8_t((p00->b + p20->b) >> 1);
                    p01->g = uint8_t((p00->g + p02->g) >> 1);
                    p01->b = uint8_t((p00->b + p02->b) >> 1);
                    p11->g = uint8_t((p00->g + p20->g + p02->g + p22->g) >> 2);
                    p11->b = uint8_t((p00->b + p20->b + p02->b + p22->b) >> 2);
                }
            return true;
        });
    }
    RunEveryRowBand(int(pImage->m_nHeight), STRIP_ROWS, [&](int y0, int y1) {
        CHalvicImage8::ToRGB(pImage->GetBuffer(0, y0), uint32_t(y1 - y0) * pImage->m_nWidth);
        return true;
    });
}
