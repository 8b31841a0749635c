// Hue, saturation and brightness curves: GetHue's values, neutral curves against the HSL round trip, greying,
// hue turns, the saturation-weighted lightness change, refused input, step-23 replay and strips.
#include "Src/Algorithm/Adjust/HSBCurve.h"

#include <gtest/gtest.h>

#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Hue, saturation and brightness curves back to back, each flat at its value.
std::vector<uint16_t> FlatCurves(uint16_t nHue, uint16_t nSat, uint16_t nBright)
{
    std::vector<uint16_t> c(3 * 65536);
    std::fill(c.begin(), c.begin() + 65536, nHue);
    std::fill(c.begin() + 65536, c.begin() + 2 * 65536, nSat);
    std::fill(c.begin() + 2 * 65536, c.end(), nBright);
    return c;
}

std::unique_ptr<CHalvicImage16> Adjust(const CHalvicImage16& src, const std::vector<uint16_t>& curves)
{
    auto pDst = std::make_unique<CHalvicImage16>();
    CHalvicImage16& dst = *pDst;
    CHSBCurve alg;
    EXPECT_TRUE(RunDirect(alg, const_cast<CHalvicImage16*>(&src), &dst, curves.data()));
    return pDst;
}

TEST(HSBCurve, GetHueOfPrimariesGreysAndWrappedReds)
{
    const struct
    {
        const char* szName;
        CPixel16 px; // (r, g, b)
        uint16_t nHue;
        uint16_t nLightness;
    } cases[] = {
        {"red", CPixel16(65535, 0, 0), 0, 32767},
        {"green", CPixel16(0, 65535, 0), 21760, 32767},
        {"blue", CPixel16(0, 0, 65535), 43520, 32767},
        {"grey", CPixel16(1234, 1234, 1234), 0, 1234},
        {"black", CPixel16(0, 0, 0), 0, 0},
        // (0 - 100) * 10922 / 65535 = -16.7, truncated to -16, low 16 bits 65520.
        {"slightly bluish red", CPixel16(65535, 0, 100), 65520, 32767},
        // Half way from green to blue: (65535 - 0) * 10922 / 65535 + 21760.
        {"cyan", CPixel16(0, 65535, 65535), 32682, 32767},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        uint16_t nLightness = 1;
        EXPECT_EQ(GetHue(c.px, nLightness), c.nHue);
        EXPECT_EQ(nLightness, c.nLightness);
    }
}

TEST(HSBCurve, NeutralCurvesGiveTheHslRoundTrip)
{
    auto src = TestImages::Noise16(31, 27, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 ref;
    ASSERT_TRUE(ref.DuplicateFrom(src.get()));
    CColorSpace::RGBToHSL(ref.m_pBits, static_cast<int>(ref.m_nTotalPixel));
    CColorSpace::HSLToRGB(ref.m_pBits, static_cast<int>(ref.m_nTotalPixel));
    const auto pDst = Adjust(*src, FlatCurves(HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL));
    const CHalvicImage16& dst = *pDst;
    EXPECT_TRUE(TestImages::ImagesNear(dst, ref, 0));
    // The round trip itself stays within a few levels of the picture: H, S and L are each truncated to 16 bits and
    // the colours again on the way back (measured 8 on this picture).
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 10));
}

TEST(HSBCurve, SaturationZeroGivesGreyAndThenBrightnessIsInert)
{
    auto src = TestImages::Noise16(23, 19, 2, /*bNoisyAlpha=*/true);
    const auto pGrey = Adjust(*src, FlatCurves(HSB_CURVE_NEUTRAL, 0, HSB_CURVE_NEUTRAL));
    const CHalvicImage16& grey = *pGrey;
    for (uint32_t i = 0; i < grey.m_nTotalPixel; i++)
    {
        const CPixel16 p = grey.m_pBits[i];
        ASSERT_TRUE(p.r == p.g && p.g == p.b) << i;
        ASSERT_EQ(p.a, src->m_pBits[i].a) << i;
    }
    // Grey pixels have weight 0: a brightness curve of 199 % changes nothing more.
    const auto pGreyBright = Adjust(*src, FlatCurves(HSB_CURVE_NEUTRAL, 0, 65535));
    const CHalvicImage16& greyBright = *pGreyBright;
    EXPECT_TRUE(TestImages::ImagesNear(greyBright, grey, 0));
}

