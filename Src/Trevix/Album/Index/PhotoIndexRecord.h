// One record of the photo index: a 152-byte head (PHOTO_DATA) followed by the photo's full path and its keyword tag
// text, both UTF-32 little-endian without a terminator. Records lie back to back in the index block and in the file
// PhotoScan.db exactly as they are built here. The head is handled as a decoded value: Load and Store move it field
// by field, since a record in the block may start at any multiple of 4 and its doubles are then not aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PHOTO_DATA
{
    static constexpr uint32_t TAG = 0xFFFFFFFF;  // first four bytes of every record
    static constexpr size_t HEAD_SIZE = 152;     // bytes of the head
    static constexpr uint16_t SIZE_MASK = 0x7FFF; // wSize: bits 0-14 of the size word
    static constexpr uint16_t VALID_BIT = 0x8000; // bValid: bit 15 of the size word
    static constexpr size_t MAX_RECORD = SIZE_MASK; // 15 bits of wSize
    static constexpr size_t MAKE_CHARS = 15;       // szMake: characters before its terminator
    static constexpr size_t MODEL_CHARS = 31;      // szModel: characters before its terminator

    // Offsets of the fields that code outside Load and Store reaches in stored bytes.
    static constexpr size_t OFFSET_SIZE_WORD = 4;
    static constexpr size_t OFFSET_PATH_CODE = 8;
    static constexpr size_t OFFSET_MODIFIED = 24;
    static constexpr size_t OFFSET_PATH_LEN = 124;
    static constexpr size_t OFFSET_TAG_LEN = 126;
    static constexpr size_t OFFSET_IMPORTANCE = 144;

    uint32_t tag = TAG;
    uint16_t wSize = 0;         // HEAD_SIZE + wPathLen + wTagLen
    bool bValid = false;        // the current scan confirmed or rewrote the record, or a tag writer appended it
    uint32_t dwPathCode = 0;    // CPhotoCache::GetPathVerifyCode of the path
    uint8_t byType = 0;         // image type id by the file's extension (1 JPEG ... 8 camera raw)
    uint16_t wWidth = 0;        // pixels, never 0 in a built record
    uint16_t wHeight = 0;
    uint32_t dwFileLength = 0;  // bytes, low 32 bits
    int64_t tModified = 0;      // seconds since 1970; 0 in records of the tag writers
    // The 24-bit date word: bExif, then month, day and year; a year of 0 means no date.
    bool bExif = false;
    uint8_t nMonth = 0;         // 1..12 (4 bits)
    uint8_t nDay = 0;           // 1..31 (5 bits)
    uint16_t nYear = 0;         // 14 bits
    char szMake[MAKE_CHARS + 1] = {};   // 7-bit characters, zero-terminated
    char szModel[MODEL_CHARS + 1] = {};
    // The exposure-mode byte.
    uint8_t byColorSpace = 0;   // 2 bits
    uint8_t byMetering = 0;     // 4 bits
    uint8_t byFlash = 0;        // 2 bits (the lower one: flash fired)
    uint8_t byISO = 0;          // ISO speed / 50
    uint8_t byFNumber = 0;      // F-number x 10
    uint16_t wExposureNum = 0;  // exposure time in seconds, low 16 bits of the rational
    uint16_t wExposureDen = 0;  // 0: no exposure time
    uint16_t wPathLen = 0;      // bytes: 4 x characters, never 0
    uint16_t wTagLen = 0;       // bytes: 4 x characters
    double dLatitude = 0;       // degrees, north positive
    double dLongitude = 0;      // degrees, WEST positive
    uint32_t dwImportance = 0;  // use count

    // Writes the head's HEAD_SIZE bytes (reserved bytes zero). Bits beyond a field's width are dropped.
    void Store(uint8_t* p) const;
    // Reads a head from HEAD_SIZE bytes.
    static PHOTO_DATA Load(const uint8_t* p);
};

// The size of a well-formed record starting at p, when it lies within the nAvail bytes there; 0 otherwise. Well
// formed: the tag, a size of HEAD_SIZE + path length + tag length, lengths that are multiples of 4 and a path that
// is not empty.
size_t CheckedRecordSize(const uint8_t* p, size_t nAvail);

// Reads the stored size word's fields of a record already checked.
inline size_t RecordSize(const uint8_t* p)
{
    return size_t(p[PHOTO_DATA::OFFSET_SIZE_WORD] | (p[PHOTO_DATA::OFFSET_SIZE_WORD + 1] << 8)) & PHOTO_DATA::SIZE_MASK;
}
bool IsRecordValid(const uint8_t* p);
void SetRecordValid(uint8_t* p, bool bValid);

// Builds a record from a head, a path and a tag text (nPathChars and nTagChars characters; the tags may be null
// when nTagChars is 0): the head's wSize, wPathLen and wTagLen are set from the texts. False, with rgRecord empty,
// for an empty path or a record that would pass MAX_RECORD bytes.
bool BuildPhotoRecord(const PHOTO_DATA& head, const wchar_t* pszPath, size_t nPathChars, const wchar_t* pszTags,
                      size_t nTagChars, std::vector<uint8_t>& rgRecord);

// The stored path of a checked record equals the nChars characters at pszPath (equal length, not a prefix).
bool RecordPathEquals(const uint8_t* pRecord, const wchar_t* pszPath, size_t nChars);
// Replaces szOut with a UTF-32 text of nBytes bytes (a multiple of 4) stored at p.
void ReadRecordText(const uint8_t* p, size_t nBytes, std::wstring& szOut);
