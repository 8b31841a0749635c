// The photo-index record: the head's field-by-field layout, the structure check of stored records, and building a
// record from its head and texts.
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"

#include <cstring>

#include "Lib/ImageCore/Document/StreamIo.h"

// Turns photo heads and texts into the stored bytes of a record and back. BuildPhotoRecord works
// out the lengths, lets Store write the head and puts the path and tag text straight behind it;
// Load reads the head back and ReadRecordText a text. CheckedRecordSize has to accept bytes from a
// file before the other readers see them, since those take the lengths and offsets as they find
// them. Nothing here keeps state or takes a lock, so a caller working inside the shared block must
// hold the index lock.
static_assert(sizeof(wchar_t) == 4, "paths and tags are stored as the platform's 4-byte wide characters");

namespace
{
using StreamIo::GetU16;
using StreamIo::GetU32;
using StreamIo::PutU16;
using StreamIo::PutU32;

// Field offsets of the head (the stored layout).
constexpr size_t OFFSET_TYPE = 12;
constexpr size_t OFFSET_WIDTH = 14;
constexpr size_t OFFSET_HEIGHT = 16;
constexpr size_t OFFSET_FILE_LENGTH = 20;
constexpr size_t OFFSET_DATE = 32;
// The two texts fill their room exactly: 35 + 15 characters + terminator = 51, and 51 + 31 + 1 =
// 83. Changing MAKE_CHARS or MODEL_CHARS would run into the next field and break stored files.
constexpr size_t OFFSET_MAKE = 35;
constexpr size_t OFFSET_MODEL = 51;
constexpr size_t OFFSET_EXPOSURE_MODES = 83;
constexpr size_t OFFSET_ISO = 84;
constexpr size_t OFFSET_FNUMBER = 85;
constexpr size_t OFFSET_EXPOSURE_NUM = 86;
constexpr size_t OFFSET_EXPOSURE_DEN = 88;
constexpr size_t OFFSET_LATITUDE = 128;
constexpr size_t OFFSET_LONGITUDE = 136;

// The date word's bit fields.
constexpr uint32_t DATE_EXIF_BIT = 1;
constexpr int DATE_MONTH_SHIFT = 1;
constexpr uint32_t DATE_MONTH_MASK = 0xF;
constexpr int DATE_DAY_SHIFT = 5;
constexpr uint32_t DATE_DAY_MASK = 0x1F;
constexpr int DATE_YEAR_SHIFT = 10;
constexpr uint32_t DATE_YEAR_MASK = 0x3FFF;

// The exposure-mode byte's bit fields.
constexpr uint8_t COLOR_SPACE_MASK = 0x3;
constexpr int METERING_SHIFT = 2;
constexpr uint8_t METERING_MASK = 0xF;
constexpr int FLASH_SHIFT = 6;
constexpr uint8_t FLASH_MASK = 0x3;

void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, uint32_t(v));
    PutU32(p + 4, uint32_t(v >> 32));
}
uint64_t GetU64(const uint8_t* p)
{
    return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32);
}
// The double's bits travel through an integer, because p may not be aligned for a double.
void PutDouble(uint8_t* p, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, sizeof(v));
    PutU64(p, v);
}
double GetDouble(const uint8_t* p)
{
    uint64_t v = GetU64(p);
    double d;
    std::memcpy(&d, &v, sizeof(d));
    return d;
}

// A 7-bit text field of nChars characters and a terminator: the field's bytes as they are (a character that became 0
// when cut to 7 bits stays in place), the last byte always zero.
void PutText(uint8_t* p, const char* psz, size_t nChars)
{
    // Does not stop at a terminator, so psz must have nChars readable characters even when its
    // text is shorter.
    for (size_t n = 0; n < nChars; ++n)
        p[n] = uint8_t(psz[n] & 0x7F);
    p[nChars] = 0;
}
void GetText(const uint8_t* p, char* psz, size_t nChars)
{
    for (size_t n = 0; n < nChars; ++n)
        psz[n] = char(p[n] & 0x7F);
    psz[nChars] = 0;
}

// Writes no terminator: a stored text ends where the head's length field says.
void PutWide(uint8_t* p, const wchar_t* psz, size_t nChars)
{
    for (size_t i = 0; i < nChars; ++i)
        PutU32(p + 4 * i, uint32_t(psz[i]));
}
} // namespace

