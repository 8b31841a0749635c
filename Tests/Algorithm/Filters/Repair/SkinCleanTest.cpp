// Skin smoothing: the blur kernel and one hand-checked blur line, the skin mask's hue, saturation and lightness
// weights, pictures without skin, where the colour shift reaches, strength 0, the noise each smoothing removes, the
// texture, strips, abort, and the 40-byte record of step 37 replayed from its stored bytes.
#include "Src/Algorithm/Filters/Repair/SkinClean.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Algorithm/Filters/Noise/NoiseTestKit.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CSkinClean::_PARAM_;

// The dialog's starting skin colour.
const CPixel16 SKIN(30000, 18000, 12000);
// A blue far from any skin hue.
const CPixel16 SKY(9000, 20000, 46000);

PARAM Record(int nRadius, int nAmount, int nLight, int nPink, bool bNoiseReduction, bool bTexture,
             CPixel16 pxSkin = SKIN)
{
    PARAM p;
    p.m_nRadius = nRadius;
    p.m_nAmount = nAmount;
    p.m_nLight = nLight;
    p.m_nPink = nPink;
    p.m_bUseNoiseReduction = bNoiseReduction ? 1 : 0;
    p.m_bFakeTexture = bTexture ? 1 : 0;
    p.m_pxSkin = pxSkin;
    return p;
}

bool Smooth(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec, uint32_t uSeed = 5)
{
    CSkinClean alg;
    alg.m_uSeed = uSeed;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// The colour at the given offsets from SKIN's hue, saturation and lightness.
CPixel16 FromSkin(int nHue, int nSat, int nLight)
{
    CPixel16 hsl = SKIN;
    CColorSpace::RGBToHSL(&hsl, 1);
    hsl.r = static_cast<uint16_t>((hsl.r + nHue + 65536) % 65536);
    hsl.g = static_cast<uint16_t>(std::clamp(hsl.g + nSat, 0, 65535));
    hsl.b = static_cast<uint16_t>(std::clamp(hsl.b + nLight, 0, 65535));
    CColorSpace::HSLToRGB(&hsl, 1);
    return hsl;
}

// Left part (x below nSplit) SKIN, the rest SKY, with seeded grey noise of dSigma on the skin part only.
std::unique_ptr<CHalvicImage16> SkinAndSky(uint32_t w, uint32_t h, uint32_t nSplit, double dSigma, uint32_t nSeed)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> noise(0.0, dSigma);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            if (x >= nSplit)
            {
                *img->GetBuffer(x, y) = SKY;
                continue;
            }
            const double n = dSigma > 0 ? noise(rng) : 0.0;
            *img->GetBuffer(x, y) = CPixel16(NoiseTestKit::Clamp16(SKIN.r + n), NoiseTestKit::Clamp16(SKIN.g + n),
                                             NoiseTestKit::Clamp16(SKIN.b + n));
        }
    return img;
}

TEST(SkinClean, KernelFollowsTheRadius)
{
    CSkinClean alg;
    alg.BuildKernel(1);
    const int rgWant[] = {255, 154, 34, 2, 0};
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(alg.m_nKernel[CSkinClean::KERNEL_CENTER + i], rgWant[i]) << i;
        EXPECT_EQ(alg.m_nKernel[CSkinClean::KERNEL_CENTER - i], rgWant[i]) << i;
    }
    EXPECT_EQ(alg.m_nKernel[CSkinClean::KERNEL_REACH], 4);
    const struct
    {
        int nRadius, nReach;
    } cases[] = {{4, 14}, {16, 54}, {1, 4}, {0, 4}, {-3, 4}, {INT_MIN, 4}, {1000, 128}, {INT_MAX, 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nRadius);
        alg.BuildKernel(c.nRadius);
        EXPECT_EQ(alg.m_nKernel[CSkinClean::KERNEL_REACH], c.nReach);
        EXPECT_EQ(alg.m_nKernel[0], 0);
    }
}

