// Byte tensor of maximum positions.
#include "Lib/NN/NNPosMap.h"

#include <cstddef>
#include <new>

CNNPosMap::~CNNPosMap()
{
    delete[] m_pData;
}

void CNNPosMap::Free()
{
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
    if (nWidth < 1 || nHeight < 1 || nDepth < 0 || nDepth > MAX_DEPTH)
        return false;
    int32_t nLine = 0;
    int64_t nBytes = 0;
    if (__builtin_mul_overflow(nWidth, nDepth, &nLine) ||
        __builtin_mul_overflow(static_cast<int64_t>(nLine), static_cast<int64_t>(nHeight), &nBytes))
        return false;
    uint8_t* pData = new (std::nothrow) uint8_t[static_cast<size_t>(nBytes)];
    if (!pData)
        return false;
    Free();
    m_pData = pData;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nDepth = nDepth;
    m_nLineBytes = nLine;
    m_nBytes = nBytes;
    return true;
}

uint8_t* CNNPosMap::GetBuffer(int x, int y) const
{
    if (!m_pData || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
        return nullptr;
    return m_pData + static_cast<int64_t>(y) * m_nLineBytes + static_cast<int64_t>(x) * m_nDepth;
}
