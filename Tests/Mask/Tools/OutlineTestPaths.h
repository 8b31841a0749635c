// The paths the outline tool tests trace: a square's outline every two pixels, from its top-left corner clockwise.
#pragma once

#include <vector>

#include "Lib/ImageCore/CoreUtil.h"

namespace OutlineTest
{
inline std::vector<CPointI> SquarePath(int l, int t, int nSide)
{
    std::vector<CPointI> rg;
    for (int i = 0; i < nSide; i += 2)
        rg.emplace_back(l + i, t);
    for (int i = 0; i < nSide; i += 2)
        rg.emplace_back(l + nSide, t + i);
    for (int i = 0; i < nSide; i += 2)
        rg.emplace_back(l + nSide - i, t + nSide);
    for (int i = 0; i < nSide; i += 2)
        rg.emplace_back(l, t + nSide - i);
    return rg;
}
} // namespace OutlineTest
