// The three-times image enlargement: its 24-byte record, the exact output size for every small side, each colour
// component against the pixel-by-pixel form, alpha only interpolated, the smoothing switch, record copying and
// hostile records, refusals that leave the destination alone, two instances on two threads at once, and strips on
// the helper pool giving the one-thread result.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Src/Algorithm/PatternProcess.h"
#include "Tests/Algorithm/Filters/Noise/NoiseTestKit.h"
#include "Tests/Algorithm/Resize/X3Reference.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
using PARAM = CX3Enlarge::_PARAM_;

// The switches with every stage after the channel interpolation off, and the peak push as given.
PARAM InterpolationOnly(bool bPeak)
{
    PARAM p;
    p.m_nFakeTexture = 0;
    p.m_nDeblur = 0;
    p.m_bPeakPixel = bPeak ? 1 : 0;
    p.m_bShrinkLine = 0;
    p.m_bSmooth = 0;
    return p;
}

bool Enlarge(const CHalvicImage16& src, CHalvicImage16& dst, const PARAM& param)
{
    CX3Enlarge x3;
    x3.m_Param = param;
    return x3.FracalX3Enlarge(&src, &dst);
}

// Every component of src on a wave pattern with seeded noise, alpha included.
std::unique_ptr<CHalvicImage16> Textured(uint32_t w, uint32_t h, uint32_t nSeed)
{
    auto img = TestImages::Noise16(w, h, nSeed, /*bNoisyAlpha=*/true);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            CPixel16& p = *img->GetBuffer(x, y);
            const int nWave = static_cast<int>(25000 * std::sin(0.4 * x + 0.7 * y));
            auto mix = [&](uint16_t v) {
                return static_cast<uint16_t>(std::clamp(32768 + nWave + (v - 32768) / 10, 0, 65535));
            };
            p = CPixel16(mix(p.r), mix(p.g), mix(p.b), p.a);
        }
    return img;
}

