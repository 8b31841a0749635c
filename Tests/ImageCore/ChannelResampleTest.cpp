// Channel resamplers: the bilinear resampler's pinned 8-bit quirks and limits, the area shrink's mean, the level
// reduction's block means.
#include "Lib/ImageCore/Channel.h"

#include "Tests/Common/TestChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The bilinear rule written out per sample: position i * (s - 1) / (d - 1) split into index and 8-bit fraction,
// weights 255 - f and f, the two row products shifted apart; the channel's last row blends horizontally only and
// its last sample takes the pair of the sample before it.
uint8_t ReferenceBilinear(const CChannel8& src, int i, int j, int nDstW, int nDstH, int x0, int y0, int sw, int sh)
{
    const int X = i * (sw - 1) / (nDstW - 1);
    const int FX = i * (sw - 1) * 256 / (nDstW - 1) - X * 256;
    const int Y = j * (sh - 1) / (nDstH - 1);
    const int FY = j * (sh - 1) * 256 / (nDstH - 1) - Y * 256;
    const int r = y0 + Y;
    const int nLastX = static_cast<int>(src.m_nWidth) - 1;
    if (r + 1 == static_cast<int>(src.m_nHeight))
    {
        const int nPairX = i < nDstW - 1 ? X : (nDstW - 2) * (sw - 1) / (nDstW - 1);
        const int a = src.Get(x0 + nPairX, r);
        const int b = src.Get(std::min(x0 + nPairX + 1, nLastX), r);
        return static_cast<uint8_t>(((b * FX + a * (255 - FX)) * (255 - FY)) >> 16);
    }
    const int c0 = x0 + X, c1 = std::min(x0 + X + 1, nLastX);
    const int a = src.Get(c0, r), b = src.Get(c1, r), c = src.Get(c1, r + 1), d = src.Get(c0, r + 1);
    return static_cast<uint8_t>((((b * FX + a * (255 - FX)) * (255 - FY)) >> 16) +
                                (((c * FX + d * (255 - FX)) * FY) >> 16));
}

// Block mean (truncated) of [x0, x1) x [y0, y1).
int BlockMean(const CChannel8& ch, int x0, int y0, int x1, int y1)
{
    int nSum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            nSum += ch.Get(x, y);
    return nSum / ((x1 - x0) * (y1 - y0));
}
} // namespace

TEST(ChannelFastResample, FullPlaneComesOutBiasedDown)
{
    auto pFull = TestChannels::Flat8(6, 5, 255);
    CChannel8 ch;
    // Same size: every fraction is 0, so each sample is 255 * 255 * 255 >> 16.
    ASSERT_TRUE(ChannelFastResample(pFull.get(), &ch, 6, 5, 0, 0, -1, -1));
    EXPECT_TRUE(TestChannels::ChannelsNear(ch, *TestChannels::Flat8(6, 5, 253), 0));
    // Enlarged: rows with a fraction give 252 or 253.
    ASSERT_TRUE(ChannelFastResample(pFull.get(), &ch, 17, 13, 0, 0, -1, -1));
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        ASSERT_TRUE(ch.m_pBits[i] == 252 || ch.m_pBits[i] == 253) << i << ": " << int(ch.m_pBits[i]);
}

