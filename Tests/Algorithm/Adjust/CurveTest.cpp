// Tone curve: the three mapping modes and the luminance mode against plain references, unknown modes, alpha,
// refused records, the step-22 record's bytes and its replay, hostile stored records, and strips.
#include "Src/Algorithm/Adjust/Curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Runs CCurve over noise pictures and compares the output pixel by pixel with values worked out in
// the test itself. Record wraps a vector of 16-bit tables in a parameter record, and RunDirect
// applies it to a picture. The stored form takes a second path: MakeCurveStepRecord packs a record
// into bytes, and ReplayAdjustStep must turn such bytes into the same picture as a direct run. The
// record only borrows the vector's memory, so the tables have to stay alive and unresized until
// the run is over.
CCurve::_PARAM_ Record(int32_t nMode, const std::vector<uint16_t>& rgTables)
{
    CCurve::_PARAM_ p;
    p.nMode = nMode;
    // Counts entries over all tables, not tables: 65536 for one table, 196608 for three.
    p.nCount = static_cast<int32_t>(rgTables.size());
    p.pCurves = rgTables.data();
    return p;
}

// Red, green and blue tables back to back: each one distinct, so a channel taking the wrong table shows.
std::vector<uint16_t> ThreeTables()
{
    std::vector<uint16_t> t;
    // The std::function wrapper gives the three lambdas one common type, without which the braced
    // list could not be deduced. The third table saturates: entry 40000 would be 80000 and becomes
    // 65535.
    for (const auto& fn : {std::function<int(int)>([](int i) { return 65535 - i; }),
                           std::function<int(int)>([](int i) { return i / 2; }),
                           std::function<int(int)>([](int i) { return std::min(2 * i, 65535); })})
    {
        const std::vector<uint16_t> one = Table(fn);
        // Appending in this order puts table k at entry k * 65536.
        t.insert(t.end(), one.begin(), one.end());
    }
    return t;
}

TEST(ToneCurve, MasterIdentityIsAnExactCopyAndAlphaNeverChanges)
{
    auto src = TestImages::Noise16(37, 23, 1, /*bNoisyAlpha=*/true);
    const std::vector<uint16_t> identity = Table([](int i) { return i; });
    CHalvicImage16 dst;
    CCurve alg;
    const CCurve::_PARAM_ rec = Record(CURVE_MODE_MASTER, identity);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    // Pins the size field the algorithm holds after the run, so a change to it fails here even
    // while the pixels still match.
    EXPECT_EQ(alg.m_Param.nSize, 32);

    // A master curve maps b, g and r through the one table and copies alpha.
    const std::vector<uint16_t> invert = Table([](int i) { return 65535 - i; });
    const CCurve::_PARAM_ recInvert = Record(CURVE_MODE_MASTER, invert);
    // The same algorithm object and destination serve a second run, so a table or pixels left over
    // from the identity run would show.
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &recInvert));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i], d = dst.m_pBits[i];
        ASSERT_EQ(d, CPixel16(65535 - s.r, 65535 - s.g, 65535 - s.b, s.a)) << i;
    }
}

TEST(ToneCurve, SeparateModesMapRedGreenBlueAndGiveIdenticalOutputs)
{
    auto src = TestImages::Noise16(29, 31, 2, /*bNoisyAlpha=*/true);
    const std::vector<uint16_t> tables = ThreeTables();
    CHalvicImage16 out[3];
    for (int32_t nMode : {CURVE_MODE_RED, CURVE_MODE_GREEN, CURVE_MODE_BLUE})
    {
        SCOPED_TRACE(nMode);
        CCurve alg;
        const CCurve::_PARAM_ rec = Record(nMode, tables);
        // The index works only while red, green and blue are the modes 1, 2 and 3; other values
        // would leave the array.
        ASSERT_TRUE(RunDirect(alg, src.get(), &out[nMode - 1], &rec));
    }
    EXPECT_TRUE(TestImages::ImagesNear(out[1], out[0], 0));
    EXPECT_TRUE(TestImages::ImagesNear(out[2], out[0], 0));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i];
        // The sums are done in int, so 2 * 40000 reaches 80000 and is clamped to 65535 instead of
        // wrapping.
        ASSERT_EQ(out[0].m_pBits[i], CPixel16(65535 - s.r, s.g / 2, std::min(2 * s.b, 65535), s.a)) << i;
    }
}

