// Point-operation destinations and strips on the image core's strip runner (the helper pool once the framework
// installed it).
#include "Src/Algorithm/Adjust/PointStrips.h"

#include <algorithm>
#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Readies a destination image for a point pass and cuts the pass into bands; both runners hand
// their work to RunEveryRowBand and return its result.
bool PrepareDestination(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr)
        return false;
    // A kept buffer still holds its old pixels, so the pass that follows has to write every one.
    if (pDst == pSrc || (pDst->m_pBits != nullptr && pDst->m_nWidth == pSrc->m_nWidth &&
                         pDst->m_nHeight == pSrc->m_nHeight))
        return true;
    return pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight);
}

bool RunAllStrips(int nStrips, const std::function<bool(int)>& fnStrip)
{
    if (nStrips < 0)
        return false;
    // In bands of one row the start is the strip number, so the band's end is ignored.
    return RunEveryRowBand(nStrips, 1, [&](int k, int) { return fnStrip(k); });
}

bool RunPointRows(int nWidth, int nRows, const std::function<bool(int, int)>& fnRows)
{
    // No rows counts as success and a negative count as failure, both without calling fnRows.
    if (nRows <= 0)
        return nRows == 0;
    // Raising the width to 1 keeps a negative one from turning huge in the unsigned cast; 64 bits
    // hold products such as 70000 x 70000 = 4900000000.
    const uint64_t nRowPixels = static_cast<uint64_t>(std::max(nWidth, 1));
    return RunEveryRowBand(
        nRows, RowBandRows(nRows, nRowPixels * static_cast<uint64_t>(nRows), 1, STRIP_MIN_PIXELS, STRIP_OWN_PIXELS),
        fnRows);
}
