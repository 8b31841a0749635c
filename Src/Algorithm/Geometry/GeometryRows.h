// How the geometric edits split their pixel loops: bands of output rows as image-core strips on the helper pool
// (inline where no pool runs), every band always done. The edits cannot be aborted and some work in place, so a band
// the pool skipped because the surrounding job is being stopped is run on the calling thread afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Runs fnRows(nFrom, nTo) over rows [0, nRows) of a pass touching nPixels pixels: one band below STRIP_MIN_PIXELS,
// otherwise bands of about STRIP_OWN_PIXELS pixels whose heights are multiples of nAlign. Each band writes only its
// own rows (or row pairs), so the bands may run in any order and at once.
template <class FN>
void ForRowBands(int nRows, uint64_t nPixels, int nAlign, const FN& fnRows)
{
    if (nRows <= 0)
        return;
    nAlign = std::max(1, nAlign);
    int nBand = nRows;
    if (nPixels >= STRIP_MIN_PIXELS && nRows > 1)
    {
        const uint64_t nRowPixels = std::max<uint64_t>(1, nPixels / static_cast<uint64_t>(nRows));
        const uint64_t nWant = std::max<uint64_t>(1, STRIP_OWN_PIXELS / nRowPixels);
        nBand = static_cast<int>(std::min<uint64_t>(nRows, (nWant + nAlign - 1) / nAlign * nAlign));
    }
    const int nBands = (nRows + nBand - 1) / nBand;
    auto runBand = [&](int i) {
        fnRows(i * nBand, std::min(nRows, (i + 1) * nBand));
    };
    if (nBands == 1)
    {
        runBand(0);
        return;
    }
    std::vector<uint8_t> rgDone(static_cast<size_t>(nBands), 0); // one byte a band, written only by its own strip
    RunStrips(nBands, [&](int i) {
        runBand(i);
        rgDone[static_cast<size_t>(i)] = 1;
        return true;
    });
    for (int i = 0; i < nBands; i++)
        if (!rgDone[static_cast<size_t>(i)])
            runBand(i);
}
