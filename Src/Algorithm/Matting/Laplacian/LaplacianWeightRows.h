// Row-by-row builder of the full (5x5) matting-Laplacian weights: the same values as MattingLaplacian::ComputeWeights
// bit for bit, built faster. Every window's term of a pixel pair is formed once (a term is symmetric in the two
// pixels) and kept for the three pixel rows that read it; interior pixels then add their terms in window raster order,
// eight columns at a time. Border pixels, and single-window weights, go through ComputeWeights itself. One builder
// per strip: it keeps the terms of the last window rows, so rows are asked for in increasing order.
#pragma once

#include <cstdint>
#include <vector>

#include "Src/Algorithm/Matting/Laplacian/MattingLaplacianWeights.h"

class CHalvicImage16;
class CChannel16;

class CLaplacianWeightRows
{
public:
    // The planes stay the caller's and must outlive the builder; the statistics must cover every window row read.
    CLaplacianWeightRows(const CHalvicImage16& img, const CChannel16& chMean, const CChannel16& chSpread,
                         bool bSingleWindow);

    // Weights of the pixels of row y whose mask value is not nSkip (every pixel when pMask is null), 25 a pixel at
    // pOut + x * 25, entry (dy + 2) * 5 + (dx + 2) as ComputeWeights gives them; other pixels' entries are left as
    // they were. False when memory runs out.
    bool Row(int y, const uint8_t* pMask, uint8_t nSkip, double* pOut);

    // Columns of interior pixels handled together.
    static constexpr int CHUNK = 64;

private:
    // The window terms of window row ky for the windows of chunk nChunk (and one window either side), computed once.
    const double* Terms(int ky, int nChunk);

    const CHalvicImage16& m_img;
    const CChannel16& m_chMean;
    const CChannel16& m_chSpread;
    bool m_bSingleWindow;
    int m_nWidth, m_nHeight;
    int m_nChunks = 0;
    // Three slots of window rows: the row each holds (-1 none), per chunk whether its terms are there, the terms.
    int m_rgSlotRow[3] = {-1, -1, -1};
    std::vector<uint8_t> m_rgDone[3];
    std::vector<double> m_rgTerms[3];
    std::vector<double> m_rgAcc;  // the 25 sums of a chunk, entry-major
};
