// Non-local-means noise reduction: the block, patch and search sizes by picture size and strength, hand-checked
// patch means, flat pictures, which pass each switch runs, the colour pass as a pipeline (dark pixels, alpha), the
// strength proposal, vector and scalar distances, the gain on a noisy scene, strips, abort, and the 12-byte record.
#include "Src/Algorithm/Filters/Noise/NoiseReductionNLM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Src/Algorithm/Resize/ImageSize.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Algorithm/Filters/Noise/NoiseTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;
using namespace NoiseTestKit;

namespace
{
using PARAM = CNoiseReductionNLM::_PARAM_;

PARAM Record(int32_t nAmount, bool bCleanColor, bool bColorOnly)
{
    PARAM p;
    p.m_nAmount = nAmount;
    p.m_bCleanColor = bCleanColor ? 1 : 0;
    p.m_bColorOnly = bColorOnly ? 1 : 0;
    return p;
}

bool Denoise(CNoiseReductionNLM& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    return RunDirect(alg, pSrc, pDst, &rec);
}

TEST(NoiseReductionNLM, BlockPatchAndSearchSizesFollowPictureSizeAndStrength)
{
    const struct
    {
        uint32_t nLongSide;
        int nAmount;
        int nBlock, nMargin, nSide, nSearch;
    } cases[] = {
        {2999, 1, 2, 1, 4, 6},    {2999, 39, 2, 1, 4, 8},   {2999, 40, 2, 2, 6, 8},   {2999, 79, 2, 2, 6, 11},
        {2999, 80, 2, 3, 8, 11},  {2999, 100, 2, 3, 8, 12}, {100, 50, 2, 2, 6, 9},    {3000, 1, 3, 1, 5, 6},
        {3000, 40, 3, 1, 5, 8},   {3999, 79, 3, 1, 5, 11},  {3999, 80, 3, 2, 7, 11},  {4000, 39, 4, 1, 6, 8},
        {4000, 40, 4, 1, 6, 8},   {4000, 80, 4, 2, 8, 11},  {20000, 100, 4, 2, 8, 12}, {4000, 14, 4, 1, 6, 6},
        {4000, 15, 4, 1, 6, 7},   {4000, 89, 4, 2, 8, 11},  {4000, 90, 4, 2, 8, 12},
        // Strengths outside the dialog's 1..100 count as the nearest end.
        {2999, -5, 2, 1, 4, 6},   {2999, 1000000000, 2, 3, 8, 12}, {2999, INT_MIN, 2, 1, 4, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "side " << c.nLongSide << " strength " << c.nAmount);
        const auto s = CNoiseReductionNLM::DecideLumaSetup(c.nLongSide, c.nAmount);
        EXPECT_EQ(s.nBlockSize, c.nBlock);
        EXPECT_EQ(s.nPatchMargin, c.nMargin);
        EXPECT_EQ(2 * s.nPatchMargin + s.nBlockSize, c.nSide);
        EXPECT_EQ(s.nSearchRadius, c.nSearch);
    }
}

TEST(NoiseReductionNLM, PatchMeansAreCutAtTheRightAndBottomEdges)
{
    // Red slots of a 3 x 2 picture: 10 20 30 / 40 50 61; windows of 2.
    CHalvicImage16 img;
    img.Create(3, 2);
    const uint16_t rgRed[] = {10, 20, 30, 40, 50, 61};
    for (int i = 0; i < 6; i++)
        img.m_pBits[i] = CPixel16(rgRed[i], 7, 9);
    CChannel16 map;
    ASSERT_TRUE(GetImageAverageMap(&img, 2, &map, 2));
    const uint16_t rgWant[] = {(10 + 20 + 40 + 50) / 4, (20 + 30 + 50 + 61) / 4, (30 + 61) / 2,
                               (40 + 50) / 2,           (50 + 61) / 2,           61};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(map.m_pBits[i], rgWant[i]) << i;
    EXPECT_FALSE(GetImageAverageMap(&img, 2, &map, 0));
    EXPECT_FALSE(GetImageAverageMap(nullptr, 2, &map, 2));
}

TEST(NoiseReductionNLM, FlatPictureKeepsItsLuminanceInEverySlot)
{
    const CPixel16 colour(40000, 20000, 10000, 50000);
    auto src = TestImages::Flat16(64, 48, colour);
    // What the luminance pass makes of every pixel: its own Y back (not another grey stored as Y, which would
    // brighten this warm colour), U and V kept; only the YUV round trip's rounding remains.
    CPixel16 want = colour;
    CHalvicImage16::PixelsToYUV(&want, 1);
    CHalvicImage16::PixelsToRGB(&want, 1);
    CHalvicImage16 dst;
    CNoiseReductionNLM alg;
    ASSERT_TRUE(Denoise(alg, src.get(), &dst, Record(50, false, false)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(64, 48, want), 0));
}

TEST(NoiseReductionNLM, SwitchesChooseThePasses)
{
    auto clean = Scene(160, 120);
    auto noisy = WithNoise(*clean, 2000, 11, /*bGrey=*/false);
    struct OUTCOME
    {
        double rgRms[3]; // V, U, Y against the clean scene
    };
    auto outcome = [&](const PARAM& rec) {
        CHalvicImage16 dst;
        CNoiseReductionNLM alg;
        EXPECT_TRUE(Denoise(alg, noisy.get(), &dst, rec));
        OUTCOME o;
        for (int s = 0; s < 3; s++)
            o.rgRms[s] = YuvRms(dst, *clean, s);
        return o;
    };
    OUTCOME before;
    for (int s = 0; s < 3; s++)
        before.rgRms[s] = YuvRms(*noisy, *clean, s);
    const OUTCOME lumaOnly = outcome(Record(50, false, false));
    const OUTCOME colourOnly = outcome(Record(50, false, true));
    const OUTCOME colourOnlyFlagged = outcome(Record(50, true, true));
    const OUTCOME both = outcome(Record(50, true, false));
    // The luminance pass lowers the Y error and leaves U and V (up to the YUV round trip); the colour pass does the
    // opposite; the colour-only flag runs the colour pass whatever the clean-colour flag says.
    EXPECT_LT(lumaOnly.rgRms[2], 0.6 * before.rgRms[2]);
    EXPECT_NEAR(lumaOnly.rgRms[1], before.rgRms[1], 0.02 * before.rgRms[1]);
    EXPECT_NEAR(lumaOnly.rgRms[0], before.rgRms[0], 0.02 * before.rgRms[0]);
    EXPECT_NEAR(colourOnly.rgRms[2], before.rgRms[2], 0.02 * before.rgRms[2]);
    EXPECT_LT(colourOnly.rgRms[1], 0.6 * before.rgRms[1]);
    EXPECT_LT(colourOnly.rgRms[0], 0.6 * before.rgRms[0]);
    for (int s = 0; s < 3; s++)
        EXPECT_DOUBLE_EQ(colourOnlyFlagged.rgRms[s], colourOnly.rgRms[s]);
    EXPECT_LT(both.rgRms[2], 0.6 * before.rgRms[2]);
    EXPECT_LT(both.rgRms[1], 0.6 * before.rgRms[1]);
}

// The colour pass with no pixel averaged: half size (bicubic 0.8/0.3), back to full size (fast bilinear), the full
// luminance put back. Alpha comes back resampled too.
std::unique_ptr<CHalvicImage16> ColourPassWithoutAveraging(const CHalvicImage16& src)
{
    CHalvicImage16 yuv, small;
    yuv.DuplicateFrom(&src);
    yuv.ToYUV();
    CImageSize sizer;
    EXPECT_TRUE(sizer.BicubicResize(&yuv, &small, yuv.m_nWidth / 2, yuv.m_nHeight / 2, 0.8f, 0.3f));
    auto out = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(sizer.FastBilinearResize(&small, out.get(), yuv.m_nWidth, yuv.m_nHeight));
    for (uint32_t i = 0; i < out->m_nTotalPixel; i++)
        out->m_pBits[i].r = yuv.m_pBits[i].r;
    out->ToRGB();
    return out;
}

// Chroma noise with a varying alpha, at brightness levels up to nTop.
std::unique_ptr<CHalvicImage16> ChromaNoise(uint32_t w, uint32_t h, int nTop, uint32_t nSeed)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> level(0, nTop);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            *img->GetBuffer(x, y) = CPixel16(static_cast<uint16_t>(level(rng)), static_cast<uint16_t>(level(rng)),
                                             static_cast<uint16_t>(level(rng)),
                                             static_cast<uint16_t>((x * 65535) / (w - 1)));
    return img;
}

