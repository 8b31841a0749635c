// Colour mixer: Reset's identity, hand-checked mixes with clipping and constants, the luminance mode against the
// image's own YUV conversions, weights beyond 32 bits, the 72-byte record replayed from its bytes, hostile records
// and strips.
#include "Src/Algorithm/Adjust/ColorMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Starts from Reset's weights and sets the mode last, so that Reset can't overwrite it. Tests then
// replace just the rows they are about.
CColorMixer::_PARAM_ ResetRecord(int32_t nMode = 0)
{
    CColorMixer::_PARAM_ p;
    p.Reset();
    p.nMode = nMode;
    return p;
}

// Mixes into a new image and leaves the source alone. The const_cast only satisfies RunDirect's
// parameter type. A failed run is reported here, but the image is returned all the same.
std::unique_ptr<CHalvicImage16> Mix(const CHalvicImage16& src, const CColorMixer::_PARAM_& rec)
{
    auto pDst = std::make_unique<CHalvicImage16>();
    CHalvicImage16& dst = *pDst;
    CColorMixer alg;
    EXPECT_TRUE(RunDirect(alg, const_cast<CHalvicImage16*>(&src), &dst, &rec));
    return pDst;
}

// The mix of one output written out plainly in 64 bits.
int Expected(const CColorMixer::MIX_ROW& m, int R, int G, int B)
{
    // The weighted sum and the constant are divided separately, and each division drops its
    // fraction. A sum of 199 with constant 1 gives 1 + 655 = 656, where one division of 199 +
    // 65535 would give 657. The comparisons are exact, so the order of these steps matters.
    // Clamping comes last, which lets a negative sum be made up by the constant.
    const long long v = (1LL * m.nRed * R + 1LL * m.nGreen * G + 1LL * m.nBlue * B) / 100 + 65535LL * m.nConstant / 100;
    return static_cast<int>(std::clamp<long long>(v, 0, 65535));
}

TEST(ColorMixer, ResetIsTheIdentityInRgbMode)
{
    // Each output takes 100 percent of its own channel, and 100 * v / 100 returns v without
    // rounding, so the copy can be compared with tolerance 0. The luminance row plays no part in
    // this mode.
    const CColorMixer::_PARAM_ rec = ResetRecord();
    EXPECT_EQ(rec.nSize, 72);
    EXPECT_EQ(rec.luminance.nRed, 30);
    EXPECT_EQ(rec.luminance.nGreen, 60);
    EXPECT_EQ(rec.luminance.nBlue, 10);
    auto src = TestImages::Noise16(27, 19, 1, /*bNoisyAlpha=*/true);
    EXPECT_TRUE(TestImages::ImagesNear(*Mix(*src, rec), *src, 0));
}

