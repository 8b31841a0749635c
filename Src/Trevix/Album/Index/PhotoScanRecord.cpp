// FillPhotoData: what one photo contributes to the index, taken from its metadata (size, type, dates, camera,
// exposure, GPS position, keyword tags). Used by the scan and by the tag writers, which rebuild a record after they
// changed a photo's tags.
#include "Src/Trevix/Album/Index/PhotoScanThread.h"

#include <cwchar>

#include <sys/stat.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
constexpr uint64_t FNUMBER_SCALE = 10; // the F-number is kept in tenths
constexpr uint16_t ISO_STEP = 50;     // the ISO speed is kept in steps of 50
constexpr uint8_t COLOR_SPACE_BITS = 0x3;
constexpr uint8_t METERING_BITS = 0xF;
constexpr uint8_t FLASH_BITS = 0x3;
constexpr uint8_t MONTH_BITS = 0xF;
constexpr uint8_t DAY_BITS = 0x1F;

// GPS coordinates and F-numbers are unsigned EXIF rationals, held in the summary's signed fields: their 32 bits are
// read back as unsigned, so a part above 2^31 keeps its value.
double RationalValue(const RATIONAL& r)
{
    return r.nDenominator != 0 ? double(uint32_t(r.nNumerator)) / double(uint32_t(r.nDenominator)) : 0.0;
}

// Degrees + minutes / 60 + seconds / 3600.
double Degrees(const RATIONAL (&rg)[3])
{
    return RationalValue(rg[0]) + RationalValue(rg[1]) / 60.0 + RationalValue(rg[2]) / 3600.0;
}

// Up to nChars characters of a text, each cut to its low 7 bits.
void CopyAscii7(char* pszOut, size_t nChars, const VAR_STR& str)
{
    if (!str.m_pStr)
        return;
    for (size_t i = 0; i < nChars && str.m_pStr[i]; ++i)
        pszOut[i] = char(uint32_t(str.m_pStr[i]) & 0x7F);
}

void FillHead(const EXIF_INFO& info, PHOTO_DATA& d)
{
    d.wWidth = info.m_nWidth;
    d.wHeight = info.m_nHeight;
    d.bExif = info.m_strModel.IsValid() || info.m_strMake.IsValid() || info.m_ExposureTime.nDenominator != 0 ||
              info.m_FNumber.nDenominator != 0;
    d.bValid = true;
    d.wExposureNum = uint16_t(info.m_ExposureTime.nNumerator);
    d.wExposureDen = uint16_t(info.m_ExposureTime.nDenominator);
    // Exact integer arithmetic, so 28/10 gives 28 and not 27.
    if (info.m_FNumber.nDenominator != 0)
        d.byFNumber = uint8_t(uint64_t(uint32_t(info.m_FNumber.nNumerator)) * FNUMBER_SCALE /
                              uint32_t(info.m_FNumber.nDenominator));
    if (info.m_ColorSpace.IsSet())
        d.byColorSpace = uint8_t(info.m_ColorSpace.nValue & COLOR_SPACE_BITS);
    // The digitised date first, then the original one; the time of day is not kept.
    const _SYSTEMTIME* pDate = info.m_DateTimeDigitized.wYear != 0   ? &info.m_DateTimeDigitized
                               : info.m_DateTimeOriginal.wYear != 0 ? &info.m_DateTimeOriginal
                                                                     : nullptr;
    if (pDate)
    {
        d.nYear = pDate->wYear;
        d.nMonth = uint8_t(pDate->wMonth & MONTH_BITS);
        d.nDay = uint8_t(pDate->wDay & DAY_BITS);
    }
    if (info.m_Flash.IsSet())
        d.byFlash = uint8_t(info.m_Flash.nValue & FLASH_BITS);
    if (info.m_ISOSpeed.IsSet())
        d.byISO = uint8_t(info.m_ISOSpeed.nValue / ISO_STEP);
    if (info.m_MeteringMode.IsSet())
        d.byMetering = uint8_t(info.m_MeteringMode.nValue & METERING_BITS);
    CopyAscii7(d.szMake, PHOTO_DATA::MAKE_CHARS, info.m_strMake);
    CopyAscii7(d.szModel, PHOTO_DATA::MODEL_CHARS, info.m_strModel);
    // North and west positive: a southern latitude and an eastern longitude are negated.
    if (info.m_nLatitudeRef != 0 && info.m_Latitude[0].nDenominator != 0)
    {
        d.dLatitude = Degrees(info.m_Latitude);
        if (info.m_nLatitudeRef == 'S')
            d.dLatitude = -d.dLatitude;
        d.dLongitude = Degrees(info.m_Longitude);
        if (info.m_nLongitudeRef == 'E')
            d.dLongitude = -d.dLongitude;
    }
    d.dwFileLength = info.m_nFileSize;
}
} // namespace

bool CPhotoScanThread::FillPhotoData(const wchar_t* pszPath, std::vector<uint8_t>& rgRecord, const MetaReader& reader)
{
    rgRecord.clear();
    if (!pszPath || !*pszPath)
        return false;
    PHOTO_DATA d;
    d.byType = uint8_t(GetImageFileType(pszPath));
    CMetaData meta;
    const bool bRead = reader ? reader(pszPath, meta) : meta.FromFile(pszPath);
    if (!bRead || meta.m_Info.m_nWidth == 0 || meta.m_Info.m_nHeight == 0)
        return false;
    FillHead(meta.m_Info, d);
    // The camera-raw reader reports no file length: the file system's serves.
    struct stat st;
    std::string szNarrow;
    if (d.dwFileLength == 0 && WideToMultiByte(pszPath, szNarrow) && stat(szNarrow.c_str(), &st) == 0)
        d.dwFileLength = uint32_t(st.st_size);
    const size_t nPathChars = std::wcslen(pszPath);
    d.dwPathCode = CPhotoCache::GetPathVerifyCode(pszPath, nPathChars);
    const wchar_t* pszTags = meta.m_Info.m_strKeywords.m_pStr;
    return BuildPhotoRecord(d, pszPath, nPathChars, pszTags, pszTags ? std::wcslen(pszTags) : 0, rgRecord);
}