void PHOTO_DATA::Store(uint8_t* p) const
{
    // Must come before the fields: it zeroes the gaps between them, such as bytes 90 to 123.
    std::memset(p, 0, HEAD_SIZE);
    PutU32(p, tag);
    // Size and valid bit share one word, and the mask keeps the size out of bit 15. A valid record
    // of 204 bytes is stored as 0x80CC.
    PutU16(p + OFFSET_SIZE_WORD, uint16_t((wSize & SIZE_MASK) | (bValid ? VALID_BIT : 0)));
    PutU32(p + OFFSET_PATH_CODE, dwPathCode);
    p[OFFSET_TYPE] = byType;
    PutU16(p + OFFSET_WIDTH, wWidth);
    PutU16(p + OFFSET_HEIGHT, wHeight);
    PutU32(p + OFFSET_FILE_LENGTH, dwFileLength);
    PutU64(p + OFFSET_MODIFIED, uint64_t(tModified));
    // For example 15 June 2021 with EXIF gives 1 + (6 << 1) + (15 << 5) + (2021 << 10) = 0x1F95ED,
    // stored low byte first as ED 95 1F.
    const uint32_t dwDate = (bExif ? DATE_EXIF_BIT : 0) | ((nMonth & DATE_MONTH_MASK) << DATE_MONTH_SHIFT) |
                            ((nDay & DATE_DAY_MASK) << DATE_DAY_SHIFT) | ((nYear & DATE_YEAR_MASK) << DATE_YEAR_SHIFT);
    p[OFFSET_DATE] = uint8_t(dwDate);
    p[OFFSET_DATE + 1] = uint8_t(dwDate >> 8);
    p[OFFSET_DATE + 2] = uint8_t(dwDate >> 16);
    PutText(p + OFFSET_MAKE, szMake, MAKE_CHARS);
    PutText(p + OFFSET_MODEL, szModel, MODEL_CHARS);
    // Colour space 1, metering 5 and flash 1 give 1 + 20 + 64 = 85.
    p[OFFSET_EXPOSURE_MODES] = uint8_t((byColorSpace & COLOR_SPACE_MASK) | ((byMetering & METERING_MASK) << METERING_SHIFT) |
                                       ((byFlash & FLASH_MASK) << FLASH_SHIFT));
    p[OFFSET_ISO] = byISO;
    p[OFFSET_FNUMBER] = byFNumber;
    PutU16(p + OFFSET_EXPOSURE_NUM, wExposureNum);
    PutU16(p + OFFSET_EXPOSURE_DEN, wExposureDen);
    PutU16(p + OFFSET_PATH_LEN, wPathLen);
    PutU16(p + OFFSET_TAG_LEN, wTagLen);
    PutDouble(p + OFFSET_LATITUDE, dLatitude);
    PutDouble(p + OFFSET_LONGITUDE, dLongitude);
    PutU32(p + OFFSET_IMPORTANCE, dwImportance);
}

// Decodes without judging: the tag and the lengths come back as stored, and 152 bytes must be
// readable at p.
PHOTO_DATA PHOTO_DATA::Load(const uint8_t* p)
{
    PHOTO_DATA d;
    d.tag = GetU32(p);
    const uint16_t wWord = GetU16(p + OFFSET_SIZE_WORD);
    d.wSize = wWord & SIZE_MASK;
    d.bValid = (wWord & VALID_BIT) != 0;
    d.dwPathCode = GetU32(p + OFFSET_PATH_CODE);
    d.byType = p[OFFSET_TYPE];
    d.wWidth = GetU16(p + OFFSET_WIDTH);
    d.wHeight = GetU16(p + OFFSET_HEIGHT);
    d.dwFileLength = GetU32(p + OFFSET_FILE_LENGTH);
    d.tModified = int64_t(GetU64(p + OFFSET_MODIFIED));
    const uint32_t dwDate = p[OFFSET_DATE] | (p[OFFSET_DATE + 1] << 8) | (uint32_t(p[OFFSET_DATE + 2]) << 16);
    d.bExif = (dwDate & DATE_EXIF_BIT) != 0;
    d.nMonth = uint8_t((dwDate >> DATE_MONTH_SHIFT) & DATE_MONTH_MASK);
    d.nDay = uint8_t((dwDate >> DATE_DAY_SHIFT) & DATE_DAY_MASK);
    d.nYear = uint16_t((dwDate >> DATE_YEAR_SHIFT) & DATE_YEAR_MASK);
    GetText(p + OFFSET_MAKE, d.szMake, MAKE_CHARS);
    GetText(p + OFFSET_MODEL, d.szModel, MODEL_CHARS);
    const uint8_t byModes = p[OFFSET_EXPOSURE_MODES];
    d.byColorSpace = byModes & COLOR_SPACE_MASK;
    d.byMetering = (byModes >> METERING_SHIFT) & METERING_MASK;
    d.byFlash = (byModes >> FLASH_SHIFT) & FLASH_MASK;
    d.byISO = p[OFFSET_ISO];
    d.byFNumber = p[OFFSET_FNUMBER];
    d.wExposureNum = GetU16(p + OFFSET_EXPOSURE_NUM);
    d.wExposureDen = GetU16(p + OFFSET_EXPOSURE_DEN);
    d.wPathLen = GetU16(p + OFFSET_PATH_LEN);
    d.wTagLen = GetU16(p + OFFSET_TAG_LEN);
    d.dLatitude = GetDouble(p + OFFSET_LATITUDE);
    d.dLongitude = GetDouble(p + OFFSET_LONGITUDE);
    d.dwImportance = GetU32(p + OFFSET_IMPORTANCE);
    return d;
}

