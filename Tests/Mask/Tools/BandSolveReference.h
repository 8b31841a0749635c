// The band solve as it is written, on the whole image: the whole changed map dilated by the band's radius and
// inverted, the whole working alpha, the solver's sweeps over the whole image with the photo as the reference, and
// the alpha written back on success. The band solve test proves the box solve equal to it; the brush benchmark times
// it beside the box solve. Header-only, for the tests and the benchmarks.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Mask/Tools/MaskBandSolve.h"

namespace BandSolveReference
{
// Runs the solver here, to its end.
inline bool RunHere(CLaplasianMattingOptimize& solver, CLaplasianMattingOptimize::_PARAM_& param)
{
    solver.m_pParam = &param;
    return solver.DoAlgorithm();
}

inline bool SolveWholeImage(const CHalvicImage16& source, CHalvicImage16& work, const CChannel8& changed)
{
    CChannel8 unknown;
    CChannelOP op;
    if (!op.Expand(&changed, &unknown, MaskBandSolve::BAND_RADIUS))
        return false;
    for (uint32_t i = 0; i < unknown.m_nbyteSize; ++i)
        unknown.m_pBits[i] = uint8_t(255 - unknown.m_pBits[i]);
    CChannel16 alpha;
    CHalvicImage16 ref;
    if (!alpha.Create(work.m_nWidth, work.m_nHeight) || !ref.DuplicateFrom(&source))
        return false;
    for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
        alpha.m_pBits[i] = work.m_pBits[i].a;
    CLaplasianMattingOptimize solver;
    CLaplasianMattingOptimize::_PARAM_ param;
    param.pRefImg = &ref;
    param.bSingleWindow = 1;
    param.pchAlpha = &alpha;
    param.pchUnknown = &unknown;
    param.nIterations = MaskBandSolve::SWEEPS;
    if (!RunHere(solver, param))
        return false;
    for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
        work.m_pBits[i].a = alpha.m_pBits[i];
    return true;
}
} // namespace BandSolveReference
