// Dynamic-range enhancement: the copy of zero amounts in every mode, the five-knot curve, the masked blend's neutral
// and darkening shadow values, the single-image HDR mix with and without the level stretch, the stretch of tiny
// pictures, strips, the stored record and damaged records.
#include "Src/Algorithm/Adjust/EnhanceDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Adjust/ToneTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CEnhanceDynamic::_PARAM_;

PARAM Record(int32_t nMode, int32_t S, int32_t H, int32_t F = 10, int32_t C = 50, double dRatio = 0.0)
{
    PARAM p;
    p.m_nMode = nMode;
    p.m_nShadow = S;
    p.m_nHighlight = H;
    p.m_nSmooth = F;
    p.m_nLocalContrast = C;
    p.m_dRatio = dRatio;
    return p;
}

bool Enhance(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CEnhanceDynamic alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

TEST(EnhanceDynamic, ZeroAmountsGiveAnExactCopyInEveryMode)
{
    auto src = TestImages::Noise16(33, 21, 3, /*bNoisyAlpha=*/true);
    for (int32_t nMode : {0, 1, 2, 3, -1})
    {
        SCOPED_TRACE(nMode);
        CHalvicImage16 dst;
        ASSERT_TRUE(Enhance(src.get(), &dst, Record(nMode, 0, 0, 40, 90, 3.0)));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    }
    // An unknown mode leaves the picture as it is whatever the amounts.
    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(7, 50, 50)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(EnhanceDynamic, FiveKnotCurvePassesThroughItsKnots)
{
    struct CASE
    {
        int32_t S, H;
        int y1, y3; // the curve at 8000 and at 57355
    };
    for (const CASE& c : {CASE{50, 50, 13000, 52536}, CASE{0, 0, 8000, 57536}, CASE{100, 20, 18000, 55536}})
    {
        SCOPED_TRACE(::testing::Message() << "S " << c.S << ", H " << c.H);
        std::vector<uint16_t> rgCurve(CURVE_ENTRIES);
        CEnhanceDynamic::MakeFiveKnotCurve(c.S, c.H, rgCurve.data());
        EXPECT_EQ(rgCurve[0], 0);
        EXPECT_EQ(rgCurve[8000], c.y1);
        EXPECT_EQ(rgCurve[32768], 32768);
        EXPECT_EQ(rgCurve[57355], c.y3);
        EXPECT_EQ(rgCurve[65535], 65535);
        for (int i = 1; i < CURVE_ENTRIES; i++)
            ASSERT_GE(rgCurve[i], rgCurve[i - 1]) << "not rising at " << i;
    }
    // Mode 0 maps the three colour components through the curve and keeps alpha.
    auto src = TestImages::Noise16(20, 10, 5, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(0, 50, 50)));
    std::vector<uint16_t> rgCurve(CURVE_ENTRIES);
    CEnhanceDynamic::MakeFiveKnotCurve(50, 50, rgCurve.data());
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i];
        ASSERT_EQ(dst.m_pBits[i], CPixel16(rgCurve[s.r], rgCurve[s.g], rgCurve[s.b], s.a));
    }
}

TEST(EnhanceDynamic, BlendWithShadowTwentyLeavesTheShadowsAndZeroDarkensThem)
{
    // A dark picture: every pixel lies in the full shadow mask, none in the highlight mask.
    auto src = TestImages::Checker16(40, 30, 4, CPixel16(2000, 3000, 1000), CPixel16(4000, 1500, 2500));
    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(1, 20, 0)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0)) << "S = 20 is neutral";
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(1, 0, 40)));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        ASSERT_EQ(dst.m_pBits[i], CPixel16(0, 0, 0, 65535)) << "S = 0 takes the full shadows to black";
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(1, 60, 0)));
    EXPECT_GT(dst.m_pBits[0].r, 2 * src->m_pBits[0].r) << "S = 60 triples the deep shadows";
    // A bright picture with H = 0 keeps its highlights: the darkening gain is 1.
    auto bright = TestImages::Flat16(30, 20, CPixel16(60000, 58000, 61000));
    ASSERT_TRUE(Enhance(bright.get(), &dst, Record(1, 20, 0)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *bright, 0));
    ASSERT_TRUE(Enhance(bright.get(), &dst, Record(1, 20, 50)));
    EXPECT_LT(dst.m_pBits[0].g, 58000);
}

TEST(EnhanceDynamic, SingleHDRMixesThreeVersionsAndStretchesOnlyWithTheAutomaticRatio)
{
    // A flat mid grey: the local brightness is the same everywhere, and with C = 0 the weights are H' = 64 for
    // the darkened value, 256 - L = 64 for the brightened one (L = 256 - S' = 192) and 128 for the unchanged one.
    const uint16_t v = 20000;
    auto src = TestImages::Flat16(40, 30, CPixel16(v, v, v));
    std::vector<uint16_t> rgBright(CURVE_ENTRIES), rgDark(CURVE_ENTRIES);
    CEnhanceDynamic::MakeHDRCurves(2.0, rgBright.data(), rgDark.data());
    const int nMixed = (64 * rgDark[v] + 128 * v + 64 * rgBright[v]) / 256;
    EXPECT_NE(nMixed, v);

    CHalvicImage16 dst;
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(2, 50, 50, 0, 0, 2.0)));
    EXPECT_EQ(dst.m_pBits[0], CPixel16(nMixed, nMixed, nMixed)) << "a stored ratio skips the stretch";
    // The automatic ratio of a mid grey is the lowest, 2; then every output value sits between the cut limits,
    // so the stretch maps 10000 .. 55000 onto the whole range.
    ASSERT_TRUE(Enhance(src.get(), &dst, Record(2, 50, 50, 0, 0, 0.0)));
    const int nStretched = static_cast<int>(static_cast<uint32_t>(nMixed - 10000) * 65535u / 45000u);
    EXPECT_EQ(dst.m_pBits[0], CPixel16(nStretched, nStretched, nStretched));
}

