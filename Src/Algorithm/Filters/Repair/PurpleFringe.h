// Purple fringe removal, two ways chosen by the record: method 0 lowers the saturation of pixels on or near strong
// edges whose hue lies close to a chosen fringe colour or its complement; any other method scales the red and the
// blue channel radially about the centre by small separate factors (lateral colour error) and then pulls edge pixels
// towards grey. History step 34 stores the 24-byte record.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Distance of two hues on the circle of 65536: min(|a - b|, 65536 - |a - b|).
uint16_t HueDif(uint16_t a, uint16_t b);

class CPurpleFringe : public CRowStripAlgorithm
{
public:
    // 24 bytes, the stored form of step 34.
    struct _PARAM_
    {
        uint16_t nSize;         // 24
        uint8_t rgReserved[2];  // zero
        int32_t m_nMethod;      // 0 fringe mask, anything else channel scaling; default 0
        int32_t m_nRedScale;    // kR in 1/10000 (channel scaling), the dialog's -100..100, default 0
        int32_t m_nBlueScale;   // kB in 1/10000, same range, default 0
        CPixel16 m_FringeColor; // the fringe colour (b, g, r, a); default 0 (the dialog starts at r 20000, b 40000)

        _PARAM_();
    };

    CPurpleFringe();
    ~CPurpleFringe() override;

    // The destination (created at the source's size, or the source itself) becomes the source with its fringes
    // removed. False, destination untouched, without a source or record, for a size field below 2; false also when
    // memory runs out in the fringe method. An abort returns true with a partly or not processed picture.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // The fringe method's mask (0 untouched .. 255 fully desaturated) from the source's edges and hues. False when
    // memory runs out.
    bool BuildMask();
    // The edge strength of the 8-bit grey plane at (x, y), 1 <= x <= W - 2, 1 <= y <= H - 2: the larger of the
    // vertical and horizontal three-pixel differences.
    static int EdgeAt(const CChannel8& grey, int x, int y);

    _PARAM_ m_Param;
    CChannel8 m_chMask;

private:
    enum class STAGE
    {
        FRINGE,     // desaturate by the mask
        REMAP,      // rescale red and blue radially
        DESATURATE, // pull edge pixels towards grey
    };
    void FringeRows(int nFrom, int nTo);
    void RemapRows(int nFrom, int nTo);
    void DesaturateRows(int nFrom, int nTo);
    // One channel (2 red, 0 blue) of the source sampled bilinearly at (X, Y), 8-bit weights, edges clamped.
    uint16_t SampleMoved(int nChannel, double X, double Y) const;

    STAGE m_stage = STAGE::FRINGE;
    const CHalvicImage16* m_pSource = nullptr; // the strip runs' images (the base's pointers are swapped out)
    CHalvicImage16* m_pTarget = nullptr;
    CHalvicImage16 m_imgSourceCopy;            // the source when the destination is the source itself
    CChannel8 m_chGrey;
    std::vector<uint8_t> m_rgHueWeight; // 65536 entries: 255 near the fringe hue or its complement, 0 far from both
};
