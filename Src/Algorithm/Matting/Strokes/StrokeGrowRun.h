// CStrokeGrowRun: grows the in/out page's strokes into its two masks as one job of the algorithm worker, with the
// stroke classifier's stages as progress: over whole segments (by the drop strokes) or with the per-photo classifier.
// Takes a record of pointers (in memory only, never stored): the stroke plane, the two scratch masks it fills, the
// photo and the segment map. The caller keeps them alive until the job's end; the source and destination images of
// the job are not used.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CStrokeGrowRun : public CAlgorithm
{
public:
    struct _PARAM_
    {
        uint16_t nSize = sizeof(_PARAM_);
        std::shared_ptr<CChannel8> pStroke;     // labels: 1 drop, 3 keep
        std::shared_ptr<CChannel8> pInside;     // filled: 255 object
        std::shared_ptr<CChannel8> pOuter;      // filled: 0 background
        const CHalvicImage16* pPhoto = nullptr; // the classifier's pixels (without bBySegments)
        const CChannel16* pSegments = nullptr;  // the segment map (with bBySegments)
        bool bBySegments = false;
    };

    // Grows the strokes; false for a missing record or input, or when the masks cannot be grown.
    bool DoAlgorithm() override;

    // The classifier's verdict of the last run: -1 not computed, 0 unreliable for this photo, 1 reliable.
    int GetVerdict() const { return m_nVerdict; }

private:
    _PARAM_ m_param;
    int m_nVerdict = -1;
};