TEST(NoiseReductionNLM, ColourPassLeavesPixelsDarkerThan20AndResamplesAlpha)
{
    // Every level below 16, so every half-size luminance is below 20 and no neighbour counts: the result is the
    // colour pass's resampling alone, alpha included.
    auto dark = ChromaNoise(90, 70, 15, 5);
    CHalvicImage16 dst;
    CNoiseReductionNLM alg;
    ASSERT_TRUE(Denoise(alg, dark.get(), &dst, Record(50, false, true)));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *ColourPassWithoutAveraging(*dark), 0));
    // The same pattern brighter is averaged: the comparison above can fail.
    auto bright = ChromaNoise(90, 70, 30000, 5);
    ASSERT_TRUE(Denoise(alg, bright.get(), &dst, Record(50, false, true)));
    EXPECT_FALSE(TestImages::ImagesNear(dst, *ColourPassWithoutAveraging(*bright), 100));
}

TEST(NoiseReductionNLM, ProposedStrengthFollowsTheNoise)
{
    CNoiseReductionNLM fresh;
    auto flat = TestImages::Flat16(200, 160, CPixel16(30000, 30000, 30000));
    EXPECT_EQ(fresh.AutoGetAmount(flat.get()), 20);
    CNoiseReductionNLM tiny;
    auto small = TestImages::Noise16(16, 40, 3);
    EXPECT_EQ(tiny.AutoGetAmount(small.get()), 20) << "no cell fits: the fresh object's level 0";

    // Grey noise on a mid-grey picture: the level is the noise's deviation, and the proposal grows with it up to 60.
    int nPrevious = 0;
    for (double dSigma : {0.0, 100.0, 300.0, 500.0, 700.0, 900.0, 3000.0})
    {
        SCOPED_TRACE(dSigma);
        auto noisy = WithNoise(*TestImages::Flat16(256, 256, CPixel16(32768, 32768, 32768)), dSigma, 7, true);
        CNoiseReductionNLM alg;
        const int nAmount = alg.AutoGetAmount(noisy.get());
        EXPECT_NEAR(alg.m_dNoiseLevel, dSigma, 0.05 * dSigma + 1);
        EXPECT_GE(nAmount, nPrevious);
        nPrevious = nAmount;
    }
    EXPECT_EQ(nPrevious, 60);
}