// The destination every refusal test starts from.
std::unique_ptr<CHalvicImage16> Marker()
{
    return TestImages::Checker16(5, 4, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
}

TEST(X3Enlarge, RecordLayoutAndDefaults)
{
    EXPECT_EQ(sizeof(PARAM), 24u);
    EXPECT_EQ(offsetof(PARAM, m_nFakeTexture), 4u);
    EXPECT_EQ(offsetof(PARAM, m_nDeblur), 8u);
    EXPECT_EQ(offsetof(PARAM, m_bPeakPixel), 12u);
    EXPECT_EQ(offsetof(PARAM, m_bShrinkLine), 16u);
    EXPECT_EQ(offsetof(PARAM, m_bSmooth), 20u);
    const PARAM p;
    uint8_t expected[24] = {};
    expected[0] = 24;
    expected[4] = 32;  // texture
    expected[8] = 100; // deblurring
    expected[12] = 1;  // peaks
    expected[16] = 1;  // thin lines
    EXPECT_EQ(std::memcmp(&p, expected, sizeof(expected)), 0);
    CX3Enlarge x3;
    EXPECT_EQ(std::memcmp(&x3.m_Param, expected, sizeof(expected)), 0);
    EXPECT_EQ(x3.m_chDirMap.m_pBits, nullptr);
}

TEST(X3Enlarge, OutputIsExactlyThreeTimesForEverySide)
{
    for (uint32_t w = 1; w <= 12; w++)
        for (uint32_t h = 1; h <= 12; h++)
        {
            SCOPED_TRACE(::testing::Message() << w << "x" << h);
            auto src = TestImages::Noise16(w, h, w * 13 + h, /*bNoisyAlpha=*/true);
            CHalvicImage16 dst;
            ASSERT_TRUE(Enlarge(*src, dst, PARAM()));
            EXPECT_EQ(dst.m_nWidth, 3 * w);
            EXPECT_EQ(dst.m_nHeight, 3 * h);
        }
    // A long single row and column.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{1, 40}, {40, 1}})
    {
        auto src = TestImages::Noise16(size.first, size.second, 5);
        CHalvicImage16 dst;
        ASSERT_TRUE(Enlarge(*src, dst, PARAM()));
        EXPECT_EQ(dst.m_nWidth, 3 * size.first);
        EXPECT_EQ(dst.m_nHeight, 3 * size.second);
    }
}

TEST(X3Enlarge, EveryComponentMatchesTheLiteralForm)
{
    for (const auto& c : {std::pair<uint32_t, uint32_t>{7, 5}, {40, 31}, {3, 11}})
    {
        SCOPED_TRACE(::testing::Message() << c.first << "x" << c.second);
        auto src = Textured(c.first, c.second, c.first + c.second);
        CHalvicImage16 dst;
        ASSERT_TRUE(Enlarge(*src, dst, InterpolationOnly(/*bPeak=*/false)));
        const X3Reference::PLANE map = X3Reference::DirMap(*src);
        for (int k = 0; k < 4; k++)
        {
            SCOPED_TRACE(::testing::Message() << "component " << k);
            X3Reference::PLANE s = X3Reference::Component(*src, k);
            const X3Reference::PLANE want =
                k < 3 ? X3Reference::EnlargeChannel(s, map, false) : X3Reference::SimpleEnlarge(s);
            const X3Reference::PLANE got = X3Reference::Component(dst, k);
            ASSERT_EQ(got.w, want.w);
            ASSERT_EQ(got.h, want.h);
            EXPECT_TRUE(got.v == want.v);
        }
    }
}

TEST(X3Enlarge, AlphaIsOnlyInterpolated)
{
    // With every switch as the record's defaults say, alpha is the plain interpolation of the source alpha.
    auto src = Textured(30, 22, 9);
    CHalvicImage16 dst;
    ASSERT_TRUE(Enlarge(*src, dst, PARAM()));
    const X3Reference::PLANE want = X3Reference::SimpleEnlarge(X3Reference::Component(*src, 3));
    EXPECT_TRUE(X3Reference::Component(dst, 3).v == want.v);
    // The colour passes do more than interpolate, so the test above tells the two apart.
    const X3Reference::PLANE green = X3Reference::Component(dst, 1);
    EXPECT_FALSE(green.v == X3Reference::SimpleEnlarge(X3Reference::Component(*src, 1)).v);
}

// The default record (texture, deblurring, peaks and thin lines on) keeps a photo's colour balance: each
// channel's mean within half an 8-bit level of the source's, in mid tones and in shadows, and with the deblurring
// stage alone.
TEST(X3Enlarge, DefaultRecordKeepsTheChannelMeans)
{
    PARAM deblurOnly = InterpolationOnly(false);
    deblurOnly.m_nDeblur = 100;
    struct
    {
        const char* pszName;
        PARAM param;
        int nScalePercent;
    } cases[] = {{"default, mid tones", PARAM(), 100}, {"default, shadows", PARAM(), 4},
                 {"deblurring alone, mid tones", deblurOnly, 100}, {"deblurring alone, shadows", deblurOnly, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const uint16_t nLevel = static_cast<uint16_t>(65535 * c.nScalePercent / 100);
        auto scene = NoiseTestKit::Tinted(*NoiseTestKit::Scene(120, 100), CPixel16(nLevel, nLevel, nLevel));
        auto src = NoiseTestKit::WithNoise(*scene, 300, 8, false);
        CX3Enlarge x3;
        x3.m_Param = c.param;
        x3.m_uTextureSeed = 99;
        CHalvicImage16 dst;
        ASSERT_TRUE(x3.FracalX3Enlarge(src.get(), &dst));
        EXPECT_TRUE(NoiseTestKit::MeansNear(dst, *src, 0.5));
    }
}

TEST(X3Enlarge, SmoothingRunsExactlyWhenItsSwitchIsOn)
{
    auto src = Textured(24, 18, 4);
    CHalvicImage16 plain, smoothed;
    PARAM param = InterpolationOnly(/*bPeak=*/true);
    ASSERT_TRUE(Enlarge(*src, plain, param));
    param.m_bSmooth = 1;
    ASSERT_TRUE(Enlarge(*src, smoothed, param));
    // The same as the 3 x 3 pattern [1 1 1; 1 4 1; 1 1 1] / 12 over the unsmoothed result, alpha kept.
    const int32_t kernel[9] = {1, 1, 1, 1, 4, 1, 1, 1, 1};
    CPatternProcess pattern;
    ASSERT_TRUE(pattern.SetPattern(kernel, 12, 3, 3, 1, 1));
    CHalvicImage16 want;
    ASSERT_TRUE(pattern.Apply(&plain, &want, 0, -1));
    EXPECT_TRUE(TestImages::ImagesNear(smoothed, want, 0));
    EXPECT_FALSE(TestImages::ImagesNear(smoothed, plain, 0));
}

TEST(X3Enlarge, DoAlgorithmTakesTheRecordBoundedByItsOwnSize)
{
    auto src = Textured(9, 8, 2);
    CHalvicImage16 want, dst;
    PARAM smooth = InterpolationOnly(false);
    smooth.m_bSmooth = 1;
    ASSERT_TRUE(Enlarge(*src, want, smooth));

    // A record longer than today's: only 24 bytes are taken and the size field says 24 afterwards.
    std::vector<uint8_t> rgLong(200, 0xEE);
    std::memcpy(rgLong.data(), &smooth, sizeof(smooth));
    const uint16_t nLong = 200;
    std::memcpy(rgLong.data(), &nLong, 2);
    CX3Enlarge x3;
    x3.m_pSrcImage = src.get();
    x3.m_pDstImage = &dst;
    x3.m_pParam = rgLong.data();
    ASSERT_TRUE(x3.DoAlgorithm());
    EXPECT_EQ(x3.m_Param.m_nSize, 24);
    EXPECT_TRUE(TestImages::ImagesNear(dst, want, 0));

    // A record of only its size field keeps every default.
    PARAM shortRecord;
    shortRecord.m_bSmooth = 1;
    shortRecord.m_nSize = 2;
    CX3Enlarge x3Short;
    x3Short.m_Param.m_bSmooth = 7;
    x3Short.m_pSrcImage = src.get();
    x3Short.m_pDstImage = &dst;
    x3Short.m_pParam = &shortRecord;
    ASSERT_TRUE(x3Short.DoAlgorithm());
    EXPECT_EQ(x3Short.m_Param.m_bSmooth, 0);
    EXPECT_EQ(x3Short.m_Param.m_nDeblur, 100);

    // No record, or a size field below 2: refused, destination untouched.
    for (const uint16_t nSize : {uint16_t(0), uint16_t(1)})
    {
        PARAM bad;
        bad.m_nSize = nSize;
        auto marker = Marker();
        CX3Enlarge x3Bad;
        x3Bad.m_pSrcImage = src.get();
        x3Bad.m_pDstImage = marker.get();
        x3Bad.m_pParam = &bad;
        EXPECT_FALSE(x3Bad.DoAlgorithm());
        EXPECT_TRUE(TestImages::ImagesNear(*marker, *Marker(), 0));
    }
    auto marker = Marker();
    CX3Enlarge x3None;
    x3None.m_pSrcImage = src.get();
    x3None.m_pDstImage = marker.get();
    EXPECT_FALSE(x3None.DoAlgorithm());
    EXPECT_TRUE(TestImages::ImagesNear(*marker, *Marker(), 0));
}

TEST(X3Enlarge, HostileRecordsFailOrEnlarge)
{
    auto src = Textured(6, 5, 8);
    const PARAM rec = InterpolationOnly(true);
    const auto cases = HostileRecords::Make(&rec, sizeof(rec),
                                            {{"texture", 4, HostileRecords::I32},
                                             {"deblurring", 8, HostileRecords::I32},
                                             {"peaks", 12, HostileRecords::I32},
                                             {"thin lines", 16, HostileRecords::I32},
                                             {"smoothing", 20, HostileRecords::I32}});
    ASSERT_FALSE(cases.empty());
    for (const HostileRecords::CASE& c : cases)
    {
        if (c.bTruncated)
            continue; // the in-memory entry trusts the size field
        SCOPED_TRACE(c.szName);
        auto dst = Marker();
        CX3Enlarge x3;
        x3.m_pSrcImage = src.get();
        x3.m_pDstImage = dst.get();
        x3.m_pParam = const_cast<uint8_t*>(c.rgBytes.data());
        if (x3.DoAlgorithm())
        {
            EXPECT_EQ(dst->m_nWidth, 18u);
            EXPECT_EQ(dst->m_nHeight, 15u);
        }
        else
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(), 0)) << "a failed run changed its destination";
    }
}

