// Black-and-white threshold: the fixed ramp's bounds, an unknown method, the adaptive method on a flat picture and
// its results as first made, the halftone's dot counts and order, the mean grey of error diffusion, alpha, strips,
// the stored record and damaged records.
#include "Src/Algorithm/Filters/Effects/Threshold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CThreshold::_PARAM_;

PARAM Record(int32_t nMethod, int32_t nThreshold, int32_t nLevel, int32_t nSize = 5)
{
    PARAM p;
    p.m_nMethod = nMethod;
    p.m_nThreshold = nThreshold;
    p.m_nLevel = nLevel;
    p.m_nSize = nSize;
    return p;
}

// One pixel per grey level in rgGrey (r = g = b, so the grey is the level itself), alpha 1234.
std::unique_ptr<CHalvicImage16> Greys(const std::vector<uint16_t>& rgGrey)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(static_cast<uint32_t>(rgGrey.size()), 1);
    for (size_t i = 0; i < rgGrey.size(); i++)
        img->m_pBits[i] = CPixel16(rgGrey[i], rgGrey[i], rgGrey[i], 1234);
    return img;
}

TEST(Threshold, FixedRampRunsBetweenItsBounds)
{
    // Threshold 50 % is 32767; softness 10 widens it by 200 either side: 32567 .. 32967.
    const struct
    {
        int32_t nThreshold, nLevel;
        uint16_t nGrey, nWant;
    } cases[] = {
        {50, 10, 0, 0},          {50, 10, 32566, 0},          {50, 10, 32567, 0},
        {50, 10, 32767, 32767},  {50, 10, 32966, 65371},      {50, 10, 32967, 65535},
        {50, 10, 65535, 65535},
        // Without softness a hard threshold: the grey at the threshold turns white.
        {50, 0, 32766, 0},       {50, 0, 32767, 65535},       {30, 0, 19659, 0},
        {30, 0, 19660, 65535},   {0, 0, 0, 65535},
        {100, 0, 65534, 0},      {100, 0, 65535, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nThreshold << "/" << c.nLevel << " grey " << c.nGrey);
        auto src = Greys({c.nGrey});
        CHalvicImage16 dst;
        CThreshold alg;
        const PARAM rec = Record(CThreshold::METHOD_FIXED, c.nThreshold, c.nLevel);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(dst.m_pBits[0], CPixel16(c.nWant, c.nWant, c.nWant, 1234));
    }
}

TEST(Threshold, UnknownMethodCopiesTheSource)
{
    auto src = TestImages::Noise16(37, 23, 4, /*bNoisyAlpha=*/true);
    for (int32_t nMethod : {5, -1, 4})
    {
        CHalvicImage16 dst;
        CThreshold alg;
        const PARAM rec = Record(nMethod, 50, 10);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0)) << nMethod;
    }
}

TEST(Threshold, AdaptiveTurnsAFlatPictureIntoOneValue)
{
    for (uint16_t nGrey : {3000, 32000, 60000})
    {
        SCOPED_TRACE(nGrey);
        auto src = TestImages::Flat16(160, 90, CPixel16(nGrey, nGrey, nGrey, 500));
        CHalvicImage16 dst;
        CThreshold alg;
        const PARAM rec = Record(CThreshold::METHOD_ADAPTIVE, 30, 5);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        const CPixel16 first = dst.m_pBits[0];
        EXPECT_EQ(first.r, first.g);
        EXPECT_EQ(first.r, first.b);
        EXPECT_EQ(first.a, 500);
        EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(160, 90, first), 0));
    }
}

// FNV-1a of the red, green and blue values and alpha of every pixel.
uint64_t PixelHash(const CHalvicImage16& img)
{
    uint64_t h = 14695981039346656037ull;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        for (uint16_t v : {img.m_pBits[i].r, img.m_pBits[i].g, img.m_pBits[i].b, img.m_pBits[i].a})
            h = (h ^ v) * 1099511628211ull;
    return h;
}

