// GetSample: the pixel under the point for radii below 2, the mean over the disc against a sum written out here,
// positions outside the image counted as transparent black, and all 0 when the mean alpha is 0 or the image is empty.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Src/Brush/PixelSample.h"

namespace
{
// A 20 x 10 picture whose pixel (x, y) has red 1000 x, green 1000 y, blue 7 and alpha 65535.
void Ramp(CHalvicImage16& img)
{
    ASSERT_TRUE(img.Create(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            *img.GetBuffer(x, y) = CPixel16(uint16_t(1000 * x), uint16_t(1000 * y), 7, 65535);
}

bool Same(const CPixel16& a, const CPixel16& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Describe(const CPixel16& p)
{
    return "(r " + std::to_string(p.r) + ", g " + std::to_string(p.g) + ", b " + std::to_string(p.b) + ", a " +
           std::to_string(p.a) + ")";
}
} // namespace

TEST(GetSampleTest, ARadiusBelowOneCountsAsOneAndGivesThePixelUnderThePoint)
{
    CHalvicImage16 img;
    Ramp(img);
    for (int r : {-5, 0, 1})
    {
        SCOPED_TRACE(r);
        const CPixel16 px = GetSample(img, wxPoint(7, 3), r);
        EXPECT_TRUE(Same(CPixel16(7000, 3000, 7, 65535), px)) << Describe(px);
    }
}

TEST(GetSampleTest, TheMeanRunsOverThePixelsCloserThanTheRadius)
{
    CHalvicImage16 img;
    Ramp(img);
    // Radius 2 at (7, 3): the point, its four neighbours and the diagonals (1.41 < 2): a 3 x 3 block. Radius 3: the
    // whole 5 x 5 block (its corners lie at 2.83 < 3), while (3, 0) at exactly 3 is out.
    const struct
    {
        int r;
        int nCount;
    } rgCases[] = {{2, 9}, {3, 25}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.r);
        uint64_t nR = 0, nG = 0, nCount = 0;
        for (int dy = -c.r; dy <= c.r; ++dy)
            for (int dx = -c.r; dx <= c.r; ++dx)
                if (dx * dx + dy * dy < c.r * c.r)
                {
                    nR += 1000 * (7 + dx);
                    nG += 1000 * (3 + dy);
                    ++nCount;
                }
        ASSERT_EQ(uint64_t(c.nCount), nCount);
        const CPixel16 px = GetSample(img, wxPoint(7, 3), c.r);
        EXPECT_TRUE(Same(CPixel16(uint16_t((nR + nCount / 2) / nCount), uint16_t((nG + nCount / 2) / nCount), 7, 65535),
                         px))
            << Describe(px);
    }
}

TEST(GetSampleTest, PositionsOutsideTheImageCountAsTransparentBlack)
{
    CHalvicImage16 img;
    Ramp(img);
    // At the corner (0, 0) with radius 2: 4 of the 9 positions lie on the image: (0,0), (1,0), (0,1), (1,1).
    const CPixel16 px = GetSample(img, wxPoint(0, 0), 2);
    const auto mean = [](uint64_t nSum) { return uint16_t((nSum + 4) / 9); };
    EXPECT_TRUE(Same(CPixel16(mean(2000), mean(2000), mean(4 * 7), mean(4 * 65535)), px)) << Describe(px);
    // Wholly outside: nothing.
    EXPECT_TRUE(Same(CPixel16(0, 0, 0, 0), GetSample(img, wxPoint(-10, 40), 3)));
}

TEST(GetSampleTest, AMeanAlphaOfZeroGivesAllZero)
{
    CHalvicImage16 img;
    Ramp(img);
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        img.m_pBits[i].a = 0;
    EXPECT_TRUE(Same(CPixel16(0, 0, 0, 0), GetSample(img, wxPoint(7, 3), 3)));
    // One faint pixel among 25 still rounds to a mean of 0.
    img.GetBuffer(7, 3)->a = 10;
    EXPECT_TRUE(Same(CPixel16(0, 0, 0, 0), GetSample(img, wxPoint(7, 3), 3)));
    // An empty image gives nothing.
    EXPECT_TRUE(Same(CPixel16(0, 0, 0, 0), GetSample(CHalvicImage16(), wxPoint(0, 0), 5)));
}
