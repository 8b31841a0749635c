// The shake map's block grid: sized once per picture and block size, kept while they stay the same.
#include "Src/Algorithm/Geometry/ShakeMapData.h"

bool CShakeMapData::Create(int nWidth, int nHeight, int nBlockSize)
{
    if (m_March.m_pData != nullptr && nWidth == m_nWidth && nHeight == m_nHeight && nBlockSize == m_nBlockSize)
        return true;
    Free();
    if (nWidth < 1 || nHeight < 1 || nBlockSize < 1)
        return false;
    m_nBlockSize = nBlockSize;
    m_nCols = nWidth / nBlockSize;
    m_nRows = nHeight / nBlockSize;
    if (!m_March.Create(static_cast<uint32_t>(m_nCols), static_cast<uint32_t>(m_nRows)))
        return false;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

void CShakeMapData::Free()
{
    m_March.Free();
    m_nWidth = m_nHeight = 0;
    m_nCols = m_nRows = 0;
    m_Result.bValid = 0;
}
