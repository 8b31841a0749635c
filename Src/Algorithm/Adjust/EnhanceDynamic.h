// Dynamic-range enhancement: opens up the shadows and holds back the highlights of a photo in one of three ways, a
// fixed five-knot tone curve (mode 0), a blend towards a brightening and a darkening curve through soft shadow and
// highlight masks (mode 1), or a single-image HDR mapping that mixes a brightened, an unchanged and a darkened
// version of every pixel by its smoothed local brightness and then stretches the levels (mode 2). History step 35
// stores the 40-byte record; the film look runs mode 2 on its own copy of a strip.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CChannel8;

class CEnhanceDynamic : public CAlgorithm
{
public:
    enum : int32_t
    {
        MODE_CURVE = 0,
        MODE_BLEND = 1,
        MODE_SINGLE_HDR = 2,
    };

    // 40 bytes, little-endian, stored unchanged in history steps and scheme files. No value is clamped by the
    // dialog's ranges; damaged values are kept from undefined arithmetic only.
    struct _PARAM_
    {
        uint16_t nSize;          // 40
        uint8_t rgReserved0[6];  // not read
        double m_dRatio;         // HDR ratio of mode 2; below 0.001 automatic (from the grey histogram, then a
                                 // level stretch)
        int32_t m_nMode;         // MODE_*; any other value leaves the image unchanged
        int32_t m_nShadow;       // S, shadow amount (dialog 0..100)
        int32_t m_nHighlight;    // H, highlight amount (dialog 0..100)
        int32_t m_nSmooth;       // F, smoothing of the local brightness in mode 2; 0 none
        int32_t m_nLocalContrast; // C, local-contrast weight of mode 2
        uint8_t rgReserved1[4];  // not read

        _PARAM_();
    };

    CEnhanceDynamic();
    ~CEnhanceDynamic() override;

    // The destination (created at the source's size, or the source itself) becomes the enhanced source; alpha is
    // the source's. S = H = 0 and unknown modes give an exact copy. False, with the destination untouched, without
    // images or record, for a size field below 2, a ratio that is not a finite number, a smoothing radius beyond the
    // blur's largest, or when memory runs out.
    bool DoAlgorithm() override;

    // Mode 0: builds the five-knot curve from m_Param into m_rgCurve and maps the destination through it in place.
    void ProcessCurve();
    // Mode 1 from the source into the destination; false when a mask cannot be made (destination untouched).
    bool BledingMethod();
    // Mode 2 from the source into the destination; false when a plane cannot be made (destination untouched).
    bool SingleHDR();
    // The automatic HDR ratio from an 8-bit grey channel: 1.5 + 4 x the share of grey values below 32 or above 220,
    // limited to 2..4.
    static double GetRatioByHistogram(const CChannel8* pGrey);

    // The mode-0 tone curve for shadow amount S and highlight amount H (65536 entries).
    static void MakeFiveKnotCurve(int32_t nShadow, int32_t nHighlight, uint16_t* pCurve);
    // The mode-2 brightening and darkening curves of ratio r (65536 entries each, bounded to 0..65535).
    static void MakeHDRCurves(double dRatio, uint16_t* pBright, uint16_t* pDark);
    // The level stretch of mode 2 from the histogram of the output values (65536 counters) of nPixels pixels.
    static void MakeStretchTable(const uint32_t* pHistogram, uint64_t nPixels, uint16_t* pTable);

    _PARAM_ m_Param;
    std::vector<uint16_t> m_rgCurve; // the mode-0 curve of the last mode-0 run

private:
    // Writes the source into the destination (the destination's only write before a per-pixel pass).
    bool CopySourceToDestination();
};
