// The sums of a multi-shot merge: for every pixel of the reference shot, the sums of the 8-bit blue, green and red
// samples that the aligned shots put on it and the number of those samples. Sums and counts are 32 bits wide, so any
// number of shots a user can select adds up exactly. Adding a shot and making the result run in bands of rows on the
// helper pool; every band writes only its own rows, so the result is the same for any number of helper threads.
// Main thread (or the worker); not shared between callers.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/ShakeMapData.h"

class CMultiShotSums
{
public:
    // One pixel's sums of 8-bit samples and their number.
    struct SUM
    {
        uint32_t b = 0;
        uint32_t g = 0;
        uint32_t r = 0;
        uint32_t n = 0;
    };

    // Zeroed sums for a nWidth x nHeight reference. False (and no sums) for an empty size, sums of more than
    // HalvicNew's largest block, or when memory runs out.
    bool Create(uint32_t nWidth, uint32_t nHeight);
    void Free();

    uint32_t Width() const { return m_nWidth; }
    uint32_t Height() const { return m_nHeight; }
    const SUM& At(uint32_t x, uint32_t y) const { return m_pSums[static_cast<size_t>(y) * m_nWidth + x]; }

    // For every reference pixel, samples the shot through the map (CShakeMap::GetPixelByMap) and, where the sample
    // exists, adds it and counts it. The shot may be of any size; pixels the map leads outside it are not counted.
    // False when the sums are empty, the shot has no pixels, or the job running on this thread was stopped (the
    // sums are then partly added and must not be used).
    bool AddShot(const CHalvicImage8& shot, const SHAKE_MAP& map);

    // The mean of each pixel's samples (per channel, sum / count, rounded down), alpha 255, as an 8-bit image of the
    // sums' size; a pixel no sample fell on is black and opaque. False for empty sums, a failed allocation or a
    // stopped job.
    bool Average8(CHalvicImage8* pOut) const;
    // The mean as the 16-bit working image: each 8-bit mean converted as every 8-bit sRGB picture is
    // (CColorSpace::PixelFromSRGB8: the sRGB curve and the change of primaries), alpha 65535; a pixel no sample fell
    // on is black and opaque. False as Average8.
    bool Average16(CHalvicImage16* pOut) const;

private:
    SUM* Row(int y) const { return m_pSums + static_cast<size_t>(y) * m_nWidth; }

    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    // A block from HalvicNew (huge pages for a large one), cleared in bands on the helper pool, so the first touch
    // of its pages is shared by the helpers.
    std::unique_ptr<uint8_t[]> m_pBlock;
    SUM* m_pSums = nullptr; // row by row, in m_pBlock
};