TEST(X3Enlarge, BadInputLeavesTheDestinationAlone)
{
    auto src = TestImages::Noise16(4, 3, 1);
    CHalvicImage16 empty, wide, tall;
    ASSERT_TRUE(wide.Create(X3_MAX_SOURCE_SIDE + 1, 1));
    ASSERT_TRUE(tall.Create(1, X3_MAX_SOURCE_SIDE + 1));
    const struct
    {
        const char* szName;
        const CHalvicImage16* pSrc;
    } cases[] = {{"null source", nullptr}, {"empty source", &empty}, {"too wide", &wide}, {"too tall", &tall}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = Marker();
        CX3Enlarge x3;
        EXPECT_FALSE(x3.FracalX3Enlarge(c.pSrc, dst.get()));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(), 0));
    }
    CX3Enlarge x3;
    EXPECT_FALSE(x3.FracalX3Enlarge(src.get(), nullptr));
    // The source cannot be its own destination: it must stay as it is.
    auto same = TestImages::Noise16(4, 3, 1);
    EXPECT_FALSE(x3.FracalX3Enlarge(same.get(), same.get()));
    EXPECT_TRUE(TestImages::ImagesNear(*same, *src, 0));

    // The limits: each side up to X3_MAX_SOURCE_SIDE, and the enlarged pixels within one image block.
    EXPECT_TRUE(X3SizeAccepted(X3_MAX_SOURCE_SIDE, 1));
    EXPECT_TRUE(X3SizeAccepted(1, X3_MAX_SOURCE_SIDE));
    EXPECT_TRUE(X3SizeAccepted(5461, 5461)); // about 268 million enlarged pixels: just under 2 GiB
    EXPECT_FALSE(X3SizeAccepted(5462, 5462));
    EXPECT_FALSE(X3SizeAccepted(X3_MAX_SOURCE_SIDE + 1, 1));
    EXPECT_FALSE(X3SizeAccepted(X3_MAX_SOURCE_SIDE, X3_MAX_SOURCE_SIDE));
    EXPECT_FALSE(X3SizeAccepted(0, 5));
    EXPECT_FALSE(X3SizeAccepted(5, 0));
}