TEST(ToneCurve, LuminanceModeMapsOnlyYThroughTheYuvRoundTrip)
{
    auto src = TestImages::Noise16(33, 17, 3, /*bNoisyAlpha=*/true);
    const struct
    {
        const char* szName;
        std::vector<uint16_t> table;
    } cases[] = {{"identity", Table([](int i) { return i; })},
                 {"darken", Table([](int i) { return i / 3; })},
                 {"flat", Table([](int) { return 40000; })}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Reference: the whole image through the image's own conversions with Y looked up in between.
        CHalvicImage16 ref;
        // The conversions work in place, so the reference needs its own copy and the source stays
        // untouched for the run below.
        ASSERT_TRUE(ref.DuplicateFrom(src.get()));
        ref.ToYUV();
        // After ToYUV the r member holds Y, so only r goes through the table and the other two
        // components pass unchanged.
        for (uint32_t i = 0; i < ref.m_nTotalPixel; i++)
            ref.m_pBits[i].r = c.table[ref.m_pBits[i].r];
        ref.ToRGB();
        CHalvicImage16 dst;
        CCurve alg;
        const CCurve::_PARAM_ rec = Record(CURVE_MODE_LUMINANCE, c.table);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        // Even the identity table is compared with the converted reference and not with the
        // source, because rounding in the two conversions belongs to the expected result.
        EXPECT_TRUE(TestImages::ImagesNear(dst, ref, 0));
    }
}

TEST(ToneCurve, UnknownModesReturnACopyWithSuccess)
{
    auto src = TestImages::Noise16(11, 9, 4, /*bNoisyAlpha=*/true);
    for (int32_t nMode : {7, 5, -1})
    {
        SCOPED_TRACE(nMode);
        // The destination starts as a marker picture of the right size, so a run that reports
        // success without writing would be caught.
        auto dst = Marker(11, 9);
        CCurve alg;
        CCurve::_PARAM_ rec; // no tables at all: an unknown mode reads none
        rec.nMode = nMode;
        ASSERT_TRUE(RunDirect(alg, src.get(), dst.get(), &rec));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *src, 0));
    }
}

TEST(ToneCurve, RefusedRecordsLeaveTheDestinationAlone)
{
    auto src = TestImages::Noise16(8, 6, 5);
    const std::vector<uint16_t> one = Table([](int i) { return i; });
    // Each bad record starts from a valid form and departs from it in one respect, so a refusal
    // can be traced to that respect.
    CCurve::_PARAM_ sizeZero = Record(CURVE_MODE_MASTER, one);
    sizeZero.nSize = 0;
    CCurve::_PARAM_ noTables = Record(CURVE_MODE_MASTER, one);
    noTables.pCurves = nullptr;
    CCurve::_PARAM_ oneTableForThree = Record(CURVE_MODE_GREEN, one); // count 65536, the mode reads 196608
    CCurve::_PARAM_ negativeCount = Record(CURVE_MODE_LUMINANCE, one);
    negativeCount.nCount = -1;
    const struct
    {
        const char* szName;
        const CCurve::_PARAM_* pRecord;
    } cases[] = {{"no record", nullptr},
                 {"size field 0", &sizeZero},
                 {"no tables", &noTables},
                 {"one table for three", &oneTableForThree},
                 {"negative count", &negativeCount}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // One marker picture goes into the run and its twin stays outside as the reference for an
        // unchanged destination.
        auto dst = Marker(8, 6), marker = Marker(8, 6);
        CCurve alg;
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), c.pRecord));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
    CCurve alg;
    CHalvicImage16 empty, dst;
    // This record is valid, so the two refusals below come from the pictures: an empty source,
    // then a null destination.
    const CCurve::_PARAM_ rec = Record(CURVE_MODE_MASTER, one);
    EXPECT_FALSE(RunDirect(alg, &empty, &dst, &rec));
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &rec));
}

TEST(ToneCurve, StepRecordBytes)
{
    // Master: one mode byte and one block; each sample little-endian at 1 + 2k.
    const std::vector<uint16_t> identity = Table([](int i) { return i; });
    std::vector<uint8_t> rg = MakeCurveStepRecord(Record(CURVE_MODE_MASTER, identity));
    // One mode byte plus 132 samples of two bytes: 1 + 264 = 265.
    ASSERT_EQ(rg.size(), 265u);
    EXPECT_EQ(rg[0], 0);
    EXPECT_EQ(rg[1 + 2 * 1], 128);    // sample 1 is entry 128
    EXPECT_EQ(rg[1 + 2 * 1 + 1], 0);
    // 300 is 0x012C, so byte 5 must be 0x2C and byte 6 must be 0x01.
    EXPECT_EQ(rg[1 + 2 * 2], 300 & 0xFF); // sample 2 is entry 300
    EXPECT_EQ(rg[1 + 2 * 2 + 1], 300 >> 8);
    EXPECT_EQ(rg[263], 0xFF);         // sample 131 is entry 65535
    EXPECT_EQ(rg[264], 0xFF);
    EXPECT_EQ(MakeCurveStepRecord(Record(CURVE_MODE_LUMINANCE, identity)).size(), 265u);

    // Three tables: blocks at 1, 265 and 529 in the order red, green, blue.
    std::vector<uint16_t> three(3 * 65536);
    // Each table is constant and its two bytes differ, so both a swapped block and a swapped byte
    // order change the bytes checked below.
    std::fill(three.begin(), three.begin() + 65536, 0x0102);
    std::fill(three.begin() + 65536, three.begin() + 2 * 65536, 0x1234);
    std::fill(three.begin() + 2 * 65536, three.end(), 0xABCD);
    rg = MakeCurveStepRecord(Record(CURVE_MODE_GREEN, three));
    // One mode byte plus three blocks of 264 bytes: 1 + 792 = 793.
    ASSERT_EQ(rg.size(), 793u);
    EXPECT_EQ(rg[0], 2);
    EXPECT_EQ(rg[1], 0x02);
    EXPECT_EQ(rg[2], 0x01);
    EXPECT_EQ(rg[265], 0x34);
    EXPECT_EQ(rg[266], 0x12);
    EXPECT_EQ(rg[529], 0xCD);
    // The last byte of the record: the high byte of the final blue sample.
    EXPECT_EQ(rg[792], 0xAB);
}

