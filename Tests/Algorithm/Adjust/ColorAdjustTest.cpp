// Colour adjustment: exact copies when nothing changes, the hue turn, greying, the hue-range map and its blend, the
// colour balance as a white balance, runs in place, the 56-byte record as first shipped and replayed, hostile
// records and strips.
#include "Src/Algorithm/Adjust/ColorAdjust.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CColorAdjust::_PARAM_;

// Fills the hue, saturation and lightness form. The form switch and the range switch keep their
// defaults, and the tests rely on both being off: HSL(0, 0, 0) has to give an exact copy.
PARAM HSL(int32_t nHue, int32_t nSat, int32_t nLum)
{
    PARAM p;
    p.m_nHue = nHue;
    p.m_nSat = nSat;
    p.m_nLum = nLum;
    return p;
}

// Fills the colour balance form. Without the switch set to 1 the three shifts would be ignored, as
// the case "HSL form with balance shifts" shows.
PARAM Balance(int32_t r, int32_t g, int32_t b)
{
    PARAM p;
    p.m_bColorBalance = 1;
    p.m_nRed = r;
    p.m_nGreen = g;
    p.m_nBlue = b;
    return p;
}

// Adds a hue range to a record of either form. The weight rises from p0 to p1, is full from p1 to
// p2 and falls from p2 to p3. The record is taken by value, so the caller's own stays without a
// range and can serve as the comparison.
PARAM WithRange(PARAM p, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t nOffset = 0)
{
    p.m_bUseRange = 1;
    p.m_nRange[0] = p0;
    p.m_nRange[1] = p1;
    p.m_nRange[2] = p2;
    p.m_nRange[3] = p3;
    p.m_nOffset = nOffset;
    return p;
}

// Runs the adjustment into a new image and leaves the source alone. EXPECT_TRUE is needed here
// because ASSERT_TRUE only works in functions returning void; after a failed run the image is
// still returned and the caller's comparison goes ahead.
std::unique_ptr<CHalvicImage16> Adjust(const CHalvicImage16& src, const PARAM& rec)
{
    auto pDst = std::make_unique<CHalvicImage16>();
    CColorAdjust alg;
    EXPECT_TRUE(RunDirect(alg, const_cast<CHalvicImage16*>(&src), pDst.get(), &rec));
    return pDst;
}

// Returns the weight of every hue, indexed by the hue itself. RangeToMap receives a pointer
// without a count, so rgMarks has to hold all four marks.
std::vector<uint8_t> MapOf(std::vector<int32_t> rgMarks, int32_t nOffset)
{
    std::vector<uint8_t> map(HUE_MAP_ENTRIES);
    RangeToMap(rgMarks.data(), nOffset, map.data());
    return map;
}

TEST(ColorAdjust, NothingToChangeIsAnExactCopy)
{
    auto src = TestImages::Noise16(21, 13, 1, /*bNoisyAlpha=*/true);
    // The last case sets the form switch to 7 and leaves hue at 40. The copy is exact only if 7
    // selects the balance form just as 1 does, because the HSL form would turn the hue.
    const struct
    {
        const char* szName;
        PARAM rec;
    } cases[] = {
        {"HSL form all 0", HSL(0, 0, 0)},
        {"HSL form all 0 with a range", WithRange(HSL(0, 0, 0), 0, 1000, 2000, 3000)},
        // The balance shifts are ignored in the HSL form and the other way round.
        {"HSL form with balance shifts", [] { PARAM p = Balance(30, 0, 0); p.m_bColorBalance = 0; return p; }()},
        {"balance form all 0", [] { PARAM p = HSL(40, 0, 0); p.m_bColorBalance = 7; return p; }()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*src, c.rec), *src, 0));
    }
}

