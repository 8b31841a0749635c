// The finishing stages of the three-times enlargement: peak blocks by strength, thin lines by centre-map value (the
// weight table's telling rows), the centre map itself, the deblurring's record, the texture noise's amplitudes and
// repeatability from a fixed seed, and each stage running exactly when its switch asks, in its order.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "Src/Algorithm/Filters/Detail/IterAntiBlur.h"
#include "Tests/Common/TestImages.h"

namespace
{
using PARAM = CX3Enlarge::_PARAM_;

// An enlarger whose direction map is w x h of zeros: no peaks anywhere.
std::unique_ptr<CX3Enlarge> WithEmptyMap(uint32_t w, uint32_t h)
{
    auto x3 = std::make_unique<CX3Enlarge>();
    EXPECT_TRUE(x3->m_chDirMap.Create(w, h));
    std::fill_n(x3->m_chDirMap.m_pBits, w * h, uint16_t(0));
    return x3;
}

uint16_t At(const CHalvicImage16& img, int x, int y, int c)
{
    return reinterpret_cast<const uint16_t*>(img.GetBuffer(x, y))[c];
}

// The 3 x 3 blur 1 2 1 / 2 4 2 / 1 2 1 over 16 of component c at (x, y).
int Blur(const CHalvicImage16& img, int x, int y, int c)
{
    static const int k[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    int s = 0;
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++)
            s += k[j + 1][i + 1] * At(img, x + i, y + j, c);
    return s / 16;
}

TEST(X3Stages, PeakBlocksBlendTowardTheirBlurByStrength)
{
    // Strengths 0 (nothing), 15 (the eight outer pixels replaced by the blur) and 6 (6 / 15 of the way).
    auto x3 = WithEmptyMap(6, 6);
    const int rgStrength[] = {15, 6};
    x3->m_chDirMap.Set(2, 2, uint16_t(rgStrength[0] << X3Word::STRENGTH_SHIFT));
    x3->m_chDirMap.Set(3, 3, static_cast<uint16_t>((rgStrength[1] << X3Word::STRENGTH_SHIFT) | 5)); // direction ignored
    auto before = TestImages::Noise16(18, 18, 7, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(before.get()));
    ASSERT_TRUE(x3->ProcessPeakPixel(&dst));
    for (int Y = 0; Y < 18; Y++)
        for (int X = 0; X < 18; X++)
        {
            const int x = X / 3, y = Y / 3;
            const bool bCentre = X % 3 == 1 && Y % 3 == 1;
            const int c = x == 2 && y == 2 ? rgStrength[0] : x == 3 && y == 3 ? rgStrength[1] : 0;
            for (int k = 0; k < 4; k++)
            {
                SCOPED_TRACE(::testing::Message() << X << "," << Y << " component " << k);
                const int v = At(*before, X, Y, k);
                int want = v;
                if (c != 0 && !bCentre && k < 3)
                    want = c == 15 ? Blur(*before, X, Y, k) : (v * (15 - c) + Blur(*before, X, Y, k) * c) / 15;
                ASSERT_EQ(At(dst, X, Y, k), want);
            }
        }
}

TEST(X3Stages, PeakBlocksOnTheMapBorderAreNeverTouched)
{
    // Strength on every map pixel, but only those with a full ring of neighbours are blocks of the pass.
    auto x3 = WithEmptyMap(3, 3);
    for (uint32_t i = 0; i < 9; i++)
        x3->m_chDirMap.m_pBits[i] = uint16_t(15 << X3Word::STRENGTH_SHIFT);
    auto before = TestImages::Noise16(9, 9, 3);
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(before.get()));
    ASSERT_TRUE(x3->ProcessPeakPixel(&dst));
    for (int Y = 0; Y < 9; Y++)
        for (int X = 0; X < 9; X++)
            if (X < 3 || X >= 6 || Y < 3 || Y >= 6)
            {
                ASSERT_EQ(dst.GetPixel(X, Y).r, before->GetPixel(X, Y).r) << X << "," << Y;
            }
    // A destination that is not three times the map is refused.
    CHalvicImage16 wrong;
    ASSERT_TRUE(wrong.Create(8, 9));
    EXPECT_FALSE(x3->ProcessPeakPixel(&wrong));
}

