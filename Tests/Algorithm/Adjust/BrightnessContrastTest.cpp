// Brightness and contrast: exact copies at 0, hand-checked levels of the brightness and contrast curves, the 12-byte
// record replayed from its bytes, hostile records, and alpha.
#include "Src/Algorithm/Adjust/BrightnessContrast.h"

#include <gtest/gtest.h>

#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"

using namespace AdjustTestKit;

namespace
{
// Sets only the two sliders; nSize stays as default construction leaves it. The first test depends
// on that, since it expects a size of 12 in the algorithm after a run.
CBrightnessContrast::_PARAM_ Record(int32_t nBrightness, int32_t nContrast)
{
    CBrightnessContrast::_PARAM_ p;
    p.nBrightness = nBrightness;
    p.nContrast = nContrast;
    return p;
}

// Builds the lookup table for one pair of settings, with one entry for each 16-bit level, so a raw
// channel value indexes it directly. MakeTable gets only a bare pointer, so the vector has to hold
// all 65536 entries before the call.
std::vector<uint16_t> CurveOf(int32_t nBrightness, int32_t nContrast)
{
    std::vector<uint16_t> t(65536);
    CBrightnessContrast::MakeTable(Record(nBrightness, nContrast), t.data());
    return t;
}

TEST(BrightnessContrast, ZeroIsAnExactCopy)
{
    auto src = TestImages::Noise16(21, 13, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CBrightnessContrast alg;
    const auto rec = Record(0, 0);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_EQ(alg.m_Param.nSize, 12);
}

TEST(BrightnessContrast, CurveLevels)
{
    const struct
    {
        const char* szName;
        int32_t nBrightness, nContrast;
        // nIn is used as a table index and has to stay within 0 to 65535.
        int nIn, nOut;
    } cases[] = {
        // -100 halves every level, rounding half up: (int)(v * 0.5 + 0.5); then contrast 0 lifts only 0 to 1.
        {"-100 halves 1", -100, 0, 1, 1},
        {"-100 halves 3", -100, 0, 3, 2},
        {"-100 halves 40001", -100, 0, 40001, 20001},
        {"-100 halves 65535", -100, 0, 65535, 32768},
        {"-100 keeps black at 1", -100, 0, 0, 1},
        // Contrast 0 changes nothing but black.
        {"contrast keeps mid-grey", 0, 50, 32768, 32768},
        {"brightness 20 scales 10000 by 1.2", 20, 0, 10000, 12000},
        {"brightness 20 keeps white", 20, 0, 65535, 65535},
        {"brightness 100 doubles 16000", 100, 0, 16000, 32000},
        {"brightness 100 clips 32768", 100, 0, 32768, 65535},
        // Contrast -100 is gain 0: mid-grey everywhere outside the shoulders.
        {"contrast -100 flattens 20000", 0, -100, 20000, 32768},
        {"contrast -100 flattens 45000", 0, -100, 45000, 32768},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(CurveOf(c.nBrightness, c.nContrast)[c.nIn], c.nOut);
    }
    // With contrast 0 every level but 0 is the brightness curve alone.
    const std::vector<uint16_t> t = CurveOf(0, 0);
    // Even with both settings at 0 the curve lifts level 0 to 1. A picture holding a 0 therefore
    // can't be copied exactly by way of this table, yet ZeroIsAnExactCopy demands an exact copy
    // for the same settings.
    EXPECT_EQ(t[0], 1);
    for (int i = 1; i < 65536; i++)
        ASSERT_EQ(t[i], i) << i;
}

TEST(BrightnessContrast, ImageThroughTheCurveWithAlphaKept)
{
    auto src = TestImages::Noise16(19, 17, 2, /*bNoisyAlpha=*/true);
    const std::vector<uint16_t> t = CurveOf(-30, 40);
    CHalvicImage16 dst;
    CBrightnessContrast alg;
    const auto rec = Record(-30, 40);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        // The expected pixel comes from MakeTable itself, so this checks how the table is applied
        // and not its values, which CurveLevels pins down. One curve serves red, green and blue,
        // and alpha bypasses it.
        const CPixel16 s = src->m_pBits[i];
        ASSERT_EQ(dst.m_pBits[i], CPixel16(t[s.r], t[s.g], t[s.b], s.a)) << i;
    }
}

TEST(BrightnessContrast, ReplayFromGoldenBytesEqualsTheDirectRun)
{
    auto src = TestImages::Noise16(23, 11, 3, /*bNoisyAlpha=*/true);
    std::vector<uint8_t> rg;
    // The header is a 16-bit size and a 16-bit 0, then come two 32-bit settings at offsets 4 and
    // 8: 2 + 2 + 4 + 4 = 12 bytes, the size written here.
    PutU16(rg, 12);
    PutU16(rg, 0);
    PutI32(rg, 35);  // brightness
    PutI32(rg, -60); // contrast
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ReplayAdjustStep(STEP_BRIGHTNESS_CONTRAST, rg.data(), rg.size(), {src.get(), &replayed}));
    CBrightnessContrast alg;
    const auto rec = Record(35, -60);
    ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // An older, shorter record (brightness only) keeps the later field at its default 0.
    std::vector<uint8_t> rgShort(rg.begin(), rg.begin() + 8);
    // The stored size has to follow the cut, from 12 to 8. Changing byte 0 is enough because the
    // low byte comes first and the high byte is already 0.
    rgShort[0] = 8;
    ASSERT_TRUE(ReplayAdjustStep(STEP_BRIGHTNESS_CONTRAST, rgShort.data(), rgShort.size(), {src.get(), &replayed}));
    const auto recShort = Record(35, 0);
    ASSERT_TRUE(RunDirect(alg, src.get(), &direct, &recShort));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
}

TEST(BrightnessContrast, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(12, 9, 4);
    const auto rec = Record(10, 10);
    // The numbers 4 and 8 are the byte offsets of the two settings behind the 4-byte header. They
    // have to follow the record if its layout changes.
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"brightness", 4, HostileRecords::I32},
                                                 {"contrast", 8, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               // Passes the real length of the case's bytes and not sizeof(rec),
                               // so a record that was cut short reaches the replay as short as it
                               // is.
                               return ReplayAdjustStep(STEP_BRIGHTNESS_CONTRAST, c.rgBytes.data(), c.rgBytes.size(),
                                                       {src.get(), &dst});
                           });
}
} // namespace
