// CMetaDataItem value storage and conversions; the APEX conversions.
#include "Lib/ImageCore/Meta/MetaDataItem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Meta/MbText.h"


namespace
{
// EXIF format codes.
constexpr uint16_t FORMAT_BYTE = 1;
constexpr uint16_t FORMAT_ASCII = 2;
constexpr uint16_t FORMAT_SHORT = 3;
constexpr uint16_t FORMAT_RATIONAL = 5;
constexpr uint16_t FORMAT_SRATIONAL = 10;

// Both halves are read as unsigned 32-bit values and then cast to signed, so one reader serves
// RATIONAL and SRATIONAL; an unsigned half above 0x7FFFFFFF comes out negative.
RATIONAL ReadRationalLE(const void* pData)
{
    RATIONAL r;
    if (!pData)
        return r;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    r.nNumerator = int32_t(StreamIo::GetU32(p));
    r.nDenominator = int32_t(StreamIo::GetU32(p + 4));
    return r;
}
} // namespace

uint32_t MetaTypeOfExifFormat(uint16_t nFormat)
{
    switch (nFormat)
    {
    case FORMAT_BYTE:
    case FORMAT_ASCII:
        return MDT_ASCII;
    case FORMAT_SHORT:
        return MDT_SHORT;
    case FORMAT_RATIONAL:
    case FORMAT_SRATIONAL:
        return MDT_RATIONAL;
    // LONG (4) also ends here and gives MDT_BYTES, not MDT_LONG.
    default:
        return MDT_BYTES;
    }
}

// The old value is released before the copy, so pData must not point into this item's own heap
// block. A null pData with a length stores that many zero bytes.
bool CMetaDataItem::SetValue(const void* pData, unsigned nLen)
{
    Free();
    m_nSize = 0;
    m_nCount = 0;
    // A value of 254 bytes still fits inline, with its terminator at index 254; 255 bytes go to
    // the heap.
    if (nLen > INLINE_BYTES)
    {
        m_pHeapData = new (std::nothrow) uint8_t[static_cast<size_t>(nLen) + 1];
        if (!m_pHeapData)
            return false;
    }
    uint8_t* pDst = GetData();
    if (nLen && pData)
        memcpy(pDst, pData, nLen);
    else if (nLen)
        memset(pDst, 0, nLen);
    pDst[nLen] = 0;
    m_nSize = nLen;
    // Division drops a partial last value: 5 bytes of MDT_SHORT count as 2, while m_nSize stays 5.
    switch (m_nType)
    {
    case MDT_SHORT:
        m_nCount = nLen / 2;
        break;
    case MDT_LONG:
        m_nCount = nLen / 4;
        break;
    case MDT_RATIONAL:
        m_nCount = nLen / 8;
        break;
    default:
        m_nCount = nLen;
        break;
    }
    return true;
}

// Size and count are left as they were, and GetData falls back to m_Buffer; SetValue resets both
// itself.
void CMetaDataItem::Free()
{
    delete[] m_pHeapData;
    m_pHeapData = nullptr;
}

_SYSTEMTIME CMetaDataItem::GetTime() const
{
    // A date entry of another format comes from the file, so it is answered, not asserted.
    if (m_nType != MDT_ASCII)
        return _SYSTEMTIME();
    return GetTimeFromString(reinterpret_cast<const char*>(GetData()));
}

void CMetaDataItem::GetString(VAR_STR* pOut) const
{
    if (!pOut)
        return;
    pOut->Free();
    // The value is terminated by SetValue; a text stops at its first 0 byte.
    std::wstring szText;
    if (MultiByteToWide(reinterpret_cast<const char*>(GetData()), szText))
        *pOut = szText.c_str();
}

RATIONAL CMetaDataItem::GetExposureTimeAPEX() const
{
    // The size check covers the two 4-byte halves that are read. The :: is needed because the
    // member of the same name hides the free function.
    return m_nSize >= 8 ? ::GetExposureTimeAPEX(GetData()) : RATIONAL();
}

RATIONAL CMetaDataItem::GetFNumberAPEX() const
{
    return m_nSize >= 8 ? ::GetFNumberAPEX(GetData()) : RATIONAL();
}

RATIONAL ExposureTimeFromAPEX(const RATIONAL& apex)
{
    RATIONAL r;
    if (apex.nDenominator == 0)
        return r;
    // For example, 6/1 gives 1 / 2^6, an exposure of 1/64 s.
    r.SetExposureTime(1.0 / std::pow(2.0, apex.GetDouble()));
    return r;
}

RATIONAL FNumberFromAPEX(const RATIONAL& apex)
{
    RATIONAL r;
    if (apex.nDenominator == 0)
        return r;
    // For example, 4/1 gives 2^(4 / 2), f-number 4.
    r.SetDouble(std::pow(2.0, apex.GetDouble() / 2.0));
    return r;
}

RATIONAL GetExposureTimeAPEX(const void* pData)
{
    return ExposureTimeFromAPEX(ReadRationalLE(pData));
}

RATIONAL GetFNumberAPEX(const void* pData)
{
    return FNumberFromAPEX(ReadRationalLE(pData));
}
