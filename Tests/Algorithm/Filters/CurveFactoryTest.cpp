// Tone curve builders, the component look-up, the 132-sample stored form and the Hermite segment.
#include "Src/Algorithm/Filters/CurveFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"

namespace
{
std::vector<uint16_t> Identity()
{
    std::vector<uint16_t> v(CURVE_ENTRIES);
    for (int i = 0; i < CURVE_ENTRIES; i++)
        v[i] = static_cast<uint16_t>(i);
    return v;
}

struct PINNED
{
    const char* szName;
    int nType;
    double dP1, dP2;
    int nIndex;
    int nExpected;
};

// Hand-computed entries of each shape, each built from a fresh identity table where the type asks for it.
const PINNED PINNED_CASES[] = {
    {"line gain 1 keeps 12345", 0x101, 1.0, 20000, 12345, 12345},
    {"line gain 1.2 below the shoulder", 0x101, 1.2, 20000, 10000, 12000},
    // c = (55535 - 45535) * 256 / 20000 = 128; b = 66642: (66642 * 128 + 55535 * 128) >> 8 = 61088.
    {"line roll-off halfway", 0x101, 1.2, 20000, 55535, 61088},
    {"line roll-off reaches the identity at the top", 0x101, 1.2, 20000, 65535, 65535},
    {"line gain 2 without shoulder clamps", 0x101, 2.0, 0, 40000, 65535},
    {"line gain 0 gives zero", 0x101, 0.0, 0, 50000, 0},
    {"gamma 2 at the middle", 0x102, 2.0, 0, 32768, 16384},
    {"gamma 1 is the identity", 0x102, 1.0, 0, 777, 777},
    {"contrast gain 1 maps black to 1", 0x103, 1.0, 0, 0, 1},
    {"contrast gain 1 keeps white", 0x103, 1.0, 0, 65535, 65535},
    {"contrast gain 1 keeps mid-grey", 0x103, 1.0, 0, 32768, 32768},
    // d = 8768, c = trunc(8768 * 1.5 + 0.5) = 13152: 32768 - 13152.
    {"contrast gain 1.5 below mid-grey", 0x103, 1.5, 0, 24000, 19616},
    {"sine amount 0 is the identity", 0x104, 0.0, 0, 40000, 40000},
    // a = 16384 / 65536 = 0.25; sin(0.25 * 6.283) = 0.99999997; (0.25 + 0.1 * that) * 65536 = 22937.59 -> 22937.
    {"sine amount 0.1 at a quarter", 0x104, 0.1, 0, 16384, 22937},
    {"level 0..65535 is the identity", 5, 0, 65535, 4321, 4321},
    {"level 1000..1000 below the step", 5, 1000, 1000, 999, 0},
    {"level 1000..1000 at the step", 5, 1000, 1000, 1000, 65535},
    // (20000 - 10000) * 65535 / 40000 = 16383.75 -> 16383.
    {"level 10000..50000 stretches", 5, 10000, 50000, 20000, 16383},
    {"level 10000..50000 above white", 5, 10000, 50000, 50000, 65535},
};

TEST(CurveFactory, PinnedEntriesOfEachShape)
{
    CCurveFactory factory;
    for (const PINNED& c : PINNED_CASES)
    {
        SCOPED_TRACE(c.szName);
        std::vector<uint16_t> curve(CURVE_ENTRIES, 7);
        factory.MakeCurve(curve.data(), c.nType, c.dP1, c.dP2);
        EXPECT_EQ(curve[c.nIndex], c.nExpected);
    }
}

TEST(CurveFactory, IdentityFlagAndNeutralShapesGiveTheIdentity)
{
    CCurveFactory factory;
    const std::vector<uint16_t> identity = Identity();
    const struct { int nType; double dP1, dP2; } cases[] = {
        {0x100, 0, 0}, {0x101, 1.0, 20000}, {0x101, 1.0, 0}, {0x104, 0.0, 0}, {5, 0, 65535}, {0x1FF, 3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nType);
        std::vector<uint16_t> curve(CURVE_ENTRIES, 9);
        factory.MakeCurve(curve.data(), c.nType, c.dP1, c.dP2);
        EXPECT_EQ(curve, identity);
    }
}

TEST(CurveFactory, TypeZeroLeavesTheTableAlone)
{
    CCurveFactory factory;
    std::vector<uint16_t> curve(CURVE_ENTRIES, 1234);
    factory.MakeCurve(curve.data(), 0, 2.0, 100);
    EXPECT_EQ(curve, std::vector<uint16_t>(CURVE_ENTRIES, 1234));
}

TEST(CurveFactory, ShapesComposeWithTheCurrentTable)
{
    // A line of gain 0.5 applied twice without the identity flag halves twice.
    CCurveFactory factory;
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    factory.MakeCurve(curve.data(), 0x101, 0.5, 0);
    factory.MakeCurve(curve.data(), 1, 0.5, 0);
    EXPECT_EQ(curve[40000], 10000);
}

TEST(CurveFactory, SrgbLevelOfTheFullRangeIsTheIdentityWithinRounding)
{
    CCurveFactory factory;
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    factory.MakeCurve(curve.data(), 6, 0, 65535);
    for (int i = 0; i < CURVE_ENTRIES; i += 97)
        ASSERT_NEAR(curve[i], i, 1) << "at " << i;
}

// What a damaged parameter (NaN, an infinity, a huge or negative value, as a corrupt scheme or record may carry)
// builds: every case is a defined, fully written table whose shape follows from the formula's limits. Each table
// starts from 7s, so a shape that wrote nothing would show; the comments give the hand-worked limits.
struct DAMAGED
{
    const char* szName;
    int nType;
    double dP1, dP2;
    // The table as runs of one value: entries [nFrom, next run's nFrom) hold nValue. Up to four runs.
    struct RUN
    {
        int nFrom;
        int nValue;
    } rgRuns[4];
    int nRuns;
};

const double NAN_P = std::numeric_limits<double>::quiet_NaN();
const double INF_P = std::numeric_limits<double>::infinity();

const DAMAGED DAMAGED_CASES[] = {
    // A NaN gain makes every product NaN, which the bounded conversion reads as 0.
    {"line gain NaN", 0x101, NAN_P, NAN_P, {{0, 0}}, 1},
    // An infinite gain: 0 * inf is NaN (0) at the first entry, everything else saturates; the huge shoulder cannot
    // pull it back below white.
    {"line gain +inf, shoulder 1e300", 0x101, INF_P, 1e300, {{0, 0}, {1, 65535}}, 2},
    {"line gain -inf, negative shoulder", 0x101, -INF_P, -5, {{0, 0}}, 1},
    // x^-2 is at least 1 on [0, 1] (infinite at 0): white throughout.
    {"gamma -2", 0x102, -2, 0, {{0, 65535}}, 1},
    // pow(x, NaN) is NaN except pow(1, NaN) = 1.
    {"gamma NaN", 0x102, NAN_P, 0, {{0, 0}, {65535, 65535}}, 2},
    // A gain of 1e300 with no shoulder: a hard step at mid-grey, the contrast's near-black 1 below it.
    {"contrast gain 1e300", 0x103, 1e300, -1e300, {{0, 1}, {32768, 32768}, {32769, 65535}}, 3},
    // An infinite sine amount: +inf where the sine is positive (up to half the period, 6.283 / 2 < pi, so entry
    // 32768 still is), -inf beyond, NaN (0) at 0.
    {"sine amount +inf", 0x104, INF_P, 0, {{0, 0}, {1, 65535}, {32769, 0}}, 3},
    // Black NaN reads as 0, white +inf as the largest int: i * 65535 / 2147483647 truncates to 0, then 1.
    {"level black NaN, white +inf", 5, NAN_P, INF_P, {{0, 0}, {32769, 1}}, 2},
    // Black and white at the int limits: (i + 2^31) * 65535 / (2^32 - 1) = (i + 2^31) / 65537, mid-grey.
    {"level -1e300..1e300", 5, -1e300, 1e300, {{0, 32767}, {32768, 32768}}, 2},
    // Black above white: every level is at or below black.
    {"sRGB level 70000..-3", 6, 70000, -3, {{0, 0}}, 1},
};

TEST(CurveFactory, DamagedParametersBuildTheirLimitShapes)
{
    CCurveFactory factory;
    for (const DAMAGED& c : DAMAGED_CASES)
    {
        SCOPED_TRACE(c.szName);
        std::vector<uint16_t> curve(CURVE_ENTRIES, 7);
        factory.MakeCurve(curve.data(), c.nType, c.dP1, c.dP2); // UBSan catches an undefined conversion here
        for (int r = 0; r < c.nRuns; ++r)
        {
            const int nTo = r + 1 < c.nRuns ? c.rgRuns[r + 1].nFrom : CURVE_ENTRIES;
            for (int i = c.rgRuns[r].nFrom; i < nTo; ++i)
                ASSERT_EQ(curve[i], c.rgRuns[r].nValue) << "entry " << i;
        }
    }
}

// A gain of -3 inverts the contrast around mid-grey; the 32766-level shoulder (the 70000 asked for, capped) blends
// it back toward the plain distance. Below zero the values clamp, not wrap.
TEST(CurveFactory, NegativeContrastGainClampsAndKeepsMidGrey)
{
    CCurveFactory factory;
    std::vector<uint16_t> curve(CURVE_ENTRIES, 7);
    factory.MakeCurve(curve.data(), 0x103, -3, 70000);
    EXPECT_EQ(curve[32768], 32768);
    // d = 32768: the shoulder weight k = 256 takes the distance itself, capped at 32767: 32768 - 32767.
    EXPECT_EQ(curve[0], 1);
    // d = 1000: c = trunc(-2999.5) = -2999, k = 998 * 256 / 32766 = 7, (-2999 * 249 + 1000 * 7) >> 8 = -2890.
    EXPECT_EQ(curve[33768], 32768 - 2890);
    // d = 32767: c = -98300, k = 255, (-98300 + 32767 * 255) >> 8 = 32255.
    EXPECT_EQ(curve[65535], 32768 + 32255);
}

TEST(CurveFactory, ApplyCurveWritesOnlyTheChosenComponentFromTheSource)
{
    CCurveFactory factory;
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    factory.MakeCurve(curve.data(), 0x101, 0.5, 0);
    auto src = TestImages::Noise16(7, 5, 3);
    auto dst = TestImages::Noise16(7, 5, 4);
    CHalvicImage16 srcBefore, dstBefore;
    ASSERT_TRUE(srcBefore.DuplicateFrom(src.get()));
    ASSERT_TRUE(dstBefore.DuplicateFrom(dst.get()));
    ASSERT_TRUE(factory.ApplyCurve(curve.data(), dst.get(), 1, src.get()));
    EXPECT_TRUE(TestImages::ImagesNear(*src, srcBefore, 0));
    for (uint32_t i = 0; i < dst->m_nTotalPixel; i++)
    {
        ASSERT_EQ(dst->m_pBits[i].g, curve[src->m_pBits[i].g]);
        ASSERT_EQ(dst->m_pBits[i].b, dstBefore.m_pBits[i].b);
        ASSERT_EQ(dst->m_pBits[i].r, dstBefore.m_pBits[i].r);
        ASSERT_EQ(dst->m_pBits[i].a, dstBefore.m_pBits[i].a);
    }
    // In place: the image is its own source.
    ASSERT_TRUE(factory.ApplyCurve(curve.data(), dst.get(), 2));
    for (uint32_t i = 0; i < dst->m_nTotalPixel; i++)
        ASSERT_EQ(dst->m_pBits[i].r, curve[dstBefore.m_pBits[i].r]);
}

TEST(CurveFactory, ApplyCurveRefusesBadArguments)
{
    CCurveFactory factory;
    std::vector<uint16_t> curve = Identity();
    auto img = TestImages::Noise16(4, 4, 1);
    auto small = TestImages::Noise16(2, 2, 1);
    CHalvicImage16 empty;
    EXPECT_FALSE(factory.ApplyCurve(nullptr, img.get(), 0));
    EXPECT_FALSE(factory.ApplyCurve(curve.data(), nullptr, 0));
    EXPECT_FALSE(factory.ApplyCurve(curve.data(), &empty, 0));
    EXPECT_FALSE(factory.ApplyCurve(curve.data(), img.get(), 4));
    EXPECT_FALSE(factory.ApplyCurve(curve.data(), img.get(), -1));
    EXPECT_FALSE(factory.ApplyCurve(curve.data(), img.get(), 0, small.get()));
}

TEST(CurveStore, SamplePositions)
{
    const int expected[][2] = {{0, 0}, {1, 128}, {2, 300}, {3, 512}, {4, 700}, {5, 1024}, {6, 1536}, {7, 2048},
                               {130, 65024}, {131, 65535}};
    for (const auto& e : expected)
        EXPECT_EQ(CurveSamplePosition(e[0]), e[1]) << "sample " << e[0];
}

TEST(CurveStore, RebuiltTableHoldsTheSamplesAndIsLinearBetween)
{
    // An irregular curve stored at an odd offset of a buffer, as the curve step record places it.
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    for (int i = 0; i < CURVE_ENTRIES; i++)
        curve[i] = static_cast<uint16_t>((static_cast<uint32_t>(i) * 2654435761u) >> 16);
    std::vector<uint8_t> buffer(CURVE_BLOCK_BYTES + 1);
    CompressCurve(curve.data(), buffer.data() + 1);
    std::vector<uint16_t> rebuilt(CURVE_ENTRIES, 0);
    DecompressCurve(rebuilt.data(), buffer.data() + 1);
    for (int k = 0; k < CURVE_SAMPLES; k++)
        ASSERT_EQ(rebuilt[CurveSamplePosition(k)], curve[CurveSamplePosition(k)]) << "sample " << k;
    // Little-endian bytes; between two samples the table is their straight line.
    EXPECT_EQ(buffer[3] | (buffer[4] << 8), curve[128]);
    const int s1 = curve[128], s2 = curve[300];
    EXPECT_EQ(rebuilt[200], s1 + ((s2 - s1) * (200 - 128)) / (300 - 128));
}

TEST(CurveStore, DecreasingSegmentRoundsTowardTheEarlierSample)
{
    std::vector<uint8_t> block(CURVE_BLOCK_BYTES, 0);
    // Sample 0 = 10, sample 1 (position 128) = 0: entry 1 = 10 + (-10 * 1) / 128 = 10 (truncation toward zero).
    block[0] = 10;
    std::vector<uint16_t> table(CURVE_ENTRIES, 0);
    DecompressCurve(table.data(), block.data());
    EXPECT_EQ(table[0], 10);
    EXPECT_EQ(table[1], 10);
    EXPECT_EQ(table[64], 5);
    EXPECT_EQ(table[127], 1);
    EXPECT_EQ(table[128], 0);
}

TEST(CurveStore, IdentitySurvivesStoreAndRebuild)
{
    const std::vector<uint16_t> identity = Identity();
    std::vector<uint8_t> block(CURVE_BLOCK_BYTES);
    CompressCurve(identity.data(), block.data());
    std::vector<uint16_t> rebuilt(CURVE_ENTRIES, 0);
    DecompressCurve(rebuilt.data(), block.data());
    EXPECT_EQ(rebuilt, identity);
}

TEST(Hermite, EndsAtItsControlPoints)
{
    EXPECT_DOUBLE_EQ(hermite(10, 20, 3, 7, 0.5, -2, 10), 3);
    EXPECT_DOUBLE_EQ(hermite(10, 20, 3, 7, 0.5, -2, 20), 7);
    // With the secant slope at both ends the segment is the straight line.
    EXPECT_NEAR(hermite(0, 4, 0, 8, 2, 2, 1), 2, 1e-12);
}

// The curve through control points, as the curve box and the editor's sharpen commands build it on 16-bit levels.
TEST(CurveFromPoints, FewerThanTwoPointsGiveZeros)
{
    const CURVE_POINT one[] = {{1000, 5000}};
    for (int nCount : {0, 1})
    {
        std::vector<uint16_t> table(CURVE_ENTRIES, 777);
        CurveFromControlPoints(one, nCount, /*bSmooth=*/true, table.data());
        EXPECT_EQ(table, std::vector<uint16_t>(CURVE_ENTRIES, 0)) << nCount << " points";
    }
}

TEST(CurveFromPoints, TwoEndPointsGiveTheIdentitySmoothOrNot)
{
    const CURVE_POINT ends[] = {{0, 0}, {65535, 65535}};
    for (bool bSmooth : {false, true})
    {
        std::vector<uint16_t> table(CURVE_ENTRIES, 1);
        CurveFromControlPoints(ends, 2, bSmooth, table.data());
        EXPECT_EQ(table, Identity()) << "smooth " << bSmooth;
    }
}

TEST(CurveFromPoints, ZeroBeforeTheFirstPointAndTheLastLevelFromTheLastPoint)
{
    const CURVE_POINT points[] = {{1000, 5000}, {30000, 20000}, {60000, 40000}};
    for (bool bSmooth : {false, true})
    {
        SCOPED_TRACE(bSmooth ? "smooth" : "straight");
        std::vector<uint16_t> table(CURVE_ENTRIES, 1);
        CurveFromControlPoints(points, 3, bSmooth, table.data());
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[999], 0);
        for (const CURVE_POINT& p : points)
            EXPECT_EQ(table[p.nX], p.nY) << "at " << p.nX;
        EXPECT_EQ(table[65535], 40000);
    }
}

