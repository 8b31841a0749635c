// Toning: band limits and weights, the tinted level of one channel, neutral and black references, the copy at
// opacity and amount 0, the weighted grey, the 48-byte record as first shipped and replayed, hostile records
// (weights not summing to 100 included) and strips.
#include "Src/Algorithm/Adjust/ToneMaker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CToneMaker::_PARAM_;

// Fills each field except nSize, which keeps the value that constructing PARAM gives it.
PARAM Record(int32_t r, int32_t g, int32_t b, int32_t nOpacity, int32_t nAmount, CPixel16 pxShadow, CPixel16 pxMid,
             CPixel16 pxHigh)
{
    PARAM p;
    p.m_nR = r;
    p.m_nG = g;
    p.m_nB = b;
    p.m_nOpacity = nOpacity;
    p.m_nAmount = nAmount;
    p.m_pxShadow = pxShadow;
    p.m_pxMid = pxMid;
    p.m_pxHigh = pxHigh;
    return p;
}

// A sepia-like toning as the dialog makes it.
PARAM Sepia()
{
    // The weights add up to 100. In each of the three colours red lies above the colour's grey and
    // blue below it: the shadow grey is (3 * 20000 + 6 * 15000 + 9000) / 10 = 15900, so red is
    // scaled by about 1.26 and blue by about 0.57.
    return Record(30, 59, 11, 80, 60, CPixel16(20000, 15000, 9000), CPixel16(36000, 30000, 22000),
                  CPixel16(60000, 56000, 48000));
}

// Builds the tables without running a picture. They lie one after the other: red from 0, green
// from 65536, blue from 2 * 65536.
std::vector<uint16_t> TablesOf(const PARAM& param)
{
    CToneMaker alg;
    alg.m_Param = param;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(alg.PrepareCurve());
    // The tables are copied out because alg, which hands out only a pointer to them, ends with
    // this function.
    return std::vector<uint16_t>(alg.GetCurve(), alg.GetCurve() + 3 * 65536);
}