TEST(SkinClean, BlurLineWeighsNeighboursByKernelAndMask)
{
    CSkinClean alg;
    alg.BuildKernel(1);
    // Six pixels two apart in memory (the other slots must stay as they are).
    std::vector<CPixel16> rgSrc(12, CPixel16(7, 7, 7, 7)), rgDst(12, CPixel16(9, 9, 9, 9));
    const uint8_t rgMask[12] = {0, 0, 255, 0, 255, 0, 128, 0, 255, 0, 0, 0};
    for (int i = 0; i < 6; i++)
        rgSrc[2 * i] = CPixel16(static_cast<uint16_t>(1000 * (i + 1)), 500, 100, static_cast<uint16_t>(40000 + i));
    alg.BlurLine(rgSrc.data(), rgDst.data(), rgMask, 6, 2);
    // Pixel 0 has mask 0: copied.
    EXPECT_EQ(rgDst[0], rgSrc[0]);
    // Pixel 2: weights 255 x 154 / 255, 255, 128 x 154 / 255 = 77 and 255 x 34 / 255 over red 2000..5000.
    const CPixel16 p2 = rgDst[4];
    EXPECT_EQ(p2.r, (154 * 2000 + 255 * 3000 + 77 * 4000 + 34 * 5000) / 520);
    EXPECT_EQ(p2.g, 500);
    EXPECT_EQ(p2.a, 40002);
    // Pixel 5 has mask 0 too; the slots between the line's pixels are untouched.
    EXPECT_EQ(rgDst[10], rgSrc[10]);
    for (int i = 1; i < 12; i += 2)
        EXPECT_EQ(rgDst[i], CPixel16(9, 9, 9, 9)) << i;
}

