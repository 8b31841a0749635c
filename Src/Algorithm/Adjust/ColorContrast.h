// Colour contrast: each pixel's saturation pushed away from the saturation of a wide Gaussian blur of its
// surroundings, more strongly for weakly saturated pixels. The colour-enhance dialog's "PaintRGB" candidate runs it;
// its 8-byte record is never stored.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CColorContrast : public CRowStripAlgorithm
{
public:
    // 8 bytes, in memory only.
    struct _PARAM_
    {
        uint16_t nSize;        // 8
        uint8_t rgReserved[2]; // zero
        int32_t m_nContrast;   // strength in percent, default 0 (no change)

        _PARAM_();
    };

    CColorContrast();
    ~CColorContrast() override;

    // Prepare, then the strips. Contrast 0: the destination becomes an exact copy.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo): the rows and their context converted to HSL, blurred with sigma m_dRadius as one
    // piece, the saturation pushed away from the blurred one, and converted back. Each strip blurs on its own, so
    // rows near the seams between strips differ a little from a run as one piece.
    bool ProcessRows(int nFrom, int nTo) override;

    // What DoAlgorithm does before the strips: checks, the record copied by its size field, the destination made
    // (created at the source's size, or the source itself), the blur sigma (the shorter side / 50) and the context
    // rows it needs. False, with the destination untouched, without a source, destination or record, or for a size
    // field below 2.
    bool Prepare();

    double m_dRadius = 0;  // the blur sigma of the run
    int m_nOverlap = 0;    // context rows a strip reads above and below its own
    int m_nGrid = 1;       // the blur's shrink factor: context starts on its grid, as in a run as one piece
    _PARAM_ m_Param;

private:
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
    CHalvicImage16 m_imgSourceCopy; // the source of a run in place
};