TEST(ColorAdjust, HuePlusAndMinusHundredBothTurnHalfWay)
{
    // Each buffer holds three curves of 65536 entries one after the other: hue first, then
    // saturation from 65536 and lightness from 2 * 65536.
    std::vector<uint16_t> plus(3 * 65536), minus(3 * 65536);
    CColorAdjust::MakeHSLCurves(HSL(100, 0, 0), plus.data());
    CColorAdjust::MakeHSLCurves(HSL(-100, 0, 0), minus.data());
    for (int v = 0; v < 65536; v++)
    {
        // Hue is a circle of 65536 steps, so 100 adds half of it and wraps: 40000 becomes 72768 -
        // 65536 = 7232. Going half way back lands on the same hue, which is why the curve for -100
        // has to be identical.
        ASSERT_EQ(plus[v], (v + 32768) % 65536) << v;
        ASSERT_EQ(minus[v], plus[v]) << v;
        // Saturation and lightness stay.
        ASSERT_EQ(plus[65536 + v], v) << v;
        ASSERT_EQ(plus[2 * 65536 + v], v) << v;
    }
    // Hue 25 turns a quarter of half a turn: 8192.
    CColorAdjust::MakeHSLCurves(HSL(25, 0, 0), plus.data());
    // 25 percent of 32768 is 8192, and 60000 + 8192 = 68192 wraps to 2656.
    EXPECT_EQ(plus[60000], (60000 + 8192) % 65536);
    // Red turned half way becomes cyan.
    auto red = TestImages::Flat16(3, 2, CPixel16(60000, 0, 0, 321));
    // The turn keeps the largest and smallest component, so (60000, 0, 0) should become (0, 60000,
    // 60000). The bounds below leave a few levels for the rounding of the trip through HSL, while
    // alpha has to match exactly.
    const CPixel16 p = Adjust(*red, HSL(-100, 0, 0))->GetPixel(2, 1);
    EXPECT_LE(p.r, 2);
    EXPECT_GE(p.g, 59990);
    EXPECT_GE(p.b, 59990);
    EXPECT_EQ(p.a, 321);
}

TEST(ColorAdjust, SaturationMinusHundredGivesGreyAtItsLightness)
{
    auto src = TestImages::Noise16(19, 11, 2, /*bNoisyAlpha=*/true);
    const auto dst = Adjust(*src, HSL(0, -100, 0));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        // The conversion works in place on this copy and leaves lightness in b. With saturation at
        // 0 all three channels of the result equal that lightness. Alpha is compared with the
        // source pixel, not the converted one.
        CPixel16 hsl = src->m_pBits[i];
        CColorSpace::RGBToHSL(&hsl, 1);
        ASSERT_EQ(dst->m_pBits[i], CPixel16(hsl.b, hsl.b, hsl.b, src->m_pBits[i].a)) << i;
    }
}

TEST(ColorAdjust, HueRangeMap)
{
    // Rising: (1500 - 1000) * 255 / 1000 = 127.5 gives 127. Falling: half way from 3000 to 5000
    // gives 128, which is 255 - 127, so the two slopes don't mirror each other exactly. The offset
    // is added to the hue before the marks are compared: 500 + 1000 = 1500, and 3500 + 64536 =
    // 68036 wraps to 2500. For the negative case 65535 - 70000 = -4465 stays negative; wrapped to
    // 61071 it would have had weight 255.
    const struct
    {
        const char* szName;
        std::vector<int32_t> rgMarks;
        int32_t nOffset;
        int nHue, nWeight;
    } cases[] = {
        {"below the range", {1000, 2000, 3000, 5000}, 0, 999, 0},
        {"rising half way", {1000, 2000, 3000, 5000}, 0, 1500, 127},
        {"inside", {1000, 2000, 3000, 5000}, 0, 2500, 255},
        {"falling half way", {1000, 2000, 3000, 5000}, 0, 4000, 128},
        {"past the range", {1000, 2000, 3000, 5000}, 0, 5000, 0},
        {"offset moves the scale", {1000, 2000, 3000, 5000}, 1000, 500, 127},
        {"offset wraps round", {1000, 2000, 3000, 5000}, 64536, 3500, 255},
        // A negative offset leaves a negative remainder, below every mark.
        {"negative remainder", {0, 0, 65536, 65536}, -70000, 65535, 0},
        {"equal marks: hard edge in", {1000, 1000, 3000, 3000}, 0, 1000, 255},
        {"equal marks: hard edge out", {1000, 1000, 3000, 3000}, 0, 3000, 0},
        {"all marks 0", {0, 0, 0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(MapOf(c.rgMarks, c.nOffset)[c.nHue], c.nWeight);
    }
    const std::vector<uint8_t> zero = MapOf({0, 0, 0, 0}, 0);
    // The last mark is outside the range, so four equal marks enclose nothing, not even hue 0. The
    // count makes sure of this for the whole table, where the case above looks at one entry.
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0), 65536);
}

