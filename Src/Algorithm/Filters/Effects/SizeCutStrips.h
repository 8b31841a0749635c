// Strip runs cut by the picture's size alone: the strips are the ones the framework would cut on a pool of several
// helpers, whatever pool (if any) runs them, so filters whose strips see only their own block (grain drawn per
// strip, a blur of the block) give the same picture with 0, 1 or 8 helpers. A run in place reads a copy of the
// source, since a strip put back would otherwise change the context rows of strips still to start.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CSizeCutStripAlgorithm : public CAlgorithm
{
protected:
    // Cuts the source into strips with nOverlap context rows above and below (one task when bOneTask, when the
    // picture is below STRIP_MIN_PIXELS or when the context would take more than STRIP_MAX_CONTEXT_PIXELS) and runs
    // DoProcess on each; the algorithm's images are left as they were. False when the copy of the source cannot be
    // made or a strip fails.
    bool RunSizeCutStrips(int nOverlap, bool bOneTask);

private:
    CHalvicImage16 m_imgSourceCopy; // the source of a run in place, for the run's length
};
