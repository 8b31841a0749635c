// Haze removal: strength 0 within one step of the source, a black neighbourhood left alone, the reduced size, the
// widened range, the window of the local map, haze taken off a synthetic hazy picture, strips with any helper count,
// the stored record and damaged records.
#include "Src/Algorithm/Filters/Repair/Defog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Adjust/ToneTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CDefog::_PARAM_;

// The argument order is strength first, window second, the reverse of the order in which the
// fields are stored. Calls that pass only a strength get a window of 40.
PARAM Record(int32_t nStrength, int32_t nWindow = 40)
{
    PARAM p;
    p.m_nWindowSize = nWindow;
    p.m_nStrength = nStrength;
    return p;
}

bool Defog(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    // Each call builds a fresh filter, so no working picture or parameter carries over from an
    // earlier run. Tests that inspect the filter's members afterwards have to create their own
    // instance instead.
    CDefog alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// Local contrast of a picture: the root-mean-square deviation of the grey within each row, averaged over the rows
// (the haze of the synthetic pictures changes from row to row only).
double RowRmsContrast(const CHalvicImage16& img)
{
    double dTotal = 0;
    for (uint32_t y = 0; y < img.m_nHeight; y++)
    {
        double dSum = 0, dSquares = 0;
        for (uint32_t x = 0; x < img.m_nWidth; x++)
        {
            const double g = img.GetPixel(x, y).GetGray2();
            dSum += g;
            dSquares += g * g;
        }
        const double n = img.m_nWidth, dMean = dSum / n;
        // For a flat row the two terms should cancel, but rounding can leave a tiny negative
        // difference, and its square root would be NaN and spoil the whole sum. The clamp to 0
        // prevents that.
        dTotal += std::sqrt(std::max(0.0, dSquares / n - dMean * dMean));
    }
    return dTotal / img.m_nHeight;
}

TEST(Defog, StrengthZeroIsTheSourceWithinOneStep)
{
    auto src = TestImages::Noise16(70, 50, 3, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(Defog(src.get(), &dst, Record(0)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 1));
    // At strength 0 the range is the whole scale, so the stretch from 0..65535 should reproduce
    // its input. These values check that arithmetic on its own, at both ends and in the middle,
    // and explain the tolerance of 1 used on the picture above.
    for (int v : {0, 1, 100, 3000, 32768, 65534, 65535})
    {
        EXPECT_LE(std::abs(GetValueFromMinMax(v, 0, 65535) - v), 1) << v;
        EXPECT_LE(GetValueFromMinMax(v, 0, 65535), v) << "truncation only lowers";
    }
}

TEST(Defog, BlackNeighbourhoodAtFullStrengthIsLeftAlone)
{
    // A black picture whose alpha varies: the closed range writes nothing.
    auto src = TestImages::Flat16(48, 36, CPixel16(0, 0, 0, 12345));
    CHalvicImage16 dst;
    ASSERT_TRUE(Defog(src.get(), &dst, Record(100)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    // Starting from -1 shows that StretchRange really writes both outputs, since the expected
    // answer of 0 could otherwise be a leftover initial value.
    int nLow = -1, nHigh = -1;
    CDefog::StretchRange(0, 0, 100, nLow, nHigh);
    EXPECT_EQ(nLow, 0);
    EXPECT_EQ(nHigh, 0);
}

TEST(Defog, EveryPixelIsTheStretchOfItsWidenedRange)
{
    auto src = TestImages::Noise16(90, 70, 4, /*bNoisyAlpha=*/true);
    for (int32_t nStrength : {35, 100})
    {
        // The filter is kept in a local variable rather than run through Defog(), because the
        // expected values are rebuilt from the working picture it still holds after the run.
        CDefog alg;
        CHalvicImage16 dst;
        const PARAM rec = Record(nStrength);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        // The loop below uses one index for the source, the result and the working picture, so
        // they must agree in width and height before any pixel is read.
        ASSERT_TRUE(alg.m_imgWork.m_nWidth == 90 && alg.m_imgWork.m_nHeight == 70);
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        {
            // In the working picture r carries the local maximum and g the local minimum.
            // StretchRange takes them in that order, maximum first.
            const CPixel16 s = src->m_pBits[i], m = alg.m_imgWork.m_pBits[i];
            int nLow = 0, nHigh = 0;
            CDefog::StretchRange(m.r, m.g, nStrength, nLow, nHigh);
            // A range that is empty or reversed cannot be stretched, so such a pixel is expected
            // to equal the source. Otherwise all three channels share one range, and alpha is
            // copied.
            const CPixel16 expected = nLow >= nHigh ? s
                                                    : CPixel16(GetValueFromMinMax(s.r, nLow, nHigh),
                                                               GetValueFromMinMax(s.g, nLow, nHigh),
                                                               GetValueFromMinMax(s.b, nLow, nHigh), s.a);
            ASSERT_EQ(dst.m_pBits[i], expected) << i;
        }
    }
}

TEST(Defog, WidenedRangeFollowsStrengthAndBrightness)
{
    struct CASE
    {
        int nHi, nLo, nStrength, nLow, nHigh;
    };
    // The figures can be recomputed by hand. For L 150 at full strength, the low end is 10000 x
    // 100 / (300 - 150) = 6666 and the high end 65535 - (65535 - 30000) x 100 / 150 = 41845.
    // Strength then moves each end proportionally from the full scale: at 50, 6666 / 2 = 3333 and
    // 65535 - 23690 / 2 = 53690.
    const CASE rgCases[] = {
        {8000, 2000, 100, 1000, 8000},        // dark (L 100): the maximum kept, the minimum halved
        {50000, 40000, 100, 40000, 57767},    // bright (L 200): the minimum kept, the maximum halfway to white
        {30000, 10000, 100, 6666, 41845},     // mid level 20000: L 150
        {30000, 10000, 0, 0, 65535},          // strength 0: the whole scale
        {30000, 10000, 50, 3333, 53690},
    };
    for (const CASE& c : rgCases)
    {
        int nLow = -1, nHigh = -1;
        CDefog::StretchRange(c.nHi, c.nLo, c.nStrength, nLow, nHigh);
        EXPECT_EQ(nLow, c.nLow) << c.nHi << "/" << c.nLo << " at " << c.nStrength;
        EXPECT_EQ(nHigh, c.nHigh) << c.nHi << "/" << c.nLo << " at " << c.nStrength;
    }
}

TEST(Defog, ReducedCopyHasALongSideOfTwoHundred)
{
    struct CASE
    {
        uint32_t W, H;
        int w, h;
    };
    // The short side is truncated but never falls below 1: 30 x 200 / 90 gives 66, while 3 x 200 /
    // 5000 would give 0 and becomes 1. The 90 x 30 case also shows that small pictures are
    // enlarged to the same long side.
    for (const CASE& c : {CASE{4000, 3000, 200, 150}, CASE{3000, 4000, 150, 200}, CASE{500, 500, 200, 200},
                          CASE{90, 30, 200, 66}, CASE{5000, 3, 200, 1}})
    {
        int w = 0, h = 0;
        CDefog::ReducedSize(c.W, c.H, w, h);
        EXPECT_EQ(w, c.w) << c.W << " x " << c.H;
        EXPECT_EQ(h, c.h) << c.W << " x " << c.H;
    }
}

TEST(Defog, MapWindowReachesUpAndLeftFurtherThanDownAndRight)
{
    auto noise = TestImages::Noise16(60, 40, 12);
    // An even window, an odd one that halves to 3 and so spans six pixels, and one so large that
    // clipping makes it cover the whole 60 x 40 picture from every position.
    for (int32_t nWindow : {10, 7, 200})
    {
        SCOPED_TRACE(nWindow);
        CHalvicImage16 reduced, grey, blurred, map;
        ASSERT_TRUE(reduced.DuplicateFrom(noise.get()));
        ASSERT_TRUE(grey.DuplicateFrom(noise.get()));
        for (uint32_t i = 0; i < grey.m_nTotalPixel; i++)
        {
            CPixel16& p = grey.m_pBits[i];
            const uint16_t g = static_cast<uint16_t>(p.GetGray2());
            p = CPixel16(g, g, g, p.a);
        }
        CGaussBlur blur;
        // The reference is blurred separately from the grey copy, so the brute-force search below
        // depends on the map code only for the blur constant.
        ASSERT_TRUE(blur.GaussBlur(&grey, &blurred, CDefog::BRIGHTNESS_BLUR));
        CDefog alg;
        // CreateMaxMinMap is called directly, without a run that would fill in the record, so the
        // window has to be set by hand first.
        alg.m_Param = Record(50, nWindow);
        ASSERT_TRUE(alg.CreateMaxMinMap(&reduced, &map));
        EXPECT_TRUE(TestImages::ImagesNear(reduced, grey, 0)) << "the copy turns grey in place";
        // The window of (x, y) spans x - r .. x + r - 1 and y - r .. y + r - 1, clipped to the copy.
        const int r = nWindow / 2;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 60; x++)
            {
                int nMax = 0, nMin = 65535;
                // The upper bounds are exclusive, which makes the window one pixel shorter on the
                // right and below. With r = 3, x = 10 covers columns 7 to 12, and x = 0 only 0 to
                // 2.
                for (int j = std::max(0, y - r); j < std::min(40, y + r); j++)
                    for (int i = std::max(0, x - r); i < std::min(60, x + r); i++)
                    {
                        nMax = std::max<int>(nMax, blurred.GetPixel(i, j).r);
                        nMin = std::min<int>(nMin, blurred.GetPixel(i, j).r);
                    }
                ASSERT_EQ(map.GetPixel(x, y), CPixel16(nMax, nMin, 0, 0)) << x << "," << y;
            }
    }
    // A window below 2 is empty: 0 as the maximum and 65535 as the minimum everywhere.
    CHalvicImage16 reduced, map;
    ASSERT_TRUE(reduced.DuplicateFrom(noise.get()));
    CDefog alg;
    // 1 / 2 is 0 in integer arithmetic, so the span x - 0 .. x - 1 holds no pixel and the search
    // keeps its starting values.
    alg.m_Param = Record(50, 1);
    ASSERT_TRUE(alg.CreateMaxMinMap(&reduced, &map));
    for (uint32_t i = 0; i < map.m_nTotalPixel; i++)
        ASSERT_EQ(map.m_pBits[i], CPixel16(0, 65535, 0, 0));
}

TEST(Defog, TakesSyntheticHazeOffAndStaysInRange)
{
    // I = J t + A (1 - t), A = 0.9 white, t falling from 0.9 at the top to 0.4 at the bottom.
    auto clear = TestImages::Disc16(160, 120, 40, 10, CPixel16(50000, 12000, 6000), CPixel16(4000, 20000, 9000));
    CHalvicImage16 hazy;
    ASSERT_TRUE(hazy.DuplicateFrom(clear.get()));
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++)
        {
            CPixel16& p = *hazy.GetBuffer(x, y);
            const double t = 0.9 - 0.5 * y / 119.0;
            // The result lies between v and 58981.5, so it fits 16 bits. At the top row 50000
            // becomes 50000 x 0.9 + 58981.5 x 0.1 = 50898.
            const auto Haze = [&](uint16_t v) { return static_cast<uint16_t>(v * t + 0.9 * 65535 * (1 - t)); };
            p = CPixel16(Haze(p.r), Haze(p.g), Haze(p.b), p.a);
        }
    CHalvicImage16 dst;
    ASSERT_TRUE(Defog(&hazy, &dst, Record(50)));
    // The added light is constant along a row, so haze multiplies each row's deviation by about t.
    // Measuring per row keeps the vertical haze gradient from counting as contrast.
    EXPECT_GT(RowRmsContrast(dst), 1.3 * RowRmsContrast(hazy))
        << "contrast " << RowRmsContrast(dst) << " from " << RowRmsContrast(hazy) << ", clear "
        << RowRmsContrast(*clear);
}

TEST(Defog, StripsGiveTheSameResultWithEveryHelperCount)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    const PARAM rec = Record(60);
    // The cast only satisfies the helper's parameter type. The record is a const object, so
    // nothing on this path may write through the pointer.
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CDefog>(); }, *src,
                                                           const_cast<PARAM*>(&rec)));
}

