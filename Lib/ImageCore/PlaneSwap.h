// Exchanging the pixel blocks of two images or two channels: an edit builds its result in a scratch plane and
// swaps it in, so the edited object keeps its identity (and holders of pointers to it stay valid) without a copy.
#pragma once

#include <utility>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

// Block, first sample, sizes and byte count: all a CChannel8 has.
template <class PLANE>
void SwapPlanes(PLANE& a, PLANE& b)
{
    std::swap(a.m_pBlock, b.m_pBlock);
    std::swap(a.m_pBits, b.m_pBits);
    std::swap(a.m_nWidth, b.m_nWidth);
    std::swap(a.m_nHeight, b.m_nHeight);
    std::swap(a.m_nbyteSize, b.m_nbyteSize);
}

// A 16-bit or 8-bit image: the plane fields and the pixel count.
inline void SwapPlanes(CHalvicImage16& a, CHalvicImage16& b)
{
    SwapPlanes<CHalvicImage16>(a, b);
    std::swap(a.m_nTotalPixel, b.m_nTotalPixel);
}

inline void SwapPlanes(CHalvicImage8& a, CHalvicImage8& b)
{
    SwapPlanes<CHalvicImage8>(a, b);
    std::swap(a.m_nTotalPixel, b.m_nTotalPixel);
}
