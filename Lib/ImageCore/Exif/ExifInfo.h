// EXIF_INFO: the photo summary that the metadata reader, the camera-raw reader, the album, the EXIF dialog and the
// thumbnail loaders fill and show (CMetaData::EXIF_INFO). Unset values: VAR_STR null, SHORTNUM 0xFFFF, RATIONAL
// denominator 0, date year 0. The GPS reference fields mean something only when the first element of the matching
// coordinate is set. Not copyable as an object: Copy takes the values.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/Exif/Rational.h"
#include "Lib/ImageCore/Exif/ShortNum.h"
#include "Lib/ImageCore/Exif/SystemTime.h"
#include "Lib/ImageCore/Exif/VarStr.h"

class CMetaDataItem;

// Colour-space values of m_ColorSpace besides the EXIF ones (1 sRGB, 0xFFFF not given).
constexpr uint16_t EXIF_COLORSPACE_SRGB = 1;
constexpr uint16_t EXIF_COLORSPACE_ADOBE_RGB = 2;      // an uncalibrated file that names a camera make
constexpr uint16_t EXIF_COLORSPACE_UNCALIBRATED = 0xFFFE; // -2

struct EXIF_INFO
{
    // Capacity of m_szFileName in characters, terminator included.
    static constexpr int FILE_NAME_CHARS = 256;

    uint16_t m_nWidth = 0;                  // pixels
    uint16_t m_nHeight = 0;                 // pixels
    uint32_t m_nFileSize = 0;               // bytes, low 32 bits
    _SYSTEMTIME m_FileTime;                 // last modification, local time
    wchar_t m_szFileName[FILE_NAME_CHARS] = {}; // name with extension, without the folder
    _SYSTEMTIME m_DateTime;                 // DateTime (306)
    VAR_STR m_strDescription;               // ImageDescription (270)
    VAR_STR m_strMake;                      // Make (271)
    VAR_STR m_strModel;                     // Model (272)
    VAR_STR m_strSoftware;                  // Software (305)
    VAR_STR m_strArtist;                    // Artist (315)
    VAR_STR m_strCopyright;                 // Copyright (33432)
    VAR_STR m_strKeywords;                  // keyword tags separated by single spaces (0xCF61)
    SHORTNUM m_ColorSpace;                  // 1 sRGB, 2 Adobe RGB, -2 uncalibrated, -1 not given
    std::shared_ptr<CMetaDataItem> m_pUserComment; // the UserComment item (37510) itself, or empty
    _SYSTEMTIME m_DateTimeOriginal;         // DateTimeOriginal (36867)
    _SYSTEMTIME m_DateTimeDigitized;        // DateTimeDigitized (36868)
    RATIONAL m_FNumber;                     // FNumber (33437)
    RATIONAL m_ExposureTime;                // seconds (33434)
    SHORTNUM m_ExposureProgram;             // ExposureProgram (34850)
    SHORTNUM m_ISOSpeed;                    // ISOSpeedRatings (34855)
    RATIONAL m_ExposureBias;                // ExposureBiasValue (37380)
    RATIONAL m_SubjectDistance;             // SubjectDistance (37382)
    SHORTNUM m_MeteringMode;                // MeteringMode (37383)
    SHORTNUM m_LightSource;                 // LightSource (37384)
    SHORTNUM m_Flash;                       // Flash (37385)
    RATIONAL m_FocalLength;                 // millimetres (37386)
    RATIONAL m_FlashEnergy;                 // FlashEnergy (41483)
    uint32_t m_nLatitudeRef = 0;            // 'N' or 'S'
    RATIONAL m_Latitude[3];                 // degrees, minutes, seconds
    uint32_t m_nLongitudeRef = 0;           // 'E' or 'W'
    RATIONAL m_Longitude[3];                // degrees, minutes, seconds
    uint32_t m_nAltitudeRef = 0;            // 0 above, 1 below sea level
    RATIONAL m_Altitude;                    // metres

    EXIF_INFO() = default;
    EXIF_INFO(const EXIF_INFO&) = delete;
    EXIF_INFO& operator=(const EXIF_INFO&) = delete;

    // Takes every value of src (texts as new copies, the file name cut to the field as sscpy cuts) except the user
    // comment, which is left empty in this copy. Copying from itself changes nothing but the user comment.
    void Copy(const EXIF_INFO* pSrc);
};
