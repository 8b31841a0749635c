// The three-times enlargement of one channel: each pass against its pixel-by-pixel form on seeded random and
// textured 16-bit channels of many sizes, constant channels staying constant, border blocks keeping the source
// value, the peak push by hand, the variance helpers by hand, and refusals that leave the output alone.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "Tests/Algorithm/Resize/X3Reference.h"
#include "Tests/Common/TestImages.h"

namespace
{
using X3Reference::PLANE;

::testing::AssertionResult SamePlane(const CChannel16& ch, const PLANE& want, const char* szWhat)
{
    // The size comes first because the loops below walk want's extent and read ch at the same
    // coordinates. The casts bring the channel's unsigned sides to the int that PLANE uses.
    if (int(ch.m_nWidth) != want.w || int(ch.m_nHeight) != want.h)
        return ::testing::AssertionFailure() << szWhat << ": size " << ch.m_nWidth << "x" << ch.m_nHeight
                                             << ", expected " << want.w << "x" << want.h;
    // Rows are scanned from the top and the first difference ends the search, so the message names
    // one sample, not thousands.
    for (int y = 0; y < want.h; y++)
        for (int x = 0; x < want.w; x++)
            if (ch.Get(x, y) != want.at(x, y))
                return ::testing::AssertionFailure() << szWhat << ": (" << x << ", " << y << ") is " << ch.Get(x, y)
                                                     << ", the literal form gives " << want.at(x, y);
    return ::testing::AssertionSuccess();
}

// A photo-like test image: smooth waves of every orientation plus seeded noise of nNoise, so the variance factors
// fall between their bounds and every cell pattern and direction turns up; alpha noisy.
std::unique_ptr<CHalvicImage16> Textured(uint32_t w, uint32_t h, uint32_t nSeed, int nNoise)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    // The fixed seed makes a failing image repeatable from its case's numbers.
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> noise(-nNoise, nNoise);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // The wave spans 12768 to 52768. With noise of 3000 the extremes are 9768 and 55768,
            // so the clamp in cut changes nothing there; it matters for a larger nNoise, where
            // converting an out-of-range double to uint16_t would be undefined.
            auto wave = [&](double fx, double fy, double dPhase) {
                return 32768 + 20000 * std::sin(fx * x + fy * y + dPhase);
            };
            auto cut = [](double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)); };
            // Each call to noise advances the generator, so the draws must stay in the order r, g,
            // b, a. Separate declarators guarantee that order; drawing inside the CPixel16
            // argument list would leave it unspecified, and the image could differ between
            // compilers.
            const uint16_t r = cut(wave(0.9, 0.3, 0.0) + noise(rng)), g = cut(wave(0.2, 1.1, 1.0) + noise(rng));
            const uint16_t b = cut(wave(0.7, -0.8, 2.0) + noise(rng)), a = cut(wave(0.1, 0.1, 0) + noise(rng));
            *img->GetBuffer(x, y) = CPixel16(r, g, b, a);
        }
    return img;
}

// One generated source image. bTextured picks the generator, and szName also becomes the test's
// name suffix once its other characters are replaced.
struct IMAGE_CASE
{
    const char* szName;
    uint32_t w, h, nSeed;
    bool bTextured;
};

std::unique_ptr<CHalvicImage16> MakeImage(const IMAGE_CASE& c)
{
    return c.bTextured ? Textured(c.w, c.h, c.nSeed, 3000) : TestImages::Noise16(c.w, c.h, c.nSeed);
}

// The small sizes straddle the sides at which the map's passes begin to write: 3 for peaks, 4 for
// cells and 5 for directions. So 3x3 can have strengths only, 4x5 and 5x4 add cell codes, and 6x6
// has all three. Names must stay distinct after the clean-up in the name generator, since
// googletest rejects duplicates.
constexpr IMAGE_CASE IMAGE_CASES[] = {
    {"1x1", 1, 1, 1, false},          {"2x2", 2, 2, 2, false},          {"3x3", 3, 3, 3, false},
    {"1x9", 1, 9, 4, false},          {"4x5", 4, 5, 5, false},          {"5x4", 5, 4, 6, false},
    {"6x6", 6, 6, 7, false},          {"9x7 noise", 9, 7, 8, false},    {"17x13 noise", 17, 13, 9, false},
    {"17x13 textured", 17, 13, 9, true}, {"64x48 textured", 64, 48, 10, true}, {"101x67 textured", 101, 67, 11, true},
    {"80x60 noise", 80, 60, 12, false},
};