TEST(X3Stages, ThinLineWeightsFollowTheCentreMap)
{
    // Centre-map value at source pixel (2, 2), and the weights of the local minimum, the pixel and the local
    // maximum that the table gives for the distance 2 |v - 128|.
    const struct
    {
        int v, wMin, wPixel, wMax;
    } cases[] = {
        {128, 0, 256, 0},   // balanced: T[0] = 0, the pixel alone
        {255, 197, 2, 0},   // a thin bright line: T[254] = 197 toward the minimum
        {160, 25, 192, 0},  // T[64] = 25
        {96, 0, 192, 25},   // mirrored: toward the maximum
        {192, 70, 128, 0},  // T[128] = 70
        {0, 0, 0, 200},     // T[256] = 200: the local maximum itself
    };
    auto before = TestImages::Noise16(15, 15, 11, /*bNoisyAlpha=*/true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "centre value " << c.v);
        CChannel8 map;
        ASSERT_TRUE(map.Create(5, 5));
        std::fill_n(map.m_pBits, 25, uint8_t(128));
        map.Set(2, 2, static_cast<uint8_t>(c.v));
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.DuplicateFrom(before.get()));
        CX3Enlarge x3;
        ASSERT_TRUE(x3.ShrinkLineWithMap(map, &dst));
        for (int Y = 0; Y < 15; Y++)
            for (int X = 0; X < 15; X++)
                for (int k = 0; k < 4; k++)
                {
                    const int v = At(*before, X, Y, k);
                    int want = v;
                    if (X / 3 == 2 && Y / 3 == 2 && k < 3)
                    {
                        int lo = 65535, hi = 0;
                        for (const auto& d : {std::pair<int, int>{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                        {
                            lo = std::min<int>(lo, At(*before, X + d.first, Y + d.second, k));
                            hi = std::max<int>(hi, At(*before, X + d.first, Y + d.second, k));
                        }
                        want = (lo * c.wMin + v * c.wPixel + hi * c.wMax) / (c.wMin + c.wPixel + c.wMax);
                    }
                    ASSERT_EQ(At(dst, X, Y, k), want) << X << "," << Y << " component " << k;
                }
    }
}

TEST(X3Stages, FlatSourceLeavesShrinkLineInert)
{
    // A flat source has a balanced centre map everywhere, so a textured enlargement keeps every value.
    auto src = TestImages::Flat16(12, 10, CPixel16(20000, 30000, 40000, 65535));
    auto before = TestImages::Noise16(36, 30, 5);
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(before.get()));
    CX3Enlarge x3;
    ASSERT_TRUE(x3.ShrinkLine(src.get(), &dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *before, 0));
    // The enlarged image must be exactly three times the source.
    CHalvicImage16 wrong;
    ASSERT_TRUE(wrong.Create(35, 30));
    EXPECT_FALSE(x3.ShrinkLine(src.get(), &wrong));
}

TEST(X3Stages, CentreMapTellsThinBrightFromThinDarkLines)
{
    // A one-pixel line across a 20 x 20 plane: 9 line pixels and 72 background ones in each window of the line.
    for (const bool bBright : {true, false})
    {
        SCOPED_TRACE(bBright ? "bright line" : "dark line");
        CChannel8 grey, map;
        ASSERT_TRUE(grey.Create(20, 20));
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++)
                grey.Set(x, y, static_cast<uint8_t>((x == 10) == bBright ? 255 : 0));
        ASSERT_TRUE(BuildCenterMap(&grey, &map));
        ASSERT_EQ(map.m_nWidth, 20u);
        // Before the blur the line's value is 226 (dark pixels dominate) or 28.
        if (bBright)
            EXPECT_GT(map.Get(10, 10), 200);
        else
            EXPECT_LT(map.Get(10, 10), 56);
        // Far from any line the window is flat: balanced.
        EXPECT_EQ(map.Get(1, 10), 128);
    }
    // Smaller than the 9 x 9 window in one direction: 128 everywhere.
    CChannel8 small, map;
    ASSERT_TRUE(small.Create(30, 8));
    for (uint32_t i = 0; i < small.m_nWidth * small.m_nHeight; i++)
        small.m_pBits[i] = static_cast<uint8_t>(i * 37);
    ASSERT_TRUE(BuildCenterMap(&small, &map));
    for (uint32_t i = 0; i < 30 * 8; i++)
        ASSERT_EQ(map.m_pBits[i], 128) << i;
}

TEST(X3Stages, MinAndMaxAroundTakeTheFourDirectNeighbours)
{
    // Diagonal neighbours hold the extremes and must not count.
    const uint16_t plane[9] = {0, 500, 65535, 400, 300, 200, 65535, 100, 0};
    EXPECT_EQ(GetMinAround(plane + 4, 3), 100);
    EXPECT_EQ(GetMaxAround(plane + 4, 3), 500);
}

