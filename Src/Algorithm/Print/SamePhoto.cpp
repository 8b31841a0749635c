// Same-scene test: half-image grey means of two shots compared as differences, never as levels.
#include "Src/Algorithm/Print/SamePhoto.h"

#include "Lib/ImageCore/HalvicImage.h"

#include <cstdlib>

namespace
{
// The integer grey means of the four halves of one image: left (0, 0, w / 2, h), right (w / 2, 0, w / 2, h), top
// (0, 0, w, h / 2) and bottom (0, h / 2, w, h / 2). With an odd width or height the middle column or row belongs
// to neither half of its axis. Summed in one pass over the grey levels; the image is at least 2 x 2.
struct HALF_MEANS
{
    int nLeft, nRight, nTop, nBottom;
};

HALF_MEANS GetHalfMeans(const CHalvicImage8& image)
{
    const uint32_t w = image.m_nWidth, h = image.m_nHeight, nHalfW = w / 2, nHalfH = h / 2;
    uint64_t nLeft = 0, nRight = 0, nTop = 0, nBottom = 0;
    for (uint32_t y = 0; y < h; ++y)
    {
        const CPixel8* pRow = image.GetBuffer(0, int(y));
        uint64_t nRowLeft = 0, nRowRight = 0, nRowMiddle = 0;
        for (uint32_t x = 0; x < nHalfW; ++x)
            nRowLeft += static_cast<uint64_t>(pRow[x].GetGray2());
        for (uint32_t x = nHalfW; x < 2 * nHalfW; ++x)
            nRowRight += static_cast<uint64_t>(pRow[x].GetGray2());
        if (w % 2 != 0)
            nRowMiddle = static_cast<uint64_t>(pRow[w - 1].GetGray2());
        nLeft += nRowLeft;
        nRight += nRowRight;
        const uint64_t nRow = nRowLeft + nRowRight + nRowMiddle;
        if (y < nHalfH)
            nTop += nRow;
        else if (y < 2 * nHalfH)
            nBottom += nRow;
    }
    const uint64_t nSideCount = uint64_t(nHalfW) * h, nRowsCount = uint64_t(w) * nHalfH;
    return HALF_MEANS{static_cast<int>(nLeft / nSideCount), static_cast<int>(nRight / nSideCount),
                      static_cast<int>(nTop / nRowsCount), static_cast<int>(nBottom / nRowsCount)};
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
    const HALF_MEANS first = GetHalfMeans(*pFirst), second = GetHalfMeans(*pSecond);
    return HalvesAgree(first.nLeft, first.nRight, second.nLeft, second.nRight) &&
           HalvesAgree(first.nTop, first.nBottom, second.nTop, second.nBottom);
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
