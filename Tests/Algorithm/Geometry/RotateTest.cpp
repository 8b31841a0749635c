// Free rotation: the point turn, the turned picture's size, exact copies at 0 and exact quarter turns, interior
// values against the known bilinear value of a linear picture (source alpha kept), the covered crop against the
// analytic largest inscribed rectangle, strips, the stored record's bytes and hostile records.
#include "Src/Algorithm/Geometry/Rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Geometry/WarpTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/StripEquivalence.h"

using AdjustTestKit::RunDirect;

namespace
{
// How the free-rotate dialog turns its degrees into the record's radians.
constexpr double DIALOG_PI = 3.1415926;

CRotate::_PARAM_ Record(double dAngle, bool bCrop)
{
    CRotate::_PARAM_ rec;
    rec.m_dAngle = dAngle;
    rec.m_bCrop = bCrop ? 1 : 0;
    return rec;
}

double Degrees(double d)
{
    return d * DIALOG_PI / 180;
}

TEST(FreeRotate, PointTurn)
{
    double x = 11, y = 10;
    Rotate(x, y, CPointI(10, 10), /*s=*/1, /*c=*/0);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 11);
    // A turn and its inverse give the point back.
    x = 3.5, y = -7.25;
    Rotate(x, y, CPointI(4, 9), std::sin(0.3), std::cos(0.3));
    Rotate(x, y, CPointI(4, 9), std::sin(-0.3), std::cos(-0.3));
    EXPECT_NEAR(x, 3.5, 1e-12);
    EXPECT_NEAR(y, -7.25, 1e-12);
}

