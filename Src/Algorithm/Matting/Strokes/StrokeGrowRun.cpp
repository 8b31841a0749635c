// The stroke growth as a worker job.
#include "Src/Algorithm/Matting/Strokes/StrokeGrowRun.h"

#include "Src/Algorithm/Framework/ParamRecord.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"

// Copies the parameter record, then grows by segments or with the photo classifier, whose verdict
// outlives the local grower.
bool CStrokeGrowRun::DoAlgorithm()
{
    // Segment runs and early failures return with this -1, not an earlier run's verdict.
    m_nVerdict = -1;
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    CStrokeGrow2 grower;
    if (m_param.bBySegments)
        return m_param.pSegments &&
               grower.GrowStrokeByDrop(m_param.pStroke, m_param.pInside, m_param.pOuter, m_param.pSegments);
    grower.m_fnProgress = [this](int nPercent) { SetProgress(nPercent); };
    const bool bGrown = grower.GrowStroke(m_param.pStroke, m_param.pInside, m_param.pOuter, m_param.pPhoto);
    // Read even when growth failed, since training may already have set it.
    m_nVerdict = grower.IsSuitableForStrokeMatting();
    SetProgress(100);
    return bGrown;
}
