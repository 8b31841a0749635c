// Colour adjustment: a colour balance (red/cyan, green/magenta, blue/yellow shifts, carried out as a white balance
// towards a reference colour) or a hue, saturation and lightness change through three curves on the HSL form of
// the pixels, either one limited to a soft-edged range of hues and weighted by each pixel's saturation. History
// step 20 stores the 56-byte record.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Entries of the hue weight map: one a hue of the 0..65535 circle.
constexpr int HUE_MAP_ENTRIES = 65536;

class CColorAdjust : public CRowStripAlgorithm
{
public:
    // 56 bytes, the stored form of step 20. The ranges are those of the dialog's sliders; the algorithm takes any
    // value.
    struct _PARAM_
    {
        uint16_t nSize;          // 56
        uint8_t rgReserved[2];   // zero
        int32_t m_bColorBalance; // not 0: colour-balance form; 0 (default): hue, saturation and lightness form
        int32_t m_nRed;          // red (+) / cyan (-) shift, -100..100, default 0
        int32_t m_nGreen;        // green / magenta shift, -100..100, default 0
        int32_t m_nBlue;         // blue / yellow shift, -100..100, default 0
        int32_t m_nHue;          // hue rotation, -100..100 (half a turn either way), default 0
        int32_t m_nSat;          // saturation change, -100..100, default 0
        int32_t m_nLum;          // lightness change, -100..100, default 0
        int32_t m_bUseRange;     // not 0: limit the change to the hue range below; default 0
        int32_t m_nRange[4];     // hue range marks p0 <= p1 <= p2 <= p3 on the rotated scale 0..65535, default 0
        int32_t m_nOffset;       // rotation of the hue scale: hue h is looked up at (h + offset) mod 65536; default 0

        _PARAM_();
    };

    CColorAdjust();
    ~CColorAdjust() override;

    // Copies the record by its size field. All shifts of the chosen form 0: the destination becomes an exact copy.
    // Otherwise the destination (created at the source's size, or the source itself) becomes the adjusted picture,
    // alpha kept. False, with the destination untouched, without a source, destination or record, for a size field
    // below 2, or when memory runs out.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // The hue, saturation and lightness curves of a record (3 x 65536 entries back to back).
    static void MakeHSLCurves(const _PARAM_& param, uint16_t* pCurves);

    CPixel16 m_pxBalance; // the colour-balance form's reference colour, mode WHITE_BALANCE_GIVEN
    _PARAM_ m_Param;

private:
    // Limits a finished row pOut to the hue range: the source pixel outside it, inside a blend by map weight and
    // saturation. pSrc holds the source row and pHsl its HSL form (hue in r, saturation in g).
    void BlendingWithHueRange(const CPixel16* pSrc, const CPixel16* pHsl, CPixel16* pOut, size_t nWidth) const;

    // The form's three tables: balance curves (blue, green, red) or HSL curves (hue, saturation, lightness); held
    // only while a run lasts.
    std::unique_ptr<uint16_t[]> m_pwCurve;
    std::unique_ptr<uint8_t[]> m_byHueMap; // the weight 0..255 of each hue, when the range is used
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
};

// Fills the 65536-entry weight map from four marks and an offset: for hue i, with b = (i + offset) mod 65536 (the
// remainder of a signed division), 0 below p0, rising to 255 at p1, 255 up to p2, falling to 0 at p3, 0 beyond.
void RangeToMap(const int32_t* pMarks, int32_t nOffset, uint8_t* pMap);