TEST(ToneMaker, BandLimitsAndWeights)
{
    const TONE_BAND_LIMITS t = CToneMaker::BandLimits();
    EXPECT_EQ(t.t1, 3334);
    EXPECT_EQ(t.t2, 12206);
    EXPECT_EQ(t.t3, 22840);
    EXPECT_EQ(t.t4, 34244);
    const struct
    {
        const char* szName;
        // The weight climbs from 0 at a to 256 at b, stays there up to c and falls back to 0 at d.
        // Rising: (150 - 100) * 256 / 100 = 128; falling: (400 - 325) * 256 / 100 = 192. With a =
        // b = 0 there is no rising side, so level 0 already has full weight. With c = d = 65536,
        // one past the last level, 65535 still lies on the flat part.
        int a, b, c, d, v, nWeight;
    } cases[] = {
        {"below the band", 100, 200, 300, 400, 99, 0},
        {"rising half way", 100, 200, 300, 400, 150, 128},
        {"flat top", 100, 200, 300, 400, 250, 256},
        {"falling a quarter", 100, 200, 300, 400, 325, 192},
        {"past the band", 100, 200, 300, 400, 400, 0},
        {"shadows start at full weight", 0, 0, 3334, 12906, 0, 256},
        {"highlights reach the top", 18840, 34244, 65536, 65536, 65535, 256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(CToneMaker::GetBrightAlpha(c.a, c.b, c.c, c.d, c.v), c.nWeight);
    }
}

TEST(ToneMaker, TintedLevelOfOneChannel)
{
    const struct
    {
        const char* szName;
        int v;
        // A ratio above 1 is eased off so that bright levels do not all end at the top. In the
        // case of 40000, 133 of 256 parts come from the scaled level 80000 and the other 123 from
        // the level itself. At 65535 the scaled share is 1 * 256 / 49152 = 0, which leaves the
        // level unchanged.
        double dRatio;
        int nOut;
    } cases[] = {
        {"ratio below 1 scales", 1000, 0.5, 500},
        {"ratio 0 gives black", 40000, 0.0, 0},
        {"ratio 2 below half scale", 10000, 2.0, 20000},
        // k = 16384, c = 25536 * 256 / 49152 = 133, (80000 * 133 + 40000 * 123) >> 8.
        {"ratio 2 eases back above half scale", 40000, 2.0, 60781},
        {"ratio 2 reaches the identity at the top", 65535, 2.0, 65535},
        // (80000 * 236 + 8000 * 20) >> 8 = 74375, above the top.
        {"a large ratio is capped", 8000, 10.0, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(CToneMaker::GetValueChange(c.v, c.dRatio), c.nOut);
    }
}

TEST(ToneMaker, NeutralAndBlackReferencesGiveIdentityTables)
{
    const CPixel16 black(0, 0, 0, 0);
    const struct
    {
        const char* szName;
        // In the last case the grey is (3 * 0 + 6 * 0 + 5) / 10 = 0 in whole numbers although the
        // colour is not black, so a test for black alone would not prevent a division by 0.
        PARAM param;
    } cases[] = {
        {"neutral", Record(30, 59, 11, 50, 100, CPixel16(9000, 9000, 9000), CPixel16(30000, 30000, 30000),
                           CPixel16(60000, 60000, 60000))},
        {"black", Record(30, 59, 11, 50, 100, black, black, black)},
        // Grey 0 with a trace of blue has no ratio: the band is left unchanged.
        {"a trace of blue", Record(30, 59, 11, 50, 100, CPixel16(0, 0, 5), CPixel16(0, 0, 5), CPixel16(0, 0, 5))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const std::vector<uint16_t> t = TablesOf(c.param);
        // The remainder is the level within whichever of the three tables k falls in, so one loop
        // checks them all.
        for (int k = 0; k < 3 * 65536; k++)
            ASSERT_EQ(t[k], k % 65536) << k;
    }
    // With identity tables toning changes nothing beyond the grey mix.
    auto src = TestImages::Noise16(21, 14, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 toned, plain;
    CToneMaker alg;
    const PARAM rec = Record(30, 59, 11, 40, 100, CPixel16(9000, 9000, 9000), CPixel16(30000, 30000, 30000),
                             CPixel16(60000, 60000, 60000));
    // Only the amount differs between the two runs; both mix in the same grey at opacity 40, so
    // any difference would come from the tables.
    PARAM recPlain = rec;
    recPlain.m_nAmount = 0;
    ASSERT_TRUE(RunDirect(alg, src.get(), &toned, &rec));
    ASSERT_TRUE(RunDirect(alg, src.get(), &plain, &recPlain));
    EXPECT_TRUE(TestImages::ImagesNear(toned, plain, 0));
}

TEST(ToneMaker, HighlightTableAtTheTop)
{
    // Highlight colour grey (3 * 65535 + 6 * 32768) / 10 = 39321: red ratio above 1 keeps 65535, green
    // 65535 * 32768 / 39321 truncated, blue ratio 0 gives 0.
    PARAM p = Record(30, 59, 11, 0, 100, CPixel16(), CPixel16(), CPixel16(65535, 32768, 0));
    const std::vector<uint16_t> t = TablesOf(p);
    // At level 65535 the highlight band has its full weight of 256 and the shadow band has 0, so
    // the highlight ratios can be read off directly. The green ratio is 32768 / 39321, about 0.83.
    EXPECT_EQ(t[65535], 65535);
    EXPECT_EQ(t[65536 + 65535], 54613);
    EXPECT_EQ(t[2 * 65536 + 65535], 0);
}

TEST(ToneMaker, OpacityAndAmountZeroIsAnExactCopy)
{
    auto src = TestImages::Noise16(23, 11, 2, /*bNoisyAlpha=*/true);
    PARAM rec = Sepia();
    // Both values have to be 0 for a copy: opacity alone would still mix in the grey, and amount
    // alone would still tone.
    rec.m_nOpacity = 0;
    rec.m_nAmount = 0;
    CHalvicImage16 dst;
    CToneMaker alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_EQ(alg.GetCurve(), nullptr); // no tables built
    // The size field and five 32-bit numbers take 24 bytes, and three colours of 8 bytes each make
    // up the rest.
    EXPECT_EQ(alg.m_Param.nSize, 48);
}

TEST(ToneMaker, OpacityHundredAmountZeroGivesTheWeightedGrey)
{
    const struct
    {
        const char* szName;
        CPixel16 px;
        uint16_t nGrey;
    } cases[] = {
        // (30 * 10000 + 59 * 20000 + 11 * 30000) / 100.
        {"mixed", CPixel16(10000, 20000, 30000, 4321), 18100},
        {"white", CPixel16(65535, 65535, 65535, 1), 65535},
        {"black", CPixel16(0, 0, 0, 0), 0},
    };
    PARAM rec = Sepia();
    rec.m_nOpacity = 100;
    // The sepia colours stay in the record, so a grey result also shows that amount 0 keeps them
    // out of the picture.
    rec.m_nAmount = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto src = TestImages::Flat16(3, 2, c.px);
        CHalvicImage16 dst;
        CToneMaker alg;
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        // Reads the last pixel of the 3 x 2 picture; its alpha must be the source's own.
        EXPECT_EQ(dst.GetPixel(2, 1), CPixel16(c.nGrey, c.nGrey, c.nGrey, c.px.a));
    }
}

TEST(ToneMaker, TonedPixelsBlendTheTables)
{
    auto src = TestImages::Noise16(19, 13, 3, /*bNoisyAlpha=*/true);
    const PARAM rec = Record(30, 59, 11, 100, 100, CPixel16(20000, 15000, 9000), CPixel16(36000, 30000, 22000),
                             CPixel16(60000, 56000, 48000));
    const std::vector<uint16_t> t = TablesOf(rec);
    CHalvicImage16 dst;
    CToneMaker alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    // Full grey and full toning: each channel is its table at the pixel's grey.
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i];
        // The same truncating division as the algorithm must use, since a grey that is off by one
        // would read the neighbouring table entry. With weights adding up to 100, y stays within
        // 0..65535 and never runs into the next channel's table.
        const int y = (30 * s.r + 59 * s.g + 11 * s.b) / 100;
        ASSERT_EQ(dst.m_pBits[i], CPixel16(t[y], t[65536 + y], t[2 * 65536 + y], s.a)) << i;
    }
    // Warm references make the result warm.
    const CPixel16 mid = dst.GetPixel(9, 6);
    // Equality is allowed because a very dark pixel can end at the same level in all three
    // channels.
    EXPECT_GE(mid.r, mid.g);
    EXPECT_GE(mid.g, mid.b);
}

TEST(ToneMaker, RecordBytesAsShippedReplayToTheDirectResult)
{
    const PARAM rec = Sepia();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    // The record's memory layout is its stored form, so moving, adding or resizing a field breaks
    // this comparison as well as records already saved.
    EXPECT_TRUE(Golden::MatchesBytes("Records/ToneMakerParam.bin", std::vector<uint8_t>(p, p + sizeof(rec))));
    const std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/ToneMakerParam.bin"));
    ASSERT_EQ(rgStored.size(), 48u);
    PARAM read;
    ASSERT_TRUE(CopyParamRecord(read, rgStored.data(), rgStored.size()));
    // One field near the start, at byte 8, and the last colour, at byte 40, together show that the
    // fields in between have not shifted.
    EXPECT_EQ(read.m_nG, 59);
    EXPECT_EQ(read.m_pxHigh, CPixel16(60000, 56000, 48000));
    auto src = TestImages::Noise16(27, 15, 4, /*bNoisyAlpha=*/true);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ReplayAdjustStep(STEP_TONE_MAKER, rgStored.data(), rgStored.size(), {src.get(), &replayed}));
    CToneMaker alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // A record cut before the colours keeps them black (identity bands): the grey mix alone, toning inert.
    std::vector<uint8_t> rgShort(rgStored.begin(), rgStored.begin() + 24);
    // The size field comes first with its low byte in front. Both 48 and 24 fit into that byte, so
    // changing it alone is enough. 24 is also the offset of the first colour, so the weights,
    // opacity and amount survive the cut.
    rgShort[0] = 24;
    PARAM shortRec = Sepia();
    shortRec.m_pxShadow = shortRec.m_pxMid = shortRec.m_pxHigh = CPixel16(0, 0, 0, 0);
    ASSERT_TRUE(ReplayAdjustStep(STEP_TONE_MAKER, rgShort.data(), rgShort.size(), {src.get(), &replayed}));
    ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &shortRec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
}

