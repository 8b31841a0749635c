// The automatic reference colour: hand-checked deviations, the whole mean with few mid-tones, the most neutral
// share otherwise, and the reference of a picture mapped through curves found without mapping it.
#include "Src/Algorithm/Adjust/NeutralReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Tests/Common/TestImages.h"

namespace
{
TEST(NeutralReference, DeviationOfPixels)
{
    const struct
    {
        const char* szName;
        CPixel16 px;
        int nDeviation;
    } cases[] = {
        {"grey", CPixel16(20000, 20000, 20000), 0},
        // Sum 60000: chromaticities 128, 85, 42 -> (43 + 43 + 86) / 2.
        {"warm", CPixel16(30000, 20000, 10000), 86},
        {"dark: sum 38000 is no mid-tone", CPixel16(12000, 14000, 12000), 255},
        {"bright: sum 153000 is no mid-tone", CPixel16(51000, 51000, 51000), 255},
        // Sum 38001: red alone gives chromaticities 256, 0, 0 -> 512 / 2, capped.
        {"pure red", CPixel16(38001, 0, 0), 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(NeutralDeviation(c.px), c.nDeviation);
    }
}

TEST(NeutralReference, FewMidtonesGiveTheMeanOfThePicture)
{
    // 12 mid-tone pixels are too few: the reference is the mean of all 100 pixels.
    auto img = TestImages::Flat16(10, 10, CPixel16(1000, 2000, 3000));
    for (int i = 0; i < 12; i++)
        img->m_pBits[i] = CPixel16(30000, 20000, 10000);
    CPixel16 ref(0, 0, 0, 4321);
    ASSERT_TRUE(FindNeutralReference(*img, ref));
    EXPECT_EQ(ref, CPixel16((12 * 30000 + 88 * 1000) / 100, (12 * 20000 + 88 * 2000) / 100,
                            (12 * 10000 + 88 * 3000) / 100, 4321));
}

TEST(NeutralReference, TheMostNeutralSixthMakesTheReference)
{
    // 60 grey pixels and 240 warm ones: the sixth (50) is reached within deviation 0, so the reference is the mean
    // of the pixels of deviation up to 1: the greys alone.
    auto img = TestImages::Flat16(30, 10, CPixel16(30000, 20000, 10000));
    for (int i = 0; i < 60; i++)
        img->m_pBits[i * 5] = CPixel16(21000, 21000, 21000);
    CPixel16 ref;
    ASSERT_TRUE(FindNeutralReference(*img, ref));
    EXPECT_EQ(ref, CPixel16(21000, 21000, 21000, 0));
    CHalvicImage16 empty;
    EXPECT_FALSE(FindNeutralReference(empty, ref));
}

TEST(NeutralReference, ThroughCurvesItIsTheReferenceOfTheMappedPicture)
{
    // Large enough for strips, with curves that move colours in and out of the mid-tones and towards grey.
    auto img = TestImages::Noise16(1100, 900, 31, /*bNoisyAlpha=*/true);
    std::vector<uint16_t> rgCurves(3 * 65536);
    for (int v = 0; v < 65536; v++)
    {
        rgCurves[v] = static_cast<uint16_t>(v / 2 + 12000);                      // blue
        rgCurves[65536 + v] = static_cast<uint16_t>(65535 - v);                  // green
        rgCurves[2 * 65536 + v] = static_cast<uint16_t>((v * int64_t(v)) >> 16); // red
    }
    const CHANNEL_CURVES curves{rgCurves.data(), rgCurves.data() + 65536, rgCurves.data() + 2 * 65536};
    CHalvicImage16 mapped;
    ASSERT_TRUE(mapped.DuplicateFrom(img.get()));
    MapCurveRows(*img, mapped, curves, 0, int(img->m_nHeight));
    CPixel16 want(0, 0, 0, 77), got(0, 0, 0, 77);
    ASSERT_TRUE(FindNeutralReference(mapped, want));
    ASSERT_TRUE(FindNeutralReference(*img, curves, got));
    EXPECT_EQ(got, want);
    // A missing table is refused, the reference untouched.
    CPixel16 untouched(1, 2, 3, 4);
    EXPECT_FALSE(FindNeutralReference(*img, CHANNEL_CURVES{rgCurves.data(), nullptr, rgCurves.data()}, untouched));
    EXPECT_EQ(untouched, CPixel16(1, 2, 3, 4));
}
} // namespace

namespace
{
// The deviation written with integer division only.
int PlainDeviation(int r, int g, int b)
{
    const int s = r + g + b;
    if (s <= 38000 || s >= 153000)
        return 255;
    const int cr = r * 256 / s, cg = g * 256 / s, cb = b * 256 / s;
    return std::min((std::abs(cr - cg) + std::abs(cg - cb) + std::abs(cb - cr)) / 2, 255);
}

TEST(NeutralReference, DeviationEqualsIntegerQuotients)
{
    // Seeded sweep over mid-tones, plus pixels whose quotients are exact integers (r * 256 divisible by the sum).
    uint32_t nState = 7;
    for (int i = 0; i < 200000; i++)
    {
        nState = nState * 1664525u + 1013904223u;
        const int r = static_cast<int>(nState >> 16);
        nState = nState * 1664525u + 1013904223u;
        const int g = static_cast<int>(nState >> 16);
        nState = nState * 1664525u + 1013904223u;
        const int b = static_cast<int>(nState >> 16);
        ASSERT_EQ(NeutralDeviation(CPixel16(r, g, b)), PlainDeviation(r, g, b)) << r << " " << g << " " << b;
    }
    for (int s = 38001; s < 153000; s += 97)
        for (int k : {1, 64, 100, 128, 200, 255})
        {
            const int r = s * k / 256;
            if (r * 256 != s * k || r > 65535 || s - r > 2 * 65535)
                continue;
            const int g = (s - r) / 2, b = s - r - g;
            if (g > 65535 || b > 65535)
                continue;
            ASSERT_EQ(NeutralDeviation(CPixel16(r, g, b)), PlainDeviation(r, g, b)) << r << " " << g << " " << b;
        }
}
} // namespace
