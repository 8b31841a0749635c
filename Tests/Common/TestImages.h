// Tiny generated images shared by every test (flat, ramp, checker, seeded noise, a soft-edged disc) for both image
// depths, and the one compare helper that reports the maximum error and where it occurs.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace TestImages
{
// Every generator gives an opaque image unless it says otherwise; the 16-bit forms hold the same pattern on the
// 0..65535 scale.
std::unique_ptr<CHalvicImage8> Flat8(uint32_t nWidth, uint32_t nHeight, CPixel8 px);
std::unique_ptr<CHalvicImage16> Flat16(uint32_t nWidth, uint32_t nHeight, CPixel16 px);
// Red rises from 0 at the left to full at the right, green from the top to the bottom, blue falls left to right.
std::unique_ptr<CHalvicImage8> Ramp8(uint32_t nWidth, uint32_t nHeight);
std::unique_ptr<CHalvicImage16> Ramp16(uint32_t nWidth, uint32_t nHeight);
// Squares of nCell pixels alternating between pxA (top-left) and pxB.
std::unique_ptr<CHalvicImage8> Checker8(uint32_t nWidth, uint32_t nHeight, uint32_t nCell, CPixel8 pxA, CPixel8 pxB);
std::unique_ptr<CHalvicImage16> Checker16(uint32_t nWidth, uint32_t nHeight, uint32_t nCell, CPixel16 pxA,
                                          CPixel16 pxB);
// Every component uniform noise from a fixed generator (std::mt19937 bits, so the same on every platform); alpha
// noisy too when bNoisyAlpha.
std::unique_ptr<CHalvicImage8> Noise8(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, bool bNoisyAlpha = false);
std::unique_ptr<CHalvicImage16> Noise16(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, bool bNoisyAlpha = false);
// Coverage 0..1 of pixel (x, y) by the disc of Disc8/Disc16 (also for masks of that disc).
double DiscCoverage(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge, uint32_t x, uint32_t y);
// A disc centred in the image: full coverage within dRadius - dEdge / 2 of the centre, none beyond
// dRadius + dEdge / 2, linear between. Colour is pxInside over pxOutside by coverage; alpha is the coverage.
std::unique_ptr<CHalvicImage8> Disc8(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge,
                                     CPixel8 pxInside, CPixel8 pxOutside);
std::unique_ptr<CHalvicImage16> Disc16(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge,
                                       CPixel16 pxInside, CPixel16 pxOutside);

// Mean red, green and blue of a 16-bit (linear light) image in 8-bit sRGB levels: how far a filter moves a photo's
// brightness or colour balance, in the levels a viewer sees (a shift in the shadows counts as it looks).
struct MEAN_LEVELS
{
    double r = 0, g = 0, b = 0;
};
MEAN_LEVELS MeanLevels(const CHalvicImage16& img);

// Largest absolute component difference between two images and the first place where it occurs.
struct CompareResult
{
    bool bSameSize = false;
    int nMaxError = 0;
    int x = -1;          // where the largest error was found (-1 when there is none)
    int y = -1;
    char chComponent = ' ';  // 'r', 'g', 'b' or 'a'
    std::string Describe() const;
};
CompareResult Compare(const CHalvicImage8& imgA, const CHalvicImage8& imgB, bool bAlpha = true);
CompareResult Compare(const CHalvicImage16& imgA, const CHalvicImage16& imgB, bool bAlpha = true);

// For EXPECT_TRUE: success when the sizes match and no component differs by more than nTolerance; the failure
// message names the maximum error and where it occurs.
::testing::AssertionResult ImagesNear(const CHalvicImage8& imgA, const CHalvicImage8& imgB, int nTolerance,
                                      bool bAlpha = true);
::testing::AssertionResult ImagesNear(const CHalvicImage16& imgA, const CHalvicImage16& imgB, int nTolerance,
                                      bool bAlpha = true);
// Bit for bit, alpha included: ImagesNear with no tolerance.
::testing::AssertionResult SameImages(const CHalvicImage16& imgA, const CHalvicImage16& imgB);

// The peak signal-to-noise ratio of b against a over the colour channels, in dB: 0 for different sizes or empty
// images, 99 for equal ones.
double Psnr(const CHalvicImage8& imgA, const CHalvicImage8& imgB);
// A copy of the rectangle (x, y, w, h) of the image; null when it does not lie inside.
std::unique_ptr<CHalvicImage8> Crop(const CHalvicImage8& img, int x, int y, int w, int h);
} // namespace TestImages