TEST(SkinClean, MaskWeighsHueSaturationAndLightness)
{
    CPixel16 ref = SKIN;
    CColorSpace::RGBToHSL(&ref, 1);
    const struct
    {
        const char* szName;
        CPixel16 px;
        int nMask;
        int nTolerance; // the colour's own HSL round trip
    } cases[] = {
        {"the reference", SKIN, 255, 0},
        {"hue 1000 away", FromSkin(1000, 0, 0), 255, 0},
        {"hue 1000 away the other way", FromSkin(-1000, 0, 0), 255, 0},
        {"hue 3500 away: half way down", FromSkin(3500, 0, 0), 128, 3},
        {"hue 5000 away", FromSkin(5000, 0, 0), 0, 0},
        {"hue 5000 away the other way", FromSkin(-5000, 0, 0), 0, 0},
        {"hue 20000 away", FromSkin(20000, 0, 0), 0, 0},
        {"half the saturation: 2 x 0.5 - 0.3", FromSkin(0, -ref.g / 2, 0), 178, 3},
        {"a tenth of the saturation: below 8", FromSkin(0, -ref.g * 9 / 10, 0), 0, 0},
        {"half the lightness: 2.5 x 0.5 - 0.2 is over 1", FromSkin(0, 0, -ref.b / 2), 255, 0},
        {"white", CPixel16(65535, 65535, 65535), 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A flat picture: the shrinking keeps a mask that touches the border, the feathering a flat one.
        auto src = TestImages::Flat16(40, 30, c.px);
        CSkinClean alg;
        PARAM rec = Record(4, 50, 0, 0, false, false);
        alg.m_pSrcImage = src.get();
        alg.m_Param = rec;
        ASSERT_TRUE(alg.BuildSkinMask());
        EXPECT_NEAR(alg.m_SkinMask.Get(20, 15), c.nMask, c.nTolerance);
        EXPECT_NEAR(alg.m_SkinMask.Get(0, 0), c.nMask, c.nTolerance);
    }
    // A reference of full saturation or lightness gives full weight at the top of that table.
    for (const CPixel16 px : {CPixel16(65535, 0, 0), CPixel16(65535, 65535, 65535)})
    {
        auto src = TestImages::Flat16(20, 20, px);
        CSkinClean alg;
        alg.m_pSrcImage = src.get();
        alg.m_Param = Record(4, 50, 0, 0, false, false, px);
        ASSERT_TRUE(alg.BuildSkinMask());
        EXPECT_EQ(alg.m_SkinMask.Get(10, 10), 255);
    }
}

TEST(SkinClean, PictureWithoutSkinComesBackUnchanged)
{
    auto src = TestImages::Noise16(300, 260, 9);
    // Blue and green only: every hue is far from the skin's.
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        src->m_pBits[i].r = static_cast<uint16_t>(src->m_pBits[i].r / 8);
    for (bool bNoiseReduction : {false, true})
    {
        SCOPED_TRACE(bNoiseReduction);
        CHalvicImage16 dst;
        ASSERT_TRUE(Smooth(src.get(), &dst, Record(6, 100, 7, 40, bNoiseReduction, true)));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    }
}

TEST(SkinClean, OutsideTheSkinOnlyTheColourShiftBandChanges)
{
    // Skin on the left 150 columns, sky on the right. The colour shift's mask is feathered by
    // min(300, 200) / 200 + 1 = 2 pixels: a few pixels of sky next to the skin may change, none further away.
    auto src = SkinAndSky(300, 200, 150, 600, 4);
    for (bool bNoiseReduction : {false, true})
    {
        SCOPED_TRACE(bNoiseReduction);
        CHalvicImage16 dst;
        ASSERT_TRUE(Smooth(src.get(), &dst, Record(4, 100, 5, 40, bNoiseReduction, true)));
        int nSkinChanged = 0;
        for (uint32_t y = 0; y < 200; y++)
        {
            for (uint32_t x = 162; x < 300; x++)
                ASSERT_EQ(dst.GetPixel(x, y), src->GetPixel(x, y)) << x << ", " << y;
            for (uint32_t x = 10; x < 140; x++)
                nSkinChanged += dst.GetPixel(x, y) == src->GetPixel(x, y) ? 0 : 1;
        }
        EXPECT_GT(nSkinChanged, 130 * 200 * 9 / 10);
        // The band itself is touched.
        int nBandChanged = 0;
        for (uint32_t y = 0; y < 200; y++)
            for (uint32_t x = 150; x < 162; x++)
                nBandChanged += dst.GetPixel(x, y) == src->GetPixel(x, y) ? 0 : 1;
        EXPECT_GT(nBandChanged, 0);
    }
}

TEST(SkinClean, StrengthZeroGivesTheColourShiftAlone)
{
    auto src = SkinAndSky(280, 120, 140, 600, 2);
    CHalvicImage16 blur, reduction, otherRadius;
    ASSERT_TRUE(Smooth(src.get(), &blur, Record(4, 0, 5, 0, false, false)));
    ASSERT_TRUE(Smooth(src.get(), &reduction, Record(4, 0, 5, 0, true, false)));
    ASSERT_TRUE(Smooth(src.get(), &otherRadius, Record(12, 0, 5, 0, false, false)));
    EXPECT_TRUE(TestImages::ImagesNear(blur, reduction, 0));
    EXPECT_TRUE(TestImages::ImagesNear(blur, otherRadius, 0));
    // The exposure brightens the skin; the noise stays (nothing smooths it).
    const CPixel16 before = src->GetPixel(50, 60), after = blur.GetPixel(50, 60);
    EXPECT_GT(after.r, before.r);
    EXPECT_GT(after.g, before.g);
    // A pink shift raises blue and lowers red and green.
    CHalvicImage16 pink;
    ASSERT_TRUE(Smooth(src.get(), &pink, Record(4, 0, 0, 40, false, false)));
    EXPECT_GT(pink.GetPixel(50, 60).b, before.b);
    EXPECT_LT(pink.GetPixel(50, 60).r, before.r);
    EXPECT_LT(pink.GetPixel(50, 60).g, before.g);
}

// Standard deviation of the red channel over a rectangle.
double RedDeviation(const CHalvicImage16& img, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    double dSum = 0, dSquares = 0;
    const double n = double(x1 - x0) * (y1 - y0);
    for (uint32_t y = y0; y < y1; y++)
        for (uint32_t x = x0; x < x1; x++)
        {
            const double v = img.GetPixel(x, y).r;
            dSum += v;
            dSquares += v * v;
        }
    return std::sqrt(dSquares / n - (dSum / n) * (dSum / n));
}

TEST(SkinClean, SmoothingRemovesNoiseFromTheSkin)
{
    auto src = SkinAndSky(300, 260, 200, 800, 7);
    const double dBefore = RedDeviation(*src, 20, 180, 20, 240);
    const struct
    {
        const char* szName;
        PARAM rec;
        double dShare; // measured share of the deviation left, with margin
    } cases[] = {
        {"blur radius 4, full strength", Record(4, 100, 0, 0, false, false), 0.25},
        {"blur radius 4, half strength", Record(4, 50, 0, 0, false, false), 0.65},
        {"noise reduction, full strength", Record(4, 100, 0, 0, true, false), 0.6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CHalvicImage16 dst;
        ASSERT_TRUE(Smooth(src.get(), &dst, c.rec));
        EXPECT_LT(RedDeviation(dst, 20, 180, 20, 240), c.dShare * dBefore);
    }
}

TEST(SkinClean, TextureAddsTheSameGrainToRedAndGreenAndHalfToBlue)
{
    auto src = TestImages::Flat16(60, 40, SKIN);
    CHalvicImage16 a, b, c;
    ASSERT_TRUE(Smooth(src.get(), &a, Record(4, 0, 0, 0, false, true), /*uSeed=*/3));
    ASSERT_TRUE(Smooth(src.get(), &b, Record(4, 0, 0, 0, false, true), /*uSeed=*/3));
    ASSERT_TRUE(Smooth(src.get(), &c, Record(4, 0, 0, 0, false, true), /*uSeed=*/4));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0)) << "one seed, one texture";
    EXPECT_FALSE(TestImages::ImagesNear(a, c, 0));
    int nChanged = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const CPixel16 p = a.m_pBits[i];
        const int t = p.r - SKIN.r;
        ASSERT_EQ(p.g - SKIN.g, t) << i;
        ASSERT_EQ(p.b - SKIN.b, t / 2) << i;
        // Grain of at most 127 levels times 30.
        ASSERT_LE(std::abs(t), 127 * 30) << i;
        nChanged += t != 0 ? 1 : 0;
    }
    EXPECT_GT(nChanged, int(a.m_nTotalPixel) / 2);
}