TEST(ColorMixer, RgbMixesClipAndAddConstants)
{
    auto src = TestImages::Noise16(23, 17, 2, /*bNoisyAlpha=*/true);
    const struct
    {
        const char* szName;
        // Each row is red weight, green weight, blue weight and constant, in percent. In the last
        // case, R = G = 60000 gives 2400000000 - 2399400000 = 600000, then 6000 after the
        // division; the first product alone is beyond a signed 32-bit number. The green row there
        // cancels to 0 even at full green.
        CColorMixer::MIX_ROW red, green, blue;
    } cases[] = {
        {"red constant 100 makes red white", {0, 0, 0, 100}, {0, 100, 0, 0}, {0, 0, 100, 0}},
        {"sums above 100 clip", {80, 70, 60, 0}, {0, 150, 0, 0}, {33, 33, 33, 0}},
        {"negative weights and constants clip at 0", {-50, 100, 0, 0}, {0, 100, 0, -20}, {0, 0, 100, -101}},
        {"swap red and blue", {0, 0, 100, 0}, {0, 100, 0, 0}, {100, 0, 0, 0}},
        {"weights beyond 32-bit products", {40000, -39990, 0, 0}, {0, 2000000000, 0, -2000000000},
         {-2147483647, 0, 2147483647, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CColorMixer::_PARAM_ rec = ResetRecord();
        rec.red = c.red;
        rec.green = c.green;
        rec.blue = c.blue;
        const auto pDst = Mix(*src, rec);
        const CHalvicImage16& dst = *pDst;
        for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        {
            const CPixel16 s = src->m_pBits[i];
            // All three outputs are mixed from the unchanged source pixel. In the swap case, blue
            // would get its own value back if it were mixed from a red already overwritten.
            ASSERT_EQ(dst.m_pBits[i], CPixel16(Expected(c.red, s.r, s.g, s.b), Expected(c.green, s.r, s.g, s.b),
                                               Expected(c.blue, s.r, s.g, s.b), s.a))
                << i;
        }
    }
}

TEST(ColorMixer, LuminanceModeReplacesOnlyY)
{
    auto src = TestImages::Noise16(29, 13, 3, /*bNoisyAlpha=*/true);
    // The second row has no colour weights, so Y is the same for every pixel: 65535 * 50 / 100 =
    // 32767.
    for (const CColorMixer::MIX_ROW& luma : {CColorMixer::MIX_ROW{30, 60, 10, 0}, CColorMixer::MIX_ROW{0, 0, 0, 50},
                                             CColorMixer::MIX_ROW{120, 10, -5, 3}})
    {
        SCOPED_TRACE(::testing::Message() << luma.nRed << "/" << luma.nGreen << "/" << luma.nBlue << "+"
                                          << luma.nConstant);
        CColorMixer::_PARAM_ rec = ResetRecord(/*nMode=*/1);
        rec.luminance = luma;
        // Reference: the image's own YUV conversion with Y set from the source's colours.
        CHalvicImage16 ref;
        ASSERT_TRUE(ref.DuplicateFrom(src.get()));
        // ref is now YUV with Y in r. The mix below therefore reads its colours from src, and U
        // and V stay as the conversion left them.
        ref.ToYUV();
        for (uint32_t i = 0; i < ref.m_nTotalPixel; i++)
        {
            const CPixel16 s = src->m_pBits[i];
            // The cast loses nothing because Expected has already clamped the value to 0 to 65535.
            ref.m_pBits[i].r = static_cast<uint16_t>(Expected(luma, s.r, s.g, s.b));
        }
        ref.ToRGB();
        const auto pDst = Mix(*src, rec);
        const CHalvicImage16& dst = *pDst;
        EXPECT_TRUE(TestImages::ImagesNear(dst, ref, 0));
        // In place gives the same.
        CHalvicImage16 inPlace;
        ASSERT_TRUE(inPlace.DuplicateFrom(src.get()));
        CColorMixer alg;
        // Source and target are the same image here, so Y has to be mixed from the colours before
        // the YUV conversion overwrites them.
        ASSERT_TRUE(RunDirect(alg, &inPlace, &inPlace, &rec));
        EXPECT_TRUE(TestImages::ImagesNear(inPlace, ref, 0));
    }
    // Reset's 30/60/10 differ from the conversion's own weights: the picture changes, but only slightly.
    const auto pDst = Mix(*src, ResetRecord(/*nMode=*/1));
    const CHalvicImage16& dst = *pDst;
    EXPECT_FALSE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 3000));
}

// Luminance output keeps every pixel's colour: a brighter mix lifts red, green and blue by the same amount (within the
// round trip of the fixed-point conversions, a few levels), so their differences, and with them hue and chroma, stay; a colour that
// would pass white clips instead.
TEST(ColorMixer, LuminanceOutputKeepsTheHueOfUnclippedColours)
{
    const CPixel16 rgColours[] = {CPixel16(30000, 12000, 6000), CPixel16(8000, 20000, 26000),
                                  CPixel16(15000, 28000, 9000), CPixel16(20000, 20000, 20000)};
    CHalvicImage16 src;
    ASSERT_TRUE(src.Create(static_cast<uint32_t>(std::size(rgColours)), 1));
    std::copy(std::begin(rgColours), std::end(rgColours), src.m_pBits);
    CColorMixer::_PARAM_ rec = ResetRecord(/*nMode=*/1);
    // The constant adds 65535 * 20 / 100 = 13107 to Y. The largest component among the colours is
    // 30000, so it ends near 43000 and nothing clips, which the equal-lift check needs.
    rec.luminance = {30, 60, 10, 20}; // a fifth of white brighter
    const auto pDst = Mix(src, rec);
    constexpr int ROUNDING = 16;
    for (uint32_t i = 0; i < src.m_nTotalPixel; i++)
    {
        const CPixel16 s = src.m_pBits[i], d = pDst->m_pBits[i];
        SCOPED_TRACE(::testing::Message() << "colour " << i);
        // Green serves as the yardstick for the other two. The lift isn't exactly 13107, because
        // the weights 30/60/10 differ from those of the conversion; the check below therefore only
        // asks for more than 10000.
        const int nLift = d.g - s.g;
        EXPECT_GT(nLift, 10000);
        EXPECT_NEAR(d.r - s.r, nLift, ROUNDING);
        EXPECT_NEAR(d.b - s.b, nLift, ROUNDING);
        EXPECT_EQ(s.a, d.a);
    }
    // Past white the components stop at the top and the colour fades toward white without turning.
    rec.luminance = {30, 60, 10, 90};
    // For the first colour the mix is 16800 and the constant adds 58981, so Y is clamped to 65535.
    // That lifts the components by nearly 49000: red passes the top and stops there, while green
    // and blue stay below it in their old order.
    const auto pBright = Mix(src, rec);
    const CPixel16 warm = pBright->m_pBits[0];
    EXPECT_EQ(65535, warm.r);
    EXPECT_GE(warm.g, warm.b);
}

