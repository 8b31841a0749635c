// The blend of a filter's result over its original: the identities the filter dialogs rely on (normal at full
// opacity takes the result, opacity 0 gives the original back, multiply by white and difference with itself), an
// opacity mix checked by hand, modes that are not offered acting as normal, the alpha always the result's, row ranges,
// and the refusals that change nothing.
#include "Lib/ImageCore/Pixel/ResultBlend.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Tests/Common/TestImages.h"

namespace
{
constexpr uint32_t WIDTH = 6;
constexpr uint32_t HEIGHT = 5;
constexpr uint16_t WHITE = 65535;
} // namespace

TEST(ResultBlend, IdentitiesOfModesAndOpacities)
{
    auto pOriginal = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/11, /*bNoisyAlpha=*/true);
    auto pFiltered = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/12, /*bNoisyAlpha=*/true);
    auto pWhite = TestImages::Flat16(WIDTH, HEIGHT, CPixel16(WHITE, WHITE, WHITE, 1234));
    struct CASE
    {
        const char* pszWhat;
        const CHalvicImage16* pResult; // what the filter made
        const CHalvicImage16* pOriginal;
        int nMode;
        int nOpacity;
        // The colour every pixel must get from its original u and result f.
        std::function<CPixel16(CPixel16 u, CPixel16 f)> fnExpected;
        // Levels a colour component may differ by.
        int nTolerance;
    };
    const CASE rgCases[] = {
        {"normal at full opacity takes the result", pFiltered.get(), pOriginal.get(), BLEND_NORMAL, 100,
         [](CPixel16, CPixel16 f) { return f; }, 0},
        {"opacity 0 gives the original's colour back", pFiltered.get(), pOriginal.get(), BLEND_NORMAL, 0,
         [](CPixel16 u, CPixel16 f) { return CPixel16(u.r, u.g, u.b, f.a); }, 0},
        {"opacity 0 in any mode too", pFiltered.get(), pOriginal.get(), BLEND_SCREEN, 0,
         [](CPixel16 u, CPixel16 f) { return CPixel16(u.r, u.g, u.b, f.a); }, 0},
        // BlendPixel's multiply divides by 65536, not 65535: white may take one level off a component.
        {"multiply by white keeps the base", pWhite.get(), pOriginal.get(), BLEND_MULTIPLY, 100,
         [](CPixel16 u, CPixel16 f) { return CPixel16(u.r, u.g, u.b, f.a); }, 1},
        {"difference with itself is black", pOriginal.get(), pOriginal.get(), BLEND_DIFFERENCE, 100,
         [](CPixel16, CPixel16 f) { return CPixel16(0, 0, 0, f.a); }, 0},
        {"mode 3 is not offered: normal", pFiltered.get(), pOriginal.get(), 3, 100,
         [](CPixel16, CPixel16 f) { return f; }, 0},
        {"an opacity above 100 counts as 100", pFiltered.get(), pOriginal.get(), BLEND_NORMAL, 250,
         [](CPixel16, CPixel16 f) { return f; }, 0},
        {"a negative opacity counts as 0", pFiltered.get(), pOriginal.get(), BLEND_NORMAL, -5,
         [](CPixel16 u, CPixel16 f) { return CPixel16(u.r, u.g, u.b, f.a); }, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CHalvicImage16 result;
        ASSERT_TRUE(result.DuplicateFrom(c.pResult));
        ASSERT_TRUE(BlendResultRows(&result, c.pOriginal, c.nMode, c.nOpacity, 0, HEIGHT));
        for (uint32_t i = 0; i < result.m_nTotalPixel; i++)
        {
            const CPixel16 e = c.fnExpected(c.pOriginal->m_pBits[i], c.pResult->m_pBits[i]);
            const CPixel16 r = result.m_pBits[i];
            ASSERT_LE(std::abs(e.r - r.r), c.nTolerance) << i;
            ASSERT_LE(std::abs(e.g - r.g), c.nTolerance) << i;
            ASSERT_LE(std::abs(e.b - r.b), c.nTolerance) << i;
            ASSERT_EQ(e.a, r.a) << i;
        }
    }
}

