// Monochrome and toning: each pixel mixed with a weighted grey of its own red, green and blue, then each channel
// blended with a toning table built from three reference colours (shadows, midtones, highlights). History step 21
// stores the 48-byte record; the toning dialog also builds the tables alone to draw its ramp.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// The working-space levels of the 8-bit sRGB levels 64, 120, 160 and 192, which bound the three tone bands.
struct TONE_BAND_LIMITS
{
    int t1, t2, t3, t4;
};

class CToneMaker : public CRowStripAlgorithm
{
public:
    // 48 bytes, the stored form of step 21.
    struct _PARAM_
    {
        uint16_t nSize;         // 48
        uint8_t rgReserved[2];  // zero
        int32_t m_nR;           // weight of red in the grey, percent; the three weights sum to 100 (default 0: set
                                // by every caller)
        int32_t m_nG;           // weight of green, percent (default 0)
        int32_t m_nB;           // weight of blue, percent (default 0)
        int32_t m_nOpacity;     // share of the grey in the mixed pixel, 0..100, default 0
        int32_t m_nAmount;      // toning strength, 0..100, default 0
        CPixel16 m_pxShadow;    // shadow reference colour (alpha not read), default black
        CPixel16 m_pxMid;       // midtone reference colour, default black
        CPixel16 m_pxHigh;      // highlight reference colour, default black

        _PARAM_();
    };

    CToneMaker();
    ~CToneMaker() override;

    // Copies the record by its size field. Opacity and amount both 0: the destination becomes an exact copy;
    // otherwise the destination (created at the source's size, or the source itself) becomes the toned picture,
    // alpha kept. False, with the destination untouched, without a source, destination or record, for a size field
    // below 2, or when the tables cannot be allocated.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // Builds the three toning tables from the reference colours of m_Param alone. False when memory runs out.
    bool PrepareCurve();
    // The tables of the last PrepareCurve: red at entry 0, green at 65536, blue at 131072; null before. They live
    // until the next run or the object's end.
    const uint16_t* GetCurve() const { return m_pCurve.get(); }

    // The weight 0..256 at level v of the trapezoid band rising from a to b and falling from c to d.
    static int GetBrightAlpha(int a, int b, int c, int d, int v);
    // The tinted level of one channel at input level v for a colour ratio dRatio: v times the ratio, and for a ratio
    // of 1 or more eased back to the identity above the level where it reaches half scale; at most 65535.
    static int GetValueChange(int v, double dRatio);
    // The band limits from the sRGB-to-working table.
    static TONE_BAND_LIMITS BandLimits();

    _PARAM_ m_Param;

private:
    std::unique_ptr<uint16_t[]> m_pCurve;
    // The images of the current run: the strip runner stands its own row picture in for the algorithm's images.
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
};