TEST(HSBCurve, HueTurnsAndSaturatedLightnessChanges)
{
    auto src = TestImages::Flat16(4, 3, CPixel16(65535, 0, 0, 1234)); // red: H 0, S 65535, L 32767
    // A hue curve of 65535 turns every hue by 32767, half way round less one: red becomes cyan.
    const auto pTurned = Adjust(*src, FlatCurves(65535, HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL));
    const CHalvicImage16& turned = *pTurned;
    CPixel16 p = turned.GetPixel(2, 1);
    EXPECT_LE(p.r, 3);
    EXPECT_GE(p.g, 65500);
    EXPECT_GE(p.b, 65500);
    EXPECT_EQ(p.a, 1234);
    // Brightness 50 % (entry 16384) on a fully saturated pixel: weight 255, the lightness halves.
    const auto pDarker = Adjust(*src, FlatCurves(HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL, 16384));
    const CHalvicImage16& darker = *pDarker;
    p = darker.GetPixel(0, 0);
    EXPECT_NEAR(p.r, 32767, 2);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    // A barely coloured pixel (saturation below 5000) keeps its lightness.
    auto pale = TestImages::Flat16(2, 2, CPixel16(30100, 30000, 30000));
    const auto pPaleOut = Adjust(*pale, FlatCurves(HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL, 16384));
    const CHalvicImage16& paleOut = *pPaleOut;
    const auto pPaleRef = Adjust(*pale, FlatCurves(HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL, HSB_CURVE_NEUTRAL));
    const CHalvicImage16& paleRef = *pPaleRef;
    EXPECT_TRUE(TestImages::ImagesNear(paleOut, paleRef, 0));
}

TEST(HSBCurve, MissingInputFailsAndLeavesTheDestination)
{
    auto src = TestImages::Noise16(6, 5, 3);
    const std::vector<uint16_t> curves = FlatCurves(HSB_CURVE_NEUTRAL, 0, HSB_CURVE_NEUTRAL);
    CHalvicImage16 empty;
    const struct
    {
        const char* szName;
        CHalvicImage16* pSrc;
        const void* pCurves;
    } cases[] = {{"no curves", src.get(), nullptr}, {"empty source", &empty, curves.data()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = Marker(6, 5), marker = Marker(6, 5);
        CHSBCurve alg;
        EXPECT_FALSE(RunDirect(alg, c.pSrc, dst.get(), c.pCurves));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
}

TEST(HSBCurve, ReplayFromGoldenBytesEqualsTheDirectRun)
{
    auto src = TestImages::Noise16(35, 21, 4, /*bNoisyAlpha=*/true);
    // Hue turned a little for the first half of the circle, saturation ramping 50 %..150 %, brightness 80 %.
    std::vector<uint8_t> rg = {0x55}; // one byte in front: the blocks start at odd addresses
    PutSampleBlock(rg, [](int k) { return k < 66 ? 36000 : 32768; });
    PutSampleBlock(rg, [](int k) { return 16384 + 248 * k; });
    PutSampleBlock(rg, [](int) { return 26214; });
    ASSERT_EQ(rg.size() - 1, HSB_CURVE_STEP_BYTES);
    CHalvicImage16 replayed;
    ASSERT_TRUE(ReplayAdjustStep(STEP_HSB_CURVE, rg.data() + 1, rg.size() - 1, {src.get(), &replayed}));

    std::vector<uint16_t> curves(3 * 65536);
    for (int k = 0; k < 3; k++)
        DecompressCurve(curves.data() + k * 65536, rg.data() + 1 + k * 264);
    EXPECT_TRUE(TestImages::ImagesNear(replayed, *Adjust(*src, curves), 0));
    EXPECT_EQ(MakeHSBCurveStepRecord(curves.data()), std::vector<uint8_t>(rg.begin() + 1, rg.end()));

    // Shorter stored records fail without touching the destination.
    ExpectHostileCasesSafe({{"no bytes", {}}, {"one byte short", std::vector<uint8_t>(rg.begin() + 1, rg.end() - 1)}},
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               return ReplayAdjustStep(STEP_HSB_CURVE, c.rgBytes.data(), c.rgBytes.size(),
                                                       {src.get(), &dst});
                           });
}

TEST(HSBCurve, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 5, /*bNoisyAlpha=*/true);
    std::vector<uint16_t> curves = FlatCurves(40000, 50000, 20000);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CHSBCurve>(); }, *src,
                                                           curves.data()));
}
} // namespace
