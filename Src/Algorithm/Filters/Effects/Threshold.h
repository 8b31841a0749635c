// Black-and-white threshold: a fixed threshold with a soft ramp, an adaptive threshold that follows the local range of
// brightness, jittered error diffusion, and a 4 x 4 clustered-dot halftone driven by error-diffused cells. Every
// method writes one value into red, green and blue and keeps the source's alpha. History step 24 stores the 20-byte
// record.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Resize/ImageSize.h"

// Error diffusion into a pixel's alpha slot: error x w / 100 with the jittered weight w = nWeight + (nDraw mod 16)
// - 8, the sum clamped to 0..65535; nothing when w <= 0.
void AddDif(CPixel16* pPixel, int nError, int nWeight, int nDraw);
// Into a byte: error x nWeight / 100, clamped to 0..255, no jitter.
void AddDif(uint8_t* pValue, int nError, int nWeight);

class CThreshold : public CRowStripAlgorithm
{
public:
    enum : int32_t
    {
        METHOD_FIXED = 0,
        METHOD_ADAPTIVE = 1,
        METHOD_DIFFUSE = 2,
        METHOD_HALFTONE = 3,
    };

    // 20 bytes, the stored form of step 24.
    struct _PARAM_
    {
        uint16_t nSize;          // 20
        uint8_t rgReserved[2];   // zero
        int32_t m_nMethod;       // METHOD_*, default 0; any other value leaves the copy
        int32_t m_nThreshold;    // percent: fixed, of full scale; adaptive, between local min and max; 0..100, 30
        int32_t m_nLevel;        // softness of the ramp, 0..100, default 0
        int32_t m_nSize;         // adaptive window, 0..100, default 5

        _PARAM_();
    };

    CThreshold();
    ~CThreshold() override;

    // The destination (created at the source's size, or the source itself) becomes the black-and-white picture.
    // False, destination untouched, without a source or record, for a size field below 2, or when the copy of the
    // source cannot be made. An abort or a failed allocation inside a method ends it early and is still true.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    void NormalBW();
    void AdaptiveBW();
    void ShakeBW();
    void HalftoneBW();

    _PARAM_ m_Param;
    // 0: every run draws the diffusion jitter from a fresh seed; otherwise from this one (repeatable runs).
    uint32_t m_uSeed = 0;

private:
    enum class STAGE
    {
        RAMP,     // grey through a ramp between per-pixel or fixed bounds
        HALFTONE, // cells through the dot pattern
    };
    STAGE m_stage = STAGE::RAMP;
    const CHalvicImage16* m_pSource = nullptr; // the source of the strip run (the base's pointer is swapped out)
    CHalvicImage16* m_pTarget = nullptr;
    // Adaptive: r = local max, g = local min, rows blended down from this plane's rows by m_rgBoundRows (the
    // picture's bounds are the enlargement of the working copy's, whose columns this plane already has); null: fixed.
    const CHalvicImage16* m_pBounds = nullptr;
    std::vector<CImageSize::TAP> m_rgBoundRows;
    int m_nFixedLow = 0;
    int m_nFixedHigh = 0;
    const uint8_t* m_pCells = nullptr;
    int m_nCellsWide = 0;
    CHalvicImage16 m_imgSourceCopy; // the source when the destination is the source itself
    bool m_bRowsWritten = false;    // the ramp's strips wrote every row of the destination
    std::atomic<int> m_nRampRows{0}; // rows the ramp's strips have written
};
