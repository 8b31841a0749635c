// The check shared by the filters that change only luma: chroma (U and V of the YUV form) and alpha stay as in the
// source. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Lib/ImageCore/HalvicImage.h"

namespace LumaOnlyCheck
{
// Success when every pixel of after keeps before's alpha exactly and its chroma within nTolerance levels. Pixels
// with a colour component of after at 0 or 65535 are not compared: a luma pushed that far clips a component, and
// the clip moves the chroma. Fails too when fewer than half the pixels are compared.
inline ::testing::AssertionResult ChromaAndAlphaKept(const CHalvicImage16& before, const CHalvicImage16& after,
                                                     int nTolerance)
{
    if (before.m_nWidth != after.m_nWidth || before.m_nHeight != after.m_nHeight)
        return ::testing::AssertionFailure() << "the sizes differ";
    CHalvicImage16 yuvBefore, yuvAfter;
    yuvBefore.DuplicateFrom(&before);
    yuvAfter.DuplicateFrom(&after);
    yuvBefore.ToYUV();
    yuvAfter.ToYUV();
    uint32_t nCompared = 0;
    for (uint32_t n = 0; n < before.m_nTotalPixel; ++n)
    {
        const CPixel16 rgb = after.m_pBits[n];
        const CPixel16 p = yuvBefore.m_pBits[n], q = yuvAfter.m_pBits[n];
        if (p.a != q.a)
            return ::testing::AssertionFailure() << "alpha changed at pixel " << n << ": " << p.a << " -> " << q.a;
        if (std::min({rgb.r, rgb.g, rgb.b}) == 0 || std::max({rgb.r, rgb.g, rgb.b}) == 65535)
            continue;
        ++nCompared;
        const int nError = std::max(std::abs(p.g - q.g), std::abs(p.b - q.b));
        if (nError > nTolerance)
            return ::testing::AssertionFailure() << "chroma moved by " << nError << " at pixel " << n;
    }
    if (nCompared < before.m_nTotalPixel / 2)
        return ::testing::AssertionFailure() << "only " << nCompared << " pixels without a clipped component";
    return ::testing::AssertionSuccess();
}
} // namespace LumaOnlyCheck
