// CMetaDataItem: one kept EXIF entry of a photo (tag, kind of value, EXIF format, count, value bytes in
// little-endian order), plus the APEX conversions that read a rational from such bytes.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Exif/Rational.h"
#include "Lib/ImageCore/Exif/SystemTime.h"
#include "Lib/ImageCore/Exif/VarStr.h"

// Kinds of value (m_nType).
constexpr uint32_t MDT_BYTES = 0;     // raw bytes
constexpr uint32_t MDT_SHORT = 1;     // 16-bit values
constexpr uint32_t MDT_LONG = 2;      // 32-bit values
constexpr uint32_t MDT_RATIONAL = 4;  // two 32-bit values each
constexpr uint32_t MDT_ASCII = 5;     // text

// The kind of value kept for an EXIF format code: BYTE and ASCII text, SHORT 16-bit, RATIONAL and SRATIONAL
// rationals, anything else raw bytes. (LONG and SLONG entries are not kept at all.)
uint32_t MetaTypeOfExifFormat(uint16_t nFormat);

class CMetaDataItem
{
public:
    // Longest value held in m_Buffer; longer values live in an owned heap block.
    static constexpr unsigned INLINE_BYTES = 254;

    uint8_t m_Buffer[256] = {};    // the value when at most INLINE_BYTES long, followed by a 0 byte
    uint8_t* m_pHeapData = nullptr; // the value when longer: owned block of length + 1 bytes
    uint32_t m_nTag = 0;           // EXIF tag number
    uint32_t m_nType = MDT_BYTES;  // MDT_ kind of value
    uint16_t m_nFormat = 0;        // EXIF format code
    uint32_t m_nCount = 0;         // number of values, from the length and the kind
    uint32_t m_nSize = 0;          // length of the value in bytes

    CMetaDataItem() = default;
    ~CMetaDataItem() { Free(); }
    CMetaDataItem(const CMetaDataItem&) = delete;
    CMetaDataItem& operator=(const CMetaDataItem&) = delete;

    uint8_t* GetData() { return m_pHeapData ? m_pHeapData : m_Buffer; }
    const uint8_t* GetData() const { return m_pHeapData ? m_pHeapData : m_Buffer; }
    // Stores nLen bytes (set m_nType first) and a 0 byte behind them; the count follows from the kind. False when
    // the heap block cannot be had (the item is then empty).
    bool SetValue(const void* pData, unsigned nLen);
    void Free();

    // The value read as an EXIF date text; the empty date for an item that is not text.
    _SYSTEMTIME GetTime() const;
    // Frees out, then stores the value converted from the C library's multibyte encoding (unset when it does not
    // convert).
    void GetString(VAR_STR* pOut) const;
    RATIONAL GetExposureTimeAPEX() const;
    RATIONAL GetFNumberAPEX() const;
};

// APEX values of a rational of two little-endian i32 at pData (at least 8 bytes): the exposure time 1 / 2^v
// (1/n where within 1 %) and the f-number 2^(v / 2). A zero denominator, or a null pointer, gives 0/0.
RATIONAL GetExposureTimeAPEX(const void* pData);
RATIONAL GetFNumberAPEX(const void* pData);
// The same on an APEX value already read.
RATIONAL ExposureTimeFromAPEX(const RATIONAL& apex);
RATIONAL FNumberFromAPEX(const RATIONAL& apex);
