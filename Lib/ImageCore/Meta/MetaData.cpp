// CMetaData: reading metadata from image files, filling the summary, writing EXIF into JPEG, TIFF and PNG files,
// keyword tags, size estimates and the metadata block of project files.
#include "Lib/ImageCore/Meta/MetaData.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include <libexif/exif-content.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Kit/KitPng.h"
#include "Lib/ImageCore/Kit/KitTiff.h"
#include "Lib/ImageCore/Meta/ExifWrite.h"
#include "Lib/ImageCore/Meta/MakerNote.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/PngExif.h"
#include "Lib/ImageCore/Meta/RawExif.h"
#include "Lib/ImageCore/Meta/TiffExif.h"
#include "Lib/ImageCore/RawMutex.h"

namespace
{
// EXIF tags the summary reads.
enum : uint32_t
{
    TAG_GPS_LATITUDE_REF = 1,
    TAG_GPS_LATITUDE = 2,
    TAG_GPS_LONGITUDE_REF = 3,
    TAG_GPS_LONGITUDE = 4,
    TAG_GPS_ALTITUDE_REF = 5,
    TAG_GPS_ALTITUDE = 6,
    TAG_DESCRIPTION = 270,
    TAG_MAKE = 271,
    TAG_MODEL = 272,
    TAG_ORIENTATION = 274,
    TAG_SOFTWARE = 305,
    TAG_DATE_TIME = 306,
    TAG_ARTIST = 315,
    TAG_COPYRIGHT = 33432,
    TAG_EXPOSURE_TIME = 33434,
    TAG_FNUMBER = 33437,
    TAG_EXPOSURE_PROGRAM = 34850,
    TAG_ISO_SPEED = 34855,
    TAG_DATE_ORIGINAL = 36867,
    TAG_DATE_DIGITIZED = 36868,
    TAG_SHUTTER_SPEED = 37377,
    TAG_APERTURE = 37378,
    TAG_EXPOSURE_BIAS = 37380,
    TAG_SUBJECT_DISTANCE = 37382,
    TAG_METERING_MODE = 37383,
    TAG_LIGHT_SOURCE = 37384,
    TAG_FLASH = 37385,
    TAG_FOCAL_LENGTH = 37386,
    TAG_MAKER_NOTE = 37500,
    TAG_USER_COMMENT = 37510,
    TAG_COLOR_SPACE = 40961,
    TAG_FLASH_ENERGY = 41483,
    TAG_KEYWORDS = 53089,
    TAG_THUMBNAIL_DATA = 0x501B, // not counted by the size estimate
};

// Tags that never become items: layout of the picture and its thumbnail, colour-encoding facts the writer
// regenerates, and versions.
const uint32_t SKIPPED_TAGS[] = {256,  257,  282,   283,   296,   273,   278,   279,   513,   514,   301,
                                 318,  319,  529,   532,   36864, 40960, 37121, 37122, 40962, 40963, 40965};

// Bytes an entry adds to a file beside its value: its 12-byte directory record.
constexpr uint32_t ENTRY_OVERHEAD = 12;
// Fixed part of the metadata size estimate: the APP1 marker, EXIF and TIFF headers and IFD links.
constexpr uint32_t META_ESTIMATE_BASE = 256;
// Keyword tags: longest tag and longest keyword text, in characters.
constexpr size_t MAX_TAG_CHARS = 32;
// Counts the whole keyword text, separating spaces included.
constexpr size_t MAX_KEYWORD_CHARS = 255;
constexpr ExifFormat EXIF_FORMAT_LONG_CODE = EXIF_FORMAT_LONG;
constexpr ExifFormat EXIF_FORMAT_SLONG_CODE = EXIF_FORMAT_SLONG;

// The same order as the table in ExifWrite.cpp, so a value is read from the entry an edit through
// init_tag or create_tag would find.
const ExifIfd IFD_ORDER[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS, EXIF_IFD_INTEROPERABILITY};

bool IsSkippedTag(uint32_t nTag)
{
    return std::find(std::begin(SKIPPED_TAGS), std::end(SKIPPED_TAGS), nTag) != std::end(SKIPPED_TAGS);
}

// Reads 8 bytes without a check, so callers test the size first. The casts restore the sign:
// 0xFFFFFFFF becomes -1.
RATIONAL RationalAt(const uint8_t* p)
{
    RATIONAL r;
    r.nNumerator = int32_t(StreamIo::GetU32(p));
    r.nDenominator = int32_t(StreamIo::GetU32(p + 4));
    return r;
}

// Directories and devices are refused, not just missing files. The contents of st count only when
// the result is true.
bool StatFile(const std::string& szPath, struct stat& st)
{
    return !szPath.empty() && stat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExists(const std::string& szPath)
{
    struct stat st;
    return StatFile(szPath, st);
}

// Kit formats to try when no size probe fits: the file's own kind first, then the rest.
const int KIT_FORMATS[] = {KIT_FORMAT_JPG, KIT_FORMAT_PNG, KIT_FORMAT_TIF, KIT_FORMAT_BMP,
                           KIT_FORMAT_GIF, KIT_FORMAT_PCX, KIT_FORMAT_TGA, KIT_FORMAT_ICO};

// Height and width of an image file: the header probes for JPEG, PNG and TIFF, else a full decode by the imaging
// kit.
bool MeasureImage(const std::string& szPath, int nType, uint16_t& nHeight, uint16_t& nWidth)
{
    // A probe that fails is not final: the file then goes on to the full decode below.
    if (nType == IMAGE_TYPE_JPEG && CKitJpeg::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth))
        return true;
    if (nType == IMAGE_TYPE_PNG && CKitPng::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth))
        return true;
    if (nType == IMAGE_TYPE_TIFF && CKitTiff::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth))
        return true;
    int nOwn = KitFormatOfImageType(nType);
    CKitImage img;
    if (nOwn != KIT_FORMAT_UNKNOWN && img.Load(szPath.c_str(), nOwn))
    {
        nHeight = static_cast<uint16_t>(img.GetHeight());
        nWidth = static_cast<uint16_t>(img.GetWidth());
        return true;
    }
    for (int nFormat : KIT_FORMATS)
    {
        // The file's own format has already failed above, so it is not decoded a second time.
        if (nFormat == nOwn || !img.Load(szPath.c_str(), nFormat))
            continue;
        nHeight = static_cast<uint16_t>(img.GetHeight());
        nWidth = static_cast<uint16_t>(img.GetWidth());
        return true;
    }
    return false;
}