TEST(SkinClean, StripsGiveTheOneTaskResult)
{
    auto src = SkinAndSky(1200, 760, 700, 800, 3);
    PARAM rec = Record(3, 80, 3, 20, false, true);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
        [] {
            auto p = std::make_unique<CSkinClean>();
            p->m_uSeed = 11;
            return p;
        },
        *src, &rec));
}

TEST(SkinClean, RunsInPlace)
{
    auto src = SkinAndSky(280, 200, 140, 700, 8);
    for (bool bNoiseReduction : {false, true})
    {
        SCOPED_TRACE(bNoiseReduction);
        const PARAM rec = Record(4, 70, 3, 20, bNoiseReduction, true);
        CHalvicImage16 apart, inPlace;
        ASSERT_TRUE(Smooth(src.get(), &apart, rec));
        inPlace.DuplicateFrom(src.get());
        ASSERT_TRUE(Smooth(&inPlace, &inPlace, rec));
        EXPECT_TRUE(TestImages::ImagesNear(inPlace, apart, 0));
    }
}

// Asks the worker to abort as the first strip (of the mask) ends.
using CAbortingSkinClean = FilterTestKit::CAbortAfterStrip<CSkinClean>;

TEST(SkinClean, AbortWhileTheMaskIsBuiltGivesTheSource)
{
    auto src = SkinAndSky(300, 200, 150, 700, 5);
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CAbortingSkinClean alg;
    PARAM rec = Record(4, 100, 5, 40, false, true);
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(SkinClean, StepReplaysFromItsStoredBytes)
{
    // Step 37 as first stored: radius 5, strength 60, exposure 2, pink 15, blur, texture, the dialog's skin colour.
    const PARAM rec = Record(5, 60, 2, 15, false, true);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    EXPECT_TRUE(Golden::MatchesBytes("Records/SkinCleanParam.bin", std::vector<uint8_t>(p, p + sizeof(rec))));
    const std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/SkinCleanParam.bin"));
    ASSERT_EQ(rgStored.size(), 40u);
    PARAM read;
    ASSERT_TRUE(CopyParamRecord(read, rgStored.data(), rgStored.size()));
    EXPECT_EQ(read.m_nRadius, 5);
    EXPECT_EQ(read.m_nPink, 15);
    EXPECT_EQ(read.m_pxSkin, SKIN);

    // Replayed by the scheme runner: the same as a direct run, but for the texture, which is seeded anew each run.
    PARAM noTexture = rec;
    noTexture.m_bFakeTexture = 0;
    std::vector<uint8_t> rgReplay = rgStored;
    rgReplay[24] = 0;
    auto src = SkinAndSky(270, 90, 120, 700, 6);
    auto pScheme = SchemeTestKit::Scheme({SchemeTestKit::Step(37, rgReplay)});
    CAutomationScheme scheme;
    CHalvicImage16 replayed, direct;
    scheme.m_pSrcImage = src.get();
    scheme.m_pDstImage = &replayed;
    scheme.m_pParam = pScheme.get();
    ASSERT_TRUE(scheme.DoAlgorithm());
    ASSERT_TRUE(Smooth(src.get(), &direct, noTexture));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    // Defaults: size 40, everything else 0.
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 40);
    EXPECT_EQ(defaults.m_nRadius | defaults.m_nAmount | defaults.m_nLight | defaults.m_nPink, 0);
    EXPECT_EQ(defaults.m_pxSkin, CPixel16(0, 0, 0, 0));
}