TEST(ToneMaker, HostileRecordsStayInsideTheTables)
{
    auto src = TestImages::Noise16(16, 12, 5);
    const PARAM rec = Sepia();
    // The numbers are byte offsets into the record: the five 32-bit fields follow the size field
    // without gaps.
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"red weight", 4, HostileRecords::I32},
                                                 {"green weight", 8, HostileRecords::I32},
                                                 {"blue weight", 12, HostileRecords::I32},
                                                 {"opacity", 16, HostileRecords::I32},
                                                 {"amount", 20, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               // Passes the real length of the bytes, so a shortened record is
                               // judged by what is there and not only by its size field.
                               return ReplayAdjustStep(STEP_TONE_MAKER, c.rgBytes.data(), c.rgBytes.size(),
                                                       {src.get(), &dst});
                           });
    // Weights summing to 150 push the grey of white far above the top, and to 0 (or with a negative weight) below
    // black: the mixed levels are clamped before the look-up.
    auto white = TestImages::Flat16(4, 4, CPixel16(65535, 65535, 65535, 9));
    const struct
    {
        const char* szName;
        int32_t r, g, b;
        // With a sum of 150 white would reach 65535 * 150 / 100 = 98302, beyond the last table
        // entry.
        uint16_t nGrey; // the clamped grey of white
    } cases[] = {{"sum 150", 50, 50, 50, 65535}, {"sum 0", 0, 0, 0, 0}, {"sum 0 with a negative weight", 100, -200, 100, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Opacity 100 with amount 0 puts the clamped grey straight into the picture, where it can
        // be compared.
        const PARAM bad = Record(c.r, c.g, c.b, 100, 0, CPixel16(), CPixel16(), CPixel16());
        CHalvicImage16 dst;
        CToneMaker alg;
        ASSERT_TRUE(RunDirect(alg, white.get(), &dst, &bad));
        EXPECT_EQ(dst.GetPixel(3, 3), CPixel16(c.nGrey, c.nGrey, c.nGrey, 9));
        PARAM toned = Sepia();
        toned.m_nR = c.r;
        toned.m_nG = c.g;
        toned.m_nB = c.b;
        // An opacity beyond 100 together with toning sends the extreme levels on to the table
        // look-up. Only success is checked here, not the resulting colour.
        toned.m_nOpacity = 150;
        ASSERT_TRUE(RunDirect(alg, white.get(), &dst, &toned));
    }
}

TEST(ToneMaker, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CToneMaker>();
}

TEST(ToneMaker, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 6, /*bNoisyAlpha=*/true);
    // Opacity 80 and amount 60 are both partial, so each strip goes through the grey mix as well
    // as the toning.
    PARAM rec = Sepia();
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CToneMaker>(); }, *src, &rec));
}
} // namespace
