// Film look in one pass: exposure, a colour-temperature shift, contrast or dynamic-range compression, saturation,
// softening or sharpening, and monochrome film grain. Exposure, temperature, contrast and saturation are folded into
// five 65536-entry tables built once a run; sharpening, the dynamic-range step and the grain work per strip. History
// step 1 stores the 28-byte record; the graduated filter and the skin smoothing use only its exposure.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Effects/SizeCutStrips.h"

class CAFilmAdjust : public CSizeCutStripAlgorithm
{
public:
    // 28 bytes, little-endian, stored unchanged in history steps and scheme files. The film dialog's slider ranges
    // are given; a stored record may hold anything.
    struct _PARAM_
    {
        uint16_t nSize;          // 28
        uint8_t rgReserved[2];   // ignored
        int32_t m_nExposure;     // tenths: gain 2.69^(value / 10) (-10..10)
        int32_t m_nDynamic;      // below 0 contrast, above 0 dynamic-range compression (-70..30)
        int32_t m_nTemperature;  // above 0 cooler, below 0 warmer (-1500..1500)
        int32_t m_nSaturation;   // saturation change, -50 removes all colour (-50..50); also called colour contrast
        int32_t m_nGrain;        // film grain strength, 0 or less none
        int32_t m_nSharpness;    // below 0 softer, above 0 sharper (-50..50)

        _PARAM_();
    };

    // The tables of the curve block, in order.
    enum : int
    {
        CURVE_RED = 0,
        CURVE_GREEN = 1,
        CURVE_BLUE = 2,
        CURVE_U = 3,
        CURVE_V = 4,
        CURVE_COUNT = 5,
    };

    CAFilmAdjust();
    ~CAFilmAdjust() override;

    // The destination (created at the source's size, or the source itself) gets the film look; alpha is the
    // source's. All six values 0: an exact copy and progress 100. Strips carry 2 context rows above and below and
    // are cut by the picture's size alone, so the result (grain included) does not depend on the helper count; with
    // dynamic-range compression the whole picture is one task. False, with the destination untouched, without
    // images or record, for a size field below 2, or when the curve block cannot be had; false also when a strip
    // fails.
    bool DoAlgorithm() override;
    // Builds the five tables from m_Param; false when the block cannot be allocated.
    bool PrepareCurve();
    // One strip: the tables, the saturation in YUV, the dynamic-range step, sharpening of block rows 2 .. height - 3
    // (the block's outer two rows at each end keep their value: they are context, or the picture's own edge rows
    // when it is one task) and the grain.
    bool DoProcess(ALGORITHM_TASK* pTask) override;
    // Adds the grain to a task's destination block, from a generator seeded by the run's seed and the strip's first
    // row; the block's outermost rows and columns get none.
    void AddNoise(ALGORITHM_TASK* pTask);
    // Frees the curve block.
    void Free();

    _PARAM_ m_Param;
    // 0: every run draws its grain from a fresh seed; otherwise from this one (repeatable runs).
    uint32_t m_uSeed = 0;

private:
    const uint16_t* Curve(int nTable) const { return m_pwCurves.get() + static_cast<size_t>(nTable) * 65536; }

    std::unique_ptr<uint16_t[]> m_pwCurves; // CURVE_COUNT x 65536 entries; null outside a run
    bool m_bPrepared = false;
    uint32_t m_uRunSeed = 0;
};
