// A row-major raster of elements of any type (float planes, pointer grids, record grids). Class elements run their
// own constructor when the block is made; float and pointer elements are left uninitialised. Never copied by value.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

template <class T>
class CHalvicImageTemp
{
public:
    T* m_pData = nullptr;        // owned; null when empty; width * height + 16 elements, not realigned
    uint32_t m_nWidth = 0;       // elements a row
    uint32_t m_nHeight = 0;      // rows
    uint32_t m_nbyteSize = 0;    // width * height * sizeof(T)
    uint32_t m_nTotalPixel = 0;  // width * height

    CHalvicImageTemp() = default;
    ~CHalvicImageTemp() { Free(); }
    CHalvicImageTemp(const CHalvicImageTemp&) = delete;
    CHalvicImageTemp& operator=(const CHalvicImageTemp&) = delete;

    // Sizes the raster (0 counts as 1); the same size keeps the block and its elements. False when the block does
    // not fit in a positive 32-bit byte count or the memory cannot be had; the raster is then empty.
    bool Create(uint32_t nWidth, uint32_t nHeight)
    {
        if (nWidth == 0)
            nWidth = 1;
        if (nHeight == 0)
            nHeight = 1;
        if (m_pData != nullptr && nWidth == m_nWidth && nHeight == m_nHeight)
            return true;
        Free();
        const uint64_t nElements = uint64_t(nWidth) * nHeight + 16;
        if (nElements * sizeof(T) > uint64_t(INT_MAX))
            return false;
        m_pData = new (std::nothrow) T[static_cast<size_t>(nElements)];
        if (m_pData == nullptr)
            return false;
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        m_nTotalPixel = nWidth * nHeight;
        m_nbyteSize = static_cast<uint32_t>(m_nTotalPixel * sizeof(T));
        return true;
    }

    void Free()
    {
        delete[] m_pData;
        m_pData = nullptr;
        m_nWidth = m_nHeight = m_nbyteSize = m_nTotalPixel = 0;
    }

    // No bounds checks.
    T* GetBuffer(int x, int y) const { return m_pData + static_cast<ptrdiff_t>(y) * m_nWidth + x; }
    T GetPixel(int x, int y) const { return *GetBuffer(x, y); }
    void PutPixel(int x, int y, const T& value) { *GetBuffer(x, y) = value; }
};
