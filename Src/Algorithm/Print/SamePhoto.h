// The quick same-scene test the album runs before it merges several shots of one scene (multi-shot noise
// reduction, HDR merge, stereo pairs): two shots count as the same scene when they have the same size and their
// coarse brightness layout (left half against right half, top half against bottom half) agrees. Overall exposure
// does not matter, so brackets of one scene pass while unrelated photos are refused. A plain helper without state.
#pragma once

#include <cstdint>

class CHalvicImage8;

class CSamePhoto
{
public:
    // Half-mean differences of the two shots may differ by up to this many levels less one (16 passes, 17 fails).
    static constexpr int DIFFERENCE_LIMIT = 17;
    // A half brighter than the other by more than this many levels in one shot, while the other shot is brighter
    // on the opposite side, is a reversal: the shots differ.
    static constexpr int REVERSAL_LIMIT = 32;

    // False when either image is null or empty or the sizes differ; with bSizeOnly the equal size is the answer.
    // Otherwise both left-right and top-bottom half-mean differences of the grey levels must agree. Images under
    // 2 pixels wide or high have an empty half and give false.
    bool IsSamePhoto(const CHalvicImage8* pFirst, const CHalvicImage8* pSecond, bool bSizeOnly) const;
    // Mean grey level (3 R + 6 G + B) / 10 over every pixel, truncating; 0 for a null or empty image.
    uint8_t GetAverageGray(const CHalvicImage8* pImage) const;
};
