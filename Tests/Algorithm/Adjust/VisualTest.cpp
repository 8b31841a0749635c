// Five-slider tone adjustment: the exact copy at zero steps, the tables of hand-checked step and amount
// combinations, table reuse, the worker entry equal to GetChangedImage, hostile records and strips.
#include "Src/Algorithm/Adjust/Visual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
CVisual::_PARAM_ Steps(int c, int b, int r, int g, int bl, int nAmount = 50)
{
    CVisual::_PARAM_ p;
    p.m_nContrast = c;
    p.m_nBrightness = b;
    p.m_nRed = r;
    p.m_nGreen = g;
    p.m_nBlue = bl;
    p.m_nAmount = nAmount;
    return p;
}

const uint16_t* RedTable(const CVisual& v) { return v.m_pCurves.get(); }
const uint16_t* GreenTable(const CVisual& v) { return v.m_pCurves.get() + 65536; }
const uint16_t* BlueTable(const CVisual& v) { return v.m_pCurves.get() + 2 * 65536; }

// The line curve from the identity, written out: (int)(v g + 0.5) bent back over the top s levels, clamped.
int Line(int v, double g, int s)
{
    long long b = static_cast<long long>(v * g + 0.5);
    if (s > 0 && v > 65535 - s)
    {
        const long long c = ((v - (65535LL - s)) * 256) / s;
        b = (b * (256 - c) + 1LL * v * c) >> 8;
    }
    return static_cast<int>(std::clamp<long long>(b, 0, 65535));
}

TEST(VisualTone, ZeroStepsGiveAnExactCopyWithoutTables)
{
    auto src = TestImages::Noise16(19, 13, 1, /*bNoisyAlpha=*/true);
    for (int nAmount : {0, 50, 100})
    {
        CVisual v;
        v.m_Param = Steps(0, 0, 0, 0, 0, nAmount);
        CHalvicImage16 dst;
        ASSERT_TRUE(v.GetChangedImage(src.get(), &dst, nAmount));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
        EXPECT_EQ(v.m_pCurves, nullptr);
    }
}

TEST(VisualTone, RedStepOneAtAmountFiftyGivesTheChannelFactors)
{
    // R = 36268, G = B = 32768, L = 33818: red 36268 / 33818 with shoulder 21448, green and blue 32768 / 33818
    // without one. Brightness and contrast steps 0 leave the identity but for level 0, which contrast lifts to 1.
    CVisual v;
    v.m_Param = Steps(0, 0, 1, 0, 0);
    ASSERT_TRUE(v.PrepareCurve());
    const double fR = 36268.0 / 33818, fG = 32768.0 / 33818;
    EXPECT_EQ(static_cast<int>(20000 * fR), 21448);
    for (int i : {1, 100, 10000, 30000, 44000, 44087, 50000, 65535})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(RedTable(v)[i], Line(i, fR, 21448));
        EXPECT_EQ(GreenTable(v)[i], Line(i, fG, 0));
        EXPECT_EQ(BlueTable(v)[i], Line(i, fG, 0));
    }
    EXPECT_EQ(RedTable(v)[65535], 65535);
    EXPECT_EQ(GreenTable(v)[65535], static_cast<int>(65535 * fG + 0.5));
}

TEST(VisualTone, RedMinusSevenAtAmountHundredGivesAnAllZeroTable)
{
    CVisual v;
    v.m_Param = Steps(0, 0, -7, 0, 0, 100); // R = -16232
    ASSERT_TRUE(v.PrepareCurve());
    for (int i = 0; i < 65536; i++)
        ASSERT_EQ(RedTable(v)[i], 0) << i;
    EXPECT_GT(GreenTable(v)[30000], 30000);
}

