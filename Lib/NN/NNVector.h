// The neural-network engine's float matrix of equal rows: one sample vector a row. It keeps its buffer when asked
// for the shape it already has and never clears a new buffer.
#pragma once

#include <cstdint>

class CNNImage;

class CNNVector
{
public:
    CNNVector() = default;
    ~CNNVector();
    CNNVector(const CNNVector&) = delete;
    CNNVector& operator=(const CNNVector&) = delete;

    // Gives the vector nWidth floats a row and nHeight rows; the same shape keeps the buffer and its contents.
    // A shape of no elements holds no buffer. False, with the old shape and buffer kept, for a negative size or
    // a failed allocation.
    bool Create(int nWidth, int nHeight);
    // One row holding every float of the tensor in memory order; false when the tensor has no buffer.
    bool CreateFromAs1(const CNNImage& image);
    // Start of a row; null when the vector holds no data. The row is not checked.
    float* GetData(int nRow) const;
    // Stores one element; no index is checked.
    void Set(int nRow, int nColumn, float fValue);
    // Copies m_nWidth floats from pValues into a row; the row is not checked.
    void SetStride(int nRow, const float* pValues);
    // Sets every element to 0.
    void Clear();

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nTotal = 0;
    float* m_pData = nullptr;
    float* m_pBuffer = nullptr;
};
