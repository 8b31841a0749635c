// Colour mixer: each output colour a weighted sum of the input red, green and blue plus a constant, in percent; or,
// in luminance mode, only the luminance replaced by such a mix while the chroma stays. History step 19 stores the
// 72-byte record.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/Algorithm.h"

class CHalvicImage16;

class CColorMixer : public CAlgorithm
{
public:
    // One output row: percent of input red, green and blue, and a constant in percent of 65535.
    struct MIX_ROW
    {
        int32_t nRed;
        int32_t nGreen;
        int32_t nBlue;
        int32_t nConstant;
    };

    // 72 bytes, the stored form of step 19.
    struct _PARAM_
    {
        uint16_t nSize;          // 72
        uint8_t rgReserved[2];
        int32_t nMode;           // 0 RGB mixing, anything else luminance mixing
        MIX_ROW red;
        MIX_ROW green;
        MIX_ROW blue;
        MIX_ROW luminance;

        // Zero-filled, only the size set.
        _PARAM_();
        // The identity in RGB mode; luminance 30/60/10.
        void Reset();
    };

    CColorMixer();
    ~CColorMixer() override;

    // Copies the record by its size field and mixes the source into the destination (created at the source's
    // size). False, destination untouched, without a source, destination or record, or for a size field below 2.
    bool DoAlgorithm() override;

    // The two mixes over rows [nFrom, nTo); pDst has pSrc's size and may be pSrc.
    void RGBMix(const CHalvicImage16& src, CHalvicImage16& dst, int nFrom, int nTo) const;
    void YUVMix(const CHalvicImage16& src, CHalvicImage16& dst, int nFrom, int nTo) const;

    _PARAM_ m_Param;
};
