// The channel resamplers: bilinear with 8-bit weights, area-averaging reduction and integer-level block means.
// Positions and weights go into tables once per call, so the sample loops run in integers only.
#include "Lib/ImageCore/Channel.h"

#include "Lib/ImageCore/Pixel/BlockMean.h"
#include "Lib/ImageCore/Pixel/LinearAxis.h"

#include <algorithm>
#include <vector>

namespace
{
// A row that has no row below it in the channel: a horizontal blend scaled by 255 - fy. The last column takes the
// pair of the column before it with its own fraction (0).
void ResampleLastRow(const uint8_t* pRow, const CLinearAxis& cols, int fy, uint8_t* pOut)
{
    const int nDst = static_cast<int>(cols.rgIndex.size());
    const int nWy = 255 - fy;
    for (int i = 0; i < nDst - 1; ++i)
    {
        const int fx = cols.rgFrac[i];
        const int a = pRow[cols.rgIndex[i]];
        const int b = pRow[cols.rgNext[i]];
        pOut[i] = static_cast<uint8_t>(((b * fx + a * (255 - fx)) * nWy) >> 16);
    }
    const int i = nDst - 2;
    const int fx = cols.rgFrac[nDst - 1];
    const int a = pRow[cols.rgIndex[i]];
    const int b = pRow[cols.rgNext[i]];
    pOut[nDst - 1] = static_cast<uint8_t>(((b * fx + a * (255 - fx)) * nWy) >> 16);
}

void ResampleRow(const uint8_t* pRow, const uint8_t* pBelow, const CLinearAxis& cols, int fy, uint8_t* pOut)
{
    const int nDst = static_cast<int>(cols.rgIndex.size());
    const int nWy = 255 - fy;
    for (int i = 0; i < nDst; ++i)
    {
        const int fx = cols.rgFrac[i];
        const int i0 = cols.rgIndex[i];
        const int i1 = cols.rgNext[i];
        const int nTop = pRow[i1] * fx + pRow[i0] * (255 - fx);
        const int nBottom = pBelow[i1] * fx + pBelow[i0] * (255 - fx);
        pOut[i] = static_cast<uint8_t>(((nTop * nWy) >> 16) + ((nBottom * fy) >> 16));
    }
}

// Distribution of source pixels over destination cells along one axis, in units of 1/1024 of a pixel: pixel s
// gives rgWeight[s] to cell rgCell[s] and the rest to rgCell[s] + 1; a cut pixel also ends its cell (rgEnds).
// Cells past the last one (float rounding at the far edge) land in the spill cell nDst.
struct AreaAxis
{
    std::vector<int> rgCell;
    std::vector<int> rgWeight;
    std::vector<uint8_t> rgEnds;
};

AreaAxis BuildAreaAxis(int nSrc, int nDst, float fRatio)
{
    AreaAxis axis;
    axis.rgCell.resize(nSrc);
    axis.rgWeight.resize(nSrc);
    axis.rgEnds.resize(nSrc);
    int k = 0;
    double dBoundary = fRatio;
    for (int s = 0; s < nSrc; ++s)
    {
        axis.rgCell[s] = std::min(k, nDst);
        const double dEnd = s + 1.0;
        if (dEnd < dBoundary)
        {
            axis.rgWeight[s] = 1024;
            axis.rgEnds[s] = 0;
            continue;
        }
        const int g = static_cast<int>(1024.0 * (dEnd - dBoundary));
        axis.rgWeight[s] = 1024 - std::min(g, 1024);
        axis.rgEnds[s] = 1;
        ++k;
        dBoundary = double(fRatio) * (k + 1);
    }
    return axis;
}

bool ResolveWindow(const CChannel8* pSrc, int x, int y, int& nSrcWidth, int& nSrcHeight)
{
    const int64_t nW = pSrc->m_nWidth;
    const int64_t nH = pSrc->m_nHeight;
    if (nSrcWidth == -1)
        nSrcWidth = static_cast<int>(nW - x);
    if (nSrcHeight == -1)
        nSrcHeight = static_cast<int>(nH - y);
    return x >= 0 && y >= 0 && nSrcWidth >= 1 && nSrcHeight >= 1 && x + int64_t(nSrcWidth) <= nW &&
           y + int64_t(nSrcHeight) <= nH;
}
} // namespace

