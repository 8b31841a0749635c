// An algorithm whose strips work on planes it holds itself: each strip reads the whole input it was given and writes
// only its own output rows in place, so no block is copied in or put back and strips give exactly the one-task
// result. For resamplers and multi-stage filters whose context rows would be wide or whose planes are not the
// worker's 16-bit images (8-bit images, masks, shrunk copies).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CRowStripAlgorithm : public CAlgorithm
{
public:
    // Produces output rows [nFrom, nTo) of the run started by RunRowStrips. Runs on up to eight helpers at once:
    // reads only data prepared before the run and writes only those rows. False is a real failure.
    virtual bool ProcessRows(int nFrom, int nTo) = 0;

    bool DoProcess(ALGORITHM_TASK* pTask) override;
    bool PrepareTaskBlock(ALGORITHM_TASK* pTask, CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock) override;
    void PutBackBlock(CHalvicImage16* pBlock, int nFrom, int nTo, int nOffsetY) override;

protected:
    // Runs ProcessRows over nRows output rows: one task below STRIP_MIN_PIXELS pixels of work (nPixels), otherwise
    // strips of about STRIP_OWN_PIXELS pixels whose heights are multiples of nAlign, on the helper pool. The
    // algorithm's images are left as they were. Strip progress reports into the current progress range.
    bool RunRowStrips(int nRows, uint64_t nPixels, int nAlign = 1);

private:
    CHalvicImage16 m_imgRows;  // one pixel a row: gives SplitToTasks the row count of the run
};
