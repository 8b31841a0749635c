// Turning an 8-bit plane about its centre: no turn, quarter and half turns against the plane transposed and flipped,
// the bilinear blend of a turn between pixels, the size kept, and refused input.
#include "Src/Algorithm/Filters/Blur/RotateMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Lib/ImageCore/Channel.h"
#include "Tests/Common/TestChannels.h"

namespace
{
const double PI = 3.14159265358979323846;

// The plane whose pixel (x, y) is src(fx(x, y), fy(x, y)), coordinates clamped into the source.
template <class FN>
std::unique_ptr<CChannel8> Moved(const CChannel8& src, FN fnSource)
{
    auto out = std::make_unique<CChannel8>();
    out->Create(src.m_nWidth, src.m_nHeight);
    for (int y = 0; y < int(src.m_nHeight); y++)
        for (int x = 0; x < int(src.m_nWidth); x++)
        {
            int sx = x, sy = y;
            fnSource(x, y, sx, sy);
            out->Set(x, y, src.SafeGet(sx, sy));
        }
    return out;
}
} // namespace

TEST(RotateMask, NoTurnIsTheIdentity)
{
    auto src = TestChannels::Noise8(37, 29, 1);
    CChannel8 dst;
    ASSERT_TRUE(RotateMask(src.get(), &dst, 0.0));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *src, 0));
    // A full turn lands within a level of every pixel.
    ASSERT_TRUE(RotateMask(src.get(), &dst, 2 * PI));
    EXPECT_TRUE(TestChannels::ChannelsNear(dst, *src, 1));
}

TEST(RotateMask, QuarterAndHalfTurnsTransposeAndFlipThePlane)
{
    // Square planes of even and odd side, turned about (side / 2, side / 2).
    for (int n : {64, 33})
    {
        SCOPED_TRACE(testing::Message() << "side " << n);
        auto src = TestChannels::Noise8(n, n, 2);
        const int c = n / 2;
        CChannel8 dst;
        ASSERT_TRUE(RotateMask(src.get(), &dst, PI / 2));
        auto quarter = Moved(*src, [c](int x, int y, int& sx, int& sy) {
            sx = 2 * c - y;
            sy = x;
        });
        EXPECT_TRUE(TestChannels::ChannelsNear(dst, *quarter, 1));
        ASSERT_TRUE(RotateMask(src.get(), &dst, PI));
        auto half = Moved(*src, [c](int x, int y, int& sx, int& sy) {
            sx = 2 * c - x;
            sy = 2 * c - y;
        });
        EXPECT_TRUE(TestChannels::ChannelsNear(dst, *half, 1));
    }
}

TEST(RotateMask, TurnsBetweenPixelsBlendTheFourNeighbours)
{
    // A single bright pixel beside the centre of a 9 x 9 plane, turned by 45 degrees: the sample positions around it
    // fall between pixels and take a truncated share of its level.
    CChannel8 src;
    src.Create(9, 9);
    std::fill_n(src.m_pBits, src.m_nbyteSize, uint8_t(0));
    src.Set(6, 4, 200);
    CChannel8 dst;
    ASSERT_TRUE(RotateMask(&src, &dst, PI / 4));
    // Pixel (5, 5) samples (4 + cos 45 * 1 - sin 45 * 1, 4 + sin 45 * 1 + cos 45 * 1) = (4, 5.414): no share of (6, 4).
    EXPECT_EQ(dst.Get(5, 5), 0);
    // Pixel (5, 3) samples (4 + 0.707 + 0.707, 4 + 0.707 - 0.707) = (5.414, 4): 200 * 0.414 of the pixel to its right.
    EXPECT_EQ(dst.Get(5, 3), static_cast<int>(200 * (std::sqrt(2.0) - 1)));
    // The brightest result lies among the four pixels around where the bright pixel turns to: (4, 4) + (2 cos 45,
    // -2 sin 45) = (5.41, 2.59).
    int nBest = -1, xBest = 0, yBest = 0;
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            if (dst.Get(x, y) > nBest)
                nBest = dst.Get(x, y), xBest = x, yBest = y;
    EXPECT_TRUE((xBest == 5 || xBest == 6) && (yBest == 2 || yBest == 3)) << xBest << ", " << yBest;
}

TEST(RotateMask, KeepsTheSizeOfOtherShapes)
{
    auto src = TestChannels::Noise8(40, 12, 3);
    CChannel8 dst;
    ASSERT_TRUE(RotateMask(src.get(), &dst, 0.3));
    EXPECT_EQ(dst.m_nWidth, 40u);
    EXPECT_EQ(dst.m_nHeight, 12u);
}

TEST(RotateMask, RefusesMissingPlanesAndAnglesThatAreNotNumbers)
{
    auto src = TestChannels::Noise8(8, 8, 4);
    CChannel8 empty, dst;
    EXPECT_FALSE(RotateMask(nullptr, &dst, 0.0));
    EXPECT_FALSE(RotateMask(&empty, &dst, 0.0));
    EXPECT_FALSE(RotateMask(src.get(), nullptr, 0.0));
    EXPECT_FALSE(RotateMask(src.get(), src.get(), 0.0));
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(RotateMask(src.get(), &dst, d)) << d;
    // A huge but finite angle is still a turn.
    EXPECT_TRUE(RotateMask(src.get(), &dst, 1e300));
}