TEST(NoiseReductionNLM, VectorAndScalarDistancesAgree)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> level(0, 65535);
    constexpr int STRIDE = 24, ROWS = 12;
    std::vector<float> rgPlane(STRIDE * ROWS + 16);
    for (float& f : rgPlane)
        f = level(rng);
    for (int nBW = 1; nBW <= 8; nBW++)
        for (int nHeight = 1; nHeight <= 8; nHeight++)
        {
            SCOPED_TRACE(::testing::Message() << nBW << " x " << nHeight);
            const float* a = &rgPlane[1];
            const float* b = &rgPlane[2 * STRIDE + 5];
            double dSum = 0;
            for (int k = 0; k < nHeight; k++)
                for (int c = 0; c < nBW; c++)
                {
                    const double d = double(a[k * STRIDE + c]) - b[k * STRIDE + c];
                    dSum += d * d;
                }
            const double dWant = dSum / (nBW * nHeight);
            EXPECT_NEAR(PatchDistanceSSE(a, b, nBW, nHeight, STRIDE), dWant, 1e-5 * dWant);
        }
}

TEST(NoiseReductionNLM, ScalarPathGivesTheVectorResult)
{
    auto noisy = WithNoise(*Scene(200, 150), 1500, 4, false);
    CHalvicImage16 vector, scalar;
    CNoiseReductionNLM a;
    // The luminance pass alone: the colour pass compares brightness against a bound, so a luminance one level off
    // can change which neighbours' colour it takes.
    ASSERT_TRUE(Denoise(a, noisy.get(), &vector, Record(60, false, false)));
    CCPU::ForceScalar(true);
    CNoiseReductionNLM b;
    const bool bOk = Denoise(b, noisy.get(), &scalar, Record(60, false, false));
    CCPU::ForceScalar(false);
    ASSERT_TRUE(bOk);
    EXPECT_FALSE(b.m_CPU.m_bSSE2);
    // The two sum their squares in another order, and the scalar comparison stops early on far candidates (whose
    // weight is then below 1e-37 either way): measured 1 level.
    EXPECT_TRUE(TestImages::ImagesNear(scalar, vector, 1));
}

