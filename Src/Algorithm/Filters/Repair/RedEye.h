// Red-eye removal: inside the area the user painted over an eye, the red, saturated pixels of middle lightness get
// their red pulled towards the larger of their green and blue. Run on the worker behind the red-eye tool's progress
// box, with a copy of the layer as source and the layer itself as destination.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Takes an object pointer instead of a record: m_pParam is the painted-area CChannel8 (not owned), of the source's
// size, non-zero where painted (the value is the painted strength). Never stored in history or scheme files.
class CRedEye : public CAlgorithm
{
public:
    // The parameter: the painted area.
    using _PARAM_ = CChannel8;

    // Painted areas narrower or lower than this many pixels are refused.
    static constexpr int MIN_AREA_SIDE = 4;

    CRedEye();
    ~CRedEye() override;

    // CheckBoundary, BuildMask, a one-pixel feather of the weights, Process. False, with the destination untouched,
    // without a source, destination or mask, for a mask or destination of another size than the source, a painted
    // area that is empty, under MIN_AREA_SIDE pixels or over half the picture either way, or no memory.
    bool DoAlgorithm() override;

    // m_rcRange = the painted area's bounding box; false when it is refused (see DoAlgorithm).
    bool CheckBoundary();
    // m_Weight (the size of m_rcRange) = painted strength x hue, saturation and lightness weights; false when no
    // memory.
    bool BuildMask();
    // The destination becomes the source with the red of the weighted pixels pulled down; false when no memory.
    bool Process();

    // The weight 0..255 a painted strength m gives a pixel of the given colour (the product of the three tables).
    static int PixelWeight(int m, const CPixel16& px);
    // The pixel corrected with weight w (0..255): g = min(2 w, 255), R = (R (255 - g) + max(G, B) g) / 255.
    static CPixel16 CorrectPixel(CPixel16 px, int w);

    const CChannel8* m_pMask = nullptr; // the painted area, not owned
    CChannel8 m_Weight;                 // correction weight 0..255 for each pixel of m_rcRange
    CRectI m_rcRange;                   // bounding box of the painted area, exclusive right and bottom
};