TEST(CurveFromPoints, StraightSegmentsRoundHalfUp)
{
    const CURVE_POINT points[] = {{0, 0}, {100, 1001}, {200, 0}};
    std::vector<uint16_t> table(CURVE_ENTRIES);
    CurveFromControlPoints(points, 3, /*bSmooth=*/false, table.data());
    EXPECT_EQ(table[50], 501);  // 500.5 rounds up
    EXPECT_EQ(table[150], 501); // 1001 * 0.5 on the way down
    EXPECT_EQ(table[199], 10);  // 1001 * 0.01 = 10.01
    EXPECT_EQ(table[200], 0);
    EXPECT_EQ(table[65535], 0);
}

TEST(CurveFromPoints, SmoothSlopesComeFromTheNeighbours)
{
    const CURVE_POINT points[] = {{0, 0}, {100, 100}, {200, 400}};
    std::vector<uint16_t> table(CURVE_ENTRIES);
    double rgTangents[3] = {};
    CurveFromControlPoints(points, 3, /*bSmooth=*/true, table.data(), rgTangents);
    EXPECT_DOUBLE_EQ(rgTangents[0], 0.5); // 1.5 * 1 - 0.5 * 2
    EXPECT_DOUBLE_EQ(rgTangents[1], 2.0); // (400 - 0) / (200 - 0)
    EXPECT_DOUBLE_EQ(rgTangents[2], 3.5); // 1.5 * 3 - 0.5 * 2
    // Hermite midpoint of the first segment: (y0 + y1) / 2 + (m0 - m1) * h / 8 = 50 - 1.5 * 100 / 8 = 31.25.
    EXPECT_EQ(table[50], 31);
}