// libexif enumeration: every entry of every IFD is offered to get_exif_entry.
void get_exif_entry(ExifEntry* pEntry, void* pUserData)
{
    // The cast relies on FromFile passing the address of m_rgpItems; any other caller must pass
    // the same type.
    auto* pList = static_cast<std::vector<std::shared_ptr<CMetaDataItem>>*>(pUserData);
    if (!pEntry || !pList || IsSkippedTag(pEntry->tag))
        return;
    if (pEntry->format == EXIF_FORMAT_LONG_CODE || pEntry->format == EXIF_FORMAT_SLONG_CODE)
        return;
    // libexif's C code calls this function, and an exception must not travel through its frames.
    try
    {
        auto pItem = std::make_shared<CMetaDataItem>();
        pItem->m_nTag = pEntry->tag;
        pItem->m_nFormat = static_cast<uint16_t>(pEntry->format);
        pItem->m_nType = MetaTypeOfExifFormat(pItem->m_nFormat);
        if (pItem->SetValue(pEntry->data, pEntry->data ? pEntry->size : 0))
            pList->push_back(std::move(pItem));
    }
    catch (...)
    {
        // An item that cannot be had is dropped like one whose value cannot be stored.
    }
}

// The outer step of the enumeration: libexif calls this for an IFD, and the list pointer is handed
// on unchanged to get_exif_entry.
void enum_exif_content(ExifContent* pContent, void* pUserData)
{
    if (pContent)
        exif_content_foreach_entry(pContent, get_exif_entry, pUserData);
}

// The first entry of the tag in IFD 0, 1, EXIF, GPS and interoperability order.
ExifEntry* FirstEntry(ExifData* pData, ExifTag tag)
{
    for (ExifIfd ifd : IFD_ORDER)
        if (pData->ifd[ifd])
            if (ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], tag))
                return pEntry;
    return nullptr;
}

// A rational entry's value in the block's byte order; 0/0 when the entry is missing or too short.
RATIONAL EntryRational(ExifData* pData, ExifTag tag)
{
    RATIONAL r;
    ExifEntry* pEntry = FirstEntry(pData, tag);
    if (!pEntry || !pEntry->data || pEntry->size < 8)
        return r;
    // The block's own order is needed here because QuickLoad, unlike FromFile, does not convert
    // the entries to little-endian first.
    ExifSRational v = exif_get_srational(pEntry->data, exif_data_get_byte_order(pData));
    r.nNumerator = v.numerator;
    r.nDenominator = v.denominator;
    return r;
}

_SYSTEMTIME EntryDate(ExifData* pData, ExifTag tag)
{
    ExifEntry* pEntry = FirstEntry(pData, tag);
    if (!pEntry || !pEntry->data || !pEntry->size)
        return _SYSTEMTIME();
    // The text is copied by length because an EXIF value need not end in a 0; c_str() then
    // supplies one for the parser.
    std::string szText(reinterpret_cast<const char*>(pEntry->data), pEntry->size);
    return GetTimeFromString(szText.c_str());
}

// A year of 0 stands for "no date", and the entry is then removed, so an earlier date does not
// stay in the block.
void WriteDate(ExifData* pData, ExifTag tag, const _SYSTEMTIME& time)
{
    if (time.wYear == 0)
    {
        exif_remove_tag(pData, tag);
        return;
    }
    wchar_t szDate[64];
    // A four-digit year gives 19 characters; with the terminating 0 that SetPropertyItem stores,
    // the value takes 20 bytes.
    swprintf(szDate, sizeof(szDate) / sizeof(szDate[0]), L"%d:%02d:%02d %02d:%02d:%02d", time.wYear, time.wMonth,
             time.wDay, time.wHour, time.wMinute, time.wSecond);
    SetPropertyItem(pData, tag, EXIF_FORMAT_ASCII, szDate);
}

// Makes the entry follow the summary in both directions: a text that is not set deletes what the
// block held. The helpers for rationals and shorts below keep the same rule.
void WriteText(ExifData* pData, ExifTag tag, const VAR_STR& str)
{
    if (str.IsValid())
        SetPropertyItem(pData, tag, EXIF_FORMAT_ASCII, str.m_pStr);
    else
        exif_remove_tag(pData, tag);
}

