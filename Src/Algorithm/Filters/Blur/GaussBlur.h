// The one Gaussian blur of the system, for 16-bit images, 8-bit images and 8-bit masks. Run on the worker with a bare
// double radius as its parameter, or called directly on a local object (one object per thread at a time).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CChannel8;

// Integer Gaussian kernel: weights 1024 * 2.7188282^(-i^2 / (2 rho^2)), normalised to a sum of about 2048; tap k
// (-15..15) at index KERNEL_CENTRE + k, taps -(nTaps - 1) .. nTaps - 1 in use.
struct GAUSS_KERNEL
{
    static constexpr int KERNEL_SIZE = 32;
    static constexpr int KERNEL_CENTRE = 16;
    int rgWeight[KERNEL_SIZE] = {};
    int nTaps = 1;
};

// Builds the kernel for a working radius rho (0.1..2.5 in use; any finite positive value is safe).
GAUSS_KERNEL BuildGaussKernel(double dRadius);

// The parameter of DoAlgorithm (history step 27, scheme files) is a bare double, the radius in pixels, with no size
// field; the strips read the source and write their own destination rows directly (see GaussBlur.cpp).
class CGaussBlur : public CRowStripAlgorithm
{
public:
    // The parameter: the radius in pixels.
    using _PARAM_ = double;

    CGaussBlur();
    ~CGaussBlur() override;

    // Blurs all four components of pSrc into pDst (created at pSrc's size; must be another image) with a standard
    // deviation of dRadius pixels. A radius below 0.1 copies. False when an image cannot be created, for a source
    // without pixels, and for a radius that is not finite or above GAUSS_MAX_RADIUS.
    bool GaussBlur(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dRadius);
    // The same on an 8-bit image, all four bytes.
    bool GaussBlur8(const CHalvicImage8* pSrc, CHalvicImage8* pDst, double dRadius);
    // The same on one 8-bit plane; large radii come back to full size through ChannelFastResample. No progress.
    bool GaussBlurMask(const CChannel8* pSrc, CChannel8* pDst, double dRadius);

    // Sets m_nScale, the least k >= 1 with radius / k <= 2.5, and m_dSmallRadius = radius / m_nScale.
    void DecideRadiusAndScale(double dRadius);
    // The context rows a strip algorithm needs around a blur of dRadius: trunc(1 + 4 radius - m_nScale).
    int DecideRadius(double dRadius);

    // GaussBlur(m_pSrcImage, m_pDstImage, *(double*)m_pParam). Refuses a record radius that is not a number, not
    // above 0 or above GAUSS_MAX_RADIUS.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo) of the stage being run.
    bool ProcessRows(int nFrom, int nTo) override;

    double m_dSmallRadius = 0;  // the radius on the working image, at most 2.5 after DecideRadiusAndScale
    int m_nScale = 1;           // shrink factor of the working image, 1 = full size

    // Largest radius accepted, in pixels: beyond any image side, so every larger radius would blur to the same
    // 1 x 1 working image; also keeps DecideRadius inside int.
    static constexpr double GAUSS_MAX_RADIUS = 200000.0;

    // What one strip run does; set before the run, read by the strips.
    struct STAGE
    {
        int nKind = 0;            // STAGE_BLUR, STAGE_SHRINK or STAGE_ENLARGE
        int nChannels = 4;        // samples a pixel: 4 for images, 1 for masks
        int nBytes = 2;           // bytes a sample: 2 or 1
        const uint8_t* pIn = nullptr;
        uint8_t* pOut = nullptr;
        int nInWidth = 0, nInHeight = 0;    // in pixels
        int nOutWidth = 0, nOutHeight = 0;
        int nScale = 1;
        GAUSS_KERNEL kernel;
    };

private:
    // Runs the stage over nRows output rows, split into strips on the helper pool when the work is large;
    // strip heights are multiples of nAlign.
    bool RunStage(const STAGE& stage, int nRows, uint64_t nPixels, int nAlign);
    // One pass at working size from pIn into pOut (nWidth x nHeight pixels of nChannels samples of nBytes).
    bool BlurPass(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes);
    // Block means of m_nScale x m_nScale pixels into pOut (the small size of nWidth x nHeight).
    bool Shrink(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes);
    // Back from the small size to nWidth x nHeight by the blur's own interpolation.
    bool Enlarge(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes);
    // The two image entries: checks, copy, one pass or the shrunk path.
    template <class IMG>
    bool BlurImage(const IMG* pSrc, IMG* pDst, double dRadius, int nBytes);
    // Shrink, one pass and enlarge for the two image entries, with progress 30, 70 and 100.
    bool BlurScaled(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nBytes);

    STAGE m_stage;
};