TEST(ColorAdjust, HueRangeLimitsTheChange)
{
    auto src = TestImages::Noise16(24, 16, 3, /*bNoisyAlpha=*/true);
    // Changes all three HSL values, so a pixel let through by mistake is likely to show.
    const PARAM change = HSL(30, 40, -20);
    // All marks 0: no hue is in the range, the source stays.
    EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*src, WithRange(change, 0, 0, 0, 0)), *src, 0));
    EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*src, WithRange(Balance(40, -20, 10), 0, 0, 0, 0)), *src, 0));
    // A grey pixel keeps its source value even at map weight 255, though the lightness change would reach it.
    auto grey = TestImages::Flat16(4, 3, CPixel16(23456, 23456, 23456, 99));
    // The first check below proves that this change does move the grey pixel when no range is set.
    // Without it, the second check would also pass for a change that does nothing to grey.
    const PARAM lighter = HSL(30, 40, 50);
    EXPECT_FALSE(TestImages::ImagesNear(*Adjust(*grey, lighter), *grey, 0));
    EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*grey, WithRange(lighter, 0, 0, 65536, 65536)), *grey, 0));
    // Saturated pixels inside a full-weight range take all of the change.
    auto red = TestImages::Flat16(4, 3, CPixel16(50000, 5000, 5000, 99));
    // The marks 0, 0, 65536, 65536 give weight 255 to every hue from 0 to 65535. The map then
    // holds nothing back, and the result has to equal the run without a range exactly.
    EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*red, WithRange(change, 0, 0, 65536, 65536)), *Adjust(*red, change), 0));
}

TEST(ColorAdjust, ColourBalanceIsAWhiteBalanceTowardsTheShiftedReference)
{
    auto src = TestImages::Noise16(22, 14, 4, /*bNoisyAlpha=*/true);
    const PARAM rec = Balance(50, -30, 10);
    // Reference r = 32768 + 256 * 50, g = 32768 - 256 * 30, b = 32768 + 256 * 10.
    const CPixel16 ref(45568, 25088, 35328, WHITE_BALANCE_GIVEN);
    CHalvicImage16 balanced;
    CWhiteBalance wb;
    ASSERT_TRUE(RunDirect(wb, src.get(), &balanced, &ref));
    EXPECT_TRUE(TestImages::ImagesNear(*Adjust(*src, rec), balanced, 0));
    // A positive red shift lowers red, a negative green shift raises green.
    auto grey = TestImages::Flat16(2, 2, CPixel16(30000, 30000, 30000));
    // The balance makes the reference neutral. The reference has more red than green, so red has
    // to come down and green go up, and a grey pixel shifts the same way.
    const CPixel16 p = Adjust(*grey, rec)->GetPixel(1, 1);
    EXPECT_LT(p.r, 30000);
    EXPECT_GT(p.g, 30000);
}

TEST(ColorAdjust, InPlaceEqualsIntoAnotherImage)
{
    // Both forms run with a range, where the result blends the changed pixel with its original. In
    // place, the original must therefore not be lost before the blend is done.
    for (const PARAM& rec : {WithRange(HSL(20, 30, 10), 2000, 10000, 30000, 40000),
                             WithRange(Balance(-20, 30, 40), 2000, 10000, 30000, 40000)})
    {
        SCOPED_TRACE(rec.m_bColorBalance);
        auto src = TestImages::Noise16(31, 19, 5, /*bNoisyAlpha=*/true);
        // This has to come before the in-place run, which overwrites src.
        const auto dst = Adjust(*src, rec);
        CColorAdjust alg;
        ASSERT_TRUE(RunDirect(alg, src.get(), src.get(), &rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, *dst, 0));
    }
}

