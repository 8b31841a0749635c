// Graduated filter: two versions of the photo, either two exposures (one step below and one above a chosen exposure)
// from the film look or two colour tints from the toning, blended from the first to the second along a straight
// gradient of a given angle and transition band; the result is mixed with the photo by an amount. The graduated-
// filter dialog records history step 31 with the 48-byte record.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CGradientFilter : public CRowStripAlgorithm
{
public:
    // 48 bytes, little-endian, stored unchanged in history steps and scheme files.
    struct _PARAM_
    {
        uint16_t nSize;          // 48
        uint8_t rgReserved0[2];  // not read
        int32_t m_nKind;         // not 0: two film exposures; 0: two toning tints
        double m_dExposure;      // e in steps, kind not 0 (dialog -1.0 .. 1.0, initially -1.0)
        CPixel16 m_pxFirst;      // first tint, kind 0
        CPixel16 m_pxSecond;     // second tint, kind 0
        int32_t m_nAmount;       // percent of the graduated result in the output (dialog 1..100)
        int32_t m_nAngle;        // degrees (dialog 0..360): 0 runs from the top (first) to the bottom (second)
        int32_t m_nStart;        // start of the transition band, percent of the diagonal
        int32_t m_nEnd;          // end of the transition band, percent

        _PARAM_();
    };

    // Largest band position: the gradient runs 0 .. 1000 along the diagonal.
    static constexpr int BAND_STEPS = 1000;

    CGradientFilter();
    ~CGradientFilter() override;

    // The destination (created at the source's size, or the source itself) becomes the graduated photo; alpha is
    // the source's. False, with the destination untouched, without images or record, for a size field below 2, an
    // exposure that is not a finite number, or when a rendering fails.
    bool DoAlgorithm() override;
    // Rows [nFrom, nTo): the two versions blended by the band weight and mixed with the source by the amount.
    bool ProcessRows(int nFrom, int nTo) override;

    // The band position h (0..1000) of pixel (x, y) of a W x H picture for a gradient at nAngle degrees: the
    // pixel's offset from the centre over half the diagonal, turned by the angle, its vertical part scaled from
    // -1..1 onto 0..1000.
    static int BandPosition(int x, int y, int nWidth, int nHeight, int nAngle);
    // The weight 0..255 of the second version at band position h for a band from nStart to nEnd percent: 0 up to
    // the start, 255 beyond the end, a ramp between; equal or reversed ends give a hard edge at the end.
    static int BandWeight(int h, int nStart, int nEnd);

    _PARAM_ m_Param;
    CHalvicImage16 m_imgWork; // the first version of the last run

private:
    // Renders the first version into m_imgWork and the second into pSecond, each from the source.
    bool RenderVersions(CHalvicImage16* pSecond);

    const CHalvicImage16* m_pIn = nullptr;
    const CHalvicImage16* m_pSecond = nullptr;
    CHalvicImage16* m_pOut = nullptr;
    CHalvicImage16 m_imgSecond; // the second version, for the run's length
    double m_dSine = 0, m_dCosine = 1;
};
