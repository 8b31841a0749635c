// The hand-over colour: the sRGB curves on 16-bit values, the primaries' matrices, and the row converters giving the
// same numbers as the single-value functions.
#include "Lib/ImageCore/HandOver/HandOverColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
TEST(HandOverColor, BlackAndWhiteAndGreysComeBackUnchanged)
{
    EXPECT_EQ(65535, GammaToLine(65535));
    EXPECT_EQ(65535, LineToGamma(65535));
    EXPECT_EQ(0, GammaToLine(0));
    EXPECT_EQ(0, LineToGamma(0));
    for (uint16_t v : {uint16_t(0), uint16_t(65535)})
    {
        const CPixel16 px = GammaToWorking16(v, v, v, 1234);
        EXPECT_EQ(CPixel16(v, v, v, 1234), px);
        EXPECT_EQ(CPixel16(v, v, v, 1234), aRGBToGamma16(px));
    }
    // Middle grey: the curves' known values (0.5 encoded is 0.2140 linear).
    EXPECT_NEAR(0.21404 * 65535, GammaToLine(32768), 2.0);
    EXPECT_NEAR(32768, LineToGamma(GammaToLine(32768)), 4.0);
}

TEST(HandOverColor, CurvesFollowTheirFormulasWithTruncation)
{
    // Below the toe both curves are straight lines; results are truncated, never rounded up.
    EXPECT_EQ(uint16_t(100 / 12.92), GammaToLine(100));
    EXPECT_EQ(uint16_t(100 * 12.92), LineToGamma(100));
    const double x = 40000 / 65535.0;
    EXPECT_EQ(uint16_t(std::pow((x + 0.055) / 1.055, 2.4) * 65535), GammaToLine(40000));
    EXPECT_EQ(uint16_t((1.055 * std::pow(x, 1 / 2.4) - 0.055) * 65535), LineToGamma(40000));
}

TEST(HandOverColor, PrimariesMoveOnlyRedAndBlue)
{
    // Pure sRGB red, in Adobe primaries, is less saturated: red drops, green stays 0.
    const CPixel16 red = GammaToWorking16(65535, 0, 0, 65535);
    EXPECT_EQ(uint16_t(0.715146 * 65535), red.r);
    EXPECT_EQ(0, red.g);
    EXPECT_EQ(0, red.b);
    // Back: red + 0.39832 (red - green), clamped at the top.
    const CPixel16 back = aRGBToGamma16(CPixel16(50000, 10000, 20000, 77));
    EXPECT_EQ(LineToGamma(uint16_t(50000 + 0.39832 * 40000 > 65535 ? 65535 : 50000 + 0.39832 * 40000)), back.r);
    EXPECT_EQ(LineToGamma(10000), back.g);
    EXPECT_EQ(LineToGamma(uint16_t(20000 + 0.0429289 * 10000)), back.b);
    EXPECT_EQ(77, back.a) << "alpha passes unchanged";
}

TEST(HandOverColor, RoundTripStaysCloseAndEightBitHostsComeBackExactly)
{
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> any(0, 65535);
    int nWorstBright = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const uint16_t r = uint16_t(any(rng)), g = uint16_t(any(rng)), b = uint16_t(any(rng));
        const CPixel16 back = aRGBToGamma16(GammaToWorking16(r, g, b, 65535));
        // The working colour is 16-bit linear and every stage truncates: in the shadows one linear step spans several
        // encoded steps, and the two matrices and two curves each drop up to a step. Where every channel is at least
        // middle grey the round trip stays within 4 steps of 65535.
        if (r >= 32768 && g >= 32768 && b >= 32768)
            nWorstBright = std::max({nWorstBright, std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)});
        // Everywhere it stays within 1/256 of the range (one 8-bit level).
        ASSERT_LE(std::abs(back.r - r), 256) << r << " " << g << " " << b;
        ASSERT_LE(std::abs(back.g - g), 256);
        ASSERT_LE(std::abs(back.b - b), 256);
    }
    EXPECT_LE(nWorstBright, 4);
    // An 8-bit host sends v * 257 and takes the result back to 8 bits by rounding: every grey comes back exactly.
    for (int v = 0; v < 256; ++v)
    {
        const uint16_t s = uint16_t(v * 257);
        const CPixel16 back = aRGBToGamma16(GammaToWorking16(s, s, s, 65535));
        EXPECT_EQ(v, (back.r + 128) / 257) << v;
        EXPECT_EQ(v, (back.b + 128) / 257) << v;
    }
}

TEST(HandOverColor, RowConvertersMatchTheSingleValueFunctions)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(0, 65535);
    for (int nPlanes : {3, 4})
    {
        std::vector<uint16_t> rgIn(size_t(64 * nPlanes));
        for (auto& v : rgIn)
            v = uint16_t(any(rng));
        std::vector<CPixel16> rgWork(64);
        HandOverRowToWorking(rgIn.data(), nPlanes, rgWork.data(), 64);
        std::vector<uint16_t> rgOut(64 * 4);
        WorkingRowToHandOver(rgWork.data(), rgOut.data(), 64);
        for (int i = 0; i < 64; ++i)
        {
            const uint16_t* p = &rgIn[size_t(i * nPlanes)];
            const CPixel16 expect = GammaToWorking16(p[0], p[1], p[2], nPlanes == 4 ? p[3] : 65535);
            ASSERT_EQ(expect, rgWork[size_t(i)]);
            const CPixel16 out = aRGBToGamma16(expect);
            ASSERT_EQ(out.r, rgOut[size_t(i * 4)]);
            ASSERT_EQ(out.g, rgOut[size_t(i * 4 + 1)]);
            ASSERT_EQ(out.b, rgOut[size_t(i * 4 + 2)]);
            ASSERT_EQ(out.a, rgOut[size_t(i * 4 + 3)]);
        }
    }
}
} // namespace
