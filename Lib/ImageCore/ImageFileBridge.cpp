// The 8-bit image's bridges to image files: the kit format from a path's extension, the conversion between the
// kit's bottom-up B, G, R rows and this image's top-down B, G, R, A pixels, and the raw data file of the print
// preparation. Paths arrive wide and reach the C library in its multibyte encoding.
#include "Lib/ImageCore/HalvicImage.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/StripRunner.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PATH_FIELD = 512;         // the path is copied into a field this wide before its extension is read
constexpr uint32_t MAX_DATA_SIDE = 65535;
constexpr uint32_t DATA_HEADER_BYTES = 8;
constexpr uint32_t BRIDGE_DPI = 72;
constexpr int BRIDGE_BAND_ROWS = 64;

// The wide path in the C library's multibyte encoding; false when a character has no form there.
bool ToMultiByte(const wchar_t* pszPath, std::string& szOut)
{
    return pszPath && *pszPath && WideToMultiByte(pszPath, szOut);
}

struct FileCloser
{
    void operator()(FILE* p) const { std::fclose(p); }
};
} // namespace

int CHalvicImage8::GetFileType(const wchar_t* pszPath)
{
    if (!pszPath || !*pszPath)
        return KIT_FORMAT_UNKNOWN;
    wchar_t szPath[PATH_FIELD];
    sscpy(szPath, PATH_FIELD, pszPath);
    return KitFormatOfImageType(GetImageFileType(szPath));
}

bool CHalvicImage8::LoadFile(const wchar_t* pszPath)
{
    std::string szPath;
    const int nType = GetFileType(pszPath);
    if (nType == KIT_FORMAT_UNKNOWN || !ToMultiByte(pszPath, szPath))
        return false;
    CKitImage kit;
    // The decoder refuses a longer side from the header, before the picture is allocated.
    kit.SetMaxSide(IMAGE_MAX_LOAD_SIDE);
    if (!kit.Load(szPath.c_str(), nType))
        return false;
    if (kit.GetWidth() > IMAGE_MAX_LOAD_SIDE || kit.GetHeight() > IMAGE_MAX_LOAD_SIDE)
        return false;
    return ImgToBmp(&kit);
}

bool CHalvicImage8::SaveToFile(const wchar_t* pszPath, bool bWithAlpha,
                               const std::function<bool(int)>& fnProgress) const
{
    std::string szPath;
    CKitImage kit;
    if (!ToMultiByte(pszPath, szPath) || !BmpToImg(&kit, bWithAlpha))
        return false;
    kit.SetWriteProgress(fnProgress);
    return kit.Save(szPath.c_str(), GetFileType(pszPath));
}

bool CHalvicImage8::ImgToBmp(const CKitImage* pKit)
{
    if (!pKit || !pKit->IsValid() || !Create(pKit->GetWidth(), pKit->GetHeight()))
        return false;
    const uint32_t nWidth = pKit->GetWidth(), nHeight = pKit->GetHeight();
    for (uint32_t i = 0; i < nHeight; ++i)
    {
        CPixel8* pDst = GetBuffer(0, int(nHeight - 1 - i));
        if (pKit->IsIndexed())
        {
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                const KIT_COLOR c = pKit->GetPixelColor(x, i);
                const bool bClear = pKit->GetTransIndex() >= 0 && pKit->GetPixelIndex(x, i) == pKit->GetTransIndex();
                pDst[x] = CPixel8(c.r, c.g, c.b, bClear ? 0 : 255);
            }
            continue;
        }
        const uint8_t* pSrc = pKit->GetBits(i);
        const uint8_t* pAlpha = pKit->HasAlpha() ? pKit->GetAlpha() + size_t(i) * nWidth : nullptr;
        for (uint32_t x = 0; x < nWidth; ++x)
            pDst[x] = CPixel8(pSrc[3 * x + 2], pSrc[3 * x + 1], pSrc[3 * x], pAlpha ? pAlpha[x] : 255);
    }
    return true;
}