TEST(NoiseReductionNLM, StrengthFiftyGainsOnANoisyScene)
{
    auto clean = Scene(320, 240);
    auto noisy = WithNoise(*clean, 1500, 9, false);
    CHalvicImage16 dst;
    CNoiseReductionNLM alg;
    ASSERT_TRUE(Denoise(alg, noisy.get(), &dst, Record(50, true, false)));
    const double dBefore = Psnr(*noisy, *clean), dAfter = Psnr(dst, *clean);
    EXPECT_GE(dAfter - dBefore, 10.0) << dBefore << " dB -> " << dAfter << " dB";
}

// A denoiser takes noise away and leaves the photo's brightness and colour balance where they were: each channel's
// mean, in the sRGB levels a viewer sees, stays within 0.3 of the clean photo's (the noisy input's own sRGB mean
// sits below it, since the curve bends the noise), on scenes of several colour balances, noise levels and
// strengths.
TEST(NoiseReductionNLM, DenoisedPhotoKeepsItsChannelMeans)
{
    struct
    {
        const char* pszName;
        CPixel16 pxTint; // multiplies the scene's channels, in 1/65535
        double dSigma;
        int nAmount;
        bool bCleanColor;
    } cases[] = {
        {"neutral, light noise, strength 20", CPixel16(65535, 65535, 65535), 800, 20, true},
        {"neutral, strong noise, strength 50", CPixel16(65535, 65535, 65535), 2500, 50, true},
        {"foliage green, strength 50", CPixel16(30000, 65535, 20000), 1500, 50, true},
        {"sky blue, strength 80", CPixel16(30000, 45000, 65535), 1500, 80, false},
        {"warm, strength 100", CPixel16(65535, 42000, 25000), 2000, 100, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        auto scene = Tinted(*Scene(400, 300), c.pxTint);
        auto noisy = WithNoise(*scene, c.dSigma, 21, false);
        CHalvicImage16 dst;
        CNoiseReductionNLM alg;
        ASSERT_TRUE(Denoise(alg, noisy.get(), &dst, Record(c.nAmount, c.bCleanColor, false)));
        EXPECT_TRUE(MeansNear(dst, *scene, 0.3));
    }
}

TEST(NoiseReductionNLM, StripsGiveTheOneTaskResult)
{
    // The smallest search (strength 1) keeps the one-task run short; block rows still cross strip borders.
    auto noisy = WithNoise(*Scene(1200, 750), 1500, 12, false);
    for (const PARAM& rec : {Record(1, true, false), Record(90, false, true)})
    {
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
            [] { return std::make_unique<CNoiseReductionNLM>(); }, *noisy, const_cast<PARAM*>(&rec)));
    }
}

// Asks the worker to abort as the first strip ends.
using CAbortingNoiseReduction = FilterTestKit::CAbortAfterStrip<CNoiseReductionNLM>;