bool ChannelFastResample(const CChannel8* pSrcChanel, CChannel8* pDst, int nDstWidth, int nDstHeight, int x, int y,
                         int nSrcWidth, int nSrcHeight)
{
    if (!pSrcChanel || !pSrcChanel->m_pBits || !pDst || pDst == pSrcChanel)
        return false;
    // The tables divide by the destination size - 1.
    if (nDstWidth < 2 || nDstHeight < 2 || nDstWidth > CHANNEL_RESAMPLE_MAX || nDstHeight > CHANNEL_RESAMPLE_MAX)
        return false;
    if (!ResolveWindow(pSrcChanel, x, y, nSrcWidth, nSrcHeight))
        return false;
    if (!pDst->Create(nDstWidth, nDstHeight))
        return false;

    const int nSrcW = static_cast<int>(pSrcChanel->m_nWidth);
    const int nSrcH = static_cast<int>(pSrcChanel->m_nHeight);
    CLinearAxis cols, rows;
    try
    {
        cols.Build(nDstWidth, x, nSrcWidth, nSrcW);
        rows.Build(nDstHeight, y, nSrcHeight, nSrcH);
    }
    catch (...)
    {
        return false;
    }
    for (int j = 0; j < nDstHeight; ++j)
    {
        const int r = rows.rgIndex[j];
        const uint8_t* pRow = pSrcChanel->GetBuffer(0, r);
        uint8_t* pOut = pDst->GetBuffer(0, j);
        if (r + 1 == nSrcH)
            ResampleLastRow(pRow, cols, rows.rgFrac[j], pOut);
        else
            ResampleRow(pRow, pRow + nSrcW, cols, rows.rgFrac[j], pOut);
    }
    return true;
}

bool ChannelHighResolutionShrink(const CChannel8* pSrcChanel, CChannel8* pDst, int nDstWidth, int nDstHeight, int x,
                                 int y, int nSrcWidth, int nSrcHeight)
{
    if (!pSrcChanel || !pSrcChanel->m_pBits || !pDst || pDst == pSrcChanel)
        return false;
    if (!ResolveWindow(pSrcChanel, 0, 0, nSrcWidth, nSrcHeight))
        return false;
    if (nDstWidth < 1 || nDstHeight < 1 || nDstWidth + 1 > CHANNEL_RESAMPLE_MAX || nDstWidth > nSrcWidth ||
        nDstHeight > nSrcHeight)
        return false;
    if (!pDst->Create(nDstWidth, nDstHeight))
        return false;

    const float fRx = float(nSrcWidth) / float(nDstWidth);
    const float fRy = float(nSrcHeight) / float(nDstHeight);
    // Accumulators carry 1024 x 1024 units a source pixel; the normaliser is the nominal cell area.
    const uint64_t nNorm = static_cast<uint64_t>(1024.0f * fRx * fRy) * 1024u;
    AreaAxis cols, rows;
    std::vector<uint64_t> rgLine, rgCur, rgNext;
    try
    {
        cols = BuildAreaAxis(nSrcWidth, nDstWidth, fRx);
        rows = BuildAreaAxis(nSrcHeight, nDstHeight, fRy);
        rgLine.assign(nDstWidth + 2, 0);
        rgCur.assign(nDstWidth + 1, 0);
        rgNext.assign(nDstWidth + 1, 0);
    }
    catch (...)
    {
        return false;
    }

    const int* pCell = cols.rgCell.data();
    const int* pWeight = cols.rgWeight.data();
    int nOutRow = 0;
    auto writeRow = [&](int nRow) {
        if (nRow >= nDstHeight)
            return;
        uint8_t* pOut = pDst->GetBuffer(0, nRow);
        for (int k = 0; k < nDstWidth; ++k)
            pOut[k] = static_cast<uint8_t>(std::min<uint64_t>(rgCur[k] / nNorm, 255));
    };
    for (int sy = 0; sy < nSrcHeight; ++sy)
    {
        std::fill(rgLine.begin(), rgLine.end(), 0);
        const uint8_t* pRow = pSrcChanel->GetBuffer(0, sy);
        for (int sx = 0; sx < nSrcWidth; ++sx)
        {
            const uint64_t s = pRow[sx];
            const int w = pWeight[sx];
            rgLine[pCell[sx]] += s * w;
            rgLine[pCell[sx] + 1] += s * (1024 - w);
        }
        const uint64_t wr = rows.rgWeight[sy];
        for (int k = 0; k <= nDstWidth; ++k)
        {
            rgCur[k] += rgLine[k] * wr;
            rgNext[k] += rgLine[k] * (1024 - wr);
        }
        if (rows.rgEnds[sy])
        {
            writeRow(nOutRow++);
            rgCur.swap(rgNext);
            std::fill(rgNext.begin(), rgNext.end(), 0);
        }
    }
    // A last row that no source row completed (the far boundary rounded past the last source row).
    if (nOutRow < nDstHeight)
        writeRow(nOutRow);
    return true;
}

bool ChannelLevelResample(const CChannel8* pSrc, CChannel8* pDst, int n, bool bRoundUp)
{
    if (!pSrc || !pSrc->m_pBits || !pDst)
        return false;
    if (n <= 1)
        return pDst->DuplicateFrom(pSrc);
    if (pDst == pSrc)
        return false;
    return LevelReduce<uint8_t, 1>(pSrc, pDst, static_cast<uint32_t>(n), bRoundUp);
}
