// Background generator: a solid colour, or a gradient between two colours along the line between two points given
// in percent of the image, in linear, radial or reflected form. The generated-background dialog of the extraction
// workspace fills the record; nothing stores it.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

enum : int32_t
{
    GRAPHIC_SOLID = 0,
    GRAPHIC_LINEAR = 1,
    GRAPHIC_RADIAL = 2,
    GRAPHIC_REFLECTED = 3,
};

class CGraphicMaker : public CAlgorithm
{
public:
    struct POINT32
    {
        int32_t x; // percent of the image width
        int32_t y; // percent of the image height
    };

    // 40 bytes, in memory only.
    struct _PARAM_
    {
        uint16_t nSize;        // 40
        uint8_t rgReserved[2];
        int32_t m_nType;       // GRAPHIC_*; other values leave the image a copy of the source
        POINT32 m_ptStart;
        POINT32 m_ptEnd;
        CPixel16 m_pxStart;
        CPixel16 m_pxEnd;

        _PARAM_();
    };

    CGraphicMaker();
    ~CGraphicMaker() override;

    // The destination becomes a copy of the source and is painted: solid replaces all four components, gradients
    // replace red, green and blue and keep the source's alpha. False, destination untouched, without a source,
    // destination or record, or for a size field below 2.
    bool DoAlgorithm() override;
    // The row kernel of a run, for any caller that shows what a run gives (the dialog's preview at its own size):
    // paints dst, which holds the source's pixels, by the record, the points placed by dst's size. Any thread.
    static bool Paint(const _PARAM_& param, CHalvicImage16& dst);

    _PARAM_ m_Param;
};
