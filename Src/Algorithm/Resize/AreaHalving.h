// The exact halving of the area reduction at full quality: destination pixel j averages source pixels 2j - 1 and
// 2j (pixel 0 alone for j = 0), along the rows into 16-bit values and then down the columns, each average truncated.
#pragma once

#include <cstdint>
#include <vector>

#include "Src/Algorithm/Resize/ImageSize.h"

namespace AreaHalving
{
// True when the taps are those of an exact halving: tap 0 is pixel 0 alone, tap j (j >= 1) pixels 2j - 1 and 2j,
// all with weight 1.
bool IsHalving(const std::vector<CImageSize::AREA_TAP>& taps);

// One destination row of w pixels (four 16-bit components each) from two source rows: each row halved along its
// length, truncating, then the two halves averaged, truncating. Passing the same row twice halves one row.
void HalveRows(uint16_t* pOut, const uint16_t* pRow0, const uint16_t* pRow1, int w);
} // namespace AreaHalving
