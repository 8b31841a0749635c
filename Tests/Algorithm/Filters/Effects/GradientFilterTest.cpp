// Graduated filter: the band position along the diagonal, the band weight with its hard edge, a uniform tint from
// equal colours, the top-to-bottom and left-to-right blend, the exposure versions, the amount, strips with any
// helper count, the stored record and damaged records.
#include "Src/Algorithm/Filters/Effects/GradientFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Adjust/ToneTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CGradientFilter::_PARAM_;

const CPixel16 BLUE_TINT(8000, 16000, 60000, 0);
const CPixel16 ORANGE_TINT(60000, 30000, 5000, 0);

PARAM Tints(CPixel16 pxFirst, CPixel16 pxSecond, int32_t nAmount, int32_t nAngle, int32_t nStart, int32_t nEnd)
{
    PARAM p;
    p.m_nKind = 0;
    p.m_pxFirst = pxFirst;
    p.m_pxSecond = pxSecond;
    p.m_nAmount = nAmount;
    p.m_nAngle = nAngle;
    p.m_nStart = nStart;
    p.m_nEnd = nEnd;
    return p;
}

PARAM Exposures(double e, int32_t nAmount, int32_t nAngle, int32_t nStart, int32_t nEnd)
{
    PARAM p = Tints(CPixel16(), CPixel16(), nAmount, nAngle, nStart, nEnd);
    p.m_nKind = 1;
    p.m_dExposure = e;
    return p;
}

bool Graduate(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CGradientFilter alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

bool SameRow(const CHalvicImage16& a, int ya, const CHalvicImage16& b, int yb)
{
    for (uint32_t x = 0; x < a.m_nWidth; x++)
        if (a.GetPixel(x, ya) != b.GetPixel(x, yb))
            return false;
    return true;
}

TEST(GradientFilter, BandPositionRunsAlongTheDiagonal)
{
    // Angle 0 on a 3:2 landscape: 222 at the top row to 777 at the bottom row.
    EXPECT_EQ(CGradientFilter::BandPosition(0, 0, 3000, 2000, 0), 222);
    EXPECT_EQ(CGradientFilter::BandPosition(2999, 1999, 3000, 2000, 0), 777);
    EXPECT_EQ(CGradientFilter::BandPosition(1500, 1000, 3000, 2000, 0), 500);
    // At 90 degrees the first version lies on the left, the second on the right.
    EXPECT_LT(CGradientFilter::BandPosition(0, 1000, 3000, 2000, 90), 200);
    EXPECT_GT(CGradientFilter::BandPosition(2999, 1000, 3000, 2000, 90), 800);
    // 180 degrees turns the gradient upside down; along the diagonal a corner reaches the end of the scale.
    EXPECT_EQ(CGradientFilter::BandPosition(0, 0, 3000, 2000, 180), 777);
    EXPECT_EQ(CGradientFilter::BandPosition(0, 0, 2000, 2000, 45), 0);
}

TEST(GradientFilter, BandWeightRampsAndGivesAHardEdgeWhenTheEndsMeetOrCross)
{
    EXPECT_EQ(CGradientFilter::BandWeight(330, 33, 66), 0);
    EXPECT_EQ(CGradientFilter::BandWeight(331, 33, 66), 0);
    EXPECT_EQ(CGradientFilter::BandWeight(495, 33, 66), 127);
    EXPECT_EQ(CGradientFilter::BandWeight(660, 33, 66), 255);
    EXPECT_EQ(CGradientFilter::BandWeight(661, 33, 66), 255);
    for (auto [nStart, nEnd] : {std::pair<int, int>{70, 40}, {50, 50}, {100, 0}})
        for (int h = 0; h <= 1000; h++)
            ASSERT_EQ(CGradientFilter::BandWeight(h, nStart, nEnd), h > 10 * nEnd ? 255 : 0)
                << nStart << ".." << nEnd << " at " << h;
}

TEST(GradientFilter, EqualColoursAtFullAmountGiveOneTintEverywhere)
{
    auto src = TestImages::Flat16(90, 60, CPixel16(30000, 30000, 30000, 40000));
    for (int32_t nAngle : {0, 37, 90, 300})
    {
        CHalvicImage16 dst;
        ASSERT_TRUE(Graduate(src.get(), &dst, Tints(ORANGE_TINT, ORANGE_TINT, 100, nAngle, 20, 50)));
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_EQ(dst.m_pBits[i], dst.m_pBits[0]) << "angle " << nAngle;
        EXPECT_GT(dst.m_pBits[0].r, dst.m_pBits[0].b) << "orange";
        EXPECT_EQ(dst.m_pBits[0].a, 40000);
    }
}

TEST(GradientFilter, AngleZeroRunsFromTheFirstTintAtTheTopToTheSecondAtTheBottom)
{
    auto src = TestImages::Flat16(300, 200, CPixel16(30000, 30000, 30000));
    CHalvicImage16 dst, first, second;
    ASSERT_TRUE(Graduate(src.get(), &dst, Tints(BLUE_TINT, ORANGE_TINT, 100, 0, 33, 66)));
    ASSERT_TRUE(Graduate(src.get(), &first, Tints(BLUE_TINT, BLUE_TINT, 100, 0, 33, 66)));
    ASSERT_TRUE(Graduate(src.get(), &second, Tints(ORANGE_TINT, ORANGE_TINT, 100, 0, 33, 66)));
    // h = 222 + 555 y / 200 roughly: up to row 39 h <= 330, from row 159 h > 660.
    EXPECT_TRUE(SameRow(dst, 0, first, 0));
    EXPECT_TRUE(SameRow(dst, 39, first, 39));
    EXPECT_FALSE(SameRow(dst, 45, first, 45));
    EXPECT_FALSE(SameRow(dst, 150, second, 150));
    EXPECT_TRUE(SameRow(dst, 159, second, 159));
    EXPECT_TRUE(SameRow(dst, 199, second, 199));
    // The ramp rises steadily towards the second tint (orange: more red).
    for (int y = 40; y < 159; y++)
        ASSERT_GE(dst.GetPixel(0, y + 1).r, dst.GetPixel(0, y).r) << y;
    // At 90 degrees the first tint sits on the left and the second on the right.
    ASSERT_TRUE(Graduate(src.get(), &dst, Tints(BLUE_TINT, ORANGE_TINT, 100, 90, 33, 66)));
    EXPECT_EQ(dst.GetPixel(0, 100), first.GetPixel(0, 100));
    EXPECT_EQ(dst.GetPixel(299, 100), second.GetPixel(299, 100));
}

TEST(GradientFilter, ExposuresAreOneStepBelowAndAboveAndAmountMixesWithTheSource)
{
    auto src = TestImages::Noise16(120, 80, 5, /*bNoisyAlpha=*/true);
    // e = -1.0: the first version is the film exposure -2.0, the second exposure 0, the unchanged photo.
    CHalvicImage16 dst, darker;
    ASSERT_TRUE(Graduate(src.get(), &dst, Exposures(-1.0, 100, 0, 0, 0)));
    CAFilmAdjust film;
    CAFilmAdjust::_PARAM_ rec;
    rec.m_nExposure = -20;
    ASSERT_TRUE(RunDirect(film, src.get(), &darker, &rec));
    // Start = end = 0: the second version everywhere (h > 0 but at a corner of a diagonal gradient); start = end =
    // 100: the first version everywhere.
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    ASSERT_TRUE(Graduate(src.get(), &dst, Exposures(-1.0, 100, 0, 100, 100)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, darker, 0));
    // Amount 0 returns the source colours; amount 40 mixes 60 % of the source in.
    ASSERT_TRUE(Graduate(src.get(), &dst, Exposures(0.3, 0, 45, 20, 80)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    CHalvicImage16 full, part;
    ASSERT_TRUE(Graduate(src.get(), &full, Exposures(0.3, 100, 45, 20, 80)));
    ASSERT_TRUE(Graduate(src.get(), &part, Exposures(0.3, 40, 45, 20, 80)));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i], g = full.m_pBits[i];
        ASSERT_EQ(part.m_pBits[i], CPixel16((s.r * 60 + g.r * 40) / 100, (s.g * 60 + g.g * 40) / 100,
                                            (s.b * 60 + g.b * 40) / 100, s.a));
    }
}

TEST(GradientFilter, StripsGiveTheSameResultWithEveryHelperCount)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    for (PARAM rec : {Tints(BLUE_TINT, ORANGE_TINT, 70, 30, 20, 60), Exposures(-0.5, 80, 200, 30, 70)})
    {
        SCOPED_TRACE(rec.m_nKind);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CGradientFilter>(); },
                                                               *src, &rec));
    }
}