TEST(VisualTone, StepCombinations)
{
    const struct
    {
        const char* szName;
        CVisual::_PARAM_ steps;
        int nIn;
        int nRed, nGreen, nBlue;
    } cases[] = {
        // Amount 0: identity everywhere but level 0.
        {"amount 0 identity", Steps(3, -2, 5, -1, 7, 0), 12345, 12345, 12345, 12345},
        {"amount 0 lifts black", Steps(3, -2, 5, -1, 7, 0), 0, 1, 1, 1},
        // Equal colour steps are the grey diagonal: factors 1.
        {"equal colour steps", Steps(0, 0, 4, 4, 4), 20000, 20000, 20000, 20000},
        // Brightness 1 at 50: gain 1.5, shoulder 20000.
        {"brightness +1", Steps(0, 1, 0, 0, 0), 20000, 30000, 30000, 30000},
        // Brightness -1 at 50: gain 0.75, shoulder 5000 only bends the top.
        {"brightness -1", Steps(0, -1, 0, 0, 0), 20000, 15000, 15000, 15000},
        // Brightness -2 at 50: 0.75 * 0.75.
        {"brightness -2", Steps(0, -2, 0, 0, 0), 16000, 9000, 9000, 9000},
        // Contrast +3 at 50: k = 1.5 about mid-grey, 32768 - 1.5 * 4768 = 25616.
        {"contrast +3", Steps(3, 0, 0, 0, 0), 28000, 25616, 25616, 25616},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CVisual v;
        v.m_Param = c.steps;
        ASSERT_TRUE(v.PrepareCurve());
        EXPECT_EQ(RedTable(v)[c.nIn], c.nRed);
        EXPECT_EQ(GreenTable(v)[c.nIn], c.nGreen);
        EXPECT_EQ(BlueTable(v)[c.nIn], c.nBlue);
    }
}

TEST(VisualTone, TablesAreReusedUntilTheAmountChanges)
{
    auto src = TestImages::Noise16(15, 11, 2, /*bNoisyAlpha=*/true);
    CVisual v;
    v.m_Param = Steps(1, 0, 2, 0, 0);
    CHalvicImage16 first, second, third;
    ASSERT_TRUE(v.GetChangedImage(src.get(), &first, 50));
    const uint16_t* pTables = v.m_pCurves.get();
    // The image goes through the tables: blue through blue, green through green, red through red; alpha kept.
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i];
        ASSERT_EQ(first.m_pBits[i], CPixel16(RedTable(v)[s.r], GreenTable(v)[s.g], BlueTable(v)[s.b], s.a)) << i;
    }
    // Changed steps with the same amount: the old tables stay.
    v.m_Param.m_nRed = -5;
    ASSERT_TRUE(v.GetChangedImage(src.get(), &second, 50));
    EXPECT_EQ(v.m_pCurves.get(), pTables);
    EXPECT_TRUE(TestImages::ImagesNear(second, first, 0));
    // Another amount rebuilds them from the current steps.
    ASSERT_TRUE(v.GetChangedImage(src.get(), &third, 80));
    EXPECT_EQ(v.m_Param.m_nAmount, 80);
    CVisual fresh;
    fresh.m_Param = Steps(1, 0, -5, 0, 0, 80);
    CHalvicImage16 expected;
    ASSERT_TRUE(fresh.GetChangedImage(src.get(), &expected, 80));
    EXPECT_TRUE(TestImages::ImagesNear(third, expected, 0));
}

TEST(VisualTone, WorkerEntryEqualsGetChangedImage)
{
    auto src = TestImages::Noise16(21, 9, 3, /*bNoisyAlpha=*/true);
    const CVisual::_PARAM_ rec = Steps(-2, 3, 0, -4, 6, 70);
    CVisual direct;
    direct.m_Param = rec;
    CHalvicImage16 expected, dst;
    ASSERT_TRUE(direct.GetChangedImage(src.get(), &expected, 70));
    CVisual alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, expected, 0));
    EXPECT_EQ(alg.m_pCurves, nullptr);
    EXPECT_EQ(alg.m_Param.nSize, 28);
}

TEST(VisualTone, HostileRecordsEndQuicklyWithADefinedResult)
{
    auto src = TestImages::Noise16(9, 7, 4);
    const CVisual::_PARAM_ rec = Steps(1, 1, 1, 1, 1);
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"contrast", 4, HostileRecords::I32},
                                                 {"brightness", 8, HostileRecords::I32},
                                                 {"red", 12, HostileRecords::I32},
                                                 {"blue", 20, HostileRecords::I32},
                                                 {"amount", 24, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               if (c.bTruncated) // the in-memory record is as long as its size field says
                                   return false;
                               CVisual alg;
                               return RunDirect(alg, src.get(), &dst, c.rgBytes.data());
                           });
    // Powers of huge step counts, and an amount far outside the slider's range.
    for (const CVisual::_PARAM_& p : {Steps(-2147483647 - 1, -2147483647 - 1, 0, 0, 0, 100),
                                      Steps(-2147483647, 5, 0, 0, 0, 400)})
    {
        CVisual v;
        v.m_Param = p;
        CHalvicImage16 dst;
        EXPECT_TRUE(v.GetChangedImage(src.get(), &dst, p.m_nAmount));
    }
}

TEST(VisualTone, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 5, /*bNoisyAlpha=*/true);
    CVisual::_PARAM_ rec = Steps(2, -1, 3, 0, -2, 60);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CVisual>(); }, *src, &rec));
}
} // namespace