TEST(Threshold, AdaptiveResultsStayAsFirstMade)
{
    // Pictures whose bounds come from an enlargement on both axes, from the small-picture resize (long side up to
    // the working copy's) and from a one-pixel short side; a threshold and softness beyond the usual ranges.
    const struct
    {
        uint32_t nWidth, nHeight;
        int32_t nThreshold, nLevel, nSize;
        uint64_t nWant;
    } rgCases[] = {
        {300, 200, 50, 10, 20, 0xfb74b1bae465df26ull},
        {257, 311, 30, 0, 5, 0x9fef030f54435195ull},
        {90, 60, 45, 20, 30, 0xb348481ca0242bceull},
        {300, 1, 50, 10, 5, 0x05bfb70ea923ee27ull},
        {300, 200, 40000, 3, 5, 0x2110d5ffa20c5a42ull},   // all black
        {300, 200, 70, 1000001, 5, 0x3c7f7726032cdfd1ull}, // a ramp over the whole range: the grey itself
        {300, 200, 70, 1000000, 5, 0x3c7f7726032cdfd1ull},
        {300, 200, 70, -1000, 5, 0x2110d5ffa20c5a42ull},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nWidth << " x " << c.nHeight << " " << c.nThreshold << "/" << c.nLevel);
        // Smooth shapes under noise, so the local bounds vary across the picture.
        auto src = TestImages::Noise16(c.nWidth, c.nHeight, 17, /*bNoisyAlpha=*/true);
        for (uint32_t y = 0; y < c.nHeight; y++)
            for (uint32_t x = 0; x < c.nWidth; x++)
            {
                CPixel16& px = *src->GetBuffer(int(x), int(y));
                const int nShape = (x * x / 7 + y * 3) % 40000;
                px.g = static_cast<uint16_t>(nShape + px.g % 20000);
            }
        CHalvicImage16 dst;
        CThreshold alg;
        const PARAM rec = Record(CThreshold::METHOD_ADAPTIVE, c.nThreshold, c.nLevel, c.nSize);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(PixelHash(dst), c.nWant);
    }
}

// Asks the worker to abort as the first strip ends.
using CAbortingThreshold = FilterTestKit::CAbortAfterStrip<CThreshold>;

TEST(Threshold, AnAbortedRampLeavesNoRowUnwritten)
{
    // The ramp methods fill a separate destination row by row without copying the source first: after an abort
    // every pixel is either its black-or-white value or the source pixel, never what the destination held.
    auto src = TestImages::Noise16(1200, 800, 23, /*bNoisyAlpha=*/true);
    for (int32_t nMethod : {CThreshold::METHOD_FIXED, CThreshold::METHOD_ADAPTIVE})
    {
        SCOPED_TRACE(nMethod);
        CHalvicImage16 whole;
        CThreshold plain;
        const PARAM rec = Record(nMethod, 50, 0);
        ASSERT_TRUE(RunDirect(plain, src.get(), &whole, &rec));
        CTestAlgorithmWorker worker(/*nHelpers=*/2);
        ASSERT_TRUE(worker.Started());
        CAbortingThreshold alg;
        CHalvicImage16 dst;
        ASSERT_TRUE(dst.Create(1200, 800));
        std::memset(static_cast<void*>(dst.m_pBits), 0x5A, dst.m_nbyteSize);
        PARAM runRec = rec;
        ASSERT_TRUE(worker.Run(alg, src.get(), &dst, &runRec));
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_TRUE(dst.m_pBits[i] == whole.m_pBits[i] || dst.m_pBits[i] == src->m_pBits[i]) << "pixel " << i;
    }
}

TEST(Threshold, HalftoneCellsHoldTheirLevelInPatternOrder)
{
    static const int DOT[4][4] = {{13, 8, 12, 16}, {9, 4, 3, 7}, {5, 1, 2, 11}, {14, 10, 6, 15}};
    for (int v : {0, 14, 15, 40, 100, 128, 200, 240, 255})
    {
        SCOPED_TRACE(v);
        const uint16_t nGrey = g_sRGB[v];
        const int nEncoded = g_sRGBTab[nGrey];
        auto src = TestImages::Flat16(96, 64, CPixel16(nGrey, nGrey, nGrey));
        CHalvicImage16 dst;
        CThreshold alg;
        const PARAM rec = Record(CThreshold::METHOD_HALFTONE, 0, 0);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        int nTotal = 0;
        for (int cy = 0; cy < 16; cy++)
            for (int cx = 0; cx < 24; cx++)
            {
                int nWhite = 0;
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 4; dx++)
                    {
                        const CPixel16 p = dst.GetPixel(cx * 4 + dx, cy * 4 + dy);
                        ASSERT_TRUE(p.r == p.g && p.g == p.b && (p.r == 0 || p.r == 65535));
                        nWhite += p.r == 65535;
                    }
                // The white pixels of a cell are exactly the first nWhite of the pattern.
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 4; dx++)
                        ASSERT_EQ(dst.GetPixel(cx * 4 + dx, cy * 4 + dy).r == 65535, DOT[dy][dx] <= nWhite)
                            << "cell " << cx << "," << cy;
                nTotal += nWhite;
            }
        // The diffused cell error carries the remainder of v / 15 on average; truncated shares lose a little.
        const double dMean = nTotal / (16.0 * 24.0);
        EXPECT_NEAR(dMean, std::min(16.0, nEncoded / 15.0), 0.25);
    }
}

