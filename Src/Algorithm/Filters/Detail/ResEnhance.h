// Resolution enhance: steepens edges without halos. In the luma of each pixel the value is pushed away from the
// middle of its window's range, blended with the old value by the local edge strength and clamped into the window's
// minimum and maximum, so no value leaves the range of its neighbourhood. Colour differences and alpha stay.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// One window of the search table: the threshold that selects it and its columns x + x0 .. x + x1 - 1 and rows
// y + y0 .. y + y1 - 1.
struct RES_WINDOW
{
    uint8_t nThreshold;
    int8_t nX0, nX1, nY0, nY1;
};

// Takes a bare double (8 bytes, history step 26), the strength, which only chooses the window size.
class CResEnhance : public CRowStripAlgorithm
{
public:
    // The parameter: the strength.
    using _PARAM_ = double;

    static constexpr int WINDOW_TABLE_SIZE = 32;

    CResEnhance();
    ~CResEnhance() override;

    // The destination (created at the source's size, or the source itself) becomes the enhanced source. False,
    // destination untouched, without images or parameter, or when memory runs out.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo): the source's rows with the enhanced luma.
    bool ProcessRows(int nFrom, int nTo) override;
    // Fills m_rgOrderSearch and m_nOrderCount: thresholds 0, 1, 3, 5, 8, 11, 15, ... 255, windows growing from 1 x 1.
    void PrepareOrderSearch();
    // The window selector for a strength: (int)(2 s^2) clamped to 3..8; the strength is cut to 0..8 first, and a
    // value that is not a number counts as 0.
    static int SearchRadiusFor(double dStrength);
    // The first table entry whose threshold is at least m_nSearchRadius.
    const RES_WINDOW& ChosenWindow() const;

    double m_dStrength = 0;
    int m_nSearchRadius = 3;
    RES_WINDOW m_rgOrderSearch[WINDOW_TABLE_SIZE] = {};
    int m_nOrderCount = 0;

private:
    // The images of the strip run (the base's image pointers are swapped out while it runs).
    const CHalvicImage16* m_pRunSrc = nullptr;
    CHalvicImage16* m_pRunDst = nullptr;
    CChannel8 m_Gray; // 8-bit sRGB grey of the source, read by the edge map of every strip
};