TEST(X3Stages, DeblurringRunsAThirdOfAnIterationPerTenOfStrength)
{
    // The stage is the iterative anti-blur with the 5 x 5 kernel of sum 65 anchored at its centre, in one piece,
    // local ranges as computed, and m_nDeblur / 30 iterations.
    static const int32_t kernel[25] = {0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 9, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0};
    auto src = TestImages::Noise16(45, 36, 21, /*bNoisyAlpha=*/true);
    const struct
    {
        int nDeblur, nIterations;
    } cases[] = {{100, 3}, {29, 0}, {60, 2}, {89, 2}};
    std::map<int, std::unique_ptr<CHalvicImage16>> results;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "strength " << c.nDeblur);
        CX3Enlarge x3;
        x3.m_Param.m_nDeblur = c.nDeblur;
        auto got = std::make_unique<CHalvicImage16>();
        ASSERT_TRUE(got->DuplicateFrom(src.get()));
        ASSERT_TRUE(x3.IterActDeblur(got.get()));

        CIterAntiBlur::_PARAM_ p;
        p.m_pMask = kernel;
        p.m_nMaskWidth = p.m_nMaskHeight = 5;
        p.m_nAnchorX = p.m_nAnchorY = 2;
        p.m_nDivisor = 65;
        p.m_nIterations = c.nIterations;
        p.m_bTiled = 0;
        p.m_nLimitMode = 2;
        CIterAntiBlur deblur;
        CHalvicImage16 want;
        deblur.m_pSrcImage = src.get();
        deblur.m_pDstImage = &want;
        deblur.m_pParam = &p;
        ASSERT_TRUE(deblur.DoAlgorithm());
        EXPECT_TRUE(TestImages::ImagesNear(*got, want, 0));
        // Even no iteration at all still runs the range refinement: the image changes.
        EXPECT_FALSE(TestImages::ImagesNear(*got, *src, 0));
        results[c.nDeblur] = std::move(got);
    }
    EXPECT_TRUE(TestImages::ImagesNear(*results[60], *results[89], 0));
    EXPECT_FALSE(TestImages::ImagesNear(*results[60], *results[100], 0));
}

TEST(X3Stages, NoiseAmplitudesAndTheirRepetitionFromAFixedSeed)
{
    const uint32_t W = 300, H = 200;
    auto plane = [&](int nAmount, uint32_t uSeed) {
        auto noise = std::make_unique<CChannel16>();
        EXPECT_TRUE(noise->Create(W, H));
        CX3Enlarge x3;
        x3.m_Param.m_nFakeTexture = nAmount;
        x3.m_uTextureSeed = uSeed;
        EXPECT_TRUE(x3.CreateNoisePlane(nullptr, noise.get()));
        return noise;
    };
    auto a = plane(40, 1234);
    int nLow = 413, nHigh = 0, nUp = 0, nSmallest = 0, nLargest = 0;
    for (uint32_t i = 0; i < W * H; i++)
    {
        const int d = a->m_pBits[i] - 32768;
        nLow = std::min(nLow, std::abs(d));
        nHigh = std::max(nHigh, std::abs(d));
        nUp += d > 0 ? 1 : 0;
        nSmallest += std::abs(d) == 13 ? 1 : 0;
        nLargest += std::abs(d) == 413 ? 1 : 0;
    }
    // Magnitudes 1..31 times 400 / 30: 13..413, never 0.
    EXPECT_EQ(nLow, 13);
    EXPECT_LE(nHigh, 413);
    EXPECT_GE(nHigh, 386); // magnitude 29 or more shows up among 60 000 draws
    // Magnitude 1 fills 993 of 15872 entries (6.3 %), magnitude 31 two; the signs are even.
    EXPECT_NEAR(nSmallest / double(W * H), 993.0 / 15872, 0.005);
    EXPECT_LT(nLargest, 40);
    EXPECT_NEAR(nUp / double(W * H), 0.5, 0.01);

    auto again = plane(40, 1234);
    EXPECT_EQ(std::memcmp(a->m_pBits, again->m_pBits, W * H * 2), 0);
    auto other = plane(40, 1235);
    EXPECT_NE(std::memcmp(a->m_pBits, other->m_pBits, W * H * 2), 0);
    // The largest amount still keeps every sample inside the plane.
    auto strongest = plane(X3_MAX_TEXTURE, 1234);
    for (uint32_t i = 0; i < W * H; i++)
        ASSERT_TRUE(strongest->m_pBits[i] >= 1 && strongest->m_pBits[i] <= 65535);
}

