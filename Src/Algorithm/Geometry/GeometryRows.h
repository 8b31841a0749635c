// How the geometric edits split their pixel loops: bands of output rows as image-core strips on the helper pool
// (inline where no pool runs), every band always done. The edits cannot be aborted and some work in place, so a band
// the pool skipped because the surrounding job is being stopped is run on the calling thread afterwards.
#pragma once

#include <cstdint>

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
    RunEveryRowBand(nRows, RowBandRows(nRows, nPixels, nAlign, STRIP_MIN_PIXELS, STRIP_OWN_PIXELS),
                    [&](int nFrom, int nTo) {
                        fnRows(nFrom, nTo);
                        return true;
                    });
}
