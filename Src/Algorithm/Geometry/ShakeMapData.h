// The block grid of the shake map that aligns shots: one cell record per block of the reference photo.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"

#include <cstdint>

class CShakeMapData
{
public:
    // One block of the grid. The constructor clears only the rectangle; the shake map fills the rest when it
    // searches the block.
    struct MAP_RECT
    {
        CRectI rect;    // the block in reference coordinates
        double dx;      // displacement of the best match (whole numbers)
        double dy;
        double dLum;    // mean brightness of the matched block minus that of the reference block
        uint8_t nState; // 0 texture-poor, 1 matched, 3 not matched or not searched
        double dScore;  // correlation of the best match

        MAP_RECT() : rect(0, 0, 0, 0) {}
    };
};
