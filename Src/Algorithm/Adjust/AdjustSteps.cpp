// Each replay reads its record into a fresh in-memory form (tables rebuilt from sample blocks, sized records copied
// by the available length) and runs a fresh algorithm on it directly, on the scheme runner's thread.
#include "Src/Algorithm/Adjust/AdjustSteps.h"

#include <memory>
#include <new>

#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/BrightnessContrast.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Adjust/ColorMixer.h"
#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Algorithm/Adjust/HSBCurve.h"
#include "Src/Algorithm/Adjust/ToneMaker.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

namespace
{
// Runs a stored adjustment step again from its bytes. ReplayAdjustStep picks a helper by step id;
// the helper turns the record into the parameter its algorithm expects and gives up before
// touching the algorithm if that fails. RunReplayedStep then hands images, progress range and
// parameter to the algorithm and runs it, except for the auto level pair, whose methods take the
// images as arguments. This template serves the algorithms whose parameter is a plain sized
// record.
template <class ALG>
bool ReplaySizedRecord(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    typename ALG::_PARAM_ param;
    if (!CopyParamRecord(param, pRecord, nLength))
        return false;
    ALG alg;
    return RunReplayedStep(alg, &param, run);
}

// Gives null instead of throwing when memory is short; both callers test for that before a reader
// fills the three tables.
std::unique_ptr<uint16_t[]> AllocateTables()
{
    return std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[3 * CURVE_ENTRIES]);
}

bool ReplayCurve(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    auto pTables = AllocateTables();
    CCurve::_PARAM_ param;
    if (!pTables || !ReadCurveStepRecord(pRecord, nLength, pTables.get(), param))
        return false;
    // The tables stay owned by this function until the run is over, so anything the parameter
    // refers to in them remains valid.
    CCurve alg;
    return RunReplayedStep(alg, &param, run);
}

bool ReplayHSBCurve(const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    auto pTables = AllocateTables();
    if (!pTables || !ReadHSBCurveStepRecord(pRecord, nLength, pTables.get()))
        return false;
    CHSBCurve alg;
    // This algorithm takes the three tables themselves as its parameter, with no record around
    // them.
    return RunReplayedStep(alg, pTables.get(), run);
}

bool ReplayAutoWhiteBalance(const ADJUST_STEP_RUN& run)
{
    // The automatic mode: a reference colour of (0, 0, 0, 0), whatever the step holds.
    CPixel16 pxAutomatic(0, 0, 0, WHITE_BALANCE_AUTOMATIC);
    CWhiteBalance alg;
    const bool bOk = RunReplayedStep(alg, &pxAutomatic, run);
    if (bOk)
        alg.SetProgress(100);
    return bOk;
}

bool ReplayAutoLevel(int nStepID, const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    if (pRecord == nullptr || nLength < 1)
        return false;
    // Any non-zero byte selects the linear variant, so 1 and 7 mean the same.
    const bool bLinear = pRecord[0] != 0;
    CAutoLevel alg;
    alg.SetProgressInfo(run.pProgParent, run.nProgStart, run.nProgEnd);
    bool bOk;
    // The else branch stands for auto contrast, because ReplayAdjustStep sends only these two ids
    // here.
    if (nStepID == STEP_AUTO_LEVEL)
        bOk = bLinear ? alg.AutoLevel16(run.pSrc, run.pDst, AUTO_LEVEL_STEP_CUT)
                      : alg.AutoLevel(run.pSrc, run.pDst, AUTO_LEVEL_STEP_CUT);
    else
        bOk = bLinear ? alg.AutoContrast16(run.pSrc, run.pDst, AUTO_LEVEL_STEP_CUT)
                      : alg.AutoContrast(run.pSrc, run.pDst, AUTO_LEVEL_STEP_CUT);
    // Progress is completed only on success; a failed step leaves it where it was.
    if (bOk)
        alg.SetProgress(100);
    return bOk;
}
} // namespace

// The algorithm keeps the bare pointers after the call, so the parameter and images must live at
// least as long as it uses them. The helpers here declare the parameter before the algorithm,
// which is thus destroyed first.
bool RunReplayedStep(CAlgorithm& alg, void* pParam, const ADJUST_STEP_RUN& run)
{
    alg.SetProgressInfo(run.pProgParent, run.nProgStart, run.nProgEnd);
    alg.m_pSrcImage = run.pSrc;
    alg.m_pDstImage = run.pDst;
    alg.m_pParam = pParam;
    return alg.DoAlgorithm();
}

bool IsAdjustStep(int nStepID)
{
    // This list has to match the cases of ReplayAdjustStep: an id added to just one of them would
    // be announced but not run, or run but not announced.
    switch (nStepID)
    {
    case STEP_AUTO_LEVEL:
    case STEP_AUTO_CONTRAST:
    case STEP_AUTO_WHITE_BALANCE:
    case STEP_BRIGHTNESS_CONTRAST:
    case STEP_COLOR_MIXER:
    case STEP_COLOR_ADJUST:
    case STEP_TONE_MAKER:
    case STEP_CURVE:
    case STEP_HSB_CURVE: return true;
    default: return false;
    }
}

bool ReplayAdjustStep(int nStepID, const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run)
{
    switch (nStepID)
    {
    case STEP_AUTO_LEVEL:
    case STEP_AUTO_CONTRAST: return ReplayAutoLevel(nStepID, pRecord, nLength, run);
    case STEP_AUTO_WHITE_BALANCE: return ReplayAutoWhiteBalance(run);
    case STEP_BRIGHTNESS_CONTRAST: return ReplaySizedRecord<CBrightnessContrast>(pRecord, nLength, run);
    case STEP_COLOR_MIXER: return ReplaySizedRecord<CColorMixer>(pRecord, nLength, run);
    case STEP_COLOR_ADJUST: return ReplaySizedRecord<CColorAdjust>(pRecord, nLength, run);
    case STEP_TONE_MAKER: return ReplaySizedRecord<CToneMaker>(pRecord, nLength, run);
    case STEP_CURVE: return ReplayCurve(pRecord, nLength, run);
    case STEP_HSB_CURVE: return ReplayHSBCurve(pRecord, nLength, run);
    default: return false;
    }
}