TEST(Defog, WorksInPlace)
{
    auto src = TestImages::Ramp16(50, 40);
    CHalvicImage16 dst;
    ASSERT_TRUE(Defog(src.get(), &dst, Record(70)));
    // This run must come second, because it overwrites the source that the separate run needs.
    ASSERT_TRUE(Defog(src.get(), src.get(), Record(70)));
    EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
}

TEST(Defog, StepThirtyReplaysFromItsStoredBytes)
{
    // As the defog dialog stores it: window 40, strength 50.
    const PARAM rec = Record(50);
    const std::vector<uint8_t> rgStored = ToneTestKit::GoldenRecordBytes("DefogParam.bin", rec);
    ASSERT_EQ(rgStored.size(), 12u);
    auto src = TestImages::Ramp16(60, 40);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ToneTestKit::ReplayStoredStep(30, rgStored, *src, replayed));
    ASSERT_TRUE(Defog(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // Guards against a step that does nothing: two unchanged pictures would also pass the
    // comparison above.
    EXPECT_FALSE(TestImages::ImagesNear(replayed, *src, 100));
}

TEST(Defog, HostileRecordsFailOrGiveADefinedResult)
{
    const PARAM valid = Record(50);
    // The numbers are byte offsets into the 12-byte record, window at 4 and strength at 8, and
    // must follow any change to its layout.
    const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                              {{"window", 4, HostileRecords::I32}, {"strength", 8, HostileRecords::I32}});
    // A single pixel, a small odd-sized picture and a very flat one, whose short side reduces to 2
    // x 200 / 400 = 1.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}, {400, 2}})
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto src = TestImages::Noise16(w, h, 6);
        ExpectHostileRecordsSafe<PARAM>(rgCases, *src, [&](const PARAM& param, CHalvicImage16& dst) {
            return Defog(src.get(), &dst, param);
        });
    }
}

TEST(Defog, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CDefog>();
}
} // namespace
