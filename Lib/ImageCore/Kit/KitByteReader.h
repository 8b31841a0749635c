// Bounds-checked little-endian reading over a byte span for the kit's own readers: every read past the end fails
// (returns false / 0 and sets the failed flag) instead of touching memory outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKitByteReader
{
public:
    CKitByteReader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(pData ? nSize : 0) {}

    size_t Size() const { return m_nSize; }
    size_t Pos() const { return m_nPos; }
    size_t Remaining() const { return m_nSize - m_nPos; }
    bool Failed() const { return m_bFailed; }
    const uint8_t* Data() const { return m_pData; }

    // Moves to nPos; false (and failed) when it lies past the end.
    bool Seek(size_t nPos)
    {
        if (nPos > m_nSize)
            return Fail();
        m_nPos = nPos;
        return true;
    }
    bool Skip(size_t nBytes) { return nBytes <= Remaining() ? Seek(m_nPos + nBytes) : Fail(); }
    // A pointer to the next nBytes, consumed; null when they are not all there.
    const uint8_t* Take(size_t nBytes)
    {
        if (nBytes > Remaining())
        {
            Fail();
            return nullptr;
        }
        const uint8_t* p = m_pData + m_nPos;
        m_nPos += nBytes;
        return p;
    }
    uint8_t U8()
    {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t U16()
    {
        const uint8_t* p = Take(2);
        return p ? uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    uint32_t U32()
    {
        const uint8_t* p = Take(4);
        return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24) : 0;
    }
    int32_t I32() { return int32_t(U32()); }

private:
    bool Fail()
    {
        m_bFailed = true;
        return false;
    }

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bFailed = false;
};

// Little-endian appending for the kit's own writers.
inline void KitPutU16(std::vector<uint8_t>& rg, uint32_t v)
{
    rg.push_back(uint8_t(v));
    rg.push_back(uint8_t(v >> 8));
}

inline void KitPutU32(std::vector<uint8_t>& rg, uint32_t v)
{
    KitPutU16(rg, v & 0xFFFF);
    KitPutU16(rg, v >> 16);
}