TEST(X3Stages, TextureChangesOnlyColourAndRepeatsWithItsSeed)
{
    auto src = TestImages::Noise16(10, 8, 2);
    auto big = TestImages::Noise16(30, 24, 3, /*bNoisyAlpha=*/true);
    auto texture = [&](uint32_t uSeed) {
        auto dst = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(dst->DuplicateFrom(big.get()));
        CX3Enlarge x3;
        x3.m_Param.m_nFakeTexture = 40;
        x3.m_uTextureSeed = uSeed;
        EXPECT_TRUE(x3.AddFakeTexture(src.get(), dst.get()));
        return dst;
    };
    auto a = texture(9), b = texture(9), c = texture(10);
    EXPECT_TRUE(TestImages::ImagesNear(*a, *b, 0));
    EXPECT_FALSE(TestImages::ImagesNear(*a, *c, 0));
    int nChanged = 0;
    for (uint32_t i = 0; i < a->m_nTotalPixel; i++)
    {
        ASSERT_EQ(a->m_pBits[i].a, big->m_pBits[i].a);
        nChanged += a->m_pBits[i].g != big->m_pBits[i].g ? 1 : 0;
        // Luma moves by at most 413 (plus the conversion's rounding) in every component.
        ASSERT_LE(std::abs(a->m_pBits[i].g - big->m_pBits[i].g), 413 + 8);
    }
    EXPECT_GT(nChanged, static_cast<int>(a->m_nTotalPixel) * 9 / 10);
}

TEST(X3Stages, EachStageRunsWhenItsSwitchAsksInItsOrder)
{
    // Peaks stay on (they also steer the channel passes); each later stage, switched on alone after them, equals
    // that stage applied to the result without it.
    auto src = TestImages::Noise16(24, 20, 31, /*bNoisyAlpha=*/true);
    PARAM base;
    base.m_nFakeTexture = 0;
    base.m_nDeblur = 0;
    base.m_bShrinkLine = 0;
    auto enlarge = [&](const PARAM& p, CHalvicImage16& out) {
        CX3Enlarge x3;
        x3.m_Param = p;
        x3.m_uTextureSeed = 77;
        return x3.FracalX3Enlarge(src.get(), &out);
    };
    CHalvicImage16 plain;
    ASSERT_TRUE(enlarge(base, plain));

    CX3Enlarge stages;
    stages.m_uTextureSeed = 77;
    stages.m_Param.m_nFakeTexture = 40;
    stages.m_Param.m_nDeblur = 100;
    CHalvicImage16 want;
    ASSERT_TRUE(want.DuplicateFrom(&plain));
    ASSERT_TRUE(stages.ShrinkLine(src.get(), &want));
    PARAM p = base;
    p.m_bShrinkLine = 1;
    CHalvicImage16 got;
    ASSERT_TRUE(enlarge(p, got));
    EXPECT_TRUE(TestImages::ImagesNear(got, want, 0)) << "thin lines";

    ASSERT_TRUE(stages.IterActDeblur(&want));
    p.m_nDeblur = 100;
    ASSERT_TRUE(enlarge(p, got));
    EXPECT_TRUE(TestImages::ImagesNear(got, want, 0)) << "deblurring after thin lines";

    ASSERT_TRUE(stages.AddFakeTexture(src.get(), &want));
    p.m_nFakeTexture = 40;
    ASSERT_TRUE(enlarge(p, got));
    EXPECT_TRUE(TestImages::ImagesNear(got, want, 0)) << "texture last";

    // Alpha stays the plain interpolation through every stage.
    for (uint32_t i = 0; i < got.m_nTotalPixel; i++)
        ASSERT_EQ(got.m_pBits[i].a, plain.m_pBits[i].a);
}

TEST(X3Stages, StrengthsOutsideTheirRangeAreRefused)
{
    auto src = TestImages::Noise16(6, 5, 1);
    const struct
    {
        const char* szName;
        int32_t nDeblur, nTexture;
    } cases[] = {{"negative deblurring", -1, 0},
                 {"deblurring past the limit", X3_MAX_DEBLUR + 1, 0},
                 {"negative texture", 0, -5},
                 {"texture past the limit", 0, X3_MAX_TEXTURE + 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto marker = TestImages::Flat16(2, 2, CPixel16(1, 2, 3, 4));
        CX3Enlarge x3;
        x3.m_Param.m_nDeblur = c.nDeblur;
        x3.m_Param.m_nFakeTexture = c.nTexture;
        EXPECT_FALSE(x3.FracalX3Enlarge(src.get(), marker.get()));
        EXPECT_EQ(marker->m_nWidth, 2u);
        EXPECT_EQ(marker->GetPixel(1, 1).b, 3);
    }
}
} // namespace
