// Byte tensor of maximum positions.
#include "Lib/NN/NNPosMap.h"

#include "Lib/NN/NNAlloc.h"

#include <cstddef>
#include <new>

// Owns a block of bytes with its shape, which Create replaces as a unit and GetBuffer uses to find
// a pixel's first channel.
CNNPosMap::~CNNPosMap()
{
    delete[] m_pData;
}

void CNNPosMap::Free()
{
    // Deleting null does nothing, so this needs no test for a buffer.
    delete[] m_pData;
    m_pData = nullptr;
    m_nWidth = m_nHeight = m_nDepth = 0;
    m_nLineBytes = 0;
    m_nBytes = 0;
}

bool CNNPosMap::Create(int nWidth, int nHeight, int nDepth)
{
    if (m_pData && nWidth == m_nWidth && nHeight == m_nHeight && nDepth == m_nDepth)
        return true;
    NN_TENSOR_SIZE size;
    // No separate limit on the pixel count is needed, as this class stores none in 32 bits.
    if (!NNTensorSize(nWidth, nHeight, nDepth, MAX_DEPTH, size))
        return false;
    uint8_t* pData = new (std::nothrow) uint8_t[static_cast<size_t>(size.nElements)];
    if (!pData)
        return false;
    // The new buffer already exists, so from here on nothing can fail.
    Free();
    m_pData = pData;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nDepth = nDepth;
    m_nLineBytes = size.nLine;
    m_nBytes = size.nElements;
    return true;
}

uint8_t* CNNPosMap::GetBuffer(int x, int y) const
{
    if (!m_pData || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
        return nullptr;
    return m_pData + static_cast<int64_t>(y) * m_nLineBytes + static_cast<int64_t>(x) * m_nDepth;
}
