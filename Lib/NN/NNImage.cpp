// Float tensor of the neural-network engine.
#include "Lib/NN/NNImage.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/NN/NNAlloc.h"

// Owns one block of floats and the shape that describes it. Create sets the buffer, shape and
// derived sizes together and Free clears them together, so GetBuffer can compute addresses from
// them. CreateFrom shapes the tensor through Create and then writes every sample.
CNNImage::~CNNImage()
{
    delete[] m_pData;
}

void CNNImage::Free()
{
    if (!m_pData)
        return;
    delete[] m_pData;
    m_pData = nullptr;
    m_nWidth = m_nHeight = m_nDepth = 0;
    m_nLineFloats = 0;
    m_nBytes = 0;
    m_nTotalPixel = 0;
}

bool CNNImage::Create(int nWidth, int nHeight, int nDepth)
{
    // The old contents stay in place here, so a caller must overwrite or ignore them.
    if (m_pData && nWidth == m_nWidth && nHeight == m_nHeight && nDepth == m_nDepth)
        return true;
    NN_TENSOR_SIZE size;
    // The pixel count is kept in 32 bits.
    if (!NNTensorSize(nWidth, nHeight, nDepth, MAX_DEPTH, size) || size.nPixels > INT32_MAX)
        return false;
    // A new buffer first, so a failed allocation leaves the old tensor whole.
    float* pData = NNAllocFloats(size.nElements);
    if (!pData)
        return false;
    // Free also zeroes the shape, so it has to run before the new fields are set.
    Free();
    m_pData = pData;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nDepth = nDepth;
    m_nLineFloats = size.nLine;
    m_nBytes = size.nElements * static_cast<int64_t>(sizeof(float));
    m_nTotalPixel = static_cast<int32_t>(size.nPixels);
    return true;
}

float* CNNImage::GetBuffer(int x, int y) const
{
    if (!m_pData || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
        return nullptr;
    // The products are 64-bit because an offset can pass 32 bits. With width 10 and depth 3 a line
    // is 30 floats, so pixel (2, 1) starts at 30 + 6 = 36.
    return m_pData + static_cast<int64_t>(y) * m_nLineFloats + static_cast<int64_t>(x) * m_nDepth;
}

bool CNNImage::CreateFrom(const CChannel8& channel, const CRectI& rect)
{
    if (!channel.m_pBits || !Create(rect.width, rect.height, 1))
        return false;
    for (int j = 0; j < rect.height; ++j)
    {
        float* pRow = m_pData + static_cast<int64_t>(j) * m_nLineFloats;
        for (int i = 0; i < rect.width; ++i)
            pRow[i] = static_cast<float>(channel.SafeGet(rect.x + i, rect.y + j) / 255.0);
    }
    return true;
}