TEST(EnhanceDynamic, StretchOfFewerThanEightyFourPixelsIsTheIdentity)
{
    std::vector<uint32_t> rgHistogram(CURVE_ENTRIES, 0);
    rgHistogram[30000] = 3 * 83;
    std::vector<uint16_t> rgTable(CURVE_ENTRIES);
    CEnhanceDynamic::MakeStretchTable(rgHistogram.data(), 83, rgTable.data());
    for (int i = 0; i < CURVE_ENTRIES; i++)
        ASSERT_EQ(rgTable[i], i);
    rgHistogram[30000] = 3 * 84;
    CEnhanceDynamic::MakeStretchTable(rgHistogram.data(), 84, rgTable.data());
    EXPECT_EQ(rgTable[10000], 0) << "from 84 pixels one value is cut at each end";
    EXPECT_EQ(rgTable[55000], 65535);
}

TEST(EnhanceDynamic, RatioFromTheHistogramCountsTheExtremeGreys)
{
    CChannel8 grey;
    ASSERT_TRUE(grey.Create(10, 10));
    std::fill_n(grey.m_pBits, 100, uint8_t(128));
    EXPECT_DOUBLE_EQ(CEnhanceDynamic::GetRatioByHistogram(&grey), 2.0);
    std::fill_n(grey.m_pBits, 30, uint8_t(10)); // 30 % dark: 1.5 + 1.2
    std::fill_n(grey.m_pBits + 30, 5, uint8_t(230)); // and 5 % bright: + 0.2
    EXPECT_DOUBLE_EQ(CEnhanceDynamic::GetRatioByHistogram(&grey), 1.5 + 4.0 * 0.35);
    std::fill_n(grey.m_pBits, 100, uint8_t(0));
    EXPECT_DOUBLE_EQ(CEnhanceDynamic::GetRatioByHistogram(&grey), 4.0);
}

TEST(EnhanceDynamic, StripsGiveTheSameResultWithEveryHelperCount)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    for (PARAM rec : {Record(0, 40, 30), Record(1, 50, 40), Record(2, 50, 50, 10, 50)})
    {
        SCOPED_TRACE(rec.m_nMode);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CEnhanceDynamic>(); },
                                                               *src, &rec));
    }
}

TEST(EnhanceDynamic, WorksInPlace)
{
    for (const PARAM& rec : {Record(0, 30, 60), Record(1, 40, 40), Record(2, 60, 30, 20, 70)})
    {
        auto src = TestImages::Ramp16(50, 40);
        CHalvicImage16 dst;
        ASSERT_TRUE(Enhance(src.get(), &dst, rec));
        ASSERT_TRUE(Enhance(src.get(), src.get(), rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(EnhanceDynamic, StepThirtyFiveReplaysFromItsStoredBytes)
{
    // As the dialog stores it: single-image HDR, automatic ratio, S 50, H 40, smoothing 10, local contrast 50.
    const PARAM rec = Record(2, 50, 40, 10, 50);
    const std::vector<uint8_t> rgStored = ToneTestKit::GoldenRecordBytes("EnhanceDynamicParam.bin", rec);
    ASSERT_EQ(rgStored.size(), 40u);
    auto src = TestImages::Ramp16(60, 40);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ToneTestKit::ReplayStoredStep(35, rgStored, *src, replayed));
    ASSERT_TRUE(Enhance(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    EXPECT_FALSE(TestImages::ImagesNear(replayed, *src, 100));
}

TEST(EnhanceDynamic, HostileRecordsFailOrGiveADefinedResult)
{
    for (int32_t nMode : {0, 1, 2})
    {
        const PARAM valid = Record(nMode, 40, 30, 10, 50, nMode == 2 ? 2.5 : 0.0);
        const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                                  {{"ratio", 8, HostileRecords::F64},
                                                   {"mode", 16, HostileRecords::I32},
                                                   {"shadow", 20, HostileRecords::I32},
                                                   {"highlight", 24, HostileRecords::I32},
                                                   {"smoothing", 28, HostileRecords::I32},
                                                   {"local contrast", 32, HostileRecords::I32}});
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}})
        {
            SCOPED_TRACE(::testing::Message() << "mode " << nMode << ", " << w << " x " << h);
            auto src = TestImages::Noise16(w, h, 6);
            ExpectHostileRecordsSafe<PARAM>(rgCases, *src, [&](const PARAM& param, CHalvicImage16& dst) {
                return Enhance(src.get(), &dst, param);
            });
        }
    }
}

TEST(EnhanceDynamic, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CEnhanceDynamic>();
}
} // namespace