// The denominator alone tells whether a value is set: 0/1 is written as a real zero, while 5/0
// removes the entry.
void WriteRational(ExifData* pData, ExifTag tag, const RATIONAL& value)
{
    if (value.nDenominator != 0)
        SetPropertyItem(pData, tag, EXIF_FORMAT_RATIONAL, &value);
    else
        exif_remove_tag(pData, tag);
}

// SetPropertyItem reads a uint16_t for this format, so nValue must keep that width.
void WriteShort(ExifData* pData, ExifTag tag, const SHORTNUM& value)
{
    if (value.IsSet())
        SetPropertyItem(pData, tag, EXIF_FORMAT_SHORT, &value.nValue);
    else
        exif_remove_tag(pData, tag);
}

// Writes the container of the JPEG file back with pExif as its EXIF; false when the file is not a whole JPEG.
bool SaveExifIntoJpeg(const std::string& szPath, ExifData* pExif)
{
    // The file is loaded before it is saved because both steps use one path: the picture data must
    // be in memory when the file is rewritten. The caller still owns its reference to pExif
    // afterwards.
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_file(szPath.c_str());
    if (!pContainer)
        return false;
    jpeg_data_set_exif_data(pContainer, pExif);
    int nResult = jpeg_data_save_file(pContainer, szPath.c_str());
    jpeg_data_unref(pContainer);
    return nResult != 0;
}
} // namespace

// Compares tags only, so items with the same tag count as equal and a stable sort keeps them in
// loading order. Neither pointer may be null.
bool compareCMetaDataItem(const std::shared_ptr<CMetaDataItem>& a, const std::shared_ptr<CMetaDataItem>& b)
{
    return a->m_nTag < b->m_nTag;
}

// The height comes first. When both sizes are nonzero, SaveExifFromImg keeps them and does not
// measure the file.
CMetaData::CMetaData(unsigned short a, unsigned short b)
{
    m_Info.m_nHeight = a;
    m_Info.m_nWidth = b;
}

CMetaData::~CMetaData()
{
    Free();
}

// Drops the items and this object's reference to the EXIF block. The summary in m_Info is not
// reset, which is how a size given to the constructor survives the Free at the start of FromFile.
void CMetaData::Free()
{
    m_rgpItems.clear();
    if (m_pExifData)
        exif_data_unref(m_pExifData);
    m_pExifData = nullptr;
}

// Loads in a fixed order: file facts first, then the EXIF block, then the items copied from it,
// and last the summary filled from the items. RAW files take another way: their summary is read
// directly and the block is built from it. A file without EXIF still loads, with m_pExifData null
// and no items.
bool CMetaData::FromFile(const wchar_t* pszPath, ExifData* pParsed)
{
    Free();
    std::string szPath;
    if (!WideToMultiByte(pszPath, szPath) || !FileExists(szPath))
        return false;
    int nType = GetImageFileType(pszPath);
    if (nType == IMAGE_TYPE_RAW)
    {
        // The inner block ends the lock as soon as the raw reader is done; building the EXIF block
        // below works on this object's own data and needs no lock.
        bool bRead;
        {
            std::lock_guard<std::mutex> lock(g_rawmutex);
            bRead = LoadRawExifInfo(szPath.c_str(), &m_Info);
        }
        if (bRead)
        {
            m_pExifData = exif_data_new();
            if (m_pExifData)
                SetExifToImage(&m_Info, m_pExifData);
        }
        // The result is that of the raw reader alone: if no data object could be made, the summary
        // is still valid and m_pExifData stays null.
        return bRead;
    }
    if (!GetFileInfo(pszPath))
        return false;
    if (nType == IMAGE_TYPE_TGA)
        return true;
    ExifData* pData = nullptr;
    if (pParsed)
    {
        // This object takes a reference of its own, which Free gives back, so the caller keeps and
        // releases its own. The block is shared, not copied: the byte order change below shows in
        // the caller's object too.
        exif_data_ref(pParsed);
        pData = pParsed;
    }
    else
        pData = nType == IMAGE_TYPE_PNG ? ExifDataNewFromPng(szPath.c_str()) : ExifDataNewFromFile(szPath.c_str());
    if (pData)
    {
        // Every entry's bytes become little-endian, the order the items keep.
        exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
        exif_data_foreach_content(pData, enum_exif_content, &m_rgpItems);
        m_pExifData = pData;
    }
    UpdateExifFromMeta();
    // Must follow UpdateExifFromMeta, which fills in both the colour space and the make tested
    // here.
    if (m_Info.m_ColorSpace.nValue == EXIF_COLORSPACE_UNCALIBRATED && m_Info.m_strMake.IsValid())
        m_Info.m_ColorSpace.nValue = EXIF_COLORSPACE_ADOBE_RGB;
    return true;
}

bool CMetaData::GetFileInfo(const wchar_t* pszPath)
{
    return SaveExifFromImg(pszPath);
}

