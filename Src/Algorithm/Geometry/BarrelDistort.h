// Correction of barrel or pincushion lens distortion of one 16-bit image by a one-coefficient radial model,
// optionally cropped to the largest centred rectangle of the image's aspect ratio that is fully covered. History
// step 10 and scheme files store its 24-byte record.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/WarpAlgorithm.h"

class CBarrelDistort : public CWarpAlgorithm
{
public:
    // 24 bytes, the stored form of step 10 (little-endian).
    struct _PARAM_
    {
        uint16_t m_nSize;          // 24
        uint8_t rgReserved1[6];
        double m_dAmount;          // coefficient k, -BARREL_MAX_AMOUNT..BARREL_MAX_AMOUNT, default 0 (unchanged);
                                   // the dialog stores its slider value (-100..100) divided by -100
        int32_t m_bCrop;           // non-zero: crop to the covered rectangle, default 0
        uint8_t rgReserved2[4];

        _PARAM_();
    };

    // Largest |k| accepted: up to it 1 - k / 5 stays positive and 1 + k q stays at or above 0 in the corners
    // (q <= 1/4), so the map never folds the picture over.
    static constexpr double BARREL_MAX_AMOUNT = 4.0;

    CBarrelDistort();
    ~CBarrelDistort() override;

    // The destination (replaced, the source's size unless cropped) becomes the corrected picture: a point at
    // distance rho from the centre, in diagonals, fetches the source at distance rho (1 - k / 5) (1 + k rho^2).
    // Uncovered parts are transparent; the source's own alpha is kept. k = 0 copies the source, uncropped, without
    // progress. False, with the destination untouched, without a source, for a record size below 2, a k that is not
    // a number or beyond BARREL_MAX_AMOUNT, no memory, or an aborted run.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo) of the window into m_imgResult.
    bool ProcessRows(int nFrom, int nTo) override;
    // The source position pixel (j, i) of the whole corrected picture fetches.
    void SourcePosition(int j, int i, double& x, double& y) const override;

    // The rectangle a crop keeps: the largest centred one of the image's aspect ratio whose corner pixels and edge
    // midpoints are fully covered. Geometry only, so a crop renders just this window.
    CRectI FindCropRect() const;

    _PARAM_ m_param;

private:
    double m_dCx = 0, m_dCy = 0; // centre, W / 2 and H / 2 as reals
    double m_dDiagonal = 1;      // sqrt(W^2 + H^2)
    double m_dScale = 1;         // 1 - k / 5
};
