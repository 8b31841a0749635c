// How close a benchmark's 8-bit result is to the picture it should be: PSNR over R, G and B, and the mean SSIM of the
// luma over 8 x 8 windows taken every 4 pixels (Wang et al. 2004 constants for 8-bit levels).
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

namespace ImageScore
{
// 99 for identical pictures; both must be of one size.
double Psnr(const CHalvicImage8& out, const CHalvicImage8& truth);
double Ssim(const CHalvicImage8& out, const CHalvicImage8& truth);
// PSNR over B, G and R of 16-bit levels (peak 65535); 199 for identical pictures.
double Psnr(const CHalvicImage16& out, const CHalvicImage16& truth);
} // namespace ImageScore
