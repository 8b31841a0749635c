// Five-slider tone adjustment behind the visual-variations dialog: a contrast step, a brightness step and a step
// each for red, green and blue, scaled by an amount, folded into one tone curve per colour channel.
#pragma once

#include <cstdint>
#include <memory>

#include "Src/Algorithm/Framework/Algorithm.h"

class CHalvicImage16;

class CVisual : public CAlgorithm
{
public:
    // 28 bytes, in memory only. No field is limited: the dialog gives contrast and brightness steps -4..4, colour
    // steps -7..7 and amounts 0..100.
    struct _PARAM_
    {
        uint16_t nSize;        // 28
        uint8_t rgReserved[2];
        int32_t m_nContrast;
        int32_t m_nBrightness;
        int32_t m_nRed;
        int32_t m_nGreen;
        int32_t m_nBlue;
        int32_t m_nAmount;     // strength of one step, default 50

        _PARAM_();
        bool AllStepsZero() const;
    };

    CVisual();
    ~CVisual() override;

    // pDst becomes pSrc through the tables of the record's steps at nAmount; an exact copy when every step is 0.
    // The tables are built on the first call and again only when the amount changes. False when memory runs out
    // or for a null or empty source or null destination.
    bool GetChangedImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nAmount);
    // Builds the red, green and blue tables from m_Param into a new block; false when it cannot be allocated.
    bool PrepareCurve();
    // The worker entry: copies the record by its size field and runs GetChangedImage with its amount; the tables are
    // freed at the end. False, destination untouched, for a missing source, destination or record, or a size field
    // below 2.
    bool DoAlgorithm() override;

    std::unique_ptr<uint16_t[]> m_pCurves; // red, green and blue tables of 65536 entries, or null
    _PARAM_ m_Param;
};
