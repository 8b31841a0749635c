// Point-operation destinations and strips on the image core's strip runner (the helper pool once the framework
// installed it).
#include "Src/Algorithm/Adjust/PointStrips.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/Algorithm.h"

bool PrepareDestination(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr)
        return false;
    if (pDst == pSrc || (pDst->m_pBits != nullptr && pDst->m_nWidth == pSrc->m_nWidth &&
                         pDst->m_nHeight == pSrc->m_nHeight))
        return true;
    return pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight);
}

bool RunAllStrips(int nStrips, const std::function<bool(int)>& fnStrip)
{
    if (nStrips <= 0)
        return nStrips == 0;
    if (nStrips == 1)
        return fnStrip(0);
    std::unique_ptr<std::atomic<bool>[]> rgDone(new std::atomic<bool>[nStrips]);
    for (int k = 0; k < nStrips; k++)
        rgDone[k] = false;
    bool bOk = RunStrips(nStrips, [&](int k) {
        rgDone[k] = true;
        return fnStrip(k);
    });
    for (int k = 0; k < nStrips && bOk; k++)
        if (!rgDone[k])
            bOk = fnStrip(k);
    return bOk;
}

bool RunPointRows(int nWidth, int nRows, const std::function<bool(int, int)>& fnRows)
{
    if (nRows <= 0)
        return nRows == 0;
    const uint64_t nRowPixels = static_cast<uint64_t>(std::max(nWidth, 1));
    int nStripRows = nRows;
    if (nRowPixels * static_cast<uint64_t>(nRows) >= STRIP_MIN_PIXELS)
        nStripRows = static_cast<int>(std::clamp<uint64_t>(STRIP_OWN_PIXELS / nRowPixels, 1, nRows));
    const int nStrips = (nRows + nStripRows - 1) / nStripRows;
    return RunAllStrips(nStrips, [&](int k) {
        const int nFrom = k * nStripRows;
        return fnRows(nFrom, std::min(nRows, nFrom + nStripRows));
    });
}