TEST(ColorAdjust, RecordBytesAsShippedReplayToTheDirectResult)
{
    const PARAM rec = WithRange(HSL(-15, 35, 10), 3000, 9000, 20000, 26000, 1200);
    // The record can be compared as raw bytes because it has no padding: a 4-byte header and 13
    // fields of 4 bytes make 56.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    EXPECT_TRUE(Golden::MatchesBytes("Records/ColorAdjustParam.bin", std::vector<uint8_t>(p, p + sizeof(rec))));
    // From here on the stored bytes are used and not the record in memory, so the replay is tested
    // on what the file holds.
    const std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/ColorAdjustParam.bin"));
    // Stops the test if the file has another length; the cut to 32 bytes further down would
    // otherwise run past the end of a shorter one.
    ASSERT_EQ(rgStored.size(), 56u);
    PARAM read;
    // The three fields checked next lie at offsets 24, 48 and 52, so a field moved or inserted
    // before them shows up here.
    ASSERT_TRUE(CopyParamRecord(read, rgStored.data(), rgStored.size()));
    EXPECT_EQ(read.m_nSat, 35);
    EXPECT_EQ(read.m_nRange[3], 26000);
    EXPECT_EQ(read.m_nOffset, 1200);
    auto src = TestImages::Noise16(26, 17, 6, /*bNoisyAlpha=*/true);
    CHalvicImage16 replayed;
    ASSERT_TRUE(ReplayAdjustStep(STEP_COLOR_ADJUST, rgStored.data(), rgStored.size(), {src.get(), &replayed}));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, *Adjust(*src, rec), 0));
    // A record cut before the range keeps it off.
    std::vector<uint8_t> rgShort(rgStored.begin(), rgStored.begin() + 32);
    // The first 32 bytes end just after lightness at offset 28, and the range switch at offset 32
    // is the first field lost. The size in the header has to say 32 as well; its high byte is
    // already 0.
    rgShort[0] = 32;
    ASSERT_TRUE(ReplayAdjustStep(STEP_COLOR_ADJUST, rgShort.data(), rgShort.size(), {src.get(), &replayed}));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, *Adjust(*src, HSL(-15, 35, 10)), 0));
}

TEST(ColorAdjust, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(14, 10, 7);
    // One record of each form, so that the altered fields are also tried where their form is the
    // active one.
    for (const PARAM& rec : {WithRange(HSL(10, 20, 30), 1000, 2000, 3000, 4000, 100),
                             WithRange(Balance(10, 20, 30), 1000, 2000, 3000, 4000, 100)})
    {
        SCOPED_TRACE(rec.m_bColorBalance);
        // The offsets run in steps of 4 from the form switch at 4 to the hue offset at 52 and have
        // to follow the record's layout.
        ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                    {{"balance form", 4, HostileRecords::I32},
                                                     {"red", 8, HostileRecords::I32},
                                                     {"green", 12, HostileRecords::I32},
                                                     {"blue", 16, HostileRecords::I32},
                                                     {"hue", 20, HostileRecords::I32},
                                                     {"saturation", 24, HostileRecords::I32},
                                                     {"lightness", 28, HostileRecords::I32},
                                                     {"use range", 32, HostileRecords::I32},
                                                     {"mark 0", 36, HostileRecords::I32},
                                                     {"mark 1", 40, HostileRecords::I32},
                                                     {"mark 2", 44, HostileRecords::I32},
                                                     {"mark 3", 48, HostileRecords::I32},
                                                     {"offset", 52, HostileRecords::I32}}),
                               *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                                   return ReplayAdjustStep(STEP_COLOR_ADJUST, c.rgBytes.data(), c.rgBytes.size(),
                                                           {src.get(), &dst});
                               });
    }
}

TEST(ColorAdjust, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CColorAdjust>();
}

TEST(ColorAdjust, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    // The records are copied by value because the helper is handed a pointer to a record that
    // isn't const.
    for (PARAM rec : {WithRange(HSL(20, 30, 10), 2000, 10000, 30000, 40000),
                      WithRange(Balance(-20, 30, 40), 2000, 10000, 30000, 40000)})
    {
        SCOPED_TRACE(rec.m_bColorBalance);
        EXPECT_TRUE(
            StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CColorAdjust>(); }, *src, &rec));
    }
}
} // namespace