TEST(CurveFromPoints, OvershootIsClampedNotWrapped)
{
    // The slope at (1000, 65535) points upward, so the smooth segment after it rises above the top level.
    const CURVE_POINT points[] = {{0, 0}, {1000, 65535}, {2000, 65535}, {65535, 0}};
    std::vector<uint16_t> table(CURVE_ENTRIES);
    CurveFromControlPoints(points, 4, /*bSmooth=*/true, table.data());
    EXPECT_EQ(table[1100], 65535);
    EXPECT_EQ(table[1900], 65535);
}

TEST(CurveFromPoints, PointsOnOneLevelOrOutOfOrderStayFinite)
{
    const CURVE_POINT shared[] = {{0, 0}, {100, 100}, {100, 200}, {65535, 65535}};
    std::vector<uint16_t> table(CURVE_ENTRIES);
    CurveFromControlPoints(shared, 4, /*bSmooth=*/true, table.data());
    EXPECT_EQ(table[100], 200); // the later point's segment starts there
    EXPECT_EQ(table[65535], 65535);

    // A step backwards adds no segment; the points beyond the table's ends are cut to it.
    const CURVE_POINT reversed[] = {{-10, 0}, {50000, 100}, {20000, 60000}, {70000, -5}};
    CurveFromControlPoints(reversed, 4, /*bSmooth=*/false, table.data());
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[20000], 60000);
    EXPECT_EQ(table[65535], 5353); // 60000 + (-60005) * 45535 / 50000 = 5353.4
}

TEST(CurveFromPoints, EditorSharpenResponse)
{
    // The response of the editor's Sharpen command: a move of 16000 for differences from 8000 to 32767.
    const CURVE_POINT points[] = {{0, 0}, {8000, 16000}, {32767, 16000}, {65535, 0}};
    std::vector<uint16_t> table(CURVE_ENTRIES);
    CurveFromControlPoints(points, 4, /*bSmooth=*/true, table.data());
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[8000], 16000);
    EXPECT_EQ(table[32767], 16000);
    EXPECT_EQ(table[65535], 0);
    EXPECT_GT(table[4000], 0);
    EXPECT_LT(table[4000], 16000);
}
} // namespace
