// Diffuse glow and soft focus: a level-stretched copy of the photo (only the bright levels for a glow, a chosen level
// range for a soft focus) is blurred with a wide Gaussian and either added to the photo (glow) or mixed with it (soft
// focus). The diffuse dialog records history step 28 with the 32-byte record.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Effects/SizeCutStrips.h"

class CDiffuseFilter : public CSizeCutStripAlgorithm
{
public:
    // 32 bytes, little-endian, stored unchanged in history steps and scheme files.
    struct _PARAM_
    {
        uint16_t nSize;          // 32
        uint8_t m_bAddGlow;      // not 0: glow (bright levels, blur added); 0: soft focus (level range, blur mixed)
        uint8_t rgReserved0[5];  // ignored
        double m_dBlurRadius;    // Gaussian sigma in pixels of the picture the record was made for
        int32_t m_nMix;          // strength of the blur in percent
        int32_t m_nBrightLimit;  // moves the upper end of the level stretch down
        int32_t m_nDarkLimit;    // raises the lower end of the level stretch (soft focus only)
        uint8_t rgReserved1[4];  // ignored

        _PARAM_();
    };

    CDiffuseFilter();
    ~CDiffuseFilter() override;

    // The destination (created at the source's size, or the source itself) gets the glow or soft focus; alpha is the
    // source's. Strips carry the blur's reach of context rows and are cut by the picture's size alone, so the helper
    // count does not change the result. False, with the destination untouched, without images or record, for a
    // size field below 2 or a blur radius that is not a number or beyond the blur's largest; false also when a strip
    // fails.
    bool DoAlgorithm() override;
    // One strip: the level stretch of the source block into the destination block, its blur, and the blend.
    bool DoProcess(ALGORITHM_TASK* pTask) override;
    // pDst = pSrc with every colour component passed through the level-stretch table of m_Param. False when the
    // copy fails.
    bool Preprocess(const CHalvicImage16* pSrc, CHalvicImage16* pDst) const;
    // Combines the source and the blurred stretch into the destination (same sizes): added for a glow, mixed for a
    // soft focus, by m_nMix percent. The destination's alpha stays.
    void BlendResult(const CHalvicImage16* pSrc, const CHalvicImage16* pBlurred, CHalvicImage16* pDst) const;
    // The level stretch of a record: 0 below lo, 65535 from hi up, linear in between (a hard step at lo when
    // hi <= lo). 65536 entries.
    static void MakeStretchTable(const _PARAM_& param, uint16_t* pTable);

    _PARAM_ m_Param;
};
