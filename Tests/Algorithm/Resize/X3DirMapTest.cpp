// The three-times enlarger's direction map: the pixel functions, the flat, peak and grey-range cases by hand, the
// ranges each pass writes on small images, edges giving their own direction, the map against its pixel-by-pixel
// form on seeded random images, and strips on the helper pool giving the one-thread map.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Tests/Algorithm/Resize/X3Reference.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
// The map of img built by a fresh enlarger.
::testing::AssertionResult BuildMap(const CHalvicImage16& img, CChannel16& map)
{
    CX3Enlarge x3;
    if (!x3.CreateDirMap(&img))
        return ::testing::AssertionFailure() << "CreateDirMap failed";
    map.DuplicateFrom(&x3.m_chDirMap);
    return ::testing::AssertionSuccess();
}

// Success when every word of map equals the reference; the message names the first difference.
::testing::AssertionResult SameMap(const CChannel16& map, const X3Reference::PLANE& want)
{
    if (int(map.m_nWidth) != want.w || int(map.m_nHeight) != want.h)
        return ::testing::AssertionFailure() << "size " << map.m_nWidth << "x" << map.m_nHeight;
    for (int y = 0; y < want.h; y++)
        for (int x = 0; x < want.w; x++)
            if (map.Get(x, y) != want.at(x, y))
                return ::testing::AssertionFailure() << "word at (" << x << ", " << y << ") is 0x" << std::hex
                                                     << map.Get(x, y) << ", the literal form gives 0x" << want.at(x, y);
    return ::testing::AssertionSuccess();
}

TEST(X3DirMap, PixelFunctions)
{
    const CPixel16 p(1000, 2000, 3000, 7), q(1003, 1990, 3100, 9);
    EXPECT_EQ(PxDis(p, q), 3 + 10 + 100);
    EXPECT_EQ(PxDis(q, p), PxDis(p, q));
    // Moves truncate toward zero in both directions; alpha stays p's.
    const CPixel16 m = BPx(p, q, 25);
    EXPECT_EQ(m.r, 1000);      // 3 x 25 / 100 = 0
    EXPECT_EQ(m.g, 2000 - 2);  // -10 x 25 / 100 = -2
    EXPECT_EQ(m.b, 3000 + 25);
    EXPECT_EQ(m.a, 7);
    EXPECT_EQ(BPx(p, q, 75).g, 2000 - 7);  // -750 / 100 = -7
    EXPECT_EQ(BPx(p, q, 50).r, 1001);

    EXPECT_EQ(GetPeakValue(10, 50, 20), 34);  // sqrt(40 x 30) = 34.6
    EXPECT_EQ(GetPeakValue(60, 20, 29), 18);  // below both: sqrt(40 x 9) = 18.97
    EXPECT_EQ(GetPeakValue(10, 20, 30), 0);   // a slope is no peak
    EXPECT_EQ(GetPeakValue(0, 65535, 0), 65535);
}

TEST(X3DirMap, FlatImageGivesDirectionZeroCellOneStrengthZero)
{
    auto img = TestImages::Flat16(9, 8, CPixel16(30000, 20000, 10000));
    CChannel16 map;
    ASSERT_TRUE(BuildMap(*img, map));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 9; x++)
        {
            SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
            const uint16_t w = map.Get(x, y);
            EXPECT_EQ(X3Word::Direction(w), 0);
            EXPECT_EQ(X3Word::Strength(w), 0);
            // Cell code 1 (best pattern 0, pair code 1) inside the cell range, nothing outside it.
            const bool bCell = x >= 1 && x < 9 - 2 && y >= 1 && y < 8 - 2;
            EXPECT_EQ(w, bCell ? 0x100 : 0);
        }
}

TEST(X3DirMap, PeakStrengthByHand)
{
    // A single bright pixel of grey g > 500 on black: s = 4g, 4g x 8 / g = 32, cut to 15. Around it every 3 x 3
    // window holds the bright pixel off-centre, where GetPeakValue gives 0 (a slope) and the strength is 0.
    const struct
    {
        uint16_t nGrey;
        int nStrength;
    } cases[] = {{501, 15}, {600, 15}, {65535, 15}, {500, 0}, {499, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "grey " << c.nGrey);
        auto img = TestImages::Flat16(7, 7, CPixel16(0, 0, 0));
        *img->GetBuffer(3, 3) = CPixel16(c.nGrey, c.nGrey, c.nGrey);
        CChannel16 map;
        ASSERT_TRUE(BuildMap(*img, map));
        EXPECT_EQ(X3Word::Strength(map.Get(3, 3)), c.nStrength);
        EXPECT_EQ(X3Word::Strength(map.Get(2, 3)), 0);
        EXPECT_EQ(X3Word::Strength(map.Get(4, 4)), 0);
    }
}

TEST(X3DirMap, GreyRangeOfExactly500GivesNoStrength)
{
    // A pit of grey 0 in a field of 500, then 501: the range is what decides, not the shape.
    for (const uint16_t nField : {uint16_t(500), uint16_t(501)})
    {
        auto img = TestImages::Flat16(5, 5, CPixel16(nField, nField, nField));
        *img->GetBuffer(2, 2) = CPixel16(0, 0, 0);
        CChannel16 map;
        ASSERT_TRUE(BuildMap(*img, map));
        if (nField == 500)
            EXPECT_EQ(X3Word::Strength(map.Get(2, 2)), 0);
        else
            EXPECT_EQ(X3Word::Strength(map.Get(2, 2)), 15);
    }
}

