// Integer-kernel correlation of images and 16-bit channels: each output value is the weighted sum of the source
// values under the kernel (edges replicated), divided by an integer divisor with truncation toward zero. A plain
// helper with no threads; the kernel array belongs to the caller and must outlive every Apply.
#pragma once

#include <cstdint>

class CHalvicImage16;
class CHalvicImage8;
class CChannel16;

class CPatternProcess
{
public:
    CPatternProcess() = default;

    // Stores the kernel (nWidth x nHeight weights, row-major, by pointer), the divisor and the anchor, the kernel
    // cell that lies over the output pixel. False, leaving no usable pattern, for a null kernel, a size below 1,
    // a divisor of 0 or an anchor outside the kernel.
    bool SetPattern(const int32_t* pKernel, int32_t nDivisor, int nWidth, int nHeight, int nOffsetX, int nOffsetY);

    // dst becomes a copy of src (size and alpha) whose B, G and R are filtered, each clamped to 0..65535.
    // nChannels must be -1 (all colour components); the third argument is not used. False, with dst untouched,
    // without a pattern, for an empty src, dst == src or another nChannels; false also when the copy fails.
    bool Apply(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nIgnored, int nChannels);
    // Writes the filtered B, G and R of src, clamped to 0..255, into dst, which must already hold src's pixel
    // count (pixel i of dst takes pixel i's result); dst's alpha is left alone. Same refusals as above.
    bool Apply(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nIgnored, int nChannels);
    // Writes the filtered channel, clamped to 0..65535, into dst, which must already hold src's pixel count.
    bool Apply(const CChannel16* pSrc, CChannel16* pDst);

private:
    const int32_t* m_pnKernel = nullptr; // null when no valid pattern is set
    int32_t m_nDivisor = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
};