class X3ChannelPasses : public ::testing::TestWithParam<IMAGE_CASE>
{
};

// Runs the passes one by one, with out and the reference plane o advancing side by side. Each pass
// works on what the previous one left, so a mismatch is fatal at once: later comparisons would
// only repeat it. Both sides use the map the enlarger built, so a wrong map does not show here;
// the direction map has tests of its own.
TEST_P(X3ChannelPasses, EachPassMatchesItsLiteralForm)
{
    auto img = MakeImage(GetParam());
    CX3Enlarge x3;
    ASSERT_TRUE(x3.CreateDirMap(img.get()));
    const PLANE map = X3Reference::FromChannel(x3.m_chDirMap);
    // Only the colour components go through these passes; alpha, component 3, is merely
    // interpolated.
    for (int c = 0; c < 3; c++)
    {
        SCOPED_TRACE(::testing::Message() << "component " << c);
        CChannel16 src, out;
        ASSERT_TRUE(src.DuplicateFrom(img.get(), c));
        PLANE s = X3Reference::FromChannel(src);
        // When the passes are called directly the caller supplies the output at its full size,
        // three times each side.
        ASSERT_TRUE(out.Create(3 * src.m_nWidth, 3 * src.m_nHeight));

        x3.SimpleEnlarge3X(&src, &out);
        PLANE o = X3Reference::SimpleEnlarge(s);
        ASSERT_TRUE(SamePlane(out, o, "SimpleEnlarge3X"));

        x3.PredictLocalPeak(&src, &out);
        X3Reference::PredictLocalPeak(s, o, map);
        ASSERT_TRUE(SamePlane(out, o, "PredictLocalPeak"));

        ASSERT_TRUE(x3.CoarseInterpolate(&src, &out));
        X3Reference::Coarse(s, o, map);
        ASSERT_TRUE(SamePlane(out, o, "CoarseInterpolate"));
        // The source is compared after the pass too, so whatever the pass does to its source has
        // to agree with what the literal form does to s.
        ASSERT_TRUE(SamePlane(src, s, "CoarseInterpolate's source"));

        // The smoothing reads a snapshot and writes to out, so it needs a separate copy of the
        // coarse result.
        CChannel16 copy;
        ASSERT_TRUE(copy.DuplicateFrom(&out));
        x3.AntiAliasByDir(&src, &copy, &out);
        // No later pass depends on this result, so a mismatch is not fatal and the remaining
        // components are still checked.
        EXPECT_TRUE(SamePlane(out, X3Reference::AntiAlias(o, map), "AntiAliasByDir"));
    }
}