TEST(SkinClean, HostileRecordsFinishWithADefinedResult)
{
    auto src = SkinAndSky(64, 40, 30, 700, 1);
    const PARAM valid = Record(4, 50, 2, 20, false, true);
    ExpectHostileCasesSafe(HostileRecords::Make(&valid, sizeof(valid),
                                                {{"radius", 4, HostileRecords::I32},
                                                 {"strength", 8, HostileRecords::I32},
                                                 {"light", 12, HostileRecords::I32},
                                                 {"pink", 16, HostileRecords::I32},
                                                 {"noise reduction", 20, HostileRecords::I32},
                                                 {"texture", 24, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               PARAM param;
                               if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                                   return false;
                               return Smooth(src.get(), &dst, param);
                           });
    // Strength 500 runs as 100, radius 0 as 1, texture -3 as on.
    const struct
    {
        PARAM hostile, same;
    } cases[] = {
        {Record(4, 500, 0, 0, false, false), Record(4, 100, 0, 0, false, false)},
        {Record(0, 60, 0, 0, false, false), Record(1, 60, 0, 0, false, false)},
    };
    for (const auto& c : cases)
    {
        CHalvicImage16 a, b;
        ASSERT_TRUE(Smooth(src.get(), &a, c.hostile));
        ASSERT_TRUE(Smooth(src.get(), &b, c.same));
        EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    }
    PARAM texture = Record(4, 60, 0, 0, false, false);
    texture.m_bFakeTexture = -3;
    PARAM on = Record(4, 60, 0, 0, false, true);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Smooth(src.get(), &a, texture));
    ASSERT_TRUE(Smooth(src.get(), &b, on));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
}

TEST(SkinClean, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CSkinClean>();
}
} // namespace
