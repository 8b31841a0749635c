// The batch colour key's scheme, settings and current-photo entry.
#include "Src/Mask/Pages/BatchChromakey.h"

#include <cstring>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Batch/BatchNaming.h"
#include "Src/Batch/BatchRunner.h"

// Turns a colour key set up on one photo into a batch job: a one-step scheme, fixed output
// settings and a first entry. PrepareBatchChromakey runs the other functions in order, building
// the scheme first so that a null curve leaves the runner untouched.
const wchar_t* const BATCH_CHROMAKEY_AFFIX = L"mat";

namespace
{
// Inputs of the 16-bit curve between two entries of the 8-bit level table: 65535 / 255.
constexpr int CURVE_STEP = 257;
} // namespace

void BatchChromakeyLevels(const uint16_t* pCurveLut, uint8_t* rgLevels)
{
    // The step of 257 spreads the reads over the whole table: i = 255 reads entry 65535, the last
    // one. On a straight curve i = 128 reads 32896, and 32896 >> 8 gives 128 back.
    for (int i = 0; i < CHROMAKEY_CURVE_SIZE; ++i)
        rgLevels[i] = static_cast<uint8_t>(pCurveLut[i * CURVE_STEP] >> 8);
}

std::shared_ptr<CAutoSchemeSteps> MakeBatchChromakeyScheme(const CHROMAKEY_PARAM& param, const uint16_t* pCurveLut)
{
    if (!pCurveLut)
        return nullptr;
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    std::wcsncpy(pScheme->m_szName, Str("batchChromakey"), SCHEME_NAME_LEN - 1);
    // wcsncpy writes no terminator when the text fills the count, so the last element is set here.
    pScheme->m_szName[SCHEME_NAME_LEN - 1] = 0;

    // The batch flag and levels go into a copy; the caller's record stays as it was.
    CHROMAKEY_PARAM record = param;
    record.nSize = sizeof(CHROMAKEY_PARAM);
    record.bBatch = 1;
    BatchChromakeyLevels(pCurveLut, record.rgLevelCurve);

    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = BATCH_CHROMAKEY_STEP_ID;
    pStep->nLength = sizeof(CHROMAKEY_PARAM);
    std::memcpy(pStep->rgParam, &record, sizeof(CHROMAKEY_PARAM));
    pScheme->m_rgSteps.push_back(std::move(pStep));
    return pScheme;
}

void SetBatchChromakeySettings(BATCH_SETTINGS& settings)
{
    settings.nFormat = BATCH_FORMAT_PNG;
    settings.szAffix = BATCH_CHROMAKEY_AFFIX;
    settings.nAffixPos = BATCH_AFFIX_SUFFIX;
    settings.bSameFolder = 1;
    // The keyed PNG goes beside its source; the source itself is never written.
    settings.bOverwriteSources = 0;
}

bool PrepareBatchChromakey(CBatchRunner& runner, const CHROMAKEY_PARAM& param, const uint16_t* pCurveLut,
                           const std::wstring& szPhotoPath, CHalvicImage16* pKeyedImage)
{
    std::shared_ptr<CAutoSchemeSteps> pScheme = MakeBatchChromakeyScheme(param, pCurveLut);
    if (!pScheme)
        return false;
    runner.m_pScheme = std::move(pScheme);
    SetBatchChromakeySettings(runner.m_Settings);
    // A refused entry returns false, but the runner keeps the new scheme and settings.
    return runner.AddEntry(Str("CurrentPhoto"), szPhotoPath, pKeyedImage, /*bSkipScheme=*/true) ==
           CBatchRunner::ADD_RESULT::ADDED;
}
