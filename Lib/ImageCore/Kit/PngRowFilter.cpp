/*
 * Filter passes the row through the static Apply once per filter type and scores each outcome with
 * SignedSum. The first candidate goes straight into the caller's output; later ones go to the
 * scratch row m_rgTry and are copied over only when they score lower. Predictions use unfiltered
 * bytes, so pOut must not overlap pRow or pPrior.
 */
#include "Lib/ImageCore/Kit/PngRowFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    // Ties must go to a, then b, then c, as a PNG decoder repeats this choice: a=10, b=20, c=12
    // give distances 8, 2, 6, so b.
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// The sum of the bytes' magnitudes read as signed values.
uint64_t SignedSum(const uint8_t* p, size_t n)
{
    uint64_t nSum = 0;
    // A byte of 255 counts as 1 and 128 as 128.
    for (size_t i = 0; i < n; ++i)
        nSum += p[i] < 128 ? p[i] : 256 - p[i];
    return nSum;
}
} // namespace

CPngRowFilter::CPngRowFilter(size_t nRowBytes, uint32_t nChannels)
    : m_nRowBytes(nRowBytes), m_nChannels(nChannels), m_rgTry(nRowBytes)
{
}

void CPngRowFilter::Apply(Type type, const uint8_t* pRow, const uint8_t* pPrior, size_t nRowBytes, uint32_t nChannels,
                          uint8_t* pOut)
{
    // The first pixel has no left neighbour, which counts as zero.
    const size_t nLeft = std::min<size_t>(nChannels, nRowBytes);
    switch (type)
    {
    case NONE:
        std::memcpy(pOut, pRow, nRowBytes);
        break;
    case SUB:
        std::memcpy(pOut, pRow, nLeft);
        for (size_t i = nLeft; i < nRowBytes; ++i)
            pOut[i] = uint8_t(pRow[i] - pRow[i - nChannels]);
        break;
    case UP:
        for (size_t i = 0; i < nRowBytes; ++i)
            pOut[i] = uint8_t(pRow[i] - pPrior[i]);
        break;
    case AVERAGE:
        for (size_t i = 0; i < nLeft; ++i)
            pOut[i] = uint8_t(pRow[i] - (pPrior[i] >> 1));
        // The sum is an int and keeps its ninth bit: 200 and 100 average to 150.
        for (size_t i = nLeft; i < nRowBytes; ++i)
            pOut[i] = uint8_t(pRow[i] - ((pRow[i - nChannels] + pPrior[i]) >> 1));
        break;
    case PAETH:
        // With left and upper-left zero, Paeth always picks the byte above.
        for (size_t i = 0; i < nLeft; ++i)
            pOut[i] = uint8_t(pRow[i] - pPrior[i]);
        for (size_t i = nLeft; i < nRowBytes; ++i)
            pOut[i] = uint8_t(pRow[i] - Paeth(pRow[i - nChannels], pPrior[i], pPrior[i - nChannels]));
        break;
    }
}

void CPngRowFilter::Filter(const uint8_t* pRow, const uint8_t* pPrior, uint8_t* pOut)
{
    uint8_t* pBest = pOut + 1;
    Apply(NONE, pRow, pPrior, m_nRowBytes, m_nChannels, pBest);
    uint64_t nBest = SignedSum(pBest, m_nRowBytes);
    pOut[0] = NONE;
    for (Type type : {SUB, UP, AVERAGE, PAETH})
    {
        Apply(type, pRow, pPrior, m_nRowBytes, m_nChannels, m_rgTry.data());
        const uint64_t nSum = SignedSum(m_rgTry.data(), m_nRowBytes);
        if (nSum < nBest)
        {
            nBest = nSum;
            pOut[0] = type;
            std::memcpy(pBest, m_rgTry.data(), m_nRowBytes);
        }
    }
}
