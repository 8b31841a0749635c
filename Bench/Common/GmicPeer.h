// G'MIC run on an 8-bit picture, for the benchmarks that link it (TREVIX_HAVE_GMIC, set per benchmark in
// Bench/CMakeLists.txt). Header-only, since the common benchmark library does not link G'MIC.
#pragma once

#ifdef TREVIX_HAVE_GMIC
#include <gmic.h>

#include <cstdio>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"

namespace GmicPeer
{
// Runs pszCommand on the picture's three channels as floats 0..255 (image [0]); a kernel, when rgKernel is not
// empty, is appended as image [1] of nKernelWidth columns. out (of the input's size) receives the rounded result,
// alpha opaque. False, with a line printed, when G'MIC refuses the command.
inline bool Run(const CHalvicImage8& in, const char* pszCommand, CHalvicImage8& out,
                const std::vector<float>& rgKernel = {}, int nKernelWidth = 0)
{
    const unsigned W = in.m_nWidth, H = in.m_nHeight;
    const size_t nPlane = size_t(W) * H;
    gmic_list<float> images;
    gmic_list<char> names;
    images.assign(rgKernel.empty() ? 1 : 2);
    images[0].assign(W, H, 1, 3);
    for (size_t i = 0; i < nPlane; i++)
    {
        const CPixel8 p = in.m_pBits[i];
        images[0]._data[i] = p.r;
        images[0]._data[nPlane + i] = p.g;
        images[0]._data[2 * nPlane + i] = p.b;
    }
    if (!rgKernel.empty())
    {
        images[1].assign(nKernelWidth, static_cast<unsigned>(rgKernel.size()) / nKernelWidth, 1, 1);
        for (size_t k = 0; k < rgKernel.size(); k++)
            images[1]._data[k] = rgKernel[k];
    }
    try
    {
        gmic(pszCommand, images, names, nullptr, true);
    }
    catch (const gmic_exception& e)
    {
        std::printf("  gmic failed: %s\n", e.what());
        return false;
    }
    auto clamp = [](float v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f)); };
    for (size_t i = 0; i < nPlane; i++)
        out.m_pBits[i] = CPixel8(clamp(images[0]._data[i]), clamp(images[0]._data[nPlane + i]),
                                 clamp(images[0]._data[2 * nPlane + i]), 255);
    return true;
}
} // namespace GmicPeer
#endif