TEST(FreeRotate, AngleZeroCopiesUncropped)
{
    auto src = TestImages::Noise16(21, 13, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CRotate alg;
    const auto rec = Record(0.0, /*bCrop=*/true);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_EQ(alg.m_param.m_nSize, 24);
}

TEST(FreeRotate, SizeOfTheTurnedPicture)
{
    const struct
    {
        const char* szName;
        uint32_t w, h;
        double dAngle;
        uint32_t nWantW, nWantH;
    } cases[] = {
        // The truncation absorbs the cosine of the dialog's rounded pi.
        {"quarter turn from the dialog", 40, 25, Degrees(90), 25, 40},
        {"quarter turn back", 40, 25, Degrees(-90), 25, 40},
        {"half turn", 40, 25, Degrees(180), 40, 25},
        // trunc((W + H) * 0.70710678) on both sides.
        {"pi / 4", 40, 25, M_PI / 4, 45, 45},
        {"pi / 4 of a square", 100, 100, M_PI / 4, 141, 141},
        {"3 degrees", 300, 200, Degrees(3), 310, 215},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto src = TestImages::Noise16(c.w, c.h, 2);
        CHalvicImage16 dst;
        CRotate alg;
        const auto rec = Record(c.dAngle, false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(dst.m_nWidth, c.nWantW);
        EXPECT_EQ(dst.m_nHeight, c.nWantH);
    }
}

TEST(FreeRotate, QuarterTurnsAreExact)
{
    // A quarter turn moves every pixel onto another pixel: nothing is blended, and it equals the lossless turn.
    auto src = TestImages::Noise16(40, 25, 3, /*bNoisyAlpha=*/true);
    for (bool bRight : {true, false})
    {
        SCOPED_TRACE(bRight ? "right" : "left");
        CHalvicImage16 dst, want;
        CRotate alg;
        const auto rec = Record(bRight ? M_PI / 2 : -M_PI / 2, false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        ASSERT_TRUE(want.DuplicateFrom(src.get()));
        CSimpleTransform st;
        ASSERT_TRUE(bRight ? st.RotateRight(&want) : st.RotateLeft(&want));
        EXPECT_TRUE(TestImages::ImagesNear(dst, want, 0));
    }
}

TEST(FreeRotate, InteriorIsTheBilinearValueWithTheSourceAlpha)
{
    // On a picture linear in x and y, bilinear sampling gives the linear value at the source position exactly;
    // 8-bit weights put the position off by at most 1/256 pixel (500 / 256 < 2 levels), rounding adds 1.
    constexpr double TOLERANCE = 3;
    auto src = WarpTestKit::LinearImage(60, 40);
    for (double dDegrees : {3.0, -17.0, 45.0, 120.0})
    {
        SCOPED_TRACE(dDegrees);
        CHalvicImage16 dst;
        CRotate alg;
        const auto rec = Record(Degrees(dDegrees), false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        int nInterior = 0;
        for (uint32_t i = 0; i < dst.m_nHeight; i++)
            for (uint32_t j = 0; j < dst.m_nWidth; j++)
            {
                // The source position turned onto (j, i): the middles of both pictures correspond.
                const double dx = j - (dst.m_nWidth - 1) / 2.0, dy = i - (dst.m_nHeight - 1) / 2.0;
                const double s = std::sin(rec.m_dAngle), co = std::cos(rec.m_dAngle);
                const double x = dx * co + dy * s + 59 / 2.0, y = -dx * s + dy * co + 39 / 2.0;
                const CPixel16 px = *dst.GetBuffer(int(j), int(i));
                if (x >= 0 && y >= 0 && x <= 59 && y <= 39)
                {
                    nInterior++;
                    ASSERT_TRUE(WarpTestKit::NearLinear(px, x, y, TOLERANCE)) << "at (" << j << ", " << i << ")";
                }
                else if (x <= -1 || y <= -1 || x >= 60 || y >= 40)
                {
                    ASSERT_EQ(px, CPixel16(0, 0, 0, 0)) << "uncovered (" << j << ", " << i << ")";
                }
            }
        EXPECT_GT(nInterior, 1500);
    }
}

TEST(FreeRotate, CropIsTheLargestCoveredRectangle)
{
    // The largest centred rectangle of the picture's aspect inside the turned picture is lambda W x lambda H with
    // lambda = min(W / (W |c| + H |s|), H / (W |s| + H |c|)). Each edge of the crop lies within 1 pixel of it:
    // the crop is centred on whole pixels and its corner pixels must be fully covered.
    const struct
    {
        uint32_t w, h;
        double dDegrees;
    } cases[] = {{300, 200, 3}, {300, 200, -3}, {300, 200, 30}, {200, 300, 10}, {257, 257, 45}, {300, 200, 100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " by " << c.dDegrees);
        auto src = TestImages::Noise16(c.w, c.h, 4);
        CHalvicImage16 dst;
        CRotate alg;
        const auto rec = Record(Degrees(c.dDegrees), true);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        const double s = std::fabs(std::sin(rec.m_dAngle)), co = std::fabs(std::cos(rec.m_dAngle));
        const double dLambda = std::min(c.w / (c.w * co + c.h * s), c.h / (c.w * s + c.h * co));
        EXPECT_NEAR(dst.m_nWidth, dLambda * c.w, 2.0);
        EXPECT_NEAR(dst.m_nHeight, dLambda * c.h, 2.0);
        // Every pixel of an opaque photo's crop is fully opaque.
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_EQ(dst.m_pBits[i].a, 65535) << "pixel " << i;
    }
}

TEST(FreeRotate, UncoveredCornersAreZeroAndTheInteriorOpaque)
{
    auto src = TestImages::Flat16(300, 200, CPixel16(50000, 40000, 30000));
    CHalvicImage16 dst;
    CRotate alg;
    const auto rec = Record(Degrees(3), false);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_EQ(dst.GetPixel(0, 0), CPixel16(0, 0, 0, 0));
    EXPECT_EQ(dst.GetPixel(int(dst.m_nWidth) - 1, int(dst.m_nHeight) - 1), CPixel16(0, 0, 0, 0));
    // A flat opaque interior keeps its colour and its full alpha (weights summing to 256, not 255).
    EXPECT_EQ(dst.GetPixel(int(dst.m_nWidth) / 2, int(dst.m_nHeight) / 2), CPixel16(50000, 40000, 30000));
}

TEST(FreeRotate, StripsEqualOneTask)
{
    auto src = TestImages::Noise16(1200, 800, 5, /*bNoisyAlpha=*/true);
    for (bool bCrop : {false, true})
    {
        auto rec = Record(Degrees(7), bCrop);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CRotate>(); }, *src,
                                                               &rec));
    }
}

TEST(FreeRotate, RecordBytesAsShipped)
{
    const auto rec = Record(Degrees(3), true);
    EXPECT_TRUE(Golden::MatchesBytes("Records/RotateParam.bin", WarpTestKit::BytesOf(rec)));
    std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/RotateParam.bin"));
    ASSERT_EQ(rgStored.size(), 24u);
    CRotate::_PARAM_ read;
    ASSERT_TRUE(CopyParamRecord(read, rgStored.data(), rgStored.size()));
    EXPECT_EQ(read.m_dAngle, Degrees(3));
    EXPECT_EQ(read.m_bCrop, 1);
    // The stored record runs with today's code.
    auto src = TestImages::Noise16(30, 20, 6);
    CHalvicImage16 dst;
    CRotate alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, rgStored.data()));
    EXPECT_LT(dst.m_nWidth, 30u);
}

TEST(FreeRotate, HostileRecordsFailWithTheDestinationUntouched)
{
    auto src = TestImages::Noise16(12, 9, 7);
    const auto rec = Record(Degrees(3), true);
    const int nFailed = WarpTestKit::ExpectHostileSafe(
        HostileRecords::Make(&rec, sizeof(rec),
                             {{"angle", 8, HostileRecords::F64}, {"crop", 16, HostileRecords::I32}}),
        [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
            CRotate alg;
            return RunDirect(alg, src.get(), &dst, c.rgBytes.data());
        });
    // At least the size fields 0 and 1, NaN and both infinities fail.
    EXPECT_GE(nFailed, 5);
    // Named ones, to be sure which fail.
    for (double dBad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        auto bad = Record(dBad, true);
        auto dst = AdjustTestKit::Marker(5, 4);
        CRotate alg;
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), &bad));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
    }
}
} // namespace
