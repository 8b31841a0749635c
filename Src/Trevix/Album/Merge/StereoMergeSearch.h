// The block search of the stereo merge: where in the second view the reference's block fits best. Every candidate
// top-left corner of the window is weighed by the sum of |dR| + |dG| + |dB| over the block's pixels taken every
// nStep rows and columns (alpha takes no part), and the first candidate of strictly smallest cost wins, candidates
// taken row by row from the top, each row from the left. Candidates are summed in vector registers on the helper
// pool; lower bounds from colour sums and the cost of a candidate already summed stop hopeless ones early, which
// never changes the winner.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace StereoMergeSearch
{
// The first and last candidate corners, inclusive; the block at every candidate must lie inside the second view.
struct WINDOW
{
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// The winning corner into *pBest; false (pBest untouched) for an empty window or when the job was stopped.
bool FindBestPlace(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second, int nStep,
                   const WINDOW& window, CPointI* pBest);
// The cost of the block at (x, y); UINT64_MAX when the block or its place lies outside a view or nStep is below 1.
uint64_t BlockCost(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second, int x, int y,
                   int nStep);
} // namespace StereoMergeSearch
