// Barrel correction: exact copies at k = 0, the fixed centre of even-sided pictures, transparent corners (barrel)
// and edge midpoints (pincushion), interior values against the known bilinear value of a linear picture at the
// radial position (source alpha kept), the covered crop, strips, the stored record's bytes and hostile records.
#include "Src/Algorithm/Geometry/BarrelDistort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Geometry/WarpTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/StripEquivalence.h"

using AdjustTestKit::RunDirect;

namespace
{
CBarrelDistort::_PARAM_ Record(double dAmount, bool bCrop)
{
    CBarrelDistort::_PARAM_ rec;
    rec.m_dAmount = dAmount;
    rec.m_bCrop = bCrop ? 1 : 0;
    return rec;
}

TEST(BarrelDistort, ZeroIsAnExactCopyWithoutProgress)
{
    auto src = TestImages::Noise16(21, 13, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CBarrelDistort alg;
    const auto rec = Record(0.0, /*bCrop=*/true);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_EQ(alg.m_nProgCur.load(), 0);
}

TEST(BarrelDistort, CentreOfAnEvenPictureSamplesItself)
{
    auto src = TestImages::Noise16(64, 48, 2, /*bNoisyAlpha=*/true);
    for (double k : {-1.0, -0.3, 0.25, 1.0})
    {
        SCOPED_TRACE(k);
        CHalvicImage16 dst;
        CBarrelDistort alg;
        const auto rec = Record(k, false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(dst.GetPixel(32, 24), src->GetPixel(32, 24));
    }
}

TEST(BarrelDistort, UncoveredPartsAreTransparent)
{
    // Barrel correction (0 < k < 1) pulls the corners from outside the picture, by (1 - k / 5) (1 + k / 4) - 1 of
    // the half-diagonal: more than a pixel on a picture of this size.
    auto src = TestImages::Flat16(400, 400, CPixel16(30000, 20000, 10000));
    for (double k : {0.3, 0.5, 0.7})
    {
        SCOPED_TRACE(k);
        CHalvicImage16 dst;
        CBarrelDistort alg;
        const auto rec = Record(k, false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        for (auto pt : {CPointI(0, 0), CPointI(399, 0), CPointI(0, 399), CPointI(399, 399)})
            EXPECT_EQ(dst.GetPixel(pt.x, pt.y).a, 0) << pt.x << ", " << pt.y;
        EXPECT_EQ(dst.GetPixel(200, 200), CPixel16(30000, 20000, 10000));
    }
    // Pincushion correction (-1 < k < 0) of a square does it at the edge midpoints.
    CHalvicImage16 dst;
    CBarrelDistort alg;
    const auto rec = Record(-0.8, false);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    for (auto pt : {CPointI(0, 200), CPointI(399, 200), CPointI(200, 0), CPointI(200, 399)})
        EXPECT_EQ(dst.GetPixel(pt.x, pt.y).a, 0) << pt.x << ", " << pt.y;
}

TEST(BarrelDistort, InteriorIsTheBilinearValueAtTheRadialPositionWithTheSourceAlpha)
{
    // As for the free rotation: exact on a linear picture up to the 1/256-pixel weights and rounding.
    constexpr double TOLERANCE = 3;
    auto src = WarpTestKit::LinearImage(60, 40);
    const double dCx = 30, dCy = 20, dDiagonal = std::hypot(60.0, 40.0);
    for (double k : {-0.7, 0.4})
    {
        SCOPED_TRACE(k);
        CHalvicImage16 dst;
        CBarrelDistort alg;
        const auto rec = Record(k, false);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        int nInterior = 0;
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 60; j++)
            {
                const double u = (j - dCx) / dDiagonal, v = (i - dCy) / dDiagonal;
                const double f = (1 - k / 5) * (1 + k * (u * u + v * v));
                const double x = dCx + u * f * dDiagonal, y = dCy + v * f * dDiagonal;
                if (x >= 0 && y >= 0 && x <= 59 && y <= 39)
                {
                    nInterior++;
                    ASSERT_TRUE(WarpTestKit::NearLinear(dst.GetPixel(j, i), x, y, TOLERANCE))
                        << "at (" << j << ", " << i << ")";
                }
            }
        EXPECT_GT(nInterior, 2000);
    }
}

TEST(BarrelDistort, CropKeepsOnlyFullyCoveredPixels)
{
    const struct
    {
        double k;
        uint32_t nMinWidth; // the crop may not collapse: a lower bound well inside what is covered
    } cases[] = {{0.5, 200}, {-0.5, 200}, {1.0, 200}, {-1.0, 150}};
    auto src = TestImages::Noise16(240, 160, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.k);
        CHalvicImage16 dst;
        CBarrelDistort alg;
        const auto rec = Record(c.k, true);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_LE(dst.m_nWidth, 240u);
        EXPECT_GE(dst.m_nWidth, c.nMinWidth);
        EXPECT_NEAR(double(dst.m_nWidth) / dst.m_nHeight, 1.5, 0.03);
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_EQ(dst.m_pBits[i].a, 65535) << "pixel " << i;
    }
}

TEST(BarrelDistort, StripsEqualOneTask)
{
    auto src = TestImages::Noise16(1200, 800, 5, /*bNoisyAlpha=*/true);
    for (bool bCrop : {false, true})
    {
        auto rec = Record(0.6, bCrop);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CBarrelDistort>(); },
                                                               *src, &rec));
    }
}

TEST(BarrelDistort, RecordBytesAsShipped)
{
    // The dialog's slider at 35 stores -0.35.
    const auto rec = Record(35 / -100.0, true);
    EXPECT_TRUE(Golden::MatchesBytes("Records/BarrelDistortParam.bin", WarpTestKit::BytesOf(rec)));
    std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/BarrelDistortParam.bin"));
    ASSERT_EQ(rgStored.size(), 24u);
    CBarrelDistort::_PARAM_ read;
    ASSERT_TRUE(CopyParamRecord(read, rgStored.data(), rgStored.size()));
    EXPECT_EQ(read.m_dAmount, -0.35);
    EXPECT_EQ(read.m_bCrop, 1);
    auto src = TestImages::Noise16(30, 20, 6);
    CHalvicImage16 dst;
    CBarrelDistort alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, rgStored.data()));
    EXPECT_LT(dst.m_nWidth, 30u);
}

TEST(BarrelDistort, HostileRecordsFailWithTheDestinationUntouched)
{
    auto src = TestImages::Noise16(12, 9, 7);
    const auto rec = Record(0.3, true);
    const int nFailed = WarpTestKit::ExpectHostileSafe(
        HostileRecords::Make(&rec, sizeof(rec),
                             {{"amount", 8, HostileRecords::F64}, {"crop", 16, HostileRecords::I32}}),
        [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
            CBarrelDistort alg;
            return RunDirect(alg, src.get(), &dst, c.rgBytes.data());
        });
    EXPECT_GE(nFailed, 5);
    for (double dBad : {std::nan(""), HUGE_VAL, 1e300, -1e300, CBarrelDistort::BARREL_MAX_AMOUNT * 1.01})
    {
        SCOPED_TRACE(dBad);
        auto bad = Record(dBad, true);
        auto dst = AdjustTestKit::Marker(5, 4);
        CBarrelDistort alg;
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), &bad));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
    }
}
} // namespace
