// The automatic reference colour: hand-checked deviations, the whole mean with few mid-tones, the most neutral
// share otherwise.
#include "Src/Algorithm/Adjust/NeutralReference.h"

#include <gtest/gtest.h>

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
} // namespace
