// The automatic reference colour of the white balance: among the mid-tone pixels of a (normally auto-levelled)
// picture, the mean colour of those whose chromaticity is closest to neutral. Any thread; large pictures are
// counted in strips on the helper pool.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"

// Sets b, g and r of rRef (alpha untouched) to the reference colour of img: the mean of the pixels whose
// chromaticity deviation lies within the most neutral share of the mid-tone pixels (a sixth of them, a twelfth when
// the picture's mean colour has a hue strictly between 64 and 114), or the mean of the whole picture when 12 or
// fewer pixels are mid-tones. False (rRef untouched) for an empty picture or when memory runs out.
bool FindNeutralReference(const CHalvicImage16& img, CPixel16& rRef);
// The same for img mapped through curves (blue, green and red each through its own table), without the mapped
// picture being made: the reference FindNeutralReference finds in the mapped picture.
bool FindNeutralReference(const CHalvicImage16& img, const CHANNEL_CURVES& curves, CPixel16& rRef);

// The chromaticity deviation of one pixel, 0 (grey) .. 255, or 255 for a pixel outside the mid-tones (r + g + b at
// most 38000 or at least 153000), which then is no candidate.
int NeutralDeviation(const CPixel16& px);
