// Camera raw capture metadata through the camera-raw module, which reads it with LibRaw.
#include "Lib/ImageCore/Meta/RawExif.h"

#include <ctime>
#include <initializer_list>

#include "Lib/ImageCore/Codec/RawModule.h"

namespace
{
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
    const RAW_MODULE_CALLS* pModule = RawModule();
    RAW_FACTS facts;
    if (!pModule || !pModule->ReadFacts(pszPath, &facts))
        return false;
    SetText(pInfo->m_strMake, facts.szMake);
    SetText(pInfo->m_strModel, facts.szModel);
    pInfo->m_Flash.nValue = facts.bFlashUsed ? 1 : 0;
    pInfo->m_ExposureBias.SetDouble(facts.fExposureBias);
    if (facts.fIsoSpeed > 0)
        pInfo->m_ISOSpeed.nValue = static_cast<uint16_t>(static_cast<long>(facts.fIsoSpeed));
    if (facts.fShutter > 0)
        pInfo->m_ExposureTime.SetExposureTime(facts.fShutter);
    if (facts.fAperture > 0)
        pInfo->m_FNumber.SetDouble(facts.fAperture);
    if (facts.fFocalLength > 0)
        pInfo->m_FocalLength.SetDouble(facts.fFocalLength);
    if (facts.nWidth)
        pInfo->m_nWidth = static_cast<uint16_t>(facts.nWidth);
    if (facts.nHeight)
        pInfo->m_nHeight = static_cast<uint16_t>(facts.nHeight);
    const unsigned* pGps = facts.rgGps;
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
    time_t tStamp = static_cast<time_t>(facts.nTimestamp);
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
    return true;
}