// Fills the summary's size, file length, time and name from the image header and the file system.
// It reads no EXIF and writes nothing to the file.
bool CMetaData::SaveExifFromImg(const wchar_t* pszPath)
{
    std::string szPath;
    struct stat st;
    if (!WideToMultiByte(pszPath, szPath) || !StatFile(szPath, st))
        return false;
    // One missing dimension is enough to measure, and both are then replaced.
    if (m_Info.m_nWidth == 0 || m_Info.m_nHeight == 0)
    {
        uint16_t nHeight = 0, nWidth = 0;
        if (!MeasureImage(szPath, GetImageFileType(pszPath), nHeight, nWidth))
            return false;
        m_Info.m_nHeight = nHeight;
        m_Info.m_nWidth = nWidth;
    }
    m_Info.m_nFileSize = static_cast<uint32_t>(st.st_size);
    time_t tModified = st.st_mtime;
    struct tm tmLocal;
    // Local time, through the variant that uses the caller's buffer, not a shared static one. A
    // time that cannot be converted gives an empty date.
    m_Info.m_FileTime = localtime_r(&tModified, &tmLocal) ? SysTimeFromTm(tmLocal) : _SYSTEMTIME();
    const wchar_t* pszName = pszPath;
    // The start moves past each separator and so ends behind the last: "a/b\c.jpg" gives "c.jpg".
    // A path without separators is taken whole.
    for (const wchar_t* p = pszPath; *p; ++p)
        if (*p == L'/' || *p == L'\\')
            pszName = p + 1;
    sscpy(m_Info.m_szFileName, EXIF_INFO::FILE_NAME_CHARS, pszName);
    return true;
}

// A lighter load than FromFile: picture size, two dates, exposure time, f-number and ISO go
// straight into the summary. No items are made and the EXIF block is released at the end, so
// m_pExifData stays null.
bool CMetaData::QuickLoad(const wchar_t* pszPath, bool& isRaw)
{
    Free();
    isRaw = false;
    int nType = GetImageFileType(pszPath);
    if (nType == IMAGE_TYPE_TGA)
        return SaveExifFromImg(pszPath);
    // A RAW file is only reported through isRaw; nothing is read from it and the summary is left
    // as it was.
    if (nType == IMAGE_TYPE_RAW)
    {
        isRaw = true;
        return true;
    }
    std::string szPath;
    if (!WideToMultiByte(pszPath, szPath) || !FileExists(szPath))
        return false;
    uint16_t nHeight = 0, nWidth = 0;
    if (!MeasureImage(szPath, nType, nHeight, nWidth))
        return false;
    m_Info.m_nHeight = nHeight;
    m_Info.m_nWidth = nWidth;
    ExifData* pData = ExifDataNewFromFile(szPath.c_str());
    // No EXIF is no failure, since the picture size is already known.
    if (!pData)
        return true;
    m_Info.m_DateTimeOriginal = EntryDate(pData, EXIF_TAG_DATE_TIME_ORIGINAL);
    m_Info.m_DateTimeDigitized = EntryDate(pData, EXIF_TAG_DATE_TIME_DIGITIZED);
    m_Info.m_ExposureTime = EntryRational(pData, EXIF_TAG_EXPOSURE_TIME);
    // The shutter speed entry is a fallback on the APEX scale, where 5 stands for 1/32 second. A
    // denominator of 0 marks the exposure time as missing.
    if (m_Info.m_ExposureTime.nDenominator == 0)
        m_Info.m_ExposureTime = ExposureTimeFromAPEX(EntryRational(pData, EXIF_TAG_SHUTTER_SPEED_VALUE));
    m_Info.m_FNumber = EntryRational(pData, EXIF_TAG_FNUMBER);
    if (m_Info.m_FNumber.nDenominator == 0)
        m_Info.m_FNumber = FNumberFromAPEX(EntryRational(pData, EXIF_TAG_APERTURE_VALUE));
    ExifEntry* pIso = FirstEntry(pData, EXIF_TAG_ISO_SPEED_RATINGS);
    // A value under two bytes is ignored, since exif_get_short reads two without knowing the
    // entry's size.
    if (pIso && pIso->data && pIso->size >= 2)
        m_Info.m_ISOSpeed.nValue = exif_get_short(pIso->data, exif_data_get_byte_order(pData));
    exif_data_unref(pData);
    return true;
}

