// Background generator: solid fills, coinciding points, the linear, radial and reflected positions at hand-checked
// pixels, alpha kept by gradients, unknown types, far-away points, refused records and strips.
#include "Src/Algorithm/Adjust/GraphicMaker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Paints backgrounds with CGraphicMaker and checks them against positions worked out by hand.
// Record builds a parameter record with the fixed colours START and END, Paint runs it on a source
// picture and returns the result, and At gives the expected pixel for a position t between the
// colours. The gradient tests derive t from the geometry and compare exactly, taking alpha from
// the noisy source, so a gradient that used the alpha of either colour would fail.
const CPixel16 START(1000, 2000, 3000, 4000);
// Green falls from 2000 to 0 while red and blue rise, so the mix is tested in both directions.
const CPixel16 END(65535, 0, 60000, 5000);

CGraphicMaker::_PARAM_ Record(int32_t nType, int sx, int sy, int ex, int ey)
{
    CGraphicMaker::_PARAM_ p;
    p.m_nType = nType;
    // Both points are percentages of the picture's width and height: 50 in a picture 50 pixels
    // wide means x = 25.
    p.m_ptStart = {sx, sy};
    p.m_ptEnd = {ex, ey};
    p.m_pxStart = START;
    p.m_pxEnd = END;
    return p;
}

std::unique_ptr<CHalvicImage16> Paint(const CHalvicImage16& src, const CGraphicMaker::_PARAM_& rec)
{
    auto pDst = std::make_unique<CHalvicImage16>();
    CHalvicImage16& dst = *pDst;
    CGraphicMaker alg;
    // EXPECT is used because ASSERT needs a function returning void; after a failed run the
    // picture is still returned and compared. The cast is there because RunDirect takes a source
    // that is not const.
    EXPECT_TRUE(RunDirect(alg, const_cast<CHalvicImage16*>(&src), &dst, &rec));
    return pDst;
}

// end * t + start * (1 - t) of each colour, truncated; alpha from the source pixel.
CPixel16 At(double t, uint16_t nAlpha)
{
    // The cast drops the fraction: red at t = 0.5 is 32767.5 + 500 = 33267.5 and becomes 33267.
    // Since the comparisons are exact, another order of arithmetic can round differently and miss
    // by one.
    auto mix = [t](int e, int s) { return static_cast<uint16_t>(e * t + s * (1 - t)); };
    return CPixel16(mix(END.r, START.r), mix(END.g, START.g), mix(END.b, START.b), nAlpha);
}

TEST(GraphicMaker, SolidAndCoincidingPointsFillTheStartColourWithAlpha)
{
    auto src = TestImages::Noise16(17, 11, 1, /*bNoisyAlpha=*/true);
    // The solid record has two distinct points, which must not matter. The other three have both
    // points in one place, so there is no direction or length to measure t by. Alpha here is
    // START's 4000, not the source's.
    for (const auto& rec : {Record(GRAPHIC_SOLID, 10, 10, 90, 90), Record(GRAPHIC_LINEAR, 30, 40, 30, 40),
                            Record(GRAPHIC_RADIAL, 0, 0, 0, 0), Record(GRAPHIC_REFLECTED, 100, 100, 100, 100)})
    {
        SCOPED_TRACE(rec.m_nType);
        EXPECT_TRUE(TestImages::ImagesNear(*Paint(*src, rec), *TestImages::Flat16(17, 11, START), 0));
    }
}

TEST(GraphicMaker, LinearRunsAlongTheLineAndKeepsAlpha)
{
    // P1 = (0 %, 0 %), P2 = (100 %, 0 %): column x has t = x / W, the last column just below 1.
    const int W = 40, H = 6;
    auto src = TestImages::Noise16(W, H, 2, /*bNoisyAlpha=*/true);
    // Column 10 has t = 10 / 40 = 0.25, so its red is 16383.75 + 750 = 17133.75, cut to 17133.
    // Rows make no difference on a horizontal line.
    const auto pDst = Paint(*src, Record(GRAPHIC_LINEAR, 0, 0, 100, 0));
    const CHalvicImage16& dst = *pDst;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(dst.GetPixel(x, y), At(double(x) / W, src->GetPixel(x, y).a)) << x << "," << y;
    // Beyond the ends t stays 0 and 1: P1 at 25 %, P2 at 75 % of the width.
    const auto pMid = Paint(*src, Record(GRAPHIC_LINEAR, 25, 50, 75, 50));
    const CHalvicImage16& mid = *pMid;
    EXPECT_EQ(mid.GetPixel(3, 2), At(0, src->GetPixel(3, 2).a));
    EXPECT_EQ(mid.GetPixel(35, 2), At(1, src->GetPixel(35, 2).a));
    EXPECT_EQ(mid.GetPixel(20, 0), At(0.5, src->GetPixel(20, 0).a));
}