TEST(X3Enlarge, TwoInstancesOnTwoThreadsGiveTheResultsOfOneAfterTheOther)
{
    // Texture noise is random by nature; every other switch as its default.
    PARAM param;
    param.m_nFakeTexture = 0;
    auto a = Textured(120, 90, 1);
    auto b = TestImages::Noise16(90, 120, 2, true);
    CHalvicImage16 wantA, wantB;
    ASSERT_TRUE(Enlarge(*a, wantA, param));
    ASSERT_TRUE(Enlarge(*b, wantB, param));
    for (int nRound = 0; nRound < 3; nRound++)
    {
        SCOPED_TRACE(nRound);
        CHalvicImage16 gotA, gotB;
        bool bA = false, bB = false;
        std::thread t1([&] { bA = Enlarge(*a, gotA, param); });
        std::thread t2([&] { bB = Enlarge(*b, gotB, param); });
        t1.join();
        t2.join();
        ASSERT_TRUE(bA && bB);
        EXPECT_TRUE(TestImages::ImagesNear(gotA, wantA, 0));
        EXPECT_TRUE(TestImages::ImagesNear(gotB, wantB, 0));
    }
}

TEST(X3Enlarge, StripsOnTheHelperPoolGiveTheOneThreadResult)
{
    // 1.2 million output pixels: the channel passes split into strips (the map's strips are checked with the map).
    PARAM param;
    param.m_nFakeTexture = 0;
    auto src = Textured(400, 330, 77);
    CHalvicImage16 alone;
    ASSERT_TRUE(Enlarge(*src, alone, param));
    CTestAlgorithmWorker worker(/*nHelpers=*/8);
    ASSERT_TRUE(worker.Started());
    CHalvicImage16 pooled;
    ASSERT_TRUE(worker.RunFunction([&] { return Enlarge(*src, pooled, param); }));
    EXPECT_TRUE(TestImages::ImagesNear(pooled, alone, 0));
}

TEST(X3Enlarge, RunsOnTheWorkerWithItsRecord)
{
    auto src = Textured(20, 15, 3);
    PARAM param = InterpolationOnly(true);
    CHalvicImage16 want, dst;
    ASSERT_TRUE(Enlarge(*src, want, param));
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CX3Enlarge x3;
    ASSERT_TRUE(worker.Run(x3, src.get(), &dst, &param));
    EXPECT_TRUE(TestImages::ImagesNear(dst, want, 0));
}
} // namespace