TEST(NoiseReductionNLM, AbortStillHandsBackAnRgbPicture)
{
    // A flat colour: whatever part of the work is done, the RGB result is that colour (a YUV picture is not).
    const CPixel16 colour(50000, 12000, 30000);
    auto src = TestImages::Flat16(1200, 800, colour);
    CPixel16 want = colour;
    CHalvicImage16::PixelsToYUV(&want, 1);
    want.r = static_cast<uint16_t>(colour.GetGray2());
    CHalvicImage16::PixelsToRGB(&want, 1);
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CAbortingNoiseReduction alg;
    PARAM rec = Record(50, true, false);
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, src.get(), &dst, &rec));
    CHalvicImage16 roundTrip;
    roundTrip.DuplicateFrom(src.get());
    roundTrip.ToYUV();
    roundTrip.ToRGB();
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i += 997)
    {
        const CPixel16 p = dst.m_pBits[i];
        ASSERT_TRUE(p == want || p == roundTrip.m_pBits[i]) << "pixel " << i << " is " << p.r << "," << p.g << ","
                                                            << p.b;
    }
}

TEST(NoiseReductionNLM, PictureSmallerThanAPatchKeepsItsLuminance)
{
    auto src = TestImages::Noise16(4, 3, 8);
    CHalvicImage16 dst, roundTrip;
    CNoiseReductionNLM alg;
    ASSERT_TRUE(Denoise(alg, src.get(), &dst, Record(100, false, false)));
    roundTrip.DuplicateFrom(src.get());
    roundTrip.ToYUV();
    roundTrip.ToRGB();
    EXPECT_TRUE(TestImages::ImagesNear(dst, roundTrip, 0));
    // One pixel wide: no half-size copy, the colour pass leaves it.
    auto column = TestImages::Noise16(1, 30, 9);
    CHalvicImage16 columnDst;
    EXPECT_TRUE(Denoise(alg, column.get(), &columnDst, Record(100, true, false)));
}

TEST(NoiseReductionNLM, RecordReplaysFromItsBytes)
{
    auto src = WithNoise(*Scene(96, 64), 1500, 2, false);
    std::vector<uint8_t> rg;
    PutU16(rg, 12);
    PutU16(rg, 0);
    PutI32(rg, 70); // strength
    rg.push_back(0); // clean colour
    rg.push_back(0); // colour only
    PutU16(rg, 0);
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    CHalvicImage16 a, b;
    CNoiseReductionNLM alg;
    ASSERT_TRUE(Denoise(alg, src.get(), &a, replayed));
    ASSERT_TRUE(Denoise(alg, src.get(), &b, Record(70, false, false)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    // An older record of 8 bytes (strength only) keeps the defaults: colour pass on, colour-only off.
    PARAM shortRecord;
    std::vector<uint8_t> rgShort(rg.begin(), rg.begin() + 8);
    rgShort[0] = 8;
    ASSERT_TRUE(CopyParamRecord(shortRecord, rgShort.data(), rgShort.size()));
    EXPECT_EQ(shortRecord.m_nAmount, 70);
    EXPECT_EQ(shortRecord.m_bCleanColor, 1);
    EXPECT_EQ(shortRecord.m_bColorOnly, 0);
    EXPECT_EQ(PARAM().nSize, 12);
}

TEST(NoiseReductionNLM, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(40, 30, 6);
    const PARAM rec = Record(50, true, false);
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"strength", 4, HostileRecords::I32},
                                                 {"clean colour", 8, HostileRecords::U8},
                                                 {"colour only", 9, HostileRecords::U8}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               PARAM param;
                               if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                                   return false;
                               CNoiseReductionNLM alg;
                               return Denoise(alg, src.get(), &dst, param);
                           });
}

TEST(NoiseReductionNLM, RefusesMissingPicturesAndRecords)
{
    auto src = TestImages::Noise16(10, 10, 1);
    CHalvicImage16 dst, empty;
    CNoiseReductionNLM alg;
    const PARAM rec;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
    EXPECT_FALSE(RunDirect(alg, &empty, &dst, &rec));
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &rec));
    auto wrongSize = TestImages::Noise16(11, 10, 1);
    EXPECT_FALSE(RunDirect(alg, src.get(), wrongSize.get(), &rec));
    PARAM zeroSize;
    zeroSize.nSize = 0;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, &zeroSize));
}
} // namespace
