// White balance: grey references give the identity, a channel at 0 is raised before its gain, a given reference
// becomes neutral, the automatic mode removes a synthetic cast, step 15 replays whatever it stores, refused input,
// and strips.
#include "Src/Algorithm/Adjust/WhiteBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/NeutralReference.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
CPixel16 Given(uint16_t r, uint16_t g, uint16_t b)
{
    return CPixel16(r, g, b, WHITE_BALANCE_GIVEN);
}

const CPixel16 AUTOMATIC(0, 0, 0, WHITE_BALANCE_AUTOMATIC);

std::vector<uint16_t> BalanceCurves(CPixel16 px)
{
    std::vector<uint16_t> t(3 * 65536);
    MakeBalanceCurves(px, t.data());
    return t;
}

// A grey chart of 6 x 4 patches from 3000 to 49000, with seeded noise of +-600, its channels scaled by dRed, 1 and
// dBlue (a colour cast) and clamped.
std::unique_ptr<CHalvicImage16> CastGreyChart(uint32_t w, uint32_t h, double dRed, double dBlue)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    uint32_t nState = 12345;
    auto noise = [&nState]() {
        nState = nState * 1103515245u + 12345u;
        return static_cast<int>((nState >> 16) % 1201) - 600;
    };
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const int nPatch = static_cast<int>((y * 4 / h) * 6 + x * 6 / w);
            const int v = 3000 + nPatch * 2000 + noise();
            auto level = [](double d) { return static_cast<uint16_t>(std::clamp(d, 0.0, 65535.0)); };
            *img->GetBuffer(x, y) = CPixel16(level(v * dRed), level(v), level(v * dBlue), 65535);
        }
    return img;
}

// The largest relative difference between the mean red, green and blue of img.
double MeanSpread(const CHalvicImage16& img)
{
    double r = 0, g = 0, b = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        r += img.m_pBits[i].r;
        g += img.m_pBits[i].g;
        b += img.m_pBits[i].b;
    }
    const double dMax = std::max({r, g, b}), dMin = std::min({r, g, b});
    return (dMax - dMin) / dMax;
}

TEST(WhiteBalance, GreyReferenceIsAnExactIdentity)
{
    auto src = TestImages::Noise16(29, 17, 1, /*bNoisyAlpha=*/true);
    // Greys inside 4096..58000 give gain 1 on every channel; a grey above 58000 is halved first, still grey.
    for (uint16_t v : {4096, 20000, 32768, 58000, 65535})
    {
        SCOPED_TRACE(v);
        CHalvicImage16 dst;
        CWhiteBalance alg;
        const CPixel16 ref = Given(v, v, v);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &ref));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    }
}

TEST(WhiteBalance, GainsOfGivenReferences)
{
    const struct
    {
        const char* szName;
        CPixel16 px;
        int nChannel; // 0 blue, 1 green, 2 red
        int nIn, nOut;
    } cases[] = {
        // Red 0 is raised to 256 (0 + 4096 * 256 / 4096): grey (3 * 256 + 6 * 32768 + 32768) / 10 = 23014, red gain
        // 23014 / 256, so level 100 becomes trunc(8989.8 + 0.5).
        {"red at 0 raised to 256", Given(0, 32768, 32768), 2, 100, 8990},
        // Green gain 23014 / 32768 on the same reference: 10000 -> trunc(7023.3 + 0.5).
        {"green of that reference", Given(0, 32768, 32768), 1, 10000, 7023},
        // Red 2048 is raised to 2048 + 2048 * 256 / 4096 = 2176; grey (6528 + 196608 + 32768) / 10 = 23590.
        {"red at 2048 raised to 2176", Given(2048, 32768, 32768), 2, 100, 1084},
        // The gain fades to the identity at the top: white stays white.
        {"white stays white", Given(0, 32768, 32768), 2, 65535, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(BalanceCurves(c.px)[static_cast<size_t>(c.nChannel) * 65536 + c.nIn], c.nOut);
    }
}

TEST(WhiteBalance, GivenReferenceBecomesNeutralWithAlphaKept)
{
    // Grey (3 * 40000 + 6 * 30000 + 20000) / 10 = 32000; every gain lands the reference exactly there.
    auto src = TestImages::Flat16(5, 4, CPixel16(40000, 30000, 20000, 777));
    CHalvicImage16 dst;
    CWhiteBalance alg;
    const CPixel16 ref = Given(40000, 30000, 20000);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &ref));
    EXPECT_EQ(dst.GetPixel(4, 3), CPixel16(32000, 32000, 32000, 777));
    // Any mode but 0 means a given reference.
    CHalvicImage16 dstMode1;
    const CPixel16 refMode1(40000, 30000, 20000, 1);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dstMode1, &refMode1));
    EXPECT_TRUE(TestImages::ImagesNear(dstMode1, dst, 0));
}