size_t CheckedRecordSize(const uint8_t* p, size_t nAvail)
{
    // The room is tested before the tag is read, so a short tail of the block is never read past
    // its end.
    if (!p || nAvail < PHOTO_DATA::HEAD_SIZE || GetU32(p) != PHOTO_DATA::TAG)
        return 0;
    // RecordSize masks out the valid bit, so a record marked for removal still counts as well
    // formed.
    const size_t nSize = RecordSize(p);
    const size_t nPath = GetU16(p + PHOTO_DATA::OFFSET_PATH_LEN);
    const size_t nTags = GetU16(p + PHOTO_DATA::OFFSET_TAG_LEN);
    // A path of 10 characters and tags of 3 need a size of 152 + 40 + 12 = 204. An accepted size
    // is therefore above 152, and a walk that advances by it always moves on.
    if (nPath == 0 || nPath % 4 != 0 || nTags % 4 != 0 || nSize != PHOTO_DATA::HEAD_SIZE + nPath + nTags ||
        nSize > nAvail)
        return 0;
    return nSize;
}

bool IsRecordValid(const uint8_t* p)
{
    return (p[PHOTO_DATA::OFFSET_SIZE_WORD + 1] & (PHOTO_DATA::VALID_BIT >> 8)) != 0;
}

void SetRecordValid(uint8_t* p, bool bValid)
{
    // Bit 15 of the size word is the top bit of its high byte; the other seven bits belong to the
    // size and must survive.
    uint8_t& byHigh = p[PHOTO_DATA::OFFSET_SIZE_WORD + 1];
    byHigh = uint8_t(bValid ? (byHigh | (PHOTO_DATA::VALID_BIT >> 8)) : (byHigh & ~(PHOTO_DATA::VALID_BIT >> 8)));
}

// Fields other than the three lengths are stored as the head holds them, so the caller must
// already have set dwPathCode for this path, and bValid.
bool BuildPhotoRecord(const PHOTO_DATA& head, const wchar_t* pszPath, size_t nPathChars, const wchar_t* pszTags,
                      size_t nTagChars, std::vector<uint8_t>& rgRecord)
{
    rgRecord.clear();
    if (!pszPath || nPathChars == 0 || (!pszTags && nTagChars != 0))
        return false;
    // Checked in characters first, so the byte counts below cannot wrap.
    if (nPathChars > PHOTO_DATA::MAX_RECORD / 4 || nTagChars > PHOTO_DATA::MAX_RECORD / 4)
        return false;
    const size_t nSize = PHOTO_DATA::HEAD_SIZE + 4 * nPathChars + 4 * nTagChars;
    // Path and tags together can have at most 8,153 characters: 152 + 4 * 8153 = 32764, and one
    // more would pass 32767. Both lengths then fit their 16-bit fields.
    if (nSize > PHOTO_DATA::MAX_RECORD)
        return false;
    PHOTO_DATA d = head;
    d.wPathLen = uint16_t(4 * nPathChars);
    d.wTagLen = uint16_t(4 * nTagChars);
    d.wSize = uint16_t(nSize);
    rgRecord.resize(nSize);
    d.Store(rgRecord.data());
    PutWide(rgRecord.data() + PHOTO_DATA::HEAD_SIZE, pszPath, nPathChars);
    if (nTagChars)
        PutWide(rgRecord.data() + PHOTO_DATA::HEAD_SIZE + d.wPathLen, pszTags, nTagChars);
    return true;
}

bool RecordPathEquals(const uint8_t* pRecord, const wchar_t* pszPath, size_t nChars)
{
    // Comparing lengths first keeps the loop inside the stored path. The comparison is exact in
    // case, unlike the path code, which is made from the upper-cased path.
    if (GetU16(pRecord + PHOTO_DATA::OFFSET_PATH_LEN) != 4 * nChars)
        return false;
    const uint8_t* p = pRecord + PHOTO_DATA::HEAD_SIZE;
    for (size_t i = 0; i < nChars; ++i, p += 4)
        if (GetU32(p) != uint32_t(pszPath[i]))
            return false;
    return true;
}

void ReadRecordText(const uint8_t* p, size_t nBytes, std::wstring& szOut)
{
    // A length of 0, as in a record without tags, gives an empty string.
    const size_t nChars = nBytes / 4;
    szOut.resize(nChars);
    for (size_t i = 0; i < nChars; ++i)
        szOut[i] = wchar_t(GetU32(p + 4 * i));
}
