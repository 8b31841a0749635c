// Non-local-means noise reduction: the editor's main noise filter. A luminance pass gives every small block of the
// picture the weighted mean grey of similar patches around it; a colour pass on a half-size copy averages U and V
// over nearby pixels of similar brightness and colour. History step 29 stores the 12-byte record. AutoGetAmount
// measures a photo's noise and proposes the dialog's strength.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CPU.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/HalvicImageTemp.h"
#include "Src/Algorithm/Filters/Noise/NoiseColorPass.h"

// Mean squared difference of two nBW x nHeight patches of a float plane with row stride nStride, four floats at a
// time (nBW below 9). Reads up to 7 floats past each patch row: the plane must have that many spare floats after
// its last row (CHalvicImageTemp keeps 16).
float PatchDistanceSSE(const float* pReference, const float* pCandidate, int nBW, int nHeight, int nStride);

// pMap (sized like pImage) at (x, y) = the truncated mean of component nComponent (0 blue .. 3 alpha) over the
// n x n window whose top-left corner is (x, y), the window cut at the right and bottom edges. False for a null or
// empty image, n below 1, or when memory runs out.
bool GetImageAverageMap(const CHalvicImage16* pImage, int nComponent, CChannel16* pMap, int n);

class CNoiseReductionNLM : public CNoiseColorPass
{
public:
    // 12 bytes, the stored form of step 29.
    struct _PARAM_
    {
        uint16_t nSize;         // 12
        uint8_t rgReserved0[2]; // zero
        int32_t m_nAmount;      // strength 1..100 (the dialog's slider; clamped into that range when run)
        uint8_t m_bCleanColor;  // run the colour pass
        uint8_t m_bColorOnly;   // skip the luminance pass; the colour pass then runs whatever m_bCleanColor says
        uint8_t rgReserved1[2]; // zero

        _PARAM_();
    };

    CNoiseReductionNLM();
    ~CNoiseReductionNLM() override;

    // The destination (created at the source's size, or the source itself) becomes the source with its noise
    // reduced as the record says. False, destination untouched, without a source or record, for a size field
    // below 2, or when memory runs out. An abort returns true with a partly filtered RGB picture.
    bool DoAlgorithm() override;
    // The rows [nFrom, nTo) of the strip run under way (luminance blocks or colour-pass rows).
    bool ProcessRows(int nFrom, int nTo) override;

    // The grey plane: (3 r + 6 g + b) / 10 of every source pixel as a float. False when it cannot be allocated.
    bool PrepareYChannel();
    // The plane of the luminance pass: the Y slot of every pixel of a YUV picture as a float, so that the weighted
    // means it gives go back into the Y slot at the picture's own brightness. False when it cannot be allocated.
    bool PrepareLumaPlane(const CHalvicImage16* pYuv);
    // The noise level of pImage (the source when pImage is null; pImage becomes the source when none is set yet):
    // the mean standard deviation of flat 16 x 16 cells. An image without such a cell gives the previous level.
    double GetNoiseLevel(CHalvicImage16* pImage);
    // Proposed strength: min(trunc(20 + 50 x noise level / 1000), 60).
    int AutoGetAmount(CHalvicImage16* pImage);

    // The block side B, patch margin r and search radius S for an image whose longer side is nLongSide at strength
    // nAmount (clamped to 1..100).
    struct LUMA_SETUP
    {
        int nBlockSize;
        int nPatchMargin;
        int nSearchRadius;
    };
    static LUMA_SETUP DecideLumaSetup(uint32_t nLongSide, int nAmount);

    double m_dNoiseLevel = 0;
    int m_nPatchMargin = 0;
    int m_nSearchRadius = 0;
    int m_nBlockSize = 4;
    CHalvicImageTemp<float> m_GrayPlane;
    CChannel16 m_AverageMap;
    CChannel16 m_LumaCopy;
    CCPU m_CPU;
    _PARAM_ m_Param;

private:
    // Sizes m_GrayPlane like pImage and stores value(pixel) for every pixel, with the spare floats zeroed.
    template <class VALUE>
    bool FillPlane(const CHalvicImage16* pImage, VALUE value);
    // One block of the luminance pass, written into pImage's luminance slots.
    void ProcessBlock(CHalvicImage16* pImage, int x, int y, int nBlockW, int nBlockH) const;
    // The colour pass on the destination (YUV). False when memory runs out.
    bool SmartUVClean();

    CHalvicImage16* m_pLumaImage = nullptr; // the luminance pass's image (the strips run with the base's swapped out)
};