TEST(GradientFilter, WorksInPlace)
{
    for (const PARAM& rec : {Tints(BLUE_TINT, ORANGE_TINT, 70, 30, 20, 60), Exposures(-1.0, 50, 0, 33, 66)})
    {
        auto src = TestImages::Ramp16(50, 40);
        CHalvicImage16 dst;
        ASSERT_TRUE(Graduate(src.get(), &dst, rec));
        ASSERT_TRUE(Graduate(src.get(), src.get(), rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(GradientFilter, StepThirtyOneReplaysFromItsStoredBytes)
{
    // As the dialog stores it: exposures, e = -1.0, amount 50, angle 0, band 33 .. 66.
    const PARAM rec = Exposures(-1.0, 50, 0, 33, 66);
    const std::vector<uint8_t> rgStored = ToneTestKit::GoldenRecordBytes("GradientParam.bin", rec);
    ASSERT_EQ(rgStored.size(), 48u);
    auto src = TestImages::Ramp16(60, 40);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ToneTestKit::ReplayStoredStep(31, rgStored, *src, replayed));
    ASSERT_TRUE(Graduate(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    EXPECT_FALSE(TestImages::ImagesNear(replayed, *src, 100));
}

TEST(GradientFilter, HostileRecordsFailOrGiveADefinedResult)
{
    for (const PARAM& valid : {Tints(BLUE_TINT, ORANGE_TINT, 70, 30, 20, 60), Exposures(-0.5, 80, 200, 30, 70)})
    {
        const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                                  {{"kind", 4, HostileRecords::I32},
                                                   {"exposure", 8, HostileRecords::F64},
                                                   {"amount", 32, HostileRecords::I32},
                                                   {"angle", 36, HostileRecords::I32},
                                                   {"start", 40, HostileRecords::I32},
                                                   {"end", 44, HostileRecords::I32}});
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}})
        {
            SCOPED_TRACE(::testing::Message() << "kind " << valid.m_nKind << ", " << w << " x " << h);
            auto src = TestImages::Noise16(w, h, 6);
            ExpectHostileRecordsSafe<PARAM>(rgCases, *src, [&](const PARAM& param, CHalvicImage16& dst) {
                return Graduate(src.get(), &dst, param);
            });
        }
    }
}

TEST(GradientFilter, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CGradientFilter>();
}
} // namespace