TEST(ChannelFastResample, TwoByTwoToThreeByThreeHandChecked)
{
    CChannel8 src;
    ASSERT_TRUE(src.Create(2, 2));
    src.Set(0, 0, 0);
    src.Set(1, 0, 255);
    src.Set(0, 1, 0);
    src.Set(1, 1, 255);
    CChannel8 ch;
    ASSERT_TRUE(ChannelFastResample(&src, &ch, 3, 3, 0, 0, -1, -1));
    // Middle column: fraction 128: (255 * 128 * 255) >> 16 = 127; in the middle row each half truncates to 63.
    // The last sample of the last row takes the pair of the column before it with fraction 0, so it reads 0.
    const uint8_t rgExpected[3][3] = {{0, 127, 253}, {0, 126, 253}, {0, 127, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ch.Get(x, y), rgExpected[y][x]) << x << ", " << y;
}

TEST(ChannelFastResample, MatchesTheRuleWrittenOutForEnlargementsReductionsAndWindows)
{
    auto pSrc = TestChannels::Noise8(23, 17, /*nSeed=*/11);
    struct Case
    {
        int nDstW, nDstH, x, y, sw, sh;
    } rgCases[] = {
        {23, 17, 0, 0, -1, -1}, {50, 41, 0, 0, -1, -1}, {7, 5, 0, 0, -1, -1}, {40, 3, 0, 0, -1, -1},
        {9, 9, 4, 3, 10, 8},    {31, 12, 5, 6, -1, -1}, {2, 2, 0, 0, 1, 1},   {5, 4, 22, 16, 1, 1},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nDstW << "x" << c.nDstH << " window " << c.x << "," << c.y << " "
                                          << c.sw << "x" << c.sh);
        CChannel8 ch;
        ASSERT_TRUE(ChannelFastResample(pSrc.get(), &ch, c.nDstW, c.nDstH, c.x, c.y, c.sw, c.sh));
        const int sw = c.sw == -1 ? 23 - c.x : c.sw;
        const int sh = c.sh == -1 ? 17 - c.y : c.sh;
        for (int j = 0; j < c.nDstH; ++j)
            for (int i = 0; i < c.nDstW; ++i)
                ASSERT_EQ(ch.Get(i, j), ReferenceBilinear(*pSrc, i, j, c.nDstW, c.nDstH, c.x, c.y, sw, sh))
                    << i << ", " << j;
    }
}

TEST(ChannelFastResample, RefusesSizesOutsideItsTablesAndWindowsOutsideTheSource)
{
    auto pSrc = TestChannels::Noise8(8, 6, /*nSeed=*/2);
    struct Case
    {
        const char* szName;
        int nDstW, nDstH, x, y, sw, sh;
    } rgCases[] = {
        {"width 1", 1, 4, 0, 0, -1, -1},
        {"height 1", 4, 1, 0, 0, -1, -1},
        {"width 0", 0, 4, 0, 0, -1, -1},
        {"width over the table", CHANNEL_RESAMPLE_MAX + 1, 2, 0, 0, -1, -1},
        {"height over the table", 2, CHANNEL_RESAMPLE_MAX + 1, 0, 0, -1, -1},
        {"negative origin", 4, 4, -1, 0, 4, 4},
        {"window past the right", 4, 4, 5, 0, 4, 4},
        {"window past the bottom", 4, 4, 0, 3, 4, 4},
        {"empty window", 4, 4, 8, 0, -1, -1},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDst = TestChannels::Flat8(3, 3, 42);
        EXPECT_FALSE(ChannelFastResample(pSrc.get(), pDst.get(), c.nDstW, c.nDstH, c.x, c.y, c.sw, c.sh));
        EXPECT_TRUE(TestChannels::ChannelsNear(*pDst, *TestChannels::Flat8(3, 3, 42), 0)); // untouched
    }
    CChannel8 chEmpty, ch;
    EXPECT_FALSE(ChannelFastResample(&chEmpty, &ch, 4, 4, 0, 0, -1, -1));
    EXPECT_FALSE(ChannelFastResample(pSrc.get(), pSrc.get(), 4, 4, 0, 0, -1, -1));
    // The largest size the tables hold works.
    EXPECT_TRUE(ChannelFastResample(pSrc.get(), &ch, CHANNEL_RESAMPLE_MAX, 2, 0, 0, -1, -1));
}

TEST(ChannelHighResolutionShrink, PreservesTheMeanOnRandomPlanes)
{
    struct Case
    {
        uint32_t nSrcW, nSrcH;
        int nDstW, nDstH;
    } rgCases[] = {{97, 61, 13, 7}, {640, 480, 100, 75}, {1000, 3, 7, 1}, {333, 257, 333, 1}, {50, 50, 1, 1},
                   {301, 199, 150, 99}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nSrcW << "x" << c.nSrcH << " -> " << c.nDstW << "x" << c.nDstH);
        auto pSrc = TestChannels::Noise8(c.nSrcW, c.nSrcH, /*nSeed=*/c.nSrcW);
        CChannel8 ch;
        ASSERT_TRUE(ChannelHighResolutionShrink(pSrc.get(), &ch, c.nDstW, c.nDstH, 0, 0, c.nSrcW, c.nSrcH));
        ASSERT_EQ(ch.m_nWidth, uint32_t(c.nDstW));
        ASSERT_EQ(ch.m_nHeight, uint32_t(c.nDstH));
        // Each output truncates its mean, and the normaliser is the nominal cell area: within 1 level overall.
        EXPECT_NEAR(TestChannels::Mean(ch), TestChannels::Mean(*pSrc), 1.0);
    }
}

