// The tiled error-diffused conversion against the one-pass conversion it stands in for.
#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/DitherTiles.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
class DitherTiles : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};

// Noisy pixels (full-range values, so shares are clamped at both ends) in tiles that cut the image at every kind of
// edge: one-pixel tiles, tiles wider or higher than the image, and tiles that leave a ragged last row and column.
TEST_F(DitherTiles, EqualTheOnePassConversionByteForByteOnAnyThreadCount)
{
    struct Case
    {
        uint32_t nW, nH;
        int nTileRows, nTileColumns;
    } rgCases[] = {{29, 17, 1, 1}, {29, 17, 3, 5}, {29, 17, 17, 29}, {29, 17, 40, 40}, {61, 43, 8, 16},
                   {61, 43, 43, 1}, {1, 9, 2, 2},   {9, 1, 2, 2}};
    for (int nType : {COLOR_SPACE_SRGB, COLOR_SPACE_ADOBE_RGB, 0})
        for (const Case& c : rgCases)
        {
            auto pSrc = TestImages::Noise16(c.nW, c.nH, /*nSeed=*/c.nW * 31 + c.nH, /*bNoisyAlpha=*/true);
            CHalvicImage16 before;
            ASSERT_TRUE(before.DuplicateFrom(pSrc.get()));
            CHalvicImage8 want;
            ASSERT_TRUE(pSrc->To8BitWithDither(&want, nType));
            for (int nThreads : {1, 3, 8})
            {
                SCOPED_TRACE(::testing::Message() << c.nW << "x" << c.nH << " tiles " << c.nTileRows << "x"
                                                  << c.nTileColumns << " type " << nType << " threads " << nThreads);
                CThreadStripRunner runner(nThreads);
                CHalvicImage8 got;
                ASSERT_TRUE(To8BitWithDitherInTiles(*pSrc, &got, nType, c.nTileRows, c.nTileColumns));
                EXPECT_TRUE(TestImages::ImagesNear(got, want, 0));
                EXPECT_TRUE(TestImages::ImagesNear(*pSrc, before, 0));
            }
        }
}

TEST_F(DitherTiles, EmptyImagesBadTilesAndAnAbortedRunFail)
{
    CHalvicImage16 empty;
    CHalvicImage8 out;
    EXPECT_FALSE(To8BitWithDitherInTiles(empty, &out, COLOR_SPACE_SRGB));
    EXPECT_FALSE(To8BitWithDitherInTiles(empty, &out, COLOR_SPACE_SRGB, 4, 4));
    auto pSrc = TestImages::Noise16(12, 10, /*nSeed=*/7);
    EXPECT_FALSE(To8BitWithDitherInTiles(*pSrc, nullptr, COLOR_SPACE_SRGB, 4, 4));
    EXPECT_FALSE(To8BitWithDitherInTiles(*pSrc, &out, COLOR_SPACE_SRGB, 0, 4));
    EXPECT_FALSE(To8BitWithDitherInTiles(*pSrc, &out, COLOR_SPACE_SRGB, 4, -1));
    CThreadStripRunner aborted(3, /*bAborted=*/true);
    EXPECT_FALSE(To8BitWithDitherInTiles(*pSrc, &out, COLOR_SPACE_SRGB, 4, 4));
}
} // namespace
