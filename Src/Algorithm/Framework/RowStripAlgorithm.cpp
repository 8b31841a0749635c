// Strip runs over an algorithm's own planes, without blocks.
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

#include <exception>

#include "Lib/ImageCore/StripRunner.h"

bool CRowStripAlgorithm::DoProcess(ALGORITHM_TASK* pTask)
{
    // A failed allocation in a strip fails the strip, not the helper thread.
    try
    {
        return ProcessRows(pTask->nDstFrom, pTask->nDstTo);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CRowStripAlgorithm::PrepareTaskBlock(ALGORITHM_TASK* /*pTask*/, CHalvicImage16* pSrcBlock,
                                          CHalvicImage16* /*pDstBlock*/)
{
    // Nothing to copy; the framework only needs a block with pixels to hand the task out.
    return pSrcBlock != nullptr && (pSrcBlock->m_pBits != nullptr || pSrcBlock->Create(1, 1));
}

void CRowStripAlgorithm::PutBackBlock(CHalvicImage16* /*pBlock*/, int /*nFrom*/, int /*nTo*/, int /*nOffsetY*/)
{
    // The strips wrote their rows in place.
}

bool CRowStripAlgorithm::RunRowStrips(int nRows, uint64_t nPixels, int nAlign)
{
    if (nRows <= 0 || nAlign <= 0)
        return false;
    CHalvicImage16* pSavedSrc = m_pSrcImage;
    CHalvicImage16* pSavedDst = m_pDstImage;
    bool bOk = false;
    try
    {
        const int nStripRows = RowBandRows(nRows, nPixels, nAlign, STRIP_MIN_PIXELS, STRIP_OWN_PIXELS);
        if (m_imgRows.Create(1, static_cast<uint32_t>(nRows)))
        {
            m_pSrcImage = &m_imgRows;
            m_pDstImage = nullptr;
            bOk = SplitToTasks(0, nStripRows) && RunTasks();
        }
    }
    catch (const std::exception&)
    {
        bOk = false;
    }
    m_pSrcImage = pSavedSrc;
    m_pDstImage = pSavedDst;
    return bOk;
}
