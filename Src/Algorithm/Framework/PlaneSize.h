// The one size comparison between two planes of any kind (16-bit or 8-bit images, channels, maps): the same width
// and the same height. Whether a plane holds pixels is checked by the caller.
#pragma once

template <class A, class B>
bool SameSize(const A& a, const B& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight;
}