TEST(X3DirMap, SmallImagesGetWordsOnlyWhereEachPassReaches)
{
    // A bright dot in the middle of noise would give every pass something to write; on sides below 5, 4 and 3 the
    // direction, cell and peak passes write nothing.
    for (uint32_t w = 1; w <= 6; w++)
        for (uint32_t h = 1; h <= 6; h++)
        {
            SCOPED_TRACE(::testing::Message() << w << "x" << h);
            auto img = TestImages::Noise16(w, h, 40 + w * 7 + h);
            CChannel16 map;
            ASSERT_TRUE(BuildMap(*img, map));
            ASSERT_EQ(map.m_nWidth, w);
            ASSERT_EQ(map.m_nHeight, h);
            for (uint32_t y = 0; y < h; y++)
                for (uint32_t x = 0; x < w; x++)
                {
                    const uint16_t word = map.Get(x, y);
                    if (w < 5 || h < 5)
                    {
                        EXPECT_EQ(X3Word::Direction(word), 0);
                    }
                    if (w < 4 || h < 4)
                    {
                        EXPECT_EQ(X3Word::PairCode(word), 0);
                    }
                    if (w < 3 || h < 3)
                    {
                        EXPECT_EQ(X3Word::Strength(word), 0);
                    }
                }
        }
}

TEST(X3DirMap, EdgesGetTheirOwnDirectionAndCellPattern)
{
    // Left half dark, right half bright: vertical lines change least (direction 8, pattern 3); top and bottom
    // halves: horizontal lines (direction 0, pattern 2). The pixels next to the edge are the ones that show it.
    auto vertical = TestImages::Flat16(12, 12, CPixel16(2000, 2000, 2000));
    auto horizontal = TestImages::Flat16(12, 12, CPixel16(2000, 2000, 2000));
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
        {
            if (x >= 6)
                *vertical->GetBuffer(x, y) = CPixel16(50000, 50000, 50000);
            if (y >= 6)
                *horizontal->GetBuffer(x, y) = CPixel16(50000, 50000, 50000);
        }
    CChannel16 mapV, mapH;
    ASSERT_TRUE(BuildMap(*vertical, mapV));
    ASSERT_TRUE(BuildMap(*horizontal, mapH));
    for (int k = 2; k < 10; k++)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(X3Word::Direction(mapV.Get(5, k)), 8);
        EXPECT_EQ(X3Word::Direction(mapV.Get(6, k)), 8);
        EXPECT_EQ(X3Word::Direction(mapH.Get(k, 5)), 0);
        EXPECT_EQ(X3Word::Direction(mapH.Get(k, 6)), 0);
    }
    for (int k = 1; k < 9; k++)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(X3Word::BestPattern(mapV.Get(5, k)), 3);
        EXPECT_EQ(X3Word::BestPattern(mapH.Get(k, 5)), 2);
    }
}

TEST(X3DirMap, MatchesTheLiteralFormOnRandomImages)
{
    const struct
    {
        uint32_t w, h, nSeed;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 7, 3},    {4, 4, 4},    {5, 5, 5},
                 {6, 5, 6}, {13, 11, 7}, {64, 48, 8}, {97, 61, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        auto img = TestImages::Noise16(c.w, c.h, c.nSeed);
        CChannel16 map;
        ASSERT_TRUE(BuildMap(*img, map));
        EXPECT_TRUE(SameMap(map, X3Reference::DirMap(*img)));
    }
    // Noise rarely ties; a picture of a few levels ties often, so the lower index must win there too.
    auto levels = TestImages::Noise16(57, 43, 10);
    for (uint32_t i = 0; i < levels->m_nTotalPixel; i++)
    {
        CPixel16& p = levels->m_pBits[i];
        p = CPixel16(static_cast<uint16_t>(p.r & 0xC000), static_cast<uint16_t>(p.g & 0xC000),
                     static_cast<uint16_t>(p.b & 0xC000));
    }
    CChannel16 map;
    ASSERT_TRUE(BuildMap(*levels, map));
    EXPECT_TRUE(SameMap(map, X3Reference::DirMap(*levels)));
}

TEST(X3DirMap, StripsOnTheHelperPoolGiveTheOneThreadMap)
{
    // Big enough (>= 900 000 pixels) for the rows to be split among the helpers.
    auto img = TestImages::Noise16(1000, 920, 21);
    CChannel16 alone;
    ASSERT_TRUE(BuildMap(*img, alone));
    CTestAlgorithmWorker worker(/*nHelpers=*/8);
    ASSERT_TRUE(worker.Started());
    CChannel16 pooled;
    bool bBuilt = false;
    ASSERT_TRUE(worker.RunFunction([&] {
        bBuilt = BuildMap(*img, pooled);
        return bBuilt;
    }));
    ASSERT_TRUE(bBuilt);
    ASSERT_EQ(pooled.m_nTotalPixel, alone.m_nTotalPixel);
    EXPECT_EQ(std::memcmp(pooled.m_pBits, alone.m_pBits, alone.m_nbyteSize), 0);
}

TEST(X3DirMap, EmptySourceIsRefused)
{
    CX3Enlarge x3;
    CHalvicImage16 empty;
    EXPECT_FALSE(x3.CreateDirMap(nullptr));
    EXPECT_FALSE(x3.CreateDirMap(&empty));
}
} // namespace
