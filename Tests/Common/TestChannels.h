// Tiny generated channels shared by the tests (flat, ramp, seeded noise, a soft-edged disc mask) and the channel
// compare helper that reports the maximum difference and where it occurs.
#pragma once

#include "Lib/ImageCore/Channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace TestChannels
{
// Every sample nValue.
std::unique_ptr<CChannel8> Flat8(uint32_t nWidth, uint32_t nHeight, uint8_t nValue);
std::unique_ptr<CChannel16> Flat16(uint32_t nWidth, uint32_t nHeight, uint16_t nValue);
// Rises from 0 at the left column to full (255 or 65535) at the right, rounded.
std::unique_ptr<CChannel8> RampX8(uint32_t nWidth, uint32_t nHeight);
std::unique_ptr<CChannel16> RampX16(uint32_t nWidth, uint32_t nHeight);
// Uniform noise over the whole range from a fixed generator (std::mt19937 bits, the same on every platform).
std::unique_ptr<CChannel8> Noise8(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed);
std::unique_ptr<CChannel16> Noise16(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed);
// A disc mask centred in the plane: 255 within dRadius - dEdge / 2 of the centre, 0 beyond dRadius + dEdge / 2,
// linear between (a hard edge for dEdge 0), the coverage of TestImages::DiscCoverage. Inside and outside swap with
// bInvert.
std::unique_ptr<CChannel8> Disc8(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge,
                                 bool bInvert = false);

// Mean of all samples.
double Mean(const CChannel8& ch);

// For EXPECT_TRUE: success when both have planes of one size and no sample differs by more than nTolerance; the
// failure message names the largest difference and where it occurs.
::testing::AssertionResult ChannelsNear(const CChannel8& chA, const CChannel8& chB, int nTolerance);
::testing::AssertionResult ChannelsNear(const CChannel16& chA, const CChannel16& chB, int nTolerance);
} // namespace TestChannels