TEST(GraphicMaker, RadialAndReflectedPositions)
{
    const int W = 50, H = 50;
    auto src = TestImages::Noise16(W, H, 3, /*bNoisyAlpha=*/true);
    // Radial from the centre (25, 25) to (45, 25): distance over 20, the end colour beyond.
    const auto pRadial = Paint(*src, Record(GRAPHIC_RADIAL, 50, 50, 90, 50));
    const CHalvicImage16& radial = *pRadial;
    // The pixel (37, 34) is 12 across and 9 down from the centre, a distance of 15, and 15 / 20 =
    // 0.75. The corner (45, 45) is about 28.3 away, so t is held at 1.
    const struct
    {
        int x, y;
        double t;
    } radialCases[] = {{25, 25, 0}, {35, 25, 0.5}, {25, 15, 0.5}, {37, 34, 0.75}, {45, 45, 1}, {0, 0, 1}};
    for (const auto& c : radialCases)
        EXPECT_EQ(radial.GetPixel(c.x, c.y), At(c.t, src->GetPixel(c.x, c.y).a)) << c.x << "," << c.y;
    // Reflected about the line through P1 = (25, 25) across P1P2 = (+20, 0): mirrored on both sides of x = 25.
    const auto pReflected = Paint(*src, Record(GRAPHIC_REFLECTED, 50, 50, 90, 50));
    const CHalvicImage16& reflected = *pReflected;
    // The limit 25 keeps both columns inside the picture: x runs from 1 to 49.
    for (int d = 0; d < 25; d++)
    {
        SCOPED_TRACE(d);
        // d = 5 gives 0.25; from d = 20 on the position stays at 1.
        const double t = std::min(d / 20.0, 1.0);
        EXPECT_EQ(reflected.GetPixel(25 + d, 7), At(t, src->GetPixel(25 + d, 7).a));
        EXPECT_EQ(reflected.GetPixel(25 - d, 7), At(t, src->GetPixel(25 - d, 7).a));
    }
}

TEST(GraphicMaker, UnknownTypesCopyAndFarPointsStayDefined)
{
    auto src = TestImages::Noise16(13, 9, 4, /*bNoisyAlpha=*/true);
    for (int32_t nType : {4, -1, 1000})
        EXPECT_TRUE(TestImages::ImagesNear(*Paint(*src, Record(nType, 0, 0, 100, 100)), *src, 0)) << nType;
    // Points millions of percent away: the painted image still ranges between the two colours.
    const int32_t nFar = 2147483647;
    for (const auto& rec : {Record(GRAPHIC_LINEAR, -nFar, -nFar, nFar, nFar), Record(GRAPHIC_RADIAL, nFar, 0, -nFar, 0),
                            Record(GRAPHIC_REFLECTED, 0, -nFar, 0, nFar)})
    {
        SCOPED_TRACE(rec.m_nType);
        const auto pDst = Paint(*src, rec);
        const CHalvicImage16& dst = *pDst;
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        {
            // Only the lower limit needs a check for red, since END.r is already the largest
            // 16-bit value.
            ASSERT_GE(dst.m_pBits[i].r, START.r);
            ASSERT_EQ(dst.m_pBits[i].a, src->m_pBits[i].a);
        }
    }
}

TEST(GraphicMaker, RefusedRecordsLeaveTheDestinationAlone)
{
    auto src = TestImages::Noise16(7, 5, 5);
    CGraphicMaker::_PARAM_ sizeZero = Record(GRAPHIC_SOLID, 0, 0, 0, 0);
    sizeZero.nSize = 0;
    // The casts give both list entries the same pointer type, which the range loop needs to deduce
    // the list.
    for (const CGraphicMaker::_PARAM_* pRec : {static_cast<const CGraphicMaker::_PARAM_*>(nullptr),
                                               static_cast<const CGraphicMaker::_PARAM_*>(&sizeZero)})
    {
        auto dst = Marker(7, 5), marker = Marker(7, 5);
        CGraphicMaker alg;
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), pRec));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
    const auto rec = Record(GRAPHIC_SOLID, 0, 0, 0, 0);
    // The numbers are byte offsets into _PARAM_, so they have to follow any change to its layout.
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"type", 4, HostileRecords::I32}, {"start x", 8, HostileRecords::I32},
                                                 {"end y", 20, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               // RunDirect receives a pointer without a length, so a shortened
                               // record would be read past its end. Such cases count as refused
                               // without a run.
                               if (c.bTruncated) // the in-memory record is as long as its size field says
                                   return false;
                               CGraphicMaker alg;
                               return RunDirect(alg, src.get(), &dst, c.rgBytes.data());
                           });
}

TEST(GraphicMaker, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 6, /*bNoisyAlpha=*/true);
    // The lines are slanted, so t depends on both x and y and a strip that counted its rows from
    // its own top would give other colours.
    for (const auto& rec : {Record(GRAPHIC_LINEAR, 10, 20, 80, 90), Record(GRAPHIC_RADIAL, 50, 50, 100, 0),
                            Record(GRAPHIC_REFLECTED, 40, 40, 60, 70)})
    {
        SCOPED_TRACE(rec.m_nType);
        // The helper takes a pointer to a record that is not const, hence the cast on the loop's
        // const reference.
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CGraphicMaker>(); },
                                                               *src, const_cast<CGraphicMaker::_PARAM_*>(&rec)));
    }
}
} // namespace