bool CHalvicImage8::BmpToImg(CKitImage* pKit, bool bWithAlpha) const
{
    if (!pKit || !m_pBits || !pKit->Create(m_nWidth, m_nHeight, 24, KIT_FORMAT_BMP))
        return false;
    if (bWithAlpha)
    {
        if (!pKit->AlphaCreate())
            return false;
        pKit->AlphaPaletteEnable(false);
    }
    // A photo's conversion runs in bands of rows on the strip runner (a 24 MP save spent a tenth of its time here).
    RunEveryRowBand(int(m_nHeight), BRIDGE_BAND_ROWS, [&](int nFrom, int nTo) {
        for (uint32_t i = uint32_t(nFrom); i < uint32_t(nTo); ++i)
        {
            const CPixel8* pSrc = GetBuffer(0, int(m_nHeight - 1 - i));
            uint8_t* pDst = pKit->GetBits(i);
            uint8_t* pAlpha = bWithAlpha ? pKit->GetAlpha() + size_t(i) * m_nWidth : nullptr;
            for (uint32_t x = 0; x < m_nWidth; ++x)
            {
                pDst[3 * x] = pSrc[x].b;
                pDst[3 * x + 1] = pSrc[x].g;
                pDst[3 * x + 2] = pSrc[x].r;
                if (pAlpha)
                    pAlpha[x] = pSrc[x].a;
            }
        }
        return true;
    });
    pKit->SetXDPI(BRIDGE_DPI);
    pKit->SetYDPI(BRIDGE_DPI);
    return true;
}

bool CHalvicImage8::SaveAsData(const wchar_t* pszPath) const
{
    std::string szPath;
    if (!m_pBits || !ToMultiByte(pszPath, szPath))
        return false;
    std::vector<uint8_t> rgData(DATA_HEADER_BYTES + size_t(m_nWidth) * 3 * m_nHeight);
    StreamIo::PutU32(rgData.data(), m_nWidth);
    StreamIo::PutU32(rgData.data() + 4, m_nHeight);
    uint8_t* p = rgData.data() + DATA_HEADER_BYTES;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i, p += 3)
    {
        p[0] = m_pBits[i].b;
        p[1] = m_pBits[i].g;
        p[2] = m_pBits[i].r;
    }
    return WriteFileReplacing(szPath.c_str(), rgData.data(), rgData.size());
}

bool CHalvicImage8::LoadFromData(const wchar_t* pszPath)
{
    std::string szPath;
    if (!ToMultiByte(pszPath, szPath))
        return false;
    std::unique_ptr<FILE, FileCloser> pFile(std::fopen(szPath.c_str(), "rb"));
    if (!pFile)
        return false;
    uint8_t rgHead[DATA_HEADER_BYTES];
    if (std::fread(rgHead, 1, DATA_HEADER_BYTES, pFile.get()) != DATA_HEADER_BYTES)
        return false;
    const uint32_t nWidth = StreamIo::GetU32(rgHead), nHeight = StreamIo::GetU32(rgHead + 4);
    if (nWidth == 0 || nHeight == 0 || nWidth > MAX_DATA_SIDE || nHeight > MAX_DATA_SIDE || !Create(nWidth, nHeight))
        return false;
    std::vector<uint8_t> rgRow(size_t(nWidth) * 3);
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        if (std::fread(rgRow.data(), 1, rgRow.size(), pFile.get()) != rgRow.size())
            return false;
        CPixel8* pDst = GetBuffer(0, int(y));
        for (uint32_t x = 0; x < nWidth; ++x)
            pDst[x] = CPixel8(rgRow[3 * x + 2], rgRow[3 * x + 1], rgRow[3 * x], 255);
    }
    return true;
}

bool CHalvicImage16::Dump(const wchar_t* pszPath) const
{
    CHalvicImage8 img8;
    return To8Bit(&img8, COLOR_SPACE_SRGB) && img8.SaveToFile(pszPath, false);
}
