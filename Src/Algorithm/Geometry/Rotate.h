// Free rotation of one 16-bit image by any angle about its centre, into an image large enough for the whole turned
// picture, optionally cropped to the largest centred rectangle of the picture's aspect ratio that is fully covered.
// History step 8 and scheme files store its 24-byte record. Also the point rotation the gradient filters share.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/WarpAlgorithm.h"

// Turns (x, y) about centre by the angle whose sine and cosine are s and c: x' = (x - cx) c - (y - cy) s + cx,
// y' = (x - cx) s + (y - cy) c + cy. With rows growing downwards a positive angle turns clockwise on the screen.
// A pure function, callable on any thread.
void Rotate(double& x, double& y, const CPointI& centre, double s, double c);

class CRotate : public CWarpAlgorithm
{
public:
    // 24 bytes, the stored form of step 8 (little-endian).
    struct _PARAM_
    {
        uint16_t m_nSize;          // 24
        uint8_t rgReserved1[6];
        double m_dAngle;           // radians, any finite value, default 0; positive turns clockwise on the screen
        int32_t m_bCrop;           // non-zero: crop to the covered rectangle, default 0
        uint8_t rgReserved2[4];

        _PARAM_();
    };

    CRotate();
    ~CRotate() override;

    // The destination (replaced) becomes the source turned by the record's angle: trunc(|W cos| + |H sin|) x
    // trunc(|H cos| + |W sin|) pixels, uncovered parts transparent, the source's own alpha kept (times the coverage
    // along the turned edges), then cropped when asked. An angle of exactly 0 copies the source, uncropped. False,
    // with the destination untouched, without a source, for a record size below 2, an angle that is not a finite
    // number, a result too large to create, or an aborted run.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo) of the turned picture's window into m_imgResult.
    bool ProcessRows(int nFrom, int nTo) override;
    // The source position that lands on pixel (j, i) of the whole turned picture.
    void SourcePosition(int j, int i, double& x, double& y) const override;
    // The rectangle of the turned picture a crop keeps: the largest centred one of the source's aspect ratio whose
    // corner pixels are fully covered (every source neighbour they blend lies inside the picture). Geometry only,
    // so a crop renders just this window; empty when no pixel is fully covered.
    CRectI FindCropRect() const;

    _PARAM_ m_param;
    double m_dSin = 0;
    double m_dCos = 1;
    // The turn's centre in the source and in the result: the middle of each picture, ((W - 1) / 2, (H - 1) / 2) in
    // pixel-centre coordinates, so the turned picture sits evenly in its box and a quarter turn loses no row.
    double m_dSrcCenterX = 0, m_dSrcCenterY = 0;
    double m_dDstCenterX = 0, m_dDstCenterY = 0;
    uint32_t m_nBoxWidth = 0, m_nBoxHeight = 0; // the whole turned picture
};
