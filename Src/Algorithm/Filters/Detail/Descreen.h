// Descreen: removes the dot pattern of printed halftone screens from a scan. Overlapping 256 x 256 tiles of the
// 8-bit sRGB values go through a 2-D DCT; in every frequency band above a cut-off chosen by the screen size, the
// coefficients that stand out from the band's robust mean magnitude are damped or removed. History step 32 stores
// the 16-byte record.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/Algorithm.h"

class CTransform;

class CDescreen : public CAlgorithm
{
public:
    // 16 bytes, the stored form of step 32.
    struct _PARAM_
    {
        uint16_t nSize;          // 16
        uint8_t rgReserved[2];   // zero
        int32_t m_nScreenSize;   // 0 small, 1 medium, 2 large screen (cut-off bands 85, 51, 21); others clean nothing
        int32_t m_nStrength;     // 0..100, the dialog uses 50; higher removes more
        int32_t m_bLumaOnly;     // non-zero: only the luma is cleaned; 0: red, green and blue

        _PARAM_();
    };

    // Side of a tile and of the transforms, the rows two strips share and the columns two tiles share.
    static constexpr int TILE = 256;
    static constexpr int OVERLAP = 32;
    static constexpr int BANDS = 256;

    CDescreen();
    ~CDescreen() override;

    // The destination (created at the source's size) becomes the cleaned source; alpha is kept. False without
    // images or record, for a size field below 2, or when memory runs out.
    bool DoAlgorithm() override;
    // Cleans one strip of at most 256 rows (border rows mirrored).
    bool DoProcess(ALGORITHM_TASK* pTask) override;
    // Cleans one forward-transformed 256 x 256 plane in place.
    void CleanPanel(CTransform* pPlane) const;
    // The robust mean magnitude of every band: the mean over the band's coefficients below 4 times its plain mean.
    // pMagnitudes holds the 65536 magnitudes row by row; pMeans receives BANDS values.
    static void GetAverageMap(const double* pMagnitudes, double* pMeans);
    // The first band that is cleaned for a screen size (256: none).
    static int CutOffBand(int nScreenSize);

    _PARAM_ m_Param;
};