// Fills the summary from the items and recounts m_nMetaSize. Sorting by tag is more than tidiness:
// exposure time (33434) comes before shutter speed (37377), f-number (33437) before aperture
// (37378) and ISO (34855) before the maker note (37500), so each fallback sees whether the better
// source gave a value. Fields without an item keep what they had.
void CMetaData::UpdateExifFromMeta()
{
    std::stable_sort(m_rgpItems.begin(), m_rgpItems.end(), compareCMetaDataItem);
    m_nMetaSize = 0;
    EXIF_INFO& info = m_Info;
    // A tag met twice (IFD 0 and the thumbnail's IFD 1) is applied once, from its first item: the sort is stable
    // and the reader lists IFD 0 first, so the thumbnail's Orientation never overrides the photo's.
    const CMetaDataItem* pPrevious = nullptr;
    for (const std::shared_ptr<CMetaDataItem>& pItem : m_rgpItems)
    {
        const CMetaDataItem& item = *pItem;
        if (pPrevious && pPrevious->m_nTag == item.m_nTag)
            continue;
        pPrevious = &item;
        const uint8_t* p = item.GetData();
        const uint32_t nSize = item.m_nSize;
        // The size is capped before the 12 bytes are added, so the sum fits an int32_t. A rational
        // of 8 bytes counts 20.
        const int32_t nCounted = static_cast<int32_t>(std::min<uint32_t>(nSize, INT32_MAX / 2) + ENTRY_OVERHEAD);
        // Cleared for items left out of the summary's size estimate, such as the orientation, the
        // maker note and tags not handled here.
        bool bCount = true;
        switch (item.m_nTag)
        {
        case TAG_GPS_LATITUDE_REF:
            // Only the first letter of the reference is kept, so one byte is enough.
            if (nSize >= 1)
                info.m_nLatitudeRef = p[0];
            break;
        case TAG_GPS_LONGITUDE_REF:
            if (nSize >= 1)
                info.m_nLongitudeRef = p[0];
            break;
        case TAG_GPS_ALTITUDE_REF:
            if (nSize >= 1)
                info.m_nAltitudeRef = p[0];
            break;
        case TAG_GPS_LATITUDE:
        case TAG_GPS_LONGITUDE:
            // Needs exactly three rationals, because the loop below reads 3 * 8 = 24 bytes. An
            // item of any other shape is neither used nor counted.
            bCount = item.m_nType == MDT_RATIONAL && item.m_nCount == 3;
            if (bCount)
            {
                RATIONAL* pTarget = item.m_nTag == TAG_GPS_LATITUDE ? info.m_Latitude : info.m_Longitude;
                for (int i = 0; i < 3; ++i)
                    pTarget[i] = RationalAt(p + 8 * i);
            }
            break;
        case TAG_GPS_ALTITUDE:
            if (nSize >= 8)
                info.m_Altitude = RationalAt(p);
            break;
        case TAG_DESCRIPTION:
            item.GetString(&info.m_strDescription);
            break;
        case TAG_MAKE:
            item.GetString(&info.m_strMake);
            break;
        case TAG_MODEL:
            item.GetString(&info.m_strModel);
            break;
        case TAG_ORIENTATION:
            // The orientation is kept in the object itself, not in the summary.
            if (nSize >= 2)
                m_nOrientation = StreamIo::GetU16(p);
            bCount = false;
            break;
        case TAG_SOFTWARE:
            item.GetString(&info.m_strSoftware);
            break;
        case TAG_DATE_TIME:
            info.m_DateTime = item.GetTime();
            bCount = false;
            break;
        case TAG_ARTIST:
            item.GetString(&info.m_strArtist);
            break;
        case TAG_COPYRIGHT:
            item.GetString(&info.m_strCopyright);
            break;
        case TAG_EXPOSURE_TIME:
            if (nSize >= 8)
                info.m_ExposureTime = RationalAt(p);
            break;
        case TAG_FNUMBER:
            if (nSize >= 8)
                info.m_FNumber = RationalAt(p);
            break;
        case TAG_EXPOSURE_PROGRAM:
            if (nSize >= 2)
                info.m_ExposureProgram.nValue = StreamIo::GetU16(p);
            break;
        case TAG_ISO_SPEED:
            if (nSize >= 2)
                info.m_ISOSpeed.nValue = StreamIo::GetU16(p);
            break;
        case TAG_DATE_ORIGINAL:
            info.m_DateTimeOriginal = item.GetTime();
            break;
        case TAG_DATE_DIGITIZED:
            info.m_DateTimeDigitized = item.GetTime();
            break;
        case TAG_SHUTTER_SPEED:
            // Used and counted only when no exposure time is known; otherwise the item changes
            // nothing.
            bCount = info.m_ExposureTime.nDenominator == 0;
            if (bCount)
                info.m_ExposureTime = item.GetExposureTimeAPEX();
            break;
        case TAG_APERTURE:
            // The same fallback for the f-number: an aperture of 4 on the APEX scale stands for
            // f/4, as 2^(4/2) = 4.
            bCount = info.m_FNumber.nDenominator == 0;
            if (bCount)
                info.m_FNumber = item.GetFNumberAPEX();
            break;
        case TAG_EXPOSURE_BIAS:
            if (nSize >= 8)
                info.m_ExposureBias = RationalAt(p);
            break;
        case TAG_SUBJECT_DISTANCE:
            if (nSize >= 8)
                info.m_SubjectDistance = RationalAt(p);
            break;
        case TAG_METERING_MODE:
            if (nSize >= 2)
                info.m_MeteringMode.nValue = StreamIo::GetU16(p);
            break;
        case TAG_LIGHT_SOURCE:
            if (nSize >= 2)
                info.m_LightSource.nValue = StreamIo::GetU16(p);
            break;
        case TAG_FLASH:
            if (nSize >= 2)
                info.m_Flash.nValue = StreamIo::GetU16(p);
            break;
        case TAG_FOCAL_LENGTH:
            if (nSize >= 8)
                info.m_FocalLength = RationalAt(p);
            break;
        case TAG_MAKER_NOTE:
            // The size is capped because the parse takes an int, and a larger value would turn
            // negative in the conversion.
            ParseMakerNote(p, static_cast<int>(std::min<uint32_t>(nSize, INT32_MAX)));
            bCount = false;
            break;
        case TAG_USER_COMMENT:
            // The summary takes the item itself; its text is not decoded here.
            info.m_pUserComment = pItem;
            break;
        case TAG_COLOR_SPACE:
            if (nSize >= 2)
            {
                uint16_t nSpace = StreamIo::GetU16(p);
                // EXIF stores 0xFFFF for an uncalibrated colour space; it is mapped to the
                // constant that FromFile compares with after this call.
                info.m_ColorSpace.nValue = nSpace == 0xFFFF ? EXIF_COLORSPACE_UNCALIBRATED : nSpace;
            }
            break;
        case TAG_FLASH_ENERGY:
            if (nSize >= 8)
                info.m_FlashEnergy = RationalAt(p);
            bCount = false;
            break;
        case TAG_KEYWORDS:
            item.GetString(&info.m_strKeywords);
            break;
        default:
            bCount = false;
            break;
        }
        // Added in 64 bits and capped at INT32_MAX, so the total cannot turn negative however many
        // large items there are.
        if (bCount)
            m_nMetaSize = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_nMetaSize) + nCounted, INT32_MAX));
    }
}

