// Replaying the stored history steps of the detail filters, as the scheme runner does for each photo of a batch:
// 25 sharpen (40-byte record + curve sample block), 26 resolution enhance (bare 8-byte strength), 32 descreen
// (16-byte record). Stored records are outside input: every read stays inside the nLength bytes given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Src/Algorithm/Adjust/AdjustSteps.h"

enum : int
{
    STEP_SHARPEN = 25,
    STEP_RES_ENHANCE = 26,
    STEP_DESCREEN = 32,
};

// True for the step ids above.
bool IsDetailStep(int nStepID);
// Runs step nStepID from its stored record (nLength bytes at pRecord) on run's images, nested in run's progress
// range. False for another step id, a record too short for its step, or when the algorithm fails; the destination
// is then left as it was.
bool ReplayDetailStep(int nStepID, const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run);