// Checks the passes chained by FracalX3Enlarge itself, which the pass-by-pass test above calls by
// hand. One component is enough here. The switch is set on a fresh enlarger each time, so no state
// carries over from the run without peaks.
TEST_P(X3ChannelPasses, WholeChannelMatchesItsLiteralFormWithAndWithoutPeaks)
{
    auto img = MakeImage(GetParam());
    for (const int32_t bPeak : {0, 1})
    {
        SCOPED_TRACE(::testing::Message() << "peak switch " << bPeak);
        CX3Enlarge x3;
        x3.m_Param.m_bPeakPixel = bPeak;
        ASSERT_TRUE(x3.CreateDirMap(img.get()));
        const PLANE map = X3Reference::FromChannel(x3.m_chDirMap);
        // out is left uncreated: FracalX3Enlarge has to size it, and SamePlane checks that size.
        CChannel16 src, out;
        ASSERT_TRUE(src.DuplicateFrom(img.get(), 2));
        PLANE s = X3Reference::FromChannel(src);
        ASSERT_TRUE(x3.FracalX3Enlarge(&src, &out));
        EXPECT_TRUE(SamePlane(out, X3Reference::EnlargeChannel(s, map, bPeak != 0), "FracalX3Enlarge"));
        EXPECT_TRUE(SamePlane(src, s, "FracalX3Enlarge's source"));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, X3ChannelPasses, ::testing::ValuesIn(IMAGE_CASES),
                         [](const ::testing::TestParamInfo<IMAGE_CASE>& info) {
                             std::string s = info.param.szName;
                             // googletest accepts only letters, digits and underscores in a
                             // parameter name, so "9x7 noise" becomes 9x7_noise. The cast matters
                             // because isalnum is undefined for negative char values.
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(X3Channel, ConstantChannelStaysConstantThroughEveryPass)
{
    // The two ends of the 16-bit range are where an overshoot would wrap or be cut; the middle
    // value shows rounding drift. The explicit types let the braced list deduce a single element
    // type.
    for (const uint16_t v : {uint16_t(0), uint16_t(12345), uint16_t(65535)})
    {
        SCOPED_TRACE(v);
        auto img = TestImages::Flat16(14, 11, CPixel16(v, v, v));
        CX3Enlarge x3;
        ASSERT_TRUE(x3.CreateDirMap(img.get()));
        CChannel16 src, out;
        ASSERT_TRUE(src.DuplicateFrom(img.get(), 1));
        ASSERT_TRUE(out.Create(42, 33));
        // Reports the first changed sample and returns, as a broken pass could otherwise log a
        // message for each of the 1386 output samples. The failure is not fatal, so the later
        // passes still run.
        auto expectConstant = [&](const CChannel16& ch, const char* szPass) {
            for (uint32_t i = 0; i < ch.m_nTotalPixel; i++)
                if (ch.m_pBits[i] != v)
                {
                    ADD_FAILURE() << szPass << " changed sample " << i << " to " << ch.m_pBits[i];
                    return;
                }
        };
        x3.SimpleEnlarge3X(&src, &out);
        expectConstant(out, "SimpleEnlarge3X");
        x3.PredictLocalPeak(&src, &out);
        expectConstant(out, "PredictLocalPeak");
        ASSERT_TRUE(x3.CoarseInterpolate(&src, &out));
        expectConstant(out, "CoarseInterpolate");
        expectConstant(src, "CoarseInterpolate's source");
        CChannel16 copy;
        ASSERT_TRUE(copy.DuplicateFrom(&out));
        x3.AntiAliasByDir(&src, &copy, &out);
        expectConstant(out, "AntiAliasByDir");
    }
}

TEST(X3Channel, BorderBlocksKeepTheSourceValue)
{
    for (const IMAGE_CASE& c : {IMAGE_CASE{"noise", 20, 15, 31, false}, IMAGE_CASE{"textured", 33, 9, 32, true}})
    {
        SCOPED_TRACE(c.szName);
        auto img = MakeImage(c);
        CX3Enlarge x3;
        ASSERT_TRUE(x3.CreateDirMap(img.get()));
        CChannel16 src, original, out;
        ASSERT_TRUE(src.DuplicateFrom(img.get(), 0));
        // Kept apart because src is handed over as a non-const pointer and may not hold its first
        // values after the call.
        ASSERT_TRUE(original.DuplicateFrom(&src));
        ASSERT_TRUE(x3.FracalX3Enlarge(&src, &out));
        const int W = int(out.m_nWidth), H = int(out.m_nHeight);
        // A source pixel becomes a 3 x 3 block, so X / 3 gives its column. With 20 source columns
        // W is 60, and X from 57 to 59 is the last block, column 19.
        for (int Y = 0; Y < H; Y++)
            for (int X = 0; X < W; X++)
                if (X < 3 || Y < 3 || X >= W - 3 || Y >= H - 3)
                {
                    ASSERT_EQ(out.Get(X, Y), original.Get(X / 3, Y / 3)) << "(" << X << ", " << Y << ")";
                }
    }
}

TEST(X3Channel, PeakCentreMovesByItsStrength)
{
    // Centre 40000, its 24 neighbours averaging 30000 (alternating 20000 and 40000), strength 15:
    // (60000 x 15 + 40000 x 85) / 100 = 43000. Strength 0 leaves the centre alone; a push below 0 is cut to 0.
    const struct
    {
        // The push target mirrors the neighbours' mean through the centre: 2 x 40000 - 30000 =
        // 60000. Strength 1 gives (60000 + 40000 x 99) / 100 = 40200. For centre 2000 the target
        // is -26000, and (-26000 x 15 + 2000 x 85) / 100 = -2200, which is cut to 0.
        int nCentre, nStrength, nWant;
    } cases[] = {{40000, 15, 43000}, {40000, 0, 40000}, {40000, 1, 40200}, {2000, 15, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nCentre << " strength " << c.nStrength);
        CChannel16 src, out;
        ASSERT_TRUE(src.Create(5, 5));
        for (int i = 0; i < 25; i++)
            src.m_pBits[i] = i % 2 == 0 ? 20000 : 40000;
        // 12 of each outside the centre when the centre is an even index (12): mean 30000.
        src.Set(2, 2, static_cast<uint16_t>(c.nCentre));
        CX3Enlarge x3;
        // The map is written by hand instead of by CreateDirMap, so the strength is exactly the
        // case's. The other words are zero, which leaves the centre as the only pixel with a push.
        ASSERT_TRUE(x3.m_chDirMap.Create(5, 5));
        std::fill(x3.m_chDirMap.m_pBits, x3.m_chDirMap.m_pBits + 25, uint16_t(0));
        x3.m_chDirMap.Set(2, 2, static_cast<uint16_t>(c.nStrength << X3Word::STRENGTH_SHIFT));
        ASSERT_TRUE(out.Create(15, 15));
        // The peak pass adjusts an already interpolated output, so the interpolation has to run
        // first.
        x3.SimpleEnlarge3X(&src, &out);
        x3.PredictLocalPeak(&src, &out);
        // Source pixel (2, 2) owns output columns and rows 6 to 8, so its block centre is 3 x 2 +
        // 1 = 7.
        EXPECT_EQ(out.Get(7, 7), c.nWant);
    }
}

TEST(X3Channel, VarianceFactorsByHand)
{
    CX3Enlarge x3;
    // Centre 190 among 100s: mean 110; the block centres range 100..200: (200 - 190) / (200 - 110).
    uint16_t a[3][3] = {{100, 100, 100}, {100, 190, 100}, {100, 100, 100}};
    uint16_t b[3][3] = {{100, 100, 100}, {100, 200, 100}, {100, 100, 100}};
    float v = 0;
    x3.GetFracalInitVar(a, b, &v);
    EXPECT_FLOAT_EQ(v, 10.0f / 90.0f);
    // Centre below the mean: (ctr - lo) / (mean - lo).
    a[1][1] = 10; // mean 90
    // The block centres now range 0..100, so the factor is (10 - 0) / (90 - 0), the same 1/9
    // reached from the other side of the mean.
    b[1][1] = 0;
    x3.GetFracalInitVar(a, b, &v);
    EXPECT_FLOAT_EQ(v, 10.0f / 90.0f);
    // Flat centres fall back to the smallest factor.
    uint16_t flat[3][3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    x3.GetFracalInitVar(a, flat, &v);
    EXPECT_FLOAT_EQ(v, 0.01f);

    const struct
    {
        float fp, fn;
        uint16_t a, b, c, d;
        float fWant;
    } cases[] = {
        {0.5f, 0.5f, 100, 100, 7, 9, 0.667f * 0.5f / 1.0f},  // equal values: the own share
        {0.5f, 0.5f, 100, 200, 150, 150, 0.5f},              // sum 2, smoother neighbour: 1 / 2
        {0.8f, 0.4f, 100, 200, 150, 150, 0.8f},              // 1.4 / 1.5 = 0.93 capped by fp
        {0.5f, 0.5f, 100, 200, 400, 100, 0.667f * 0.5f / 1.0f}, // sum -1 < 0.01: the own share
        {0.02f, 0.02f, 100, 200, 150, 150, 0.02f},           // 1 / 2 capped by the own factor
        {1.0f, 1.0f, 100, 101, 0, 100, 0.01f},               // 1 / 102 raised to the smallest factor
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.fp << " " << c.fn << " " << c.a << " " << c.b << " " << c.c << " "
                                          << c.d);
        // Two independent checks: agreement with the reference form, and with a value worked out
        // by hand, so an error shared by both implementations still shows. The second uses an
        // absolute tolerance because the expected values are rounded literals.
        EXPECT_FLOAT_EQ(EstimateVar(c.fp, c.fn, c.a, c.b, c.c, c.d),
                        X3Reference::EstimateVarRef(c.fp, c.fn, c.a, c.b, c.c, c.d));
        EXPECT_NEAR(EstimateVar(c.fp, c.fn, c.a, c.b, c.c, c.d), c.fWant, 1e-6);
    }
}

TEST(X3Channel, CornerFlagsFollowTheNeighbouringCells)
{
    CX3Enlarge x3;
    ASSERT_TRUE(x3.m_chDirMap.Create(3, 3));
    std::fill(x3.m_chDirMap.m_pBits, x3.m_chDirMap.m_pBits + 9, uint16_t(0));
    // Pair codes 1 and 3, placed in their bits of the map word with everything else zero.
    const uint16_t RISING = 1 << X3Word::PAIR_SHIFT, FALLING = 3 << X3Word::PAIR_SHIFT;
    // The samples are all equal and the same in both halves, so only the map words can change the
    // flags.
    const uint16_t a[3][3] = {};
    uint8_t flags[4];
    // Block (1, 1): its corners belong to cells (0, 0), (1, 0), (0, 1) and (1, 1).
    x3.m_chDirMap.Set(0, 0, RISING);
    x3.m_chDirMap.Set(1, 0, FALLING);
    x3.m_chDirMap.Set(0, 1, FALLING);
    x3.m_chDirMap.Set(1, 1, RISING);
    x3.ValidPattern(a, 1, 1, flags);
    // The bytes are promoted to int before adding, so the sum cannot wrap.
    EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3], 4);
    // The other pair codes leave each corner to the block.
    x3.m_chDirMap.Set(0, 0, FALLING);
    x3.m_chDirMap.Set(1, 0, RISING);
    x3.m_chDirMap.Set(0, 1, RISING);
    // Code 0 stands in for the fourth corner, so a cell with neither diagonal is covered as well.
    x3.m_chDirMap.Set(1, 1, 0);
    x3.ValidPattern(a, 1, 1, flags);
    EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3], 0);
}