// The ISO field goes in by reference and is set only while unset, so an ISO from its own EXIF
// entry wins over the maker note.
void CMetaData::ParseMakerNote(const unsigned char* pData, int nLen)
{
    ParseMakerNoteIso(pData, nLen, m_Info.m_ISOSpeed);
}

// Makes the block mirror the summary: set fields are written and unset ones removed. FromFile uses
// it to build a block for RAW files, and SaveExifToFile to build the one it saves. With a null
// argument there is nothing to do, which counts as success.
bool CMetaData::SetExifToImage(EXIF_INFO* pInfo, ExifData* pData)
{
    if (!pInfo || !pData)
        return true;
    exif_data_set_option(pData, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(pData, EXIF_DATA_TYPE_COMPRESSED);
    // Has to come before the first write, since SetPropertyItem stores numbers in Intel order.
    // Changed afterwards, libexif would swap the bytes already written.
    exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
    WriteText(pData, EXIF_TAG_MAKE, pInfo->m_strMake);
    WriteText(pData, EXIF_TAG_SOFTWARE, pInfo->m_strSoftware);
    WriteText(pData, EXIF_TAG_MODEL, pInfo->m_strModel);
    WriteText(pData, EXIF_TAG_IMAGE_DESCRIPTION, pInfo->m_strDescription);
    WriteText(pData, EXIF_TAG_ARTIST, pInfo->m_strArtist);
    WriteText(pData, EXIF_TAG_COPYRIGHT, pInfo->m_strCopyright);
    WriteRational(pData, EXIF_TAG_FNUMBER, pInfo->m_FNumber);
    // The f-number written above already says this. An old aperture entry left beside it could
    // contradict it, and would be taken as the value whenever the f-number is unset. The shutter
    // speed below goes for the same reason.
    exif_remove_tag(pData, EXIF_TAG_APERTURE_VALUE);
    WriteRational(pData, EXIF_TAG_EXPOSURE_TIME, pInfo->m_ExposureTime);
    exif_remove_tag(pData, EXIF_TAG_SHUTTER_SPEED_VALUE);
    WriteShort(pData, EXIF_TAG_ISO_SPEED_RATINGS, pInfo->m_ISOSpeed);
    WriteShort(pData, EXIF_TAG_EXPOSURE_PROGRAM, pInfo->m_ExposureProgram);
    WriteRational(pData, EXIF_TAG_EXPOSURE_BIAS_VALUE, pInfo->m_ExposureBias);
    WriteShort(pData, EXIF_TAG_METERING_MODE, pInfo->m_MeteringMode);
    WriteShort(pData, EXIF_TAG_FLASH, pInfo->m_Flash);
    WriteRational(pData, EXIF_TAG_FOCAL_LENGTH, pInfo->m_FocalLength);
    WriteRational(pData, EXIF_TAG_SUBJECT_DISTANCE, pInfo->m_SubjectDistance);
    WriteText(pData, EXIF_TAG_KEYWORDS, pInfo->m_strKeywords);
    WriteDate(pData, EXIF_TAG_DATE_TIME_DIGITIZED, pInfo->m_DateTimeDigitized);
    WriteDate(pData, EXIF_TAG_DATE_TIME_ORIGINAL, pInfo->m_DateTimeOriginal);
    WriteDate(pData, EXIF_TAG_DATE_TIME, pInfo->m_DateTime);
    // The block is marked sRGB whatever colour space the summary holds.
    SHORTNUM srgb;
    srgb.nValue = EXIF_COLORSPACE_SRGB;
    WriteShort(pData, EXIF_TAG_COLOR_SPACE, srgb);
    return true;
}

// Builds a fresh block from the summary alone, so it takes the place of the file's EXIF and
// entries the summary does not know are not carried over. SaveKeywordsToFile uses it when no data
// object is loaded.
bool CMetaData::SaveExifToFile(const wchar_t* pszPath, EXIF_INFO* pInfo)
{
    std::string szPath;
    if (!pInfo || GetImageFileType(pszPath) != IMAGE_TYPE_JPEG || !WideToMultiByte(pszPath, szPath))
        return false;
    ExifData* pData = exif_data_new();
    if (!pData)
        return false;
    SetExifToImage(pInfo, pData);
    bool bSaved = SaveExifIntoJpeg(szPath, pData);
    exif_data_unref(pData);
    return bSaved;
}

// Turns the items back into an EXIF block. m_pExifData is set only at the very end, so a failure
// leaves it null and no half-built block can be saved.
bool CMetaData::BuildExifDataFromItems()
{
    ExifData* pData = m_pItemsMem ? exif_data_new_mem(m_pItemsMem) : exif_data_new();
    if (!pData)
        return false;
    exif_data_set_data_type(pData, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
    for (const std::shared_ptr<CMetaDataItem>& pItem : m_rgpItems)
    {
        // Items keep little-endian bytes, the order of this data object, so values are copied as they are. A tag
        // no IFD takes cannot be written, and of items with one tag only the first counts (as on loading).
        ExifTag tag = static_cast<ExifTag>(pItem->m_nTag);
        ExifIfd ifd = getExifIfdByTag(tag);
        if (ifd == EXIF_IFD_COUNT || exif_content_get_entry(pData->ifd[ifd], tag))
            continue;
        ExifEntry* pEntry =
            create_tag(pData, tag, static_cast<ExifFormat>(pItem->m_nFormat), pItem->m_nSize, m_pItemsMem);
        if (!pEntry)
        {
            // Memory ran out: a block without this entry would lose it without a word.
            exif_data_unref(pData);
            return false;
        }
        // An empty item may have no data pointer, and memcpy must not be given a null one even for
        // 0 bytes.
        if (pItem->m_nSize)
            memcpy(pEntry->data, pItem->GetData(), pItem->m_nSize);
        unsigned char nUnit = exif_format_get_size(pEntry->format);
        // create_tag set the count to the number of bytes; here it becomes the number of values:
        // 24 bytes of rationals give 24 / 8 = 3. An unknown format has unit size 0, and the byte
        // count is then kept to avoid dividing by zero.
        pEntry->components = nUnit ? pItem->m_nSize / nUnit : pItem->m_nSize;
    }
    m_pExifData = pData;
    return true;
}

// Other file types and objects without metadata return true, as there is nothing to write; false
// means that a write was due and failed.
bool CMetaData::SaveAllMetaToFile(const wchar_t* pszPath)
{
    int nType = GetImageFileType(pszPath);
    if ((nType != IMAGE_TYPE_JPEG && nType != IMAGE_TYPE_TIFF && nType != IMAGE_TYPE_PNG) ||
        (!m_pExifData && m_rgpItems.empty()))
        return true;
    std::string szPath;
    if (!WideToMultiByte(pszPath, szPath))
        return false;
    // An object read from a project file has items but no data object: build it, so the metadata is written. A
    // build that fails writes nothing.
    if (!m_pExifData && !BuildExifDataFromItems())
        return false;
    switch (nType)
    {
    case IMAGE_TYPE_TIFF: return SaveExifIntoTiff(szPath, m_pExifData);
    case IMAGE_TYPE_PNG: return SaveExifIntoPng(szPath, m_pExifData);
    default: return SaveExifIntoJpeg(szPath, m_pExifData);
    }
}

namespace
{
// Whether the space-separated keyword text holds the word, letter case ignored.
bool HasKeywordWord(const std::wstring& szKeywords, const wchar_t* pszWord)
{
    const size_t nWord = wcslen(pszWord);
    size_t nStart = 0;
    // With <=, a start at the very end is examined once more as an empty word; the next start lies
    // beyond the end and stops the loop. Leading and double spaces also just give empty words.
    while (nStart <= szKeywords.size())
    {
        size_t nEnd = szKeywords.find(L' ', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = szKeywords.size();
        // Comparing lengths first makes this a whole-word test and keeps the index below within
        // the text.
        if (nEnd - nStart == nWord)
        {
            size_t i = 0;
            while (i < nWord && std::towupper(szKeywords[nStart + i]) == std::towupper(pszWord[i]))
                ++i;
            if (i == nWord)
                return true;
        }
        nStart = nEnd + 1;
    }
    return false;
}
} // namespace

// The file is loaded afresh, so the tag is added to the keywords it holds now and not to those
// this object had before. That load also replaces the object's items and EXIF block.
bool CMetaData::AddTagToFile(const wchar_t* pszPath, const wchar_t* pszTag)
{
    if (GetImageFileType(pszPath) != IMAGE_TYPE_JPEG || !pszTag || !*pszTag || !FromFile(pszPath))
        return false;
    // A keyword is one word of a space-separated list: a tag with a space or over the length limit cannot be kept.
    size_t nTag = wcslen(pszTag);
    if (nTag > MAX_TAG_CHARS || wcschr(pszTag, L' '))
        return false;
    std::wstring szOld = m_Info.m_strKeywords.IsValid() ? m_Info.m_strKeywords.m_pStr : L"";
    if (!szOld.empty())
    {
        // A keyword already there as a whole word (case ignored) is the tag the caller wants: nothing to write.
        // "sea" beside "seaside" is another word and is added.
        if (HasKeywordWord(szOld, pszTag))
            return true;
        // The 1 is the space in between: 250 characters plus a tag of 4 make 255 and are accepted,
        // while a tag of 5 makes 256 and is refused.
        if (szOld.size() + nTag + 1 > MAX_KEYWORD_CHARS)
            return false;
    }
    // The first keyword gets a leading space too: an empty list and "sea" give " sea".
    // HasKeywordWord reads that as an empty word followed by "sea".
    std::wstring szNew = szOld + L" " + pszTag;
    m_Info.m_strKeywords = szNew.c_str();
    return SaveKeywordsToFile(pszPath);
}

// With a loaded block only the keyword entry changes and the other entries go back with it.
// Without one, the file gets a new block made from the whole summary.
bool CMetaData::SaveKeywordsToFile(const wchar_t* pszPath)
{
    if (!m_pExifData)
        return SaveExifToFile(pszPath, &m_Info);
    std::string szPath;
    if (GetImageFileType(pszPath) != IMAGE_TYPE_JPEG || !WideToMultiByte(pszPath, szPath))
        return false;
    // A block present in the file of which not one entry could be read is damaged: writing would replace whatever
    // it still holds.
    bool bAnyEntry = false;
    for (ExifContent* pContent : m_pExifData->ifd)
        bAnyEntry = bAnyEntry || (pContent && pContent->count > 0);
    if (!bAnyEntry)
        return false;
    if (m_Info.m_strKeywords.IsValid())
    {
        // A keyword text that cannot be stored returns here, before the file is touched.
        if (!SetPropertyItem(m_pExifData, EXIF_TAG_KEYWORDS, EXIF_FORMAT_ASCII, m_Info.m_strKeywords.m_pStr))
            return false;
    }
    else
    {
        exif_remove_tag(m_pExifData, EXIF_TAG_KEYWORDS);
    }
    // The maker note is written back as the camera wrote it, not rebuilt from libexif's reading of it.
    exif_data_set_option(m_pExifData, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    return SaveExifIntoJpeg(szPath, m_pExifData);
}

// For the summary kind the total comes from the last UpdateExifFromMeta; for the full kind the
// items are added up now. One item of 8 bytes gives 256 + 8 + 12 = 276. Other kinds get the fixed
// part alone.
uint32_t CMetaData::GetEstimateMetaSizeInFile(int nKind) const
{
    if (nKind == META_KIND_SUMMARY)
        return static_cast<uint32_t>(m_nMetaSize) + META_ESTIMATE_BASE;
    if (nKind != META_KIND_ALL)
        return META_ESTIMATE_BASE;
    uint32_t nSize = META_ESTIMATE_BASE;
    for (const std::shared_ptr<CMetaDataItem>& pItem : m_rgpItems)
        if (pItem->m_nTag != TAG_THUMBNAIL_DATA)
            nSize += pItem->m_nSize + ENTRY_OVERHEAD;
    return nSize;
}

// A record is tag, type, format, count and size, 18 bytes in all, followed by the value. End means
// that reading cannot go on, Dropped that the record was read whole but its value could not be
// stored, so the stream stands at the next record. rgValue is the caller's buffer, reused from
// record to record to save allocations.
CMetaData::ITEM_READ CMetaData::ReadItem(FILE* pFile, std::vector<uint8_t>& rgValue)
{
    using namespace StreamIo;
    uint32_t nTag, nType, nCount, nSize;
    uint16_t nFormat;
    // The size is tested before the buffer is resized, so a damaged length cannot ask for a huge
    // block. The count is read to keep the position right and is not copied into the item.
    if (!ReadU32(pFile, &nTag) || !ReadU32(pFile, &nType) || !ReadU16(pFile, &nFormat) || !ReadU32(pFile, &nCount) ||
        !ReadU32(pFile, &nSize) || nSize > META_BLOCK_MAX_VALUE)
        return ITEM_READ::End;
    rgValue.resize(nSize);
    if (!ReadBytes(pFile, rgValue.data(), nSize))
        return ITEM_READ::End;
    try
    {
        auto pItem = std::make_shared<CMetaDataItem>();
        pItem->m_nTag = nTag;
        pItem->m_nType = nType;
        pItem->m_nFormat = nFormat;
        if (!pItem->SetValue(rgValue.data(), nSize))
            return ITEM_READ::Dropped;
        m_rgpItems.push_back(std::move(pItem));
    }
    catch (...)
    {
        // An exception, such as one for lack of memory, ends the reading instead of skipping one
        // record.
        return ITEM_READ::End;
    }
    return ITEM_READ::Kept;
}

// Reads a known number of records, all or nothing: a cut record or one that cannot be stored
// empties the object again. Serialize is more lenient and keeps what it could read. A count of 0
// succeeds with no items, even for a null file.
bool CMetaData::ReadItems(FILE* pFile, uint32_t nItems)
{
    Free();
    std::vector<uint8_t> rgValue;
    for (uint32_t i = 0; i < nItems; ++i)
        if (!pFile || ReadItem(pFile, rgValue) != ITEM_READ::Kept)
        {
            Free();
            return false;
        }
    UpdateExifFromMeta();
    return true;
}

// Moves the items over and fills the summary from them. The other object keeps its own summary and
// EXIF block, and must not be this one, since Free would clear the items first. With m_pExifData
// null afterwards, SaveAllMetaToFile builds a block from the items.
void CMetaData::TakeItems(CMetaData& other)
{
    Free();
    m_rgpItems = std::move(other.m_rgpItems);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    other.m_rgpItems.clear();
    UpdateExifFromMeta();
}

// Saves the items or loads them back, in the layout ReadItem expects. No count is written and
// loading runs to the end of the file, so nothing else may follow this block. A failed write
// returns at once and leaves the records already written.
bool CMetaData::Serialize(FILE* pFile, bool bLoad)
{
    using namespace StreamIo;
    if (!pFile)
        return false;
    if (!bLoad)
    {
        for (const std::shared_ptr<CMetaDataItem>& pItem : m_rgpItems)
        {
            if (!WriteU32(pFile, pItem->m_nTag) || !WriteU32(pFile, pItem->m_nType) ||
                !WriteU16(pFile, pItem->m_nFormat) || !WriteU32(pFile, pItem->m_nCount) ||
                !WriteU32(pFile, pItem->m_nSize) || !WriteBytes(pFile, pItem->GetData(), pItem->m_nSize))
                return false;
        }
        return true;
    }
    Free();
    // Records run to the end of the file; a record cut anywhere, or claiming more than one EXIF value can hold,
    // ends the block and is dropped, keeping the records before it.
    std::vector<uint8_t> rgValue;
    // A dropped record does not stop the loop, since the stream already stands at the next one.
    while (ReadItem(pFile, rgValue) != ITEM_READ::End)
    {
    }
    // The summary is not stored in the block, so it has to be filled again from the items just
    // read.
    UpdateExifFromMeta();
    return true;
}
