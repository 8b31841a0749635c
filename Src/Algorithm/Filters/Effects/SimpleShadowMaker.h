// Drop shadow of an object on a transparent background: its silhouette (alpha) displaced, softened and turned into
// black of a chosen opacity, as a separate image with the place where it belongs on the background. Sizes and
// displacements are relative to the object's short side, so one setting looks alike on small and large pictures.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CSimpleShadowMaker : public CAlgorithm
{
public:
    // 36 bytes, kept in memory only.
    struct _PARAM_
    {
        uint16_t nSize;          // 36
        uint8_t rgReserved[2];
        int32_t nSoftness;       // blur: feather radius nSoftness x s / 5000 pixels (s below); negative counts as 0
        int32_t nOpacity;        // percent 0..100 (clamped)
        CPointI ptOffset;        // displacement from the object in thousandths of s, default 0, 0
        int32_t nWidth;          // background size, filled by the caller, not read
        int32_t nHeight;
        CPointI ptPosition;      // top-left of the object on the background, default 0, 0

        _PARAM_();
    };

    // Pictures whose short side is below this count as this large: s = max(REFERENCE_MIN, min(W, H)).
    static constexpr int64_t REFERENCE_MIN = 1000;

    CSimpleShadowMaker();
    ~CSimpleShadowMaker() override;

    // Source = the object (16-bit with alpha), destination = the shadow image (replaced), record as above; the
    // shadow belongs at m_ptResult on the background. An object without a visible pixel casts no shadow: true with
    // the destination empty and m_ptResult 0, 0. False, with the destination untouched, without a source or
    // destination, for a record size below 2, a shadow whose size or place leaves the int range, or no memory.
    bool DoAlgorithm() override;
    // m_Mask = the silhouette's bounding box grown by nMargin on every side, m_ptResult = its place on the
    // background. False when no source pixel has a non-zero alpha, or for no memory.
    bool GetMask(int nMargin);

    _PARAM_ m_param;
    CPointI m_ptResult; // where the top-left of the shadow image belongs on the background
    CChannel8 m_Mask;   // the displaced silhouette

    // The bounding box of the pixels with a non-zero alpha; empty when there is none.
    static CRectI AlphaBox(const CHalvicImage16& src);

private:
    // GetMask for a known bounding box.
    bool BuildMask(const CRectI& rcBox, int nMargin);

    CPointI m_ptScaledOffset; // the record's offset scaled to pixels
};
