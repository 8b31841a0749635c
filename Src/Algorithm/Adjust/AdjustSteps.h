// Replaying the stored history steps of the tone and colour adjustments, as the scheme runner does for each photo
// of a batch: 13 auto level, 14 auto contrast, 15 automatic white balance, 18 brightness and contrast, 19 colour
// mixer, 20 colour adjustment, 21 toning, 22 tone curve, 23 hue, saturation and brightness curves. Stored records are outside input (scheme files travel between users): every
// read stays inside the nLength bytes given.
#pragma once

#include <cstddef>
#include <cstdint>

class CAlgorithm;
class CHalvicImage16;

enum : int
{
    STEP_AUTO_LEVEL = 13,
    STEP_AUTO_CONTRAST = 14,
    STEP_AUTO_WHITE_BALANCE = 15,
    STEP_BRIGHTNESS_CONTRAST = 18,
    STEP_COLOR_MIXER = 19,
    STEP_COLOR_ADJUST = 20,
    STEP_TONE_MAKER = 21,
    STEP_CURVE = 22,
    STEP_HSB_CURVE = 23,
};

// Where a replayed step runs: its source and destination images and the progress range of the running scheme
// step (null parent: its own 0..100).
struct ADJUST_STEP_RUN
{
    CHalvicImage16* pSrc = nullptr;
    CHalvicImage16* pDst = nullptr;
    CAlgorithm* pProgParent = nullptr;
    int nProgStart = 0;
    int nProgEnd = 100;
};

// Runs alg with the record pParam on run's images within run's progress range: how every replayed step runs.
bool RunReplayedStep(CAlgorithm& alg, void* pParam, const ADJUST_STEP_RUN& run);

// True for the step ids above.
bool IsAdjustStep(int nStepID);
// Runs step nStepID from its stored record (nLength bytes at pRecord) on run's images. False for another step id,
// a record too short for its step, or when the algorithm fails; the destination is then left as it was. Step 15
// stores no record: it always balances automatically and never reads the bytes given.
bool ReplayAdjustStep(int nStepID, const uint8_t* pRecord, size_t nLength, const ADJUST_STEP_RUN& run);