TEST(WhiteBalance, AutomaticBalanceRemovesASyntheticCast)
{
    auto src = CastGreyChart(300, 200, /*dRed=*/1.2, /*dBlue=*/0.8);
    ASSERT_GT(MeanSpread(*src), 0.3); // the cast is there: blue is a third below red
    CHalvicImage16 dst;
    CWhiteBalance alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &AUTOMATIC));
    // Channel means within 2 % of each other (measured 0.27 % on this chart).
    EXPECT_LT(MeanSpread(dst), 0.02);
    // The reference found is the auto-levelled picture's neutral mean: near grey.
    EXPECT_NEAR(alg.m_pxRef.r, alg.m_pxRef.g, alg.m_pxRef.g / 50);
    EXPECT_NEAR(alg.m_pxRef.b, alg.m_pxRef.g, alg.m_pxRef.g / 50);
}

TEST(WhiteBalance, AutomaticModeBalancesTheAutoLevelledPicture)
{
    // A picture of one warm colour and one colder one: the automatic reference is the neutral mean of the
    // auto-levelled picture, and the result is that picture through the reference's curves.
    auto src = TestImages::Checker16(40, 30, 5, CPixel16(30000, 20000, 12000, 900), CPixel16(18000, 16000, 15000, 900));
    CHalvicImage16 dst, levelled;
    CWhiteBalance alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &AUTOMATIC));
    ASSERT_TRUE(CAutoLevel().AutoLevel(src.get(), &levelled, 0));
    CPixel16 ref(0, 0, 0, 0);
    ASSERT_TRUE(FindNeutralReference(levelled, ref));
    EXPECT_EQ(alg.m_pxRef.r, ref.r);
    EXPECT_EQ(alg.m_pxRef.g, ref.g);
    EXPECT_EQ(alg.m_pxRef.b, ref.b);
    std::vector<uint16_t> t = BalanceCurves(ref);
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
    {
        const CPixel16 l = levelled.m_pBits[i];
        ASSERT_EQ(dst.m_pBits[i], CPixel16(t[2 * 65536 + l.r], t[65536 + l.g], t[l.b], 900)) << i;
    }
}

TEST(WhiteBalance, Step15AlwaysBalancesAutomatically)
{
    auto src = CastGreyChart(60, 40, 1.1, 0.9);
    CHalvicImage16 direct;
    CWhiteBalance alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &AUTOMATIC));
    // The step stores no record; whatever bytes it holds are never read.
    std::vector<uint8_t> rgGiven;
    PutU16(rgGiven, 1000);
    PutU16(rgGiven, 2000);
    PutU16(rgGiven, 3000);
    PutU16(rgGiven, WHITE_BALANCE_GIVEN);
    const struct
    {
        const char* szName;
        std::vector<uint8_t> rg;
    } cases[] = {{"no record", {}}, {"a given colour", rgGiven}, {"three bytes", {1, 2, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CHalvicImage16 replayed;
        ASSERT_TRUE(ReplayAdjustStep(STEP_AUTO_WHITE_BALANCE, c.rg.empty() ? nullptr : c.rg.data(), c.rg.size(),
                                     {src.get(), &replayed}));
        EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    }
}

TEST(WhiteBalance, MissingInputFailsAndLeavesTheDestination)
{
    auto src = TestImages::Noise16(8, 6, 2);
    CHalvicImage16 empty;
    const CPixel16 ref = Given(30000, 30000, 30000);
    const struct
    {
        const char* szName;
        CHalvicImage16* pSrc;
        const CPixel16* pRef;
    } cases[] = {{"no parameter", src.get(), nullptr},
                 {"empty source, given", &empty, &ref},
                 {"empty source, automatic", &empty, &AUTOMATIC}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = Marker(8, 6), marker = Marker(8, 6);
        CWhiteBalance alg;
        EXPECT_FALSE(RunDirect(alg, c.pSrc, dst.get(), c.pRef));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
    CWhiteBalance alg;
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &ref));
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &AUTOMATIC));
}

TEST(WhiteBalance, InPlaceEqualsIntoAnotherImage)
{
    for (const CPixel16& ref : {AUTOMATIC, Given(41000, 30000, 22000)})
    {
        SCOPED_TRACE(ref.a);
        auto src = TestImages::Noise16(33, 21, 3, /*bNoisyAlpha=*/true);
        CHalvicImage16 dst;
        CWhiteBalance alg;
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &ref));
        ASSERT_TRUE(RunDirect(alg, src.get(), src.get(), &ref));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(WhiteBalance, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 4, /*bNoisyAlpha=*/true);
    for (CPixel16 ref : {AUTOMATIC, Given(41000, 30000, 22000)})
    {
        SCOPED_TRACE(ref.a);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CWhiteBalance>(); },
                                                               *src, &ref));
    }
}
} // namespace
