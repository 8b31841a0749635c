// Same-scene test: half-image grey means of two shots compared as differences, never as levels.
#include "Src/Algorithm/Print/SamePhoto.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <cstdlib>

namespace
{
bool BuildGrayPlane(const CHalvicImage8& image, CChannel8& plane)
{
    if (!plane.Create(image.m_nWidth, image.m_nHeight))
        return false;
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
        plane.m_pBits[i] = static_cast<uint8_t>(image.m_pBits[i].GetGray2());
    return true;
}

// Integer mean of the plane over (x, y, w, h); the callers never pass an empty rectangle.
int RectMean(const CChannel8& plane, uint32_t x0, uint32_t y0, uint32_t nWidth, uint32_t nHeight)
{
    uint64_t nSum = 0;
    for (uint32_t y = y0; y < y0 + nHeight; ++y)
    {
        const uint8_t* pRow = plane.GetBuffer(int(x0), int(y));
        for (uint32_t x = 0; x < nWidth; ++x)
            nSum += pRow[x];
    }
    return static_cast<int>(nSum / (uint64_t(nWidth) * nHeight));
}

// One axis: (A1, B1) are the first shot's two half means, (A2, B2) the second's.
bool HalvesAgree(int nA1, int nB1, int nA2, int nB2)
{
    if (nA1 > nB1 + CSamePhoto::REVERSAL_LIMIT && nA2 < nB2)
        return false;
    if (nA1 < nB1 - CSamePhoto::REVERSAL_LIMIT && nB2 < nA2)
        return false;
    return std::abs((nA1 - nB1) - (nA2 - nB2)) < CSamePhoto::DIFFERENCE_LIMIT;
}

bool IsEmpty(const CHalvicImage8* pImage)
{
    return !pImage || !pImage->m_pBits || pImage->m_nTotalPixel == 0;
}
} // namespace

bool CSamePhoto::IsSamePhoto(const CHalvicImage8* pFirst, const CHalvicImage8* pSecond, bool bSizeOnly) const
{
    if (IsEmpty(pFirst) || IsEmpty(pSecond))
        return false;
    if (pFirst->m_nWidth != pSecond->m_nWidth || pFirst->m_nHeight != pSecond->m_nHeight)
        return false;
    if (bSizeOnly)
        return true;
    const uint32_t w = pFirst->m_nWidth, h = pFirst->m_nHeight;
    if (w < 2 || h < 2)
        return false;
    CChannel8 first, second;
    if (!BuildGrayPlane(*pFirst, first) || !BuildGrayPlane(*pSecond, second))
        return false;
    const uint32_t nHalfW = w / 2, nHalfH = h / 2;
    const int nL1 = RectMean(first, 0, 0, nHalfW, h), nR1 = RectMean(first, nHalfW, 0, nHalfW, h);
    const int nL2 = RectMean(second, 0, 0, nHalfW, h), nR2 = RectMean(second, nHalfW, 0, nHalfW, h);
    if (!HalvesAgree(nL1, nR1, nL2, nR2))
        return false;
    const int nT1 = RectMean(first, 0, 0, w, nHalfH), nB1 = RectMean(first, 0, nHalfH, w, nHalfH);
    const int nT2 = RectMean(second, 0, 0, w, nHalfH), nB2 = RectMean(second, 0, nHalfH, w, nHalfH);
    return HalvesAgree(nT1, nB1, nT2, nB2);
}

uint8_t CSamePhoto::GetAverageGray(const CHalvicImage8* pImage) const
{
    if (IsEmpty(pImage))
        return 0;
    uint64_t nSum = 0;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i)
        nSum += static_cast<uint64_t>(pImage->m_pBits[i].GetGray2());
    return static_cast<uint8_t>(nSum / pImage->m_nTotalPixel);
}
