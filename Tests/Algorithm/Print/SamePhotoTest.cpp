// The same-scene test: half-mean differences decide, overall brightness does not, and sizes must match.
#include "Src/Algorithm/Print/SamePhoto.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace
{
// A grey image whose level at (x, y) is fnLevel(x, y); grey pixels have GetGray2 equal to their level.
using LevelFunction = std::function<int(uint32_t, uint32_t)>;
// The level function is called once per pixel, row by row, before this returns, so a lambda may
// capture the caller's locals by reference.
std::unique_ptr<CHalvicImage8> GreyImage(uint32_t w, uint32_t h, const LevelFunction& fnLevel)
{
    auto pImage = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(pImage->Create(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // The cast wraps modulo 256, so a level function has to stay within 0..255: a level of
            // 256 would silently become black and change the half means.
            const auto v = static_cast<uint8_t>(fnLevel(x, y));
            pImage->PutPixel(int(x), int(y), CPixel8(v, v, v, 255));
        }
    return pImage;
}

// Green stands for the grey level because GreyImage writes the same value to all three colours; on
// a coloured image this would not be its grey.
int LevelAt(const CHalvicImage8& image, uint32_t x, uint32_t y)
{
    return image.GetPixel(int(x), int(y)).g;
}

// Left half at nBase + nFirstMinusSecond, right half at nBase (bVertical: top and bottom instead).
std::unique_ptr<CHalvicImage8> TwoHalves(int nBase, int nFirstMinusSecond, bool bVertical)
{
    // Both sizes are even, so the halves split exactly at 20 columns or 15 rows and no middle line
    // takes part.
    const uint32_t w = 40, h = 30;
    return GreyImage(w, h, [=](uint32_t x, uint32_t y) {
        const bool bFirst = bVertical ? y < h / 2 : x < w / 2;
        return bFirst ? nBase + nFirstMinusSecond : nBase;
    });
}

// One row of the table: the two half differences are compared with each other, so 10 against -6 is
// a distance of 16 and still the same scene.
struct HalvesCase
{
    int nFirst;    // first shot: first half minus second half
    int nSecond;   // second shot: the same
    bool bSame;
};

void PrintTo(const HalvesCase& c, std::ostream* pOut)
{
    *pOut << c.nFirst << " against " << c.nSecond;
}
} // namespace

class SamePhotoHalves : public ::testing::TestWithParam<HalvesCase>
{
};

// Each axis on its own: a difference of 16 between the shots' half differences passes, 17 fails; a half much
// brighter in one shot while the other is brighter on the opposite side never passes.
TEST_P(SamePhotoHalves, DifferenceOfHalfDifferencesDecides)
{
    const HalvesCase& c = GetParam();
    CSamePhoto test;
    // Only the axis under test carries a difference; along the other one both halves have equal
    // means, so the verdict comes from a single axis.
    for (bool bVertical : {false, true})
    {
        // The bases 100 and 60 keep the shots 40 levels apart overall, so a test that compared
        // plain brightness would fail the rows expected to pass.
        auto pFirst = TwoHalves(100, c.nFirst, bVertical);
        auto pSecond = TwoHalves(60, c.nSecond, bVertical);
        EXPECT_EQ(c.bSame, test.IsSamePhoto(pFirst.get(), pSecond.get(), false))
            << (bVertical ? "top-bottom " : "left-right ") << c.nFirst << " against " << c.nSecond;
        // Swapping the arguments must not change the verdict, which catches a distance taken
        // without its absolute value.
        EXPECT_EQ(c.bSame, test.IsSamePhoto(pSecond.get(), pFirst.get(), false));
    }
}

// The pairs sit on both sides of the limit with either sign. 40 against 30 passes although both
// shots are strongly lopsided, since only the distance of 10 counts.
INSTANTIATE_TEST_SUITE_P(Thresholds, SamePhotoHalves,
                         ::testing::Values(HalvesCase{10, -6, true}, HalvesCase{10, -7, false},
                                           HalvesCase{-10, 6, true}, HalvesCase{-10, 7, false},
                                           HalvesCase{0, 16, true}, HalvesCase{0, 17, false},
                                           HalvesCase{40, 30, true}, HalvesCase{33, -1, false},
                                           HalvesCase{0, 0, true}));

TEST(SamePhoto, MirrorFailsFromNineLevelsBetweenTheHalves)
{
    CSamePhoto test;
    for (int nGap : {8, 9, 30})
    {
        // The y % 7 texture is the same in every column, so it adds equally to the left and right
        // means and leaves nGap as their exact difference.
        auto pImage = GreyImage(48, 32, [&](uint32_t x, uint32_t y) { return 80 + int(y % 7) + (x < 24 ? nGap : 0); });
        // Mirroring turns a left-right difference of nGap into -nGap, so the distance is twice the
        // gap: 8 gives 16 and passes, 9 gives 18 and fails.
        auto pMirror = GreyImage(48, 32, [&](uint32_t x, uint32_t y) { return LevelAt(*pImage, 47 - x, y); });
        EXPECT_EQ(nGap < 9, test.IsSamePhoto(pImage.get(), pMirror.get(), false)) << "gap " << nGap;
    }
}

TEST(SamePhoto, UniformBrighteningChangesNothing)
{
    CSamePhoto test;
    auto pScene = GreyImage(64, 48, [](uint32_t x, uint32_t y) { return 20 + int((x * 7 + y * 13) % 150); });
    auto pOther = GreyImage(64, 48, [](uint32_t x, uint32_t y) { return 20 + int(x + (y < 24 ? 60 : 0)); });
    // These two verdicts are the baseline; the loop below shows only that a shift keeps them, so
    // it means nothing if either is wrong.
    ASSERT_TRUE(test.IsSamePhoto(pScene.get(), pScene.get(), false));
    ASSERT_FALSE(test.IsSamePhoto(pScene.get(), pOther.get(), false));
    // The scene's levels lie in 20..169, so these shifts keep them within 0..254. A larger shift
    // either way would wrap in GreyImage and alter the half differences.
    for (int nShift : {-20, 1, 35, 85})
    {
        auto pShifted = GreyImage(64, 48, [&](uint32_t x, uint32_t y) { return LevelAt(*pScene, x, y) + nShift; });
        auto pOtherShifted = GreyImage(64, 48, [&](uint32_t x, uint32_t y) { return LevelAt(*pOther, x, y) + nShift; });
        EXPECT_TRUE(test.IsSamePhoto(pScene.get(), pShifted.get(), false)) << nShift;
        EXPECT_FALSE(test.IsSamePhoto(pScene.get(), pOtherShifted.get(), false)) << nShift;
    }
}

TEST(SamePhoto, SizesMustMatchEvenForTheSizeOnlyTest)
{
    CSamePhoto test;
    // All three flat images share one grey, so their content would match and only the size can
    // refuse them. The wide and tall ones even have equal pixel counts.
    auto pWide = TestImages::Flat8(40, 30, CPixel8(90, 90, 90, 255));
    auto pTall = TestImages::Flat8(30, 40, CPixel8(90, 90, 90, 255));
    auto pNarrower = TestImages::Flat8(39, 30, CPixel8(90, 90, 90, 255));
    auto pUnrelated = TwoHalves(10, 200, false);
    for (bool bSizeOnly : {false, true})
    {
        EXPECT_FALSE(test.IsSamePhoto(pWide.get(), pTall.get(), bSizeOnly));
        EXPECT_FALSE(test.IsSamePhoto(pWide.get(), pNarrower.get(), bSizeOnly));
    }
    // The size-only test looks at nothing else.
    EXPECT_TRUE(test.IsSamePhoto(pWide.get(), pUnrelated.get(), true));
    // The sizes agree here, but the half differences are 0 and 200, far beyond the limit.
    EXPECT_FALSE(test.IsSamePhoto(pWide.get(), pUnrelated.get(), false));
}

// With an odd width or height the middle column or row belongs to neither half.
TEST(SamePhoto, OddMiddleLineBelongsToNeitherHalf)
{
    CSamePhoto test;
    auto pFlat = GreyImage(5, 5, [](uint32_t, uint32_t) { return 100; });
    // Column 4 is the last one. The expected match means its 155 extra levels reach neither half
    // mean; in a half of two columns they would raise it by 77.
    auto pLastColumn = GreyImage(5, 5, [](uint32_t x, uint32_t) { return x == 4 ? 255 : 100; });
    auto pLastRow = GreyImage(5, 5, [](uint32_t, uint32_t y) { return y == 4 ? 255 : 100; });
    // Column 1 lies inside the first half, which lifts that mean from 100 to about 177 and breaks
    // the match with the flat image.
    auto pSecondColumn = GreyImage(5, 5, [](uint32_t x, uint32_t) { return x == 1 ? 255 : 100; });
    EXPECT_TRUE(test.IsSamePhoto(pFlat.get(), pLastColumn.get(), false));
    EXPECT_TRUE(test.IsSamePhoto(pFlat.get(), pLastRow.get(), false));
    EXPECT_FALSE(test.IsSamePhoto(pFlat.get(), pSecondColumn.get(), false));
}

TEST(SamePhoto, TinyAndEmptyImagesAreNeverTheSame)
{
    CSamePhoto test;
    // Neither image is ever created, so their sizes are equal, yet even the size-only test must
    // refuse them.
    CHalvicImage8 empty, otherEmpty;
    auto pColumn = TestImages::Flat8(1, 20, CPixel8(50, 50, 50, 255));
    auto pRow = TestImages::Flat8(20, 1, CPixel8(50, 50, 50, 255));
    auto pDot = TestImages::Flat8(1, 1, CPixel8(50, 50, 50, 255));
    // A width of 1 leaves no column for a half (1 / 2 is 0). Comparing an image with itself rules
    // out content as the reason for the refusal.
    EXPECT_FALSE(test.IsSamePhoto(pColumn.get(), pColumn.get(), false));
    EXPECT_FALSE(test.IsSamePhoto(pRow.get(), pRow.get(), false));
    EXPECT_FALSE(test.IsSamePhoto(pDot.get(), pDot.get(), false));
    EXPECT_TRUE(test.IsSamePhoto(pDot.get(), pDot.get(), true)); // the size alone is still a fair answer
    for (bool bSizeOnly : {false, true})
    {
        EXPECT_FALSE(test.IsSamePhoto(&empty, &otherEmpty, bSizeOnly));
        EXPECT_FALSE(test.IsSamePhoto(nullptr, pDot.get(), bSizeOnly));
        EXPECT_FALSE(test.IsSamePhoto(pDot.get(), nullptr, bSizeOnly));
    }
}

TEST(SamePhoto, AverageGrayIsTheTruncatedMeanOfTheGreyLevels)
{
    CSamePhoto test;
    // Alpha is 0 here and the result is still 255, so transparency does not weigh in the mean.
    EXPECT_EQ(255, test.GetAverageGray(TestImages::Flat8(7, 3, CPixel8(255, 255, 255, 0)).get()));
    EXPECT_EQ(0, test.GetAverageGray(TestImages::Flat8(7, 3, CPixel8(0, 0, 0, 255)).get()));
    // Grey weights 3:6:1 of red, green and blue.
    EXPECT_EQ(30, test.GetAverageGray(TestImages::Flat8(4, 4, CPixel8(100, 0, 0, 255)).get()));
    EXPECT_EQ(60, test.GetAverageGray(TestImages::Flat8(4, 4, CPixel8(0, 100, 0, 255)).get()));
    EXPECT_EQ(10, test.GetAverageGray(TestImages::Flat8(4, 4, CPixel8(0, 0, 100, 255)).get()));
    // Black and white halves: 255 / 2 truncates.
    EXPECT_EQ(127, test.GetAverageGray(TwoHalves(0, 255, false).get()));
    CHalvicImage8 empty;
    // No pixels gives 0, the same answer as a black image, so a caller cannot tell the two apart
    // by this value.
    EXPECT_EQ(0, test.GetAverageGray(&empty));
    EXPECT_EQ(0, test.GetAverageGray(nullptr));
}
