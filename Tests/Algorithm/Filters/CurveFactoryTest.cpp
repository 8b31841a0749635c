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

TEST(CurveFactory, DamagedParametersStayInRange)
{
    CCurveFactory factory;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { int nType; double dP1, dP2; } cases[] = {
        {0x101, nan, nan}, {0x101, inf, 1e300}, {0x101, -inf, -5}, {0x102, -2, 0}, {0x102, nan, 0},
        {0x103, 1e300, -1e300}, {0x103, -3, 70000}, {0x104, inf, 0}, {5, nan, inf}, {5, -1e300, 1e300}, {6, 70000, -3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nType);
        std::vector<uint16_t> curve(CURVE_ENTRIES);
        factory.MakeCurve(curve.data(), c.nType, c.dP1, c.dP2); // UBSan catches an undefined conversion here
        SUCCEED();
    }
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
} // namespace
