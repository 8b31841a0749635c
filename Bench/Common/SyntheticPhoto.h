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
} // namespace SyntheticPhoto