TEST(ChannelHighResolutionShrink, IntegerRatiosGiveExactBlockMeansAndOneToOneCopies)
{
    auto pSrc = TestChannels::Noise8(40, 30, /*nSeed=*/6);
    CChannel8 ch;
    ASSERT_TRUE(ChannelHighResolutionShrink(pSrc.get(), &ch, 40, 30, 0, 0, 40, 30));
    EXPECT_TRUE(TestChannels::ChannelsNear(ch, *pSrc, 0));
    ASSERT_TRUE(ChannelHighResolutionShrink(pSrc.get(), &ch, 10, 10, 0, 0, 40, 30));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(ch.Get(x, y), BlockMean(*pSrc, x * 4, y * 3, x * 4 + 4, y * 3 + 3)) << x << ", " << y;
    // A window at the origin smaller than the channel.
    ASSERT_TRUE(ChannelHighResolutionShrink(pSrc.get(), &ch, 5, 5, 0, 0, 10, 10));
    EXPECT_EQ(ch.Get(4, 4), BlockMean(*pSrc, 8, 8, 10, 10));
}

TEST(ChannelHighResolutionShrink, RefusesEnlargementsAndWindowsOutsideTheSource)
{
    auto pSrc = TestChannels::Noise8(20, 10, /*nSeed=*/1);
    CChannel8 ch;
    EXPECT_FALSE(ChannelHighResolutionShrink(pSrc.get(), &ch, 21, 5, 0, 0, 20, 10));
    EXPECT_FALSE(ChannelHighResolutionShrink(pSrc.get(), &ch, 5, 11, 0, 0, 20, 10));
    EXPECT_FALSE(ChannelHighResolutionShrink(pSrc.get(), &ch, 0, 5, 0, 0, 20, 10));
    EXPECT_FALSE(ChannelHighResolutionShrink(pSrc.get(), &ch, 5, 5, 0, 0, 21, 10));
    EXPECT_FALSE(ChannelHighResolutionShrink(pSrc.get(), pSrc.get(), 5, 5, 0, 0, 20, 10));
    CChannel8 chEmpty;
    EXPECT_FALSE(ChannelHighResolutionShrink(&chEmpty, &ch, 1, 1, 0, 0, 1, 1));
}

TEST(ChannelLevelResample, FiveByFiveByTwo)
{
    CChannel8 src;
    ASSERT_TRUE(src.Create(5, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            src.Set(x, y, static_cast<uint8_t>(10 * y + x));
    CChannel8 ch;
    ASSERT_TRUE(ChannelLevelResample(&src, &ch, 2, /*bRoundUp=*/false));
    ASSERT_EQ(ch.m_nWidth, 2u);
    ASSERT_EQ(ch.m_nHeight, 2u);
    const uint8_t rgFloor[2][2] = {{5, 7}, {25, 27}}; // means 5.5, 7.5, 25.5, 27.5 truncated
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(ch.Get(x, y), rgFloor[y][x]) << x << ", " << y;

    ASSERT_TRUE(ChannelLevelResample(&src, &ch, 2, /*bRoundUp=*/true));
    ASSERT_EQ(ch.m_nWidth, 3u);
    ASSERT_EQ(ch.m_nHeight, 3u);
    // The last column and row average the 2 x 1, 1 x 2 and 1 x 1 samples that remain.
    const uint8_t rgCeil[3][3] = {{5, 7, 9}, {25, 27, 29}, {40, 42, 44}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ch.Get(x, y), rgCeil[y][x]) << x << ", " << y;

    for (int n : {1, 0, -3})
    {
        ASSERT_TRUE(ChannelLevelResample(&src, &ch, n, false)) << n;
        EXPECT_TRUE(TestChannels::ChannelsNear(ch, src, 0)) << n;
    }
    // A factor beyond the plane averages all of it into one sample.
    ASSERT_TRUE(ChannelLevelResample(&src, &ch, 1000, false));
    EXPECT_EQ(ch.m_nbyteSize, 1u);
    EXPECT_EQ(ch.Get(0, 0), 22);
    CChannel8 chEmpty;
    EXPECT_FALSE(ChannelLevelResample(&chEmpty, &ch, 2, false));
}
