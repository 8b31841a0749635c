// The shared generated images and the compare helper that every image test leans on.
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

// Checks the generated test images at hand-picked pixels, and the compare helper on two equal
// noise images after known changes to one of them.
TEST(TestImages, CompareReportsTheLargestErrorAndWhere)
{
    auto pA = TestImages::Noise8(9, 7, /*nSeed=*/2, /*bNoisyAlpha=*/true);
    auto pB = TestImages::Noise8(9, 7, /*nSeed=*/2, /*bNoisyAlpha=*/true);
    EXPECT_TRUE(TestImages::ImagesNear(*pA, *pB, 0)); // the same seed gives the same image
    CPixel8* p = pB->GetBuffer(6, 4);
    // Stepping toward mid-range keeps the change at exactly 9 without wrapping: 127 becomes 136,
    // 128 becomes 119.
    p->g = static_cast<uint8_t>(p->g < 128 ? p->g + 9 : p->g - 9);
    // A smaller error of 1 at an earlier position: reporting the first or last-checked difference
    // instead of the largest could not pass by luck here.
    pB->GetBuffer(1, 1)->a ^= 1;
    const TestImages::CompareResult res = TestImages::Compare(*pA, *pB);
    EXPECT_EQ(res.nMaxError, 9);
    EXPECT_EQ(res.x, 6);
    EXPECT_EQ(res.y, 4);
    EXPECT_EQ(res.chComponent, 'g');
    EXPECT_FALSE(TestImages::ImagesNear(*pA, *pB, 8));
    EXPECT_TRUE(TestImages::ImagesNear(*pA, *pB, 9));

    // 7 x 9 holds the same 63 pixels as 9 x 7, so matching pixel counts must not pass for matching
    // sizes.
    auto pOther = TestImages::Noise8(7, 9, /*nSeed=*/2);
    EXPECT_FALSE(TestImages::Compare(*pA, *pOther).bSameSize);
    // No 8-bit difference exceeds 255, so only the size mismatch can fail this.
    EXPECT_FALSE(TestImages::ImagesNear(*pA, *pOther, 255));
}

TEST(TestImages, GeneratorsHoldTheirPatterns)
{
    auto pRamp = TestImages::Ramp16(5, 3);
    EXPECT_EQ(pRamp->GetPixel(0, 0), CPixel16(0, 0, 65535));
    EXPECT_EQ(pRamp->GetPixel(4, 2), CPixel16(65535, 65535, 0));

    auto pChecker = TestImages::Checker8(4, 4, /*nCell=*/2, CPixel8(255, 0, 0, 255), CPixel8(0, 0, 255, 255));
    // Cell indices x / 2 + y / 2 decide the colour: (1, 1) gives 0, (2, 1) gives 1, (2, 2) gives
    // 2, and even sums take the first colour.
    EXPECT_EQ(pChecker->GetPixel(1, 1), CPixel8(255, 0, 0, 255));
    EXPECT_EQ(pChecker->GetPixel(2, 1), CPixel8(0, 0, 255, 255));
    EXPECT_EQ(pChecker->GetPixel(2, 2), CPixel8(255, 0, 0, 255));

    auto pDisc = TestImages::Disc8(21, 21, /*dRadius=*/6, /*dEdge=*/2, CPixel8(255, 255, 255, 255),
                                   CPixel8(0, 0, 0, 255));
    EXPECT_EQ(pDisc->GetPixel(10, 10), CPixel8(255, 255, 255, 255));
    // The corner lies about 14.1 from the centre (10, 10), well beyond the edge, and is
    // transparent although both colours passed are opaque.
    EXPECT_EQ(pDisc->GetPixel(0, 0), CPixel8(0, 0, 0, 0));
    EXPECT_EQ(pDisc->GetPixel(16, 10).a, 128); // on the radius: half covered
    EXPECT_DOUBLE_EQ(TestImages::DiscCoverage(21, 21, 6, 2, 16, 10), 0.5);

    auto pNoise = TestImages::Noise16(8, 8, /*nSeed=*/3);
    EXPECT_EQ(pNoise->GetPixel(5, 5).a, 65535);
    // Differing neighbours rule out a flat fill.
    EXPECT_NE(pNoise->GetPixel(5, 5), pNoise->GetPixel(6, 5));
}