TEST(ToneCurve, ReplayFromGoldenBytesEqualsTheDirectRun)
{
    auto src = TestImages::Noise16(41, 19, 6, /*bNoisyAlpha=*/true);
    // Written byte by byte, as a scheme file holds them: mode, then the samples of each block.
    const auto red = [](int k) { return 65535 - 500 * k; };
    const auto green = [](int k) { return std::min(65535, 600 * k); };
    const auto blue = [](int k) { return (k * 7919) % 65536; };
    const struct
    {
        uint8_t nMode;
        int nBlocks;
    } cases[] = {{0, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.nMode));
        // One byte in front, so the record and its blocks start at odd addresses.
        std::vector<uint8_t> rg = {0xEE, c.nMode};
        PutSampleBlock(rg, red);
        if (c.nBlocks == 3)
        {
            PutSampleBlock(rg, green);
            PutSampleBlock(rg, blue);
        }
        ASSERT_EQ(rg.size() - 1, c.nBlocks == 3 ? 793u : 265u);
        CHalvicImage16 replayed;
        ASSERT_TRUE(ReplayAdjustStep(STEP_CURVE, rg.data() + 1, rg.size() - 1, {src.get(), &replayed}));

        std::vector<uint16_t> tables(3 * 65536);
        // The offset 2 skips the front byte and the mode byte, so the blocks start at 2, 266 and
        // 530.
        for (int k = 0; k < c.nBlocks; k++)
            DecompressCurve(tables.data() + k * 65536, rg.data() + 2 + k * 264);
        CCurve::_PARAM_ rec = Record(c.nMode, tables);
        // Record counted all 196608 entries; the one-block modes have only the first table filled,
        // so the count is cut to 65536 for them.
        rec.nCount = c.nBlocks * 65536;
        CHalvicImage16 direct;
        CCurve alg;
        ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &rec));
        EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    }
}

TEST(ToneCurve, HostileStoredRecordsFailOrCopy)
{
    auto src = TestImages::Noise16(9, 7, 7);
    // A complete record of mode 2 with 793 bytes, from which the damaged three-block cases are
    // cut.
    std::vector<uint8_t> three = {2};
    for (int k = 0; k < 3; k++)
        PutSampleBlock(three, [](int k2) { return 512 * k2; });
    // The lengths sit right at the limits: 264 bytes where master needs 265, 792 where three
    // blocks need 793, and 265 bytes, enough for one block, under a mode that needs three.
    std::vector<HostileRecords::CASE> rgCases = {
        {"no bytes", {}},
        {"mode byte only", {0}},
        {"master one byte short", std::vector<uint8_t>(264, 0)},
        {"three blocks one byte short", std::vector<uint8_t>(three.begin(), three.end() - 1)},
        {"three-block mode with one block", std::vector<uint8_t>(three.begin(), three.begin() + 265)},
        {"unknown mode 255", {255}},
        {"unknown mode 5 with blocks", std::vector<uint8_t>(three.begin(), three.end())}};
    // The last case is a full copy of the mode 2 record; changing its first byte turns it into an
    // unknown mode followed by blocks. It must stay last in the list for this line to hit it.
    rgCases.back().rgBytes[0] = 5;
    ExpectHostileCasesSafe(rgCases, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
        return ReplayAdjustStep(STEP_CURVE, c.rgBytes.data(), c.rgBytes.size(), {src.get(), &dst});
    });
    // An unknown mode rebuilds nothing and copies.
    CHalvicImage16 dst;
    // Index 5 is the single byte 255, so this line depends on the order of the list above.
    ASSERT_TRUE(ReplayAdjustStep(STEP_CURVE, rgCases[5].rgBytes.data(), 1, {src.get(), &dst}));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(ToneCurve, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    const std::vector<uint16_t> tables = ThreeTables();
    // One mode for each way of mapping: a single table, three tables, and the YUV round trip.
    for (int32_t nMode : {CURVE_MODE_MASTER, CURVE_MODE_GREEN, CURVE_MODE_LUMINANCE})
    {
        SCOPED_TRACE(nMode);
        // All three modes get the full three-table record, so master is handed more entries than
        // the one table it maps through.
        CCurve::_PARAM_ rec = Record(nMode, tables);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CCurve>(); }, *src, &rec));
    }
}
} // namespace
