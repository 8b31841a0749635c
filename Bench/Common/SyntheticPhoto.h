// A photo-like 16-bit picture for benchmarks: smooth colour gradients and waves with seeded noise, its levels kept
// inside nLow..nHigh (so level stretches have work to do), opaque.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"

namespace SyntheticPhoto
{
std::unique_ptr<CHalvicImage16> Make16(int nWidth, int nHeight, uint32_t nSeed, int nLow = 0, int nHigh = 65535);
} // namespace SyntheticPhoto
