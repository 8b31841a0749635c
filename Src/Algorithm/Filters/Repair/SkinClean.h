// Skin smoothing: a soft skin mask from how close each pixel's hue, saturation and lightness are to a reference skin
// colour; the skin gets an exposure and colour shift (the film look's exposure and two line curves), is smoothed by
// a mask-weighted Gaussian blur or by the block-matching noise reduction, and the result is blended back in
// proportion to the mask and a strength, optionally with a fine grain over the skin. History step 37 stores the
// 40-byte record. The per-pixel stages and the blur's lines run as strips on the helper pool; every line and pixel
// is independent of the others, so the result does not depend on the helper count.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CSkinClean : public CRowStripAlgorithm
{
public:
    // 40 bytes, the stored form of step 37.
    struct _PARAM_
    {
        uint16_t nSize;                // 40
        uint8_t rgReserved0[2];        // zero
        int32_t m_nRadius;             // blur radius in pixels, 1..16 (below 1 runs as 1), default 0
        int32_t m_nAmount;             // smoothing strength in percent, 0..100 (clamped into it), default 0
        int32_t m_nLight;              // skin exposure: the film look's exposure in tenths (-3..7), default 0
        int32_t m_nPink;               // colour shift of the skin: blue gain 1 + p / 400, red and green 1 - p / 800
        int32_t m_bUseNoiseReduction;  // non-zero: smooth with the block-matching noise reduction, default 0
        int32_t m_bFakeTexture;        // non-zero: add the grain texture, default 0
        uint8_t rgReserved1[4];        // zero
        CPixel16 m_pxSkin;             // reference skin colour, default all 0 (the dialog starts at r 30000,
                                       // g 18000, b 12000)

        _PARAM_();
    };

    // The kernel's centre entry in m_nKernel and the entry holding its reach K.
    static constexpr int KERNEL_CENTER = 128;
    static constexpr int KERNEL_REACH = 256;

    CSkinClean();
    ~CSkinClean() override;

    // The destination (created at the source's size, or the source itself) becomes the smoothed picture. False,
    // destination untouched, without a source or record or for a size field below 2; false with the destination
    // unchanged or a copy of the source when memory runs out or the nested noise reduction fails. An abort seen
    // while the mask is built returns true with a copy of the source (the source itself when run in place); during
    // the blur, the blur stops and the later stages still run.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // m_SkinMask from the source and the reference colour, shrunk and feathered. False when memory runs out.
    bool BuildSkinMask();
    // m_WorkImage: the source with the exposure and colour shift, blended in by a feathered copy of the mask.
    bool Curve();
    // m_nKernel for radius nRadius (at least 1).
    void BuildKernel(int nRadius);
    // The mask-weighted blur of m_WorkImage into the destination: rows into a temporary image, then its columns.
    bool BlurNow();
    // The destination becomes the work image moved toward the smoothed picture by mask x strength. False only when
    // its strips cannot be run.
    bool FinalBlending();
    // The grain over the skin. False when memory runs out.
    bool AddFaketexture();
    // One mask-weighted line of nCount pixels nStep pixels apart: see the .cpp.
    void BlurLine(const CPixel16* pSrc, CPixel16* pDst, const uint8_t* pMask, int nCount, int nStep) const;

    _PARAM_ m_Param;
    CChannel8 m_SkinMask;      // 0 not skin .. 255 skin, the source's size
    int m_nKernel[257] = {};   // 0..255 the kernel centred on 128, 256 its reach K
    CHalvicImage16 m_WorkImage; // the exposure- and colour-shifted source
    // 0: every run seeds the texture from the clock; otherwise from this one (repeatable runs).
    uint32_t m_uSeed = 0;

private:
    enum class STAGE
    {
        MASK,        // the HSL weights of the source into m_SkinMask
        CURVE_BLEND, // source and shifted work image mixed by the feathered mask
        BLUR_ROWS,   // work image rows into the temporary image
        BLUR_COLUMNS, // temporary image columns into the destination (the "rows" are columns)
        BLEND,       // the final blending
        TEXTURE,     // the feathered noise plane over the skin
    };
    bool RunStage(STAGE stage, int nRows);
    void MaskRows(int nFrom, int nTo) const;
    void CurveBlendRows(int nFrom, int nTo) const;
    void BlendRows(int nFrom, int nTo) const;
    void TextureRows(int nFrom, int nTo) const;

    STAGE m_stage = STAGE::MASK;
    int m_nAmount = 0;                  // m_Param's strength clamped to 0..100
    uint8_t* m_pWeights = nullptr;      // the hue, saturation and lightness tables (3 x 65536) while the mask is built
    const CChannel8* m_pStageMask = nullptr; // the feathered mask of CURVE_BLEND, the noise of TEXTURE
    CHalvicImage16* m_pBlurTemp = nullptr;
    // The run's source and destination while a stage's strips run (the strip runner swaps the base's pointers out).
    const CHalvicImage16* m_pSource = nullptr;
    CHalvicImage16* m_pTarget = nullptr;
};
