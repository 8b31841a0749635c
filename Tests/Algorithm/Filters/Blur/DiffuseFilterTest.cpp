// Diffuse glow and soft focus: the level-stretch tables, the glow's mix of 0, the soft focus's full mix, a narrow
// blur against the blend formulas, strips with any helper count, the stored record and damaged records.
#include "Src/Algorithm/Filters/Blur/DiffuseFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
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
using PARAM = CDiffuseFilter::_PARAM_;

// The values go in unchecked, so a test can ask for extreme limits such as a bright limit of
// -1000; the glow flag is stored as 1 or 0.
PARAM Record(bool bGlow, double dRadius, int32_t nMix, int32_t nBright, int32_t nDark)
{
    PARAM p;
    p.m_bAddGlow = bGlow ? 1 : 0;
    p.m_dBlurRadius = dRadius;
    p.m_nMix = nMix;
    p.m_nBrightLimit = nBright;
    p.m_nDarkLimit = nDark;
    return p;
}

bool Diffuse(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CDiffuseFilter alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

std::vector<uint16_t> Stretch(const PARAM& rec)
{
    // MakeStretchTable writes through a bare pointer, so the vector must have its full
    // CURVE_ENTRIES size before the call.
    std::vector<uint16_t> rg(CURVE_ENTRIES);
    CDiffuseFilter::MakeStretchTable(rec, rg.data());
    return rg;
}

TEST(DiffuseFilter, StretchTablesFollowTheLimits)
{
    // Soft focus without limits: the identity.
    const std::vector<uint16_t> rgIdentity = Stretch(Record(false, 5, 50, 0, 0));
    for (int i = 0; i < CURVE_ENTRIES; i++)
        ASSERT_EQ(rgIdentity[i], i);
    // Glow without a bright limit: nothing below 55000, everything from 60000 up, linear between.
    const std::vector<uint16_t> rgGlow = Stretch(Record(true, 5, 50, 0, 0));
    // Between the two ends the slope is 65535 / 5000, rounded down: level 57500 gives 2500 * 65535
    // / 5000 = 32767, and level 59999 gives 65521, just short of white.
    EXPECT_EQ(rgGlow[54999], 0);
    EXPECT_EQ(rgGlow[55000], 0);
    EXPECT_EQ(rgGlow[57500], 32767);
    EXPECT_EQ(rgGlow[59999], 65521);
    EXPECT_EQ(rgGlow[60000], 65535);
    // Soft focus limits: lo = 30 x dark, hi = 65535 - 200 x bright.
    const std::vector<uint16_t> rgSoft = Stretch(Record(false, 5, 50, 100, 200));
    // A dark limit of 200 puts lo at 6000 and a bright limit of 100 puts hi at 45535. The level lo
    // itself must still be 0, and hi must already be 65535.
    EXPECT_EQ(rgSoft[5999], 0);
    EXPECT_EQ(rgSoft[6000], 0);
    EXPECT_EQ(rgSoft[45535], 65535);
    // hi <= lo (a glow with a bright limit below -71): a hard step at lo, without a division by zero.
    for (int32_t nBright : {-72, -100, -1000})
    {
        const PARAM rec = Record(true, 5, 50, nBright, 0);
        // A lower bright limit raises lo: -72 gives 62200 and -100 gives 65000. At -1000 it is
        // 155000, above every 16-bit level, so the whole table must be 0.
        const int lo = 55000 - 100 * nBright;
        const std::vector<uint16_t> rgStep = Stretch(rec);
        for (int i = 0; i < CURVE_ENTRIES; i++)
            ASSERT_EQ(rgStep[i], i < lo ? 0 : 65535) << "bright limit " << nBright << ", level " << i;
    }
}

TEST(DiffuseFilter, GlowWithMixZeroReturnsTheSource)
{
    auto src = TestImages::Noise16(40, 30, 2, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    // The blur radius is a real one here; only the added share, blurred * 0 / 100, comes to
    // nothing.
    ASSERT_TRUE(Diffuse(src.get(), &dst, Record(true, 6.0, 0, 0, 0)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(DiffuseFilter, GlowAddsAndSoftFocusMixesTheBlurredStretch)
{
    // One colour lies above the glow's threshold of 55000 in each of r, g and b and the other
    // below it, so the stretched picture keeps a strong edge for the blur to spread.
    auto src = TestImages::Disc16(60, 40, 12, 4, CPixel16(63000, 61000, 58000), CPixel16(9000, 12000, 15000));
    // Radius 3.0 is above 2.5 and takes the Gaussian blur's shrunk path, while 2.0 stays at full
    // size. The last record has no limits, so its stretch is the identity.
    for (const PARAM& rec : {Record(true, 3.0, 40, 0, 0), Record(false, 3.0, 100, 20, 300), Record(false, 2.0, 35, 0, 0)})
    {
        SCOPED_TRACE(::testing::Message() << "glow " << int(rec.m_bAddGlow) << ", mix " << rec.m_nMix);
        const std::vector<uint16_t> rgTable = Stretch(rec);
        CHalvicImage16 stretched, blurred, dst;
        ASSERT_TRUE(stretched.DuplicateFrom(src.get()));
        for (uint32_t i = 0; i < stretched.m_nTotalPixel; i++)
        {
            CPixel16& p = stretched.m_pBits[i];
            // The stretch has to come before the blur, and it leaves alpha as it was.
            p = CPixel16(rgTable[p.r], rgTable[p.g], rgTable[p.b], p.a);
        }
        CGaussBlur blur;
        ASSERT_TRUE(blur.GaussBlur(&stretched, &blurred, rec.m_dBlurRadius));
        ASSERT_TRUE(Diffuse(src.get(), &dst, rec));
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        {
            const CPixel16 s = src->m_pBits[i], b = blurred.m_pBits[i];
            // Each formula divides once, at the end of its product or sum, and rounds down;
            // splitting the soft focus division in two could lose a level. For the glow with mix
            // 40, a source of 9000 under a blurred 65535 gives 9000 + 26214 = 35214.
            const auto Expected = [&](int nSource, int nBlurred) {
                return rec.m_bAddGlow ? std::min(65535, nSource + nBlurred * rec.m_nMix / 100)
                                      : (nSource * (100 - rec.m_nMix) + nBlurred * rec.m_nMix) / 100;
            };
            // Alpha is expected from the source pixel, although the blurred copy has an averaged
            // alpha of its own.
            ASSERT_EQ(dst.m_pBits[i], CPixel16(Expected(s.r, b.r), Expected(s.g, b.g), Expected(s.b, b.b), s.a)) << i;
        }
    }
}

TEST(DiffuseFilter, StripsGiveTheSameResultWithEveryHelperCount)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    for (PARAM rec : {Record(true, 4.0, 60, 10, 0), Record(false, 7.5, 50, 20, 100)})
    {
        SCOPED_TRACE(int(rec.m_bAddGlow));
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CDiffuseFilter>(); },
                                                               *src, &rec));
    }
}

TEST(DiffuseFilter, WorksInPlace)
{
    for (const PARAM& rec : {Record(true, 3.0, 60, 0, 0), Record(false, 5.0, 70, 10, 100)})
    {
        // The picture is made anew for each record because the in-place run below overwrites it.
        auto src = TestImages::Ramp16(50, 40);
        CHalvicImage16 dst;
        // This run must come first: it needs the untouched source, which then becomes the
        // destination of the second run.
        ASSERT_TRUE(Diffuse(src.get(), &dst, rec));
        ASSERT_TRUE(Diffuse(src.get(), src.get(), rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(DiffuseFilter, StepTwentyEightReplaysFromItsStoredBytes)
{
    // As the diffuse dialog stores it: glow, sigma 8.5, mix 60, bright limit 20.
    const PARAM rec = Record(true, 8.5, 60, 20, 0);
    const std::vector<uint8_t> rgStored = ToneTestKit::GoldenRecordBytes("DiffuseParam.bin", rec);
    // The dark limit sits at offset 24 and ends at 28; the 8-byte alignment of the double rounds
    // the record up to 32.
    ASSERT_EQ(rgStored.size(), 32u);
    auto src = TestImages::Ramp16(60, 40);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ToneTestKit::ReplayStoredStep(28, rgStored, *src, replayed));
    ASSERT_TRUE(Diffuse(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // Without this check the test would also pass if both runs left the picture as it was.
    EXPECT_FALSE(TestImages::ImagesNear(replayed, *src, 100));
}

TEST(DiffuseFilter, HostileRecordsFailOrGiveADefinedResult)
{
    for (bool bGlow : {true, false})
    {
        const PARAM valid = Record(bGlow, 3.0, 50, 10, 100);
        // The offsets are written by hand and must follow the layout of _PARAM_; if a field moves,
        // the damage lands on other bytes than the name says.
        const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                                  {{"glow", 2, HostileRecords::U8},
                                                   {"radius", 8, HostileRecords::F64},
                                                   {"mix", 16, HostileRecords::I32},
                                                   {"bright limit", 20, HostileRecords::I32},
                                                   {"dark limit", 24, HostileRecords::I32}});
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}})
        {
            SCOPED_TRACE(::testing::Message() << "glow " << bGlow << ", " << w << " x " << h);
            auto src = TestImages::Noise16(w, h, 6);
            ExpectHostileRecordsSafe<PARAM>(rgCases, *src, [&](const PARAM& param, CHalvicImage16& dst) {
                return Diffuse(src.get(), &dst, param);
            });
        }
    }
}

TEST(DiffuseFilter, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CDiffuseFilter>();
}
} // namespace
