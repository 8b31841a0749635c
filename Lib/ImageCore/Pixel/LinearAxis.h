// Index and fraction tables of one axis of the 8-bit bilinear resamplers (channels and 8-bit images): destination
// position i of nDst maps to i * (nWindow - 1) / (nDst - 1) inside the window, split into a source index and an
// 8-bit fraction. Built once per call so the pixel loops run without division. nDst must be at least 2.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct CLinearAxis
{
    std::vector<int> rgIndex; // source index, window start included
    std::vector<int> rgNext;  // right or lower neighbour, held inside the source (it then only ever gets weight 0)
    std::vector<int> rgFrac;  // fraction 0..255 of the neighbour

    // nSrcLimit: the source's width or height, bounding rgNext.
    void Build(int nDst, int nWindowStart, int nWindow, int nSrcLimit)
    {
        rgIndex.resize(nDst);
        rgNext.resize(nDst);
        rgFrac.resize(nDst);
        for (int i = 0; i < nDst; ++i)
        {
            const int64_t nPos = int64_t(i) * (nWindow - 1);
            const int64_t nIndex = nPos / (nDst - 1);
            rgIndex[i] = nWindowStart + static_cast<int>(nIndex);
            rgNext[i] = std::min(rgIndex[i] + 1, nSrcLimit - 1);
            rgFrac[i] = static_cast<int>(nPos * 256 / (nDst - 1) - nIndex * 256);
        }
    }
};