TEST(ResultBlend, APartialOpacityMixesTheBlendedColourWithTheOriginalsTruncated)
{
    // Darken at 30 %: b = min(u, f) per component, then (b * 30 + u * 70) / 100.
    //   red   min(1000, 50000) = 1000           -> (30000 + 70000) / 100 = 1000
    //   green min(40001, 7) = 7                 -> (210 + 2800070) / 100 = 28002 (28002.8 truncated)
    //   blue  min(65535, 65534) = 65534         -> (1966020 + 4587450) / 100 = 65534 (65534.7 truncated)
    auto pOriginal = TestImages::Flat16(2, 2, CPixel16(1000, 40001, 65535, 100));
    auto pResult = TestImages::Flat16(2, 2, CPixel16(50000, 7, 65534, 9));
    ASSERT_TRUE(BlendResultRows(pResult.get(), pOriginal.get(), BLEND_DARKEN, 30, 0, 2));
    for (uint32_t i = 0; i < pResult->m_nTotalPixel; i++)
        ASSERT_EQ(CPixel16(1000, 28002, 65534, 9), pResult->m_pBits[i]) << i;
}

TEST(ResultBlend, ARowRangeChangesOnlyItsRows)
{
    auto pOriginal = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/21);
    auto pFiltered = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/22);
    CHalvicImage16 whole, rows;
    ASSERT_TRUE(whole.DuplicateFrom(pFiltered.get()));
    ASSERT_TRUE(rows.DuplicateFrom(pFiltered.get()));
    ASSERT_TRUE(BlendResultRows(&whole, pOriginal.get(), BLEND_OVERLAY, 55, 0, HEIGHT));
    ASSERT_TRUE(BlendResultRows(&rows, pOriginal.get(), BLEND_OVERLAY, 55, 1, 3));
    for (int y = 0; y < int(HEIGHT); y++)
        for (int x = 0; x < int(WIDTH); x++)
            ASSERT_EQ((y >= 1 && y < 3 ? whole : *pFiltered).GetPixel(x, y), rows.GetPixel(x, y)) << x << "," << y;
    ASSERT_TRUE(BlendResultRows(&rows, pOriginal.get(), BLEND_OVERLAY, 55, -3, 1));
    ASSERT_TRUE(BlendResultRows(&rows, pOriginal.get(), BLEND_OVERLAY, 55, 3, 99));
    EXPECT_EQ(0, std::memcmp(whole.m_pBits, rows.m_pBits, whole.m_nbyteSize));
}

TEST(ResultBlend, MissingOrMismatchedImagesAreRefusedUnchanged)
{
    auto pOriginal = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/31);
    auto pTaller = TestImages::Noise16(WIDTH, HEIGHT + 1, /*nSeed=*/32);
    auto pResult = TestImages::Noise16(WIDTH, HEIGHT, /*nSeed=*/33);
    CHalvicImage16 before, empty;
    ASSERT_TRUE(before.DuplicateFrom(pResult.get()));
    EXPECT_FALSE(BlendResultRows(nullptr, pOriginal.get(), BLEND_MULTIPLY, 50, 0, HEIGHT));
    EXPECT_FALSE(BlendResultRows(pResult.get(), nullptr, BLEND_MULTIPLY, 50, 0, HEIGHT));
    EXPECT_FALSE(BlendResultRows(pResult.get(), &empty, BLEND_MULTIPLY, 50, 0, HEIGHT));
    EXPECT_FALSE(BlendResultRows(pResult.get(), pTaller.get(), BLEND_MULTIPLY, 50, 0, HEIGHT));
    EXPECT_EQ(0, std::memcmp(before.m_pBits, pResult->m_pBits, before.m_nbyteSize));
}