TEST(X3Channel, MedianOfThree)
{
    // Each row is three inputs and their median: different orders, a tie for the largest, the
    // extremes of the range and three equal values.
    const uint16_t cases[][4] = {{1, 2, 3, 2}, {3, 2, 1, 2}, {2, 3, 1, 2},
                                 {5, 5, 1, 5}, {0, 65535, 7, 7}, {9, 9, 9, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(Median(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

// Each call is wrong in one respect only. The map fits src, which is 6 x 5, so a refusal can be
// put down to the argument under test.
TEST(X3Channel, RefusalsLeaveTheOutputAlone)
{
    auto img = TestImages::Noise16(6, 5, 3);
    CX3Enlarge x3;
    ASSERT_TRUE(x3.CreateDirMap(img.get()));
    CChannel16 src, empty, other;
    ASSERT_TRUE(src.DuplicateFrom(img.get(), 0));
    ASSERT_TRUE(other.Create(7, 5));
    // Every sample differs, 1000 to 1011, and the size matches no valid result here, so a resize,
    // a clear or a partial write would show.
    auto marker = [] {
        auto ch = std::make_unique<CChannel16>();
        ch->Create(4, 3);
        for (uint32_t i = 0; i < ch->m_nTotalPixel; i++)
            ch->m_pBits[i] = static_cast<uint16_t>(1000 + i);
        return ch;
    };
    auto expectUntouched = [&](const CChannel16& ch) {
        auto want = marker();
        // Fatal because the memcmp below reads as many bytes as the marker holds. It only leaves
        // this lambda, not the test.
        ASSERT_EQ(ch.m_nWidth, 4u);
        EXPECT_EQ(std::memcmp(ch.m_pBits, want->m_pBits, want->m_nbyteSize), 0);
    };
    {
        auto out = marker();
        // The cast names the channel form, as the method also has one for whole images.
        EXPECT_FALSE(x3.FracalX3Enlarge(static_cast<CChannel16*>(nullptr), out.get()));
        expectUntouched(*out);
    }
    {
        auto out = marker();
        EXPECT_FALSE(x3.FracalX3Enlarge(&empty, out.get()));
        expectUntouched(*out);
    }
    {
        // A map of another size than the channel (built for another image).
        auto out = marker();
        EXPECT_FALSE(x3.FracalX3Enlarge(&other, out.get()));
        expectUntouched(*out);
    }
    EXPECT_FALSE(x3.FracalX3Enlarge(&src, static_cast<CChannel16*>(nullptr)));
    // The channel cannot be enlarged into itself.
    EXPECT_FALSE(x3.FracalX3Enlarge(&src, &src));
    // This enlarger never built a map, while src and out are both valid, so the absent map alone
    // must cause the refusal.
    CX3Enlarge noMap;
    auto out = marker();
    EXPECT_FALSE(noMap.FracalX3Enlarge(&src, out.get()));
    expectUntouched(*out);
}
} // namespace
