// Spot metering: the exposure changed so that the grey level of a reference colour (sampled where the user clicked)
// becomes 25000, with a gain between 0.5 and 2.5 and the top levels eased towards white. Runs on the calling thread;
// the curve pass uses the helper pool on large pictures.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CSpotMetering : public CAlgorithm
{
public:
    // The parameter: the reference colour as a bare pixel.
    using _PARAM_ = CPixel16;

    CSpotMetering();
    ~CSpotMetering() override;

    // The parameter is a bare CPixel16 of 8 bytes, the reference colour (its fourth component, the mode, is not
    // read), copied into m_pxRef. The destination (created at the source's size, or the source itself) becomes the
    // source through the exposure curve, alpha kept. False, with the destination untouched, without a source,
    // destination or parameter, or when memory runs out.
    bool DoAlgorithm() override;

    // The exposure curve of a reference colour (65536 entries).
    static void MakeSpotCurve(CPixel16 pxRef, uint16_t* pCurve);

    CPixel16 m_pxRef;
};
