// A photo-like 16-bit picture for benchmarks: smooth colour gradients and waves with seeded noise, its levels kept
// inside nLow..nHigh (so level stretches have work to do), opaque.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"

namespace SyntheticPhoto
{
std::unique_ptr<CHalvicImage16> Make16(int nWidth, int nHeight, uint32_t nSeed, int nLow = 0, int nHigh = 65535);
// Adds seeded Gaussian noise of dSigma levels to red, green and blue of every pixel (in that order, pixel by pixel),
// rounded and clipped to 0..255; alpha untouched.
void AddGaussianNoise(CHalvicImage8& img, double dSigma, uint32_t nSeed);
// The photo of Make16(nWidth, nHeight, nPhotoSeed, 12000, 52000) in 8-bit sRGB with detail at several scales added:
// seeded (nDetailSeed) lattice noise of cells of 3, 12 and 48 pixels, each up to dAmplitude levels, blended bilinearly,
// the same in every channel; so an alignment has detail to match at each level of its search and denoisers have
// detail to keep.
std::unique_ptr<CHalvicImage8> MakeTextured8(int nWidth, int nHeight, uint32_t nPhotoSeed, uint32_t nDetailSeed,
                                             double dAmplitude);
} // namespace SyntheticPhoto
