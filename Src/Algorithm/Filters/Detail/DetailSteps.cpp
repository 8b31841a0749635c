// Each replay reads its record into a fresh in-memory form (the sharpen table rebuilt from its sample block) and
// runs a fresh algorithm on it directly, on the scheme runner's thread.
#include "Src/Algorithm/Filters/Detail/DetailSteps.h"

#include <cstring>
#include <memory>
#include <new>

#include "Src/Algorithm/Filters/Detail/Descreen.h"
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"

namespace
{
bool ReplaySharpen(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    std::unique_ptr<uint16_t[]> pCurve(new (std::nothrow) uint16_t[CURVE_ENTRIES]);
    CSharpen::_PARAM_ param;
    if (!pCurve || !ReadSharpenStepRecord(pRecord, nLength, pCurve.get(), param))
        return false;
    CSharpen alg;
    return RunReplayedStep(alg, &param, run);
}

bool ReplayResEnhance(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    // The strength is a bare double: a shorter parameter is refused rather than read past its end.
    double dStrength = 0;
    if (pRecord == nullptr || nLength < sizeof(dStrength))
        return false;
    std::memcpy(&dStrength, pRecord, sizeof(dStrength));
    CResEnhance alg;
    return RunReplayedStep(alg, &dStrength, run);
}

bool ReplayDescreen(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    CDescreen::_PARAM_ param;
    if (!CopyParamRecord(param, pRecord, nLength))
        return false;
    CDescreen alg;
    return RunReplayedStep(alg, &param, run);
}
} // namespace

bool IsDetailStep(int nStepID)
{
    return nStepID == STEP_SHARPEN || nStepID == STEP_RES_ENHANCE || nStepID == STEP_DESCREEN;
}

bool ReplayDetailStep(int nStepID, const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    switch (nStepID)
    {
    case STEP_SHARPEN: return ReplaySharpen(pRecord, nLength, run);
    case STEP_RES_ENHANCE: return ReplayResEnhance(pRecord, nLength, run);
    case STEP_DESCREEN: return ReplayDescreen(pRecord, nLength, run);
    default: return false;
    }
}
