// The mask-weighted restore: mask values 255, 0 and between on hand-checked pixels, the canvas position of an offset
// image (pixels off the mask keep the result), and the refusals that change nothing.
#include "Lib/ImageCore/MaskRestore.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"

namespace
{
// The result and the original of every test pixel (red, green, blue, alpha).
const CPixel16 RESULT(60000, 100, 30000, 500);
const CPixel16 ORIGINAL(0, 65535, 30000, 65535);

std::unique_ptr<CChannel8> Mask(uint32_t nWidth, uint32_t nHeight, uint8_t v)
{
    auto p = std::make_unique<CChannel8>();
    EXPECT_TRUE(p->Create(nWidth, nHeight));
    std::memset(p->m_pBits, v, p->m_nbyteSize);
    return p;
}
} // namespace

TEST(MaskRestore, MaskValuesKeepRestoreOrMixTheColourComponents)
{
    // Mixed components by hand: c + (o - c) * (255 - m) / 255, truncated toward zero; alpha keeps the result.
    struct CASE
    {
        uint8_t m;
        CPixel16 expected;
    };
    const CASE rgCases[] = {
        {255, RESULT},
        {0, ORIGINAL},
        // red 60000 - 60000 * 127 / 255 = 60000 - 29882; green 100 + 65435 * 127 / 255 = 100 + 32589
        {128, CPixel16(30118, 32689, 30000, 500)},
        // red 60000 - 60000 * 254 / 255 = 60000 - 59764; green 100 + 65435 * 254 / 255 = 100 + 65178
        {1, CPixel16(236, 65278, 30000, 500)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(int(c.m));
        auto pResult = TestImages::Flat16(3, 2, RESULT);
        auto pOriginal = TestImages::Flat16(3, 2, ORIGINAL);
        auto pMask = Mask(3, 2, c.m);
        ASSERT_TRUE(RestoreOutsideMask(pResult.get(), pOriginal.get(), pMask.get(), CPointI()));
        for (uint32_t i = 0; i < pResult->m_nTotalPixel; i++)
            ASSERT_EQ(c.expected, pResult->m_pBits[i]) << "pixel " << i;
    }
}

TEST(MaskRestore, AnOffsetImageIsMaskedAtTheCanvasPositionOfEachPixel)
{
    struct CASE
    {
        const char* pszWhat;
        CPointI ptOffset;
    };
    // A 5 x 3 canvas whose mask restores everything (0); the image is 4 x 3.
    for (const CASE& c : {CASE{"inside, right", CPointI(2, 1)}, CASE{"left and above", CPointI(-2, -1)},
                          CASE{"wholly off", CPointI(5, 0)}, CASE{"far off", CPointI(-100000, 2000000000)}})
    {
        SCOPED_TRACE(c.pszWhat);
        auto pResult = TestImages::Flat16(4, 3, RESULT);
        auto pOriginal = TestImages::Flat16(4, 3, ORIGINAL);
        auto pMask = Mask(5, 3, 0);
        ASSERT_TRUE(RestoreOutsideMask(pResult.get(), pOriginal.get(), pMask.get(), c.ptOffset));
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++)
            {
                const int64_t cx = int64_t(x) + c.ptOffset.x;
                const int64_t cy = int64_t(y) + c.ptOffset.y;
                const bool bOnMask = cx >= 0 && cx < 5 && cy >= 0 && cy < 3;
                ASSERT_EQ(bOnMask ? ORIGINAL : RESULT, pResult->GetPixel(x, y)) << x << "," << y;
            }
    }
}

TEST(MaskRestore, MissingOrMismatchedImagesChangeNothing)
{
    auto pResult = TestImages::Flat16(4, 3, RESULT);
    auto pOriginal = TestImages::Flat16(4, 3, ORIGINAL);
    auto pTurned = TestImages::Flat16(3, 4, ORIGINAL); // as many pixels, another shape
    auto pMask = Mask(4, 3, 0);
    CHalvicImage16 empty;
    CChannel8 noPlane;
    EXPECT_FALSE(RestoreOutsideMask(nullptr, pOriginal.get(), pMask.get(), CPointI()));
    EXPECT_FALSE(RestoreOutsideMask(pResult.get(), nullptr, pMask.get(), CPointI()));
    EXPECT_FALSE(RestoreOutsideMask(pResult.get(), pOriginal.get(), nullptr, CPointI()));
    EXPECT_FALSE(RestoreOutsideMask(pResult.get(), &empty, pMask.get(), CPointI()));
    EXPECT_FALSE(RestoreOutsideMask(pResult.get(), pOriginal.get(), &noPlane, CPointI()));
    EXPECT_FALSE(RestoreOutsideMask(pResult.get(), pTurned.get(), pMask.get(), CPointI()));
    for (uint32_t i = 0; i < pResult->m_nTotalPixel; i++)
        ASSERT_EQ(RESULT, pResult->m_pBits[i]);
}

TEST(MaskRestore, ARowRangeRestoresOnlyItsRowsAndStripsTogetherEqualTheWholeImage)
{
    // A noisy 7 x 9 result and original on a 9 x 11 canvas, the image at (1, 2), a mask of every value.
    auto pOriginal = TestImages::Noise16(7, 9, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    auto pResult = TestImages::Noise16(7, 9, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    CChannel8 mask;
    ASSERT_TRUE(mask.Create(9, 11));
    for (uint32_t i = 0; i < mask.m_nbyteSize; i++)
        mask.m_pBits[i] = static_cast<uint8_t>(i * 37);
    const CPointI ptOffset(1, 2);
    CHalvicImage16 whole, strips;
    ASSERT_TRUE(whole.DuplicateFrom(pResult.get()));
    ASSERT_TRUE(strips.DuplicateFrom(pResult.get()));
    ASSERT_TRUE(RestoreOutsideMask(&whole, pOriginal.get(), &mask, ptOffset));

    ASSERT_TRUE(RestoreOutsideMaskRows(&strips, pOriginal.get(), &mask, ptOffset, 3, 5));
    for (int y = 0; y < 9; y++)
    {
        const CHalvicImage16& expected = y >= 3 && y < 5 ? whole : *pResult;
        for (int x = 0; x < 7; x++)
            ASSERT_EQ(expected.GetPixel(x, y), strips.GetPixel(x, y)) << x << "," << y;
    }
    // The other rows in two more ranges, one reaching past the image's ends.
    ASSERT_TRUE(RestoreOutsideMaskRows(&strips, pOriginal.get(), &mask, ptOffset, -4, 3));
    ASSERT_TRUE(RestoreOutsideMaskRows(&strips, pOriginal.get(), &mask, ptOffset, 5, 1000));
    EXPECT_EQ(0, std::memcmp(whole.m_pBits, strips.m_pBits, whole.m_nbyteSize));
}
