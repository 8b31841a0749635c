// Float matrix of the neural-network engine.
#include "Lib/NN/NNVector.h"

#include "Lib/NN/NNAlloc.h"
#include "Lib/NN/NNImage.h"

#include <cstring>

// Keeps a matrix of floats in one block, row after row without gaps, so row r starts at r ·
// m_nWidth. Create must set the shape before the other methods write. Both data pointers name the
// same block, and only m_pBuffer is deleted.
CNNVector::~CNNVector()
{
    delete[] m_pBuffer;
}

bool CNNVector::Create(int nWidth, int nHeight)
{
    // Unlike CNNImage::Create this does not ask for a buffer, since an empty shape properly has
    // none.
    if (nWidth == m_nWidth && nHeight == m_nHeight)
        return true;
    int32_t nTotal = 0;
    // The total must fit 32 bits; an overflowing product is refused before anything changes.
    if (nWidth < 0 || nHeight < 0 || __builtin_mul_overflow(nWidth, nHeight, &nTotal))
        return false;
    float* pBuffer = nullptr;
    if (nTotal > 0)
    {
        // A new buffer first, so a failed allocation leaves the old vector whole.
        pBuffer = NNAllocFloats(nTotal);
        if (!pBuffer)
            return false;
    }
    delete[] m_pBuffer;
    m_pBuffer = pBuffer;
    m_pData = pBuffer;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nTotal = nTotal;
    return true;
}

bool CNNVector::CreateFromAs1(const CNNImage& image)
{
    if (!image.m_pData)
        return false;
    int32_t nFloats = 0;
    // A 4 × 4 tensor of depth 3 becomes one row of 48 floats. Depth 0 gives a row of width 0
    // without a buffer, hence the test before the copy.
    if (__builtin_mul_overflow(image.m_nTotalPixel, image.m_nDepth, &nFloats) || !Create(nFloats, 1))
        return false;
    if (nFloats > 0)
        std::memcpy(m_pData, image.m_pData, static_cast<size_t>(nFloats) * sizeof(float));
    return true;
}

float* CNNVector::GetData(int nRow) const
{
    if (!m_pData)
        return nullptr;
    return m_pData + static_cast<int64_t>(nRow) * m_nWidth;
}

void CNNVector::Set(int nRow, int nColumn, float fValue)
{
    m_pData[static_cast<int64_t>(nRow) * m_nWidth + nColumn] = fValue;
}

void CNNVector::SetStride(int nRow, const float* pValues)
{
    std::memcpy(GetData(nRow), pValues, static_cast<size_t>(m_nWidth) * sizeof(float));
}

void CNNVector::Clear()
{
    if (m_pData)
        std::memset(m_pData, 0, static_cast<size_t>(m_nTotal) * sizeof(float));
}
