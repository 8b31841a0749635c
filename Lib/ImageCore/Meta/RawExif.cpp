// Camera raw capture metadata through LibRaw.
#include "Lib/ImageCore/Meta/RawExif.h"

#include <ctime>
#include <memory>

#include <libraw/libraw.h>

namespace
{
// LibRaw's limit between its two file-stream kinds.
constexpr long long RAW_MAX_BUFFERED = 0xFA00000;
// Longest make or model text taken, terminator included.
constexpr int RAW_TEXT_CHARS = 1024;

// GPS words of LibRaw's gpsdata: numerator/denominator pairs and the three reference characters.
constexpr int GPS_LATITUDE = 0;
constexpr int GPS_LONGITUDE = 6;
constexpr int GPS_ALTITUDE = 18;
constexpr int GPS_LATITUDE_REF = 29;
constexpr int GPS_LONGITUDE_REF = 30;
constexpr int GPS_ALTITUDE_REF = 31;

RATIONAL GpsRational(const unsigned* pWords, int nIndex)
{
    RATIONAL r;
    r.nNumerator = static_cast<int32_t>(pWords[nIndex]);
    r.nDenominator = static_cast<int32_t>(pWords[nIndex + 1]);
    return r;
}

void SetText(VAR_STR& str, const char* pszText)
{
    if (!pszText || !*pszText)
        return;
    wchar_t szText[RAW_TEXT_CHARS];
    sASCIIcpy(szText, RAW_TEXT_CHARS, pszText);
    str = szText;
}
} // namespace

void sASCIIcpy(wchar_t* pszDst, int nLen, const char* pszSrc)
{
    if (!pszDst || !pszSrc || nLen < 1)
        return;
    int i = 0;
    for (; i < nLen - 1 && pszSrc[i]; ++i)
        pszDst[i] = static_cast<wchar_t>(static_cast<unsigned char>(pszSrc[i]));
    pszDst[i] = 0;
}

bool LoadRawExifInfo(const char* pszPath, EXIF_INFO* pInfo)
{
    if (!pszPath || !pInfo)
        return false;
    std::unique_ptr<LibRaw> pRaw;
    try
    {
        pRaw = std::make_unique<LibRaw>(0);
    }
    catch (...)
    {
        return false;
    }
    if (pRaw->open_file(pszPath, RAW_MAX_BUFFERED) != LIBRAW_SUCCESS)
        return false;
    const libraw_data_t& data = pRaw->imgdata;
    SetText(pInfo->m_strMake, data.idata.make);
    SetText(pInfo->m_strModel, data.idata.model);
    pInfo->m_Flash.nValue = data.color.flash_used != 0 ? 1 : 0;
    pInfo->m_ExposureBias.SetDouble(data.color.canon_ev);
    if (data.other.iso_speed > 0)
        pInfo->m_ISOSpeed.nValue = static_cast<uint16_t>(static_cast<long>(data.other.iso_speed));
    if (data.other.shutter > 0)
        pInfo->m_ExposureTime.SetExposureTime(data.other.shutter);
    if (data.other.aperture > 0)
        pInfo->m_FNumber.SetDouble(data.other.aperture);
    if (data.other.focal_len > 0)
        pInfo->m_FocalLength.SetDouble(data.other.focal_len);
    if (data.sizes.width)
        pInfo->m_nWidth = data.sizes.width;
    if (data.sizes.height)
        pInfo->m_nHeight = data.sizes.height;
    const unsigned* pGps = data.other.gpsdata;
    if (pGps[GPS_LATITUDE + 1] != 0)
    {
        pInfo->m_nLatitudeRef = pGps[GPS_LATITUDE_REF];
        pInfo->m_nLongitudeRef = pGps[GPS_LONGITUDE_REF];
        pInfo->m_nAltitudeRef = pGps[GPS_ALTITUDE_REF];
        for (int i = 0; i < 3; ++i)
        {
            pInfo->m_Latitude[i] = GpsRational(pGps, GPS_LATITUDE + 2 * i);
            pInfo->m_Longitude[i] = GpsRational(pGps, GPS_LONGITUDE + 2 * i);
        }
        pInfo->m_Altitude = GpsRational(pGps, GPS_ALTITUDE);
    }
    // LibRaw turns the camera's date text into a time stamp as local time, so local time gives the text back in
    // every time zone. A file without a time stamp keeps no date rather than showing 1970.
    time_t tStamp = data.other.timestamp;
    struct tm tmLocal;
    if (tStamp != 0 && localtime_r(&tStamp, &tmLocal))
    {
        for (_SYSTEMTIME* pTime : {&pInfo->m_DateTimeOriginal, &pInfo->m_DateTimeDigitized})
        {
            pTime->wYear = static_cast<uint16_t>(tmLocal.tm_year + 1900);
            pTime->wMonth = static_cast<uint16_t>(tmLocal.tm_mon + 1);
            pTime->wDay = static_cast<uint16_t>(tmLocal.tm_mday);
            pTime->wHour = static_cast<uint16_t>(tmLocal.tm_hour);
            pTime->wMinute = static_cast<uint16_t>(tmLocal.tm_min);
            pTime->wSecond = static_cast<uint16_t>(tmLocal.tm_sec);
        }
    }
    pRaw->recycle();
    return true;
}
