// Brightness and contrast: one tone curve built from the line curve (brightness) and the contrast curve, applied to
// blue, green and red. History step 18 stores the 12-byte record.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/Algorithm.h"

class CBrightnessContrast : public CAlgorithm
{
public:
    // 12 bytes, the stored form of step 18.
    struct _PARAM_
    {
        uint16_t nSize;       // 12
        uint8_t rgReserved[2];
        int32_t nBrightness;  // -100..100 from the dialog
        int32_t nContrast;    // -100..100 from the dialog

        _PARAM_();
    };

    CBrightnessContrast();
    ~CBrightnessContrast() override;

    // Copies the record by its size field; the destination (created at the source's size) becomes the source
    // through the curve, an exact copy when both values are 0. False, destination untouched, without a source,
    // destination or record, or for a size field below 2.
    bool DoAlgorithm() override;

    // The curve of a record into pCurve (65536 entries).
    static void MakeTable(const _PARAM_& param, uint16_t* pCurve);

    _PARAM_ m_Param;
};