TEST(ColorMixer, ReplayFromGoldenBytesEqualsTheDirectRun)
{
    auto src = TestImages::Noise16(31, 9, 4, /*bNoisyAlpha=*/true);
    // Four rows of four in record order: red, green, blue and luminance, each with its three
    // weights and then its constant. The structured record below has to repeat these numbers.
    const int32_t rgWeights[16] = {90, 20, -10, 5, 0, 100, 0, 0, 10, 10, 80, -3, 30, 60, 10, 0};
    for (int32_t nMode : {0, 1})
    {
        SCOPED_TRACE(nMode);
        std::vector<uint8_t> rg;
        // Header 4, mode 4 and 16 weights of 4 bytes make 72.
        PutU16(rg, 72);
        PutU16(rg, 0);
        PutI32(rg, nMode);
        for (int32_t w : rgWeights)
            PutI32(rg, w);
        ASSERT_EQ(rg.size(), 72u);
        // Reset isn't called on this record, so the mode and all four rows have to be filled in by
        // hand before it is used.
        CColorMixer::_PARAM_ rec;
        rec.nMode = nMode;
        rec.red = {90, 20, -10, 5};
        rec.green = {0, 100, 0, 0};
        rec.blue = {10, 10, 80, -3};
        rec.luminance = {30, 60, 10, 0};
        CHalvicImage16 replayed;
        ASSERT_TRUE(ReplayAdjustStep(STEP_COLOR_MIXER, rg.data(), rg.size(), {src.get(), &replayed}));
        EXPECT_TRUE(TestImages::ImagesNear(replayed, *Mix(*src, rec), 0));
    }
}

TEST(ColorMixer, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(10, 8, 5);
    const CColorMixer::_PARAM_ rec = ResetRecord();
    // The rows start at offsets 8, 24, 40 and 56, with the constant 12 bytes into each. So "green
    // from green" is 24 + 4 = 28 and "blue constant" is 40 + 12 = 52.
    ExpectHostileCasesSafe(
        HostileRecords::Make(&rec, sizeof(rec),
                             {{"mode", 4, HostileRecords::I32}, {"red from red", 8, HostileRecords::I32},
                              {"red constant", 20, HostileRecords::I32}, {"green from green", 28, HostileRecords::I32},
                              {"blue constant", 52, HostileRecords::I32}, {"luminance from red", 56, HostileRecords::I32},
                              {"luminance constant", 68, HostileRecords::I32}}),
        *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
            return ReplayAdjustStep(STEP_COLOR_MIXER, c.rgBytes.data(), c.rgBytes.size(), {src.get(), &dst});
        });
}

TEST(ColorMixer, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 6, /*bNoisyAlpha=*/true);
    for (int32_t nMode : {0, 1})
    {
        SCOPED_TRACE(nMode);
        // One record serves both modes: the red row matters when the mode is 0, and the luminance
        // row when it is 1. Both have negative entries and constants, so the strips aren't
        // compared on a plain copy.
        CColorMixer::_PARAM_ rec = ResetRecord(nMode);
        rec.red = {70, 40, -20, 2};
        rec.luminance = {50, 40, 20, -1};
        // The factory makes new algorithm objects for the runs, so no state has to be shared
        // between different helper counts.
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CColorMixer>(); }, *src,
                                                               &rec));
    }
}
} // namespace
