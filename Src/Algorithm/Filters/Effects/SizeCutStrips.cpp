// The strip height is the framework's automatic one, asked for explicitly, so no pool makes it one task instead.
#include "Src/Algorithm/Filters/Effects/SizeCutStrips.h"

#include <algorithm>
#include <cstdint>

// Picks a strip height from the picture's size and the overlap, points the source at a private
// copy when several strips would run in place, then splits and runs; the pointer is restored on
// success and failure alike.
bool CSizeCutStripAlgorithm::RunSizeCutStrips(int nOverlap, bool bOneTask)
{
    if (m_pSrcImage == nullptr || m_pSrcImage->m_pBits == nullptr || nOverlap < 0)
        return false;
    const uint64_t W = m_pSrcImage->m_nWidth;
    const int H = static_cast<int>(m_pSrcImage->m_nHeight);
    const uint64_t nContext = 2 * static_cast<uint64_t>(nOverlap) * W;
    int nRows = H;
    if (!bOneTask && m_pSrcImage->m_nTotalPixel >= STRIP_MIN_PIXELS && nContext <= STRIP_MAX_CONTEXT_PIXELS)
        nRows = static_cast<int>(std::min<uint64_t>(H, (nContext + STRIP_OWN_PIXELS) / W));
    CHalvicImage16* pSavedSrc = m_pSrcImage;
    bool bOk = true;
    if (nRows < H && m_pDstImage == m_pSrcImage)
    {
        bOk = m_imgSourceCopy.DuplicateFrom(m_pSrcImage);
        m_pSrcImage = &m_imgSourceCopy;
    }
    bOk = bOk && SplitToTasks(nOverlap, nRows) && RunTasks();
    m_pSrcImage = pSavedSrc;
    m_imgSourceCopy.Free();
    return bOk;
}