TEST(Threshold, ErrorDiffusionKeepsTheMeanGreyAndTheAlpha)
{
    for (uint16_t nGrey : {2000, 12000, 32768, 50000, 64000})
    {
        SCOPED_TRACE(nGrey);
        auto src = TestImages::Flat16(200, 150, CPixel16(nGrey, nGrey, nGrey, 777));
        CHalvicImage16 dst;
        CThreshold alg;
        alg.m_uSeed = 17;
        const PARAM rec = Record(CThreshold::METHOD_DIFFUSE, 0, 0);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        double dSum = 0;
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        {
            const CPixel16 p = dst.m_pBits[i];
            ASSERT_TRUE(p.r == p.g && p.g == p.b && (p.r == 0 || p.r == 65535) && p.a == 777);
            dSum += p.r;
        }
        EXPECT_NEAR(dSum / dst.m_nTotalPixel, nGrey, 0.02 * 65535);
    }
    // The same seed repeats the run.
    auto ramp = TestImages::Ramp16(120, 80);
    CHalvicImage16 a, b;
    CThreshold first, second;
    first.m_uSeed = second.m_uSeed = 5;
    const PARAM rec = Record(CThreshold::METHOD_DIFFUSE, 0, 0);
    ASSERT_TRUE(RunDirect(first, ramp.get(), &a, &rec));
    ASSERT_TRUE(RunDirect(second, ramp.get(), &b, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
}

TEST(Threshold, WorksInPlace)
{
    auto src = TestImages::Ramp16(50, 40);
    for (int32_t nMethod : {0, 1, 2, 3})
    {
        SCOPED_TRACE(nMethod);
        auto inPlace = TestImages::Ramp16(50, 40);
        CHalvicImage16 dst;
        CThreshold a, b;
        a.m_uSeed = b.m_uSeed = 3;
        const PARAM rec = Record(nMethod, 40, 5);
        ASSERT_TRUE(RunDirect(a, src.get(), &dst, &rec));
        ASSERT_TRUE(RunDirect(b, inPlace.get(), inPlace.get(), &rec));
        EXPECT_TRUE(TestImages::ImagesNear(*inPlace, dst, 0));
    }
}

TEST(Threshold, StripsGiveTheOneTaskResult)
{
    auto src = TestImages::Noise16(1200, 800, 21, /*bNoisyAlpha=*/true);
    for (int32_t nMethod : {0, 1, 2, 3})
    {
        SCOPED_TRACE(nMethod);
        PARAM rec = Record(nMethod, 45, 20, 30);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
            [] {
                auto p = std::make_unique<CThreshold>();
                p->m_uSeed = 9;
                return p;
            },
            *src, &rec));
    }
}

TEST(Threshold, RecordReplaysFromItsBytes)
{
    // Step 24 as first stored: size 20, method 0, threshold 60, softness 15, window 5.
    std::vector<uint8_t> rg;
    PutU16(rg, 20);
    PutU16(rg, 0);
    PutI32(rg, 0);
    PutI32(rg, 60);
    PutI32(rg, 15);
    PutI32(rg, 5);
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    auto src = TestImages::Ramp16(64, 48);
    CHalvicImage16 a, b;
    CThreshold alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &a, &replayed));
    const PARAM direct = Record(0, 60, 15, 5);
    ASSERT_TRUE(RunDirect(alg, src.get(), &b, &direct));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    // Defaults: method 0, threshold 30, softness 0, window 5.
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 20);
    EXPECT_EQ(defaults.m_nMethod, 0);
    EXPECT_EQ(defaults.m_nThreshold, 30);
    EXPECT_EQ(defaults.m_nLevel, 0);
    EXPECT_EQ(defaults.m_nSize, 5);
}

TEST(Threshold, HostileRecordsFailOrGiveADefinedResult)
{
    const PARAM valid = Record(1, 50, 10, 20);
    const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                              {{"method", 4, HostileRecords::I32},
                                               {"threshold", 8, HostileRecords::I32},
                                               {"level", 12, HostileRecords::I32},
                                               {"size", 16, HostileRecords::I32}});
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {33, 21}, {1, 70000}})
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto src = TestImages::Noise16(w, h, 6);
        // The very tall strip takes every fifth case, to keep the test short.
        std::vector<HostileRecords::CASE> rgRun;
        for (size_t i = 0; i < rgCases.size(); i += h > 1000 ? 5 : 1)
            rgRun.push_back(rgCases[i]);
        for (int32_t nMethod : {0, 1, 2, 3})
            ExpectHostileCasesSafe(rgRun, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                PARAM param;
                if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                    return false;
                if (c.szName.rfind("method", 0) != 0)
                    param.m_nMethod = nMethod;
                CThreshold alg;
                return RunDirect(alg, src.get(), &dst, &param);
            });
    }
}

TEST(Threshold, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CThreshold>();
}
} // namespace
