// Block-matching noise reduction: what strength and mode give, small pictures, flat pictures, hand-checked edge maps
// and edge-directed smoothing, the half-size planes, which pixels the block pass writes, the noise it removes, the
// wavefront schedule against a single top-down sweep and against every helper count, abort, and the 20-byte record.
#include "Src/Algorithm/Filters/Noise/NoiseReduction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Src/Algorithm/Framework/AlgorithmThread.h"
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
using PARAM = CNoiseReduction::_PARAM_;

// The modes with distinct geometry: 0 (margin 2), 1 (any other value: margin 1), 2 (margin 2, half-size search).
constexpr uint8_t MODES[] = {0, 1, 2};

PARAM Record(int32_t nAmount, bool bCleanColor, bool bSkipLuma, uint8_t nMode)
{
    PARAM p;
    p.m_nAmount = nAmount;
    p.m_bCleanColor = bCleanColor ? 1 : 0;
    p.m_bSkipLuma = bSkipLuma ? 1 : 0;
    p.m_nMode = nMode;
    return p;
}

bool Reduce(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CNoiseReduction alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// What the reducer gives a picture whose luminance it leaves: the YUV round trip.
std::unique_ptr<CHalvicImage16> RoundTrip(const CHalvicImage16& src)
{
    auto out = std::make_unique<CHalvicImage16>();
    out->DuplicateFrom(&src);
    out->ToYUV();
    out->ToRGB();
    return out;
}

TEST(NoiseReductionBM, StrengthGivesMatchesColourWindowAndEdgeShare)
{
    const struct
    {
        int nAmount;
        int nMatches, nColorRadius, nColorTolerance, nEdgeStrength;
    } cases[] = {
        {90, 10, 9, 15600, 94}, // the skin smoothing's strength
        {0, 1, 3, 3000, 40},
        {9, 1, 3, 4260, 45},
        {10, 2, 3, 4400, 46},
        {100, 11, 9, 17000, 100},
        {199, 20, 16, 30860, 159},
        // Outside 0..199 the nearest end: never more matches than the list holds.
        {200, 20, 16, 30860, 159},
        {500, 20, 16, 30860, 159},
        {INT_MAX, 20, 16, 30860, 159},
        {-15, 1, 3, 3000, 40},
        {INT_MIN, 1, 3, 3000, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nAmount);
        const auto s = CNoiseReduction::DecideStrength(c.nAmount);
        EXPECT_EQ(s.nMatches, c.nMatches);
        EXPECT_EQ(s.nColorRadius, c.nColorRadius);
        EXPECT_EQ(s.nColorTolerance, c.nColorTolerance);
        EXPECT_EQ(s.nEdgeStrength, c.nEdgeStrength);
        EXPECT_LE(s.nMatches, CNoiseReduction::MATCHES_MAX);
    }
}

TEST(NoiseReductionBM, ModeGivesTheBlockGeometry)
{
    const struct
    {
        uint8_t nMode;
        int nMargin, nSearchRadius, nMinDistance;
        bool bHalfSize;
    } cases[] = {
        {0, 2, 3, 1, false}, {2, 2, 2, 0, true}, {1, 1, 4, 1, false}, {3, 1, 4, 1, false}, {255, 1, 4, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.nMode));
        const auto b = CNoiseReduction::DecideBlocks(c.nMode);
        EXPECT_EQ(b.nMargin, c.nMargin);
        EXPECT_EQ(b.nSearchRadius, c.nSearchRadius);
        EXPECT_EQ(b.nMinDistance, c.nMinDistance);
        EXPECT_EQ(b.bHalfSize, c.bHalfSize);
    }
}

TEST(NoiseReductionBM, PicturesBelow256OnBothSidesComeBackUnchanged)
{
    for (const auto& size : {std::pair<uint32_t, uint32_t>{255, 255}, {255, 40}, {12, 200}})
    {
        SCOPED_TRACE(::testing::Message() << size.first << " x " << size.second);
        auto src = TestImages::Noise16(size.first, size.second, 3, /*bNoisyAlpha=*/true);
        CHalvicImage16 dst;
        ASSERT_TRUE(Reduce(src.get(), &dst, Record(90, true, false, 1)));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    }
    // One side of 256 is enough to be filtered.
    auto wide = TestImages::Noise16(256, 40, 3);
    CHalvicImage16 dst;
    ASSERT_TRUE(Reduce(wide.get(), &dst, Record(90, false, false, 1)));
    EXPECT_FALSE(TestImages::ImagesNear(dst, *RoundTrip(*wide), 1000));
}

TEST(NoiseReductionBM, FlatPictureStaysFlat)
{
    const CPixel16 colour(41000, 23000, 12000, 30000);
    auto src = TestImages::Flat16(300, 260, colour);
    auto want = RoundTrip(*src);
    for (uint8_t nMode : MODES)
    {
        SCOPED_TRACE(int(nMode));
        CHalvicImage16 dst;
        ASSERT_TRUE(Reduce(src.get(), &dst, Record(90, true, false, nMode)));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *want, 0));
    }
}

// A work image whose Y slots hold rgLuma (row by row, nWidth a row) and whose alpha is 65535, with m_LumaChannel
// taken from it, as DoAlgorithm sets them up before BuildEdge.
void SetLuminance(CNoiseReduction& alg, const std::vector<uint16_t>& rgLuma, int nWidth)
{
    const int nHeight = static_cast<int>(rgLuma.size()) / nWidth;
    ASSERT_TRUE(alg.m_WorkImage.Create(nWidth, nHeight));
    for (int i = 0; i < nWidth * nHeight; i++)
        alg.m_WorkImage.m_pBits[i] = CPixel16(rgLuma[i], 32768, 32768, 65535);
    ASSERT_TRUE(alg.m_LumaChannel.DuplicateFrom(&alg.m_WorkImage, 2));
}

TEST(NoiseReductionBM, EdgeSmoothingAveragesAlongTheEdgeOnly)
{
    // A dark-to-bright step between columns 2 and 3; column 2 alternates 1300 / 700 down the rows.
    const std::vector<uint16_t> rgLuma = {
        1000, 1000, 1300, 5000, 5000, 5000, //
        1000, 1000, 700,  5000, 5000, 5000, //
        1000, 1000, 1300, 5000, 5000, 5000, //
        1000, 1000, 700,  5000, 5000, 5000, //
        1000, 1000, 1300, 5000, 5000, 5000,
    };
    CNoiseReduction alg;
    SetLuminance(alg, rgLuma, 6);
    ASSERT_TRUE(alg.BuildEdge());
    // (2, 2): left and right differ most (3000 against 15000), so it averages with the pixels above and below:
    // (1300 + 700 + 700) / 3.
    EXPECT_EQ(alg.m_EdgeMap.Get(2, 2), 12000);
    EXPECT_EQ(alg.m_LumaChannel.Get(2, 2), 900);
    EXPECT_EQ(alg.m_WorkImage.GetPixel(2, 2).r, 900);
    EXPECT_EQ(alg.m_WorkImage.GetPixel(2, 2).a, 12000);
    // (3, 2), across the step: 700 + 1300 + 700 against 15000; it averages with the 5000s above and below, never
    // with the dark side.
    EXPECT_EQ(alg.m_EdgeMap.Get(3, 2), 12300);
    EXPECT_EQ(alg.m_LumaChannel.Get(3, 2), 5000);
    // (1, 2): a weak edge of 300 against the alternating column, averaged with its own column of 1000s.
    EXPECT_EQ(alg.m_EdgeMap.Get(1, 2), 300);
    EXPECT_EQ(alg.m_LumaChannel.Get(1, 2), 1000);
    // The one-pixel border keeps its luminance, edge 0 in the map and the source alpha in the work image.
    for (int x = 0; x < 6; x++)
    {
        EXPECT_EQ(alg.m_LumaChannel.Get(x, 0), rgLuma[x]);
        EXPECT_EQ(alg.m_EdgeMap.Get(x, 4), 0);
        EXPECT_EQ(alg.m_WorkImage.GetPixel(x, 0).a, 65535);
    }
    EXPECT_EQ(alg.m_LumaChannel.Get(5, 2), 5000);
    EXPECT_EQ(alg.m_EdgeMap.Get(0, 2), 0);
}

TEST(NoiseReductionBM, EdgeSmoothingLeavesOutNeighboursWhoseEdgeCrosses)
{
    // A bright dot on grey: the dot has no edge (direction 1, across), and its left and right neighbours see an
    // up-and-down edge, the crossing direction, so it keeps its value.
    std::vector<uint16_t> rgLuma(5 * 5, 1000);
    rgLuma[2 * 5 + 2] = 4000;
    CNoiseReduction alg;
    SetLuminance(alg, rgLuma, 5);
    ASSERT_TRUE(alg.BuildEdge());
    EXPECT_EQ(alg.m_EdgeMap.Get(2, 2), 0);
    EXPECT_EQ(alg.m_LumaChannel.Get(2, 2), 4000);
    EXPECT_EQ(alg.m_EdgeMap.Get(1, 2), 3000);
    EXPECT_EQ(alg.m_LumaChannel.Get(1, 2), 1000);
}

TEST(NoiseReductionBM, HalfSizePlanesAverageTwoByTwo)
{
    CChannel16 ch;
    ASSERT_TRUE(ch.Create(5, 3));
    const uint16_t rg[] = {1, 2, 3, 4, 100, 5, 7, 65535, 65535, 100, 9, 9, 9, 9, 9};
    std::copy(std::begin(rg), std::end(rg), ch.m_pBits);
    ASSERT_TRUE(CNoiseReduction::PrepareSmall2(&ch));
    ASSERT_EQ(ch.m_nWidth, 2u);
    ASSERT_EQ(ch.m_nHeight, 1u);
    EXPECT_EQ(ch.Get(0, 0), (1 + 2 + 5 + 7) >> 2);
    EXPECT_EQ(ch.Get(1, 0), (3 + 4 + 65535 + 65535) >> 2);
    CChannel16 line;
    ASSERT_TRUE(line.Create(8, 1));
    ASSERT_TRUE(CNoiseReduction::PrepareSmall2(&line));
    EXPECT_EQ(line.m_pBits, nullptr) << "a picture one row high has no half-size plane";
}

TEST(NoiseReductionBM, BlockPassWritesOnlyInsideTheLastBlocks)
{
    auto src = TestImages::Noise16(300, 262, 21);
    const int W = 300, H = 262;
    for (uint8_t nMode : MODES)
    {
        SCOPED_TRACE(int(nMode));
        CHalvicImage16 filtered, edgesOnly;
        ASSERT_TRUE(Reduce(src.get(), &filtered, Record(90, false, false, nMode)));
        ASSERT_TRUE(Reduce(src.get(), &edgesOnly, Record(90, false, true, nMode)));
        // Blocks start at 0, c, 2c, ... below W - 5 (H - 5) and write their squares from M to 4 - M.
        const auto geometry = CNoiseReduction::DecideBlocks(nMode);
        const int M = geometry.nMargin, c = 5 - 2 * M;
        const int nLastX = (W - 6) / c * c + 4 - M, nLastY = (H - 6) / c * c + 4 - M;
        if (nMode != 1)
        {
            EXPECT_EQ(nLastX, W - 4);
            EXPECT_EQ(nLastY, H - 4);
        }
        int nInside = 0, nChanged = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                const bool bInside = x >= M && x <= nLastX && y >= M && y <= nLastY;
                const bool bSame = filtered.GetPixel(x, y) == edgesOnly.GetPixel(x, y);
                if (!bInside)
                {
                    ASSERT_TRUE(bSame) << x << ", " << y;
                }
                nInside += bInside ? 1 : 0;
                nChanged += bInside && !bSame ? 1 : 0;
            }
        EXPECT_GT(nChanged, nInside * 9 / 10);
    }
}

TEST(NoiseReductionBM, BlockPassRemovesLuminanceNoise)
{
    auto clean = Scene(320, 256);
    auto noisy = WithNoise(*clean, 1500, 7, /*bGrey=*/true);
    const double dBefore = YuvRms(*noisy, *clean, 2);
    for (uint8_t nMode : MODES)
    {
        SCOPED_TRACE(int(nMode));
        CHalvicImage16 filtered, edgesOnly;
        ASSERT_TRUE(Reduce(noisy.get(), &filtered, Record(90, false, false, nMode)));
        ASSERT_TRUE(Reduce(noisy.get(), &edgesOnly, Record(90, false, true, nMode)));
        const double dAfter = YuvRms(filtered, *clean, 2), dEdgesOnly = YuvRms(edgesOnly, *clean, 2);
        // Measured: the edge smoothing alone leaves 0.65 of the error, the block pass 0.36 (mode 1) to 0.43 (mode 2).
        EXPECT_LT(dEdgesOnly, 0.75 * dBefore);
        EXPECT_LT(dAfter, 0.5 * dBefore) << dBefore << " -> " << dAfter;
        // The chroma is left to the colour pass (up to the rounding of the YUV round trip).
        EXPECT_NEAR(YuvRms(filtered, *clean, 1), YuvRms(*noisy, *clean, 1), 4.0);
    }
    CHalvicImage16 both;
    ASSERT_TRUE(Reduce(noisy.get(), &both, Record(90, true, false, 1)));
    auto colourNoise = WithNoise(*clean, 1500, 8, /*bGrey=*/false);
    ASSERT_TRUE(Reduce(colourNoise.get(), &both, Record(90, true, false, 1)));
    EXPECT_LT(YuvRms(both, *clean, 1), 0.6 * YuvRms(*colourNoise, *clean, 1));
}

// The single top-down sweep of the block pass written out plainly: every block in row-major order on one thread,
// then the work image's V, U and Y put into a copy of the source and turned back into RGB.
std::unique_ptr<CHalvicImage16> SingleSweep(const CHalvicImage16& src, const PARAM& rec)
{
    CNoiseReduction alg;
    const auto strength = CNoiseReduction::DecideStrength(rec.m_nAmount);
    const auto blocks = CNoiseReduction::DecideBlocks(rec.m_nMode);
    alg.m_nMatches = strength.nMatches;
    alg.m_nEdgeStrength = strength.nEdgeStrength;
    alg.m_nMargin = blocks.nMargin;
    alg.m_nSearchRadius = blocks.nSearchRadius;
    alg.m_nMinDistance = blocks.nMinDistance;
    alg.m_bHalfSize = blocks.bHalfSize;
    alg.m_WorkImage.DuplicateFrom(&src);
    alg.m_WorkImage.ToYUV();
    EXPECT_TRUE(alg.m_LumaChannel.DuplicateFrom(&alg.m_WorkImage, 2) && alg.BuildEdge() && alg.PrepareSmallSrc());
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    const int c = 5 - 2 * blocks.nMargin;
    for (int y = 0; y < H - 5; y += c)
        for (int x = 0; x < W - 5; x += c)
            alg.ProcessBlock(x, y);
    auto out = std::make_unique<CHalvicImage16>();
    out->DuplicateFrom(&src);
    for (uint32_t i = 0; i < out->m_nTotalPixel; i++)
    {
        out->m_pBits[i].b = alg.m_WorkImage.m_pBits[i].b;
        out->m_pBits[i].g = alg.m_WorkImage.m_pBits[i].g;
        out->m_pBits[i].r = alg.m_WorkImage.m_pBits[i].r;
    }
    out->ToRGB();
    return out;
}

// Holds back every third block row before it starts, so the rows of the wavefront run at uneven distances.
class CUnevenRows : public CNoiseReduction
{
public:
    bool ProcessRows(int nFrom, int nTo) override
    {
        if (nFrom % 3 == 0)
            for (int i = 0; i < 300; i++)
                std::this_thread::yield();
        return CNoiseReduction::ProcessRows(nFrom, nTo);
    }
};

TEST(NoiseReductionBM, WavefrontGivesTheSingleSweepResult)
{
    // Every block row is a strip of its own, so even a small picture runs on all helpers at once.
    auto noisy = WithNoise(*Scene(300, 270), 2500, 5, /*bGrey=*/false);
    for (uint8_t nMode : MODES)
    {
        SCOPED_TRACE(int(nMode));
        const PARAM rec = Record(90, false, false, nMode);
        auto want = SingleSweep(*noisy, rec);
        for (int nHelpers : {0, 1, 8})
        {
            SCOPED_TRACE(nHelpers);
            CTestAlgorithmWorker worker(nHelpers);
            ASSERT_TRUE(worker.Started());
            CUnevenRows alg;
            CHalvicImage16 dst;
            PARAM param = rec;
            ASSERT_TRUE(worker.Run(alg, noisy.get(), &dst, &param));
            EXPECT_TRUE(TestImages::ImagesNear(dst, *want, 0));
        }
    }
}

TEST(NoiseReductionBM, StripsGiveTheOneTaskResult)
{
    // The colour pass's strips too: it splits only pictures of 900 000 pixels and more.
    auto noisy = WithNoise(*Scene(1200, 760), 1500, 12, /*bGrey=*/false);
    PARAM rec = Record(90, true, false, 1);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CNoiseReduction>(); },
                                                           *noisy, &rec));
}

TEST(NoiseReductionBM, RunsInPlace)
{
    auto noisy = WithNoise(*Scene(280, 200), 1500, 3, /*bGrey=*/false);
    CHalvicImage16 apart, inPlace;
    const PARAM rec = Record(90, true, false, 1);
    ASSERT_TRUE(Reduce(noisy.get(), &apart, rec));
    inPlace.DuplicateFrom(noisy.get());
    ASSERT_TRUE(Reduce(&inPlace, &inPlace, rec));
    EXPECT_TRUE(TestImages::ImagesNear(inPlace, apart, 0));
}

// Asks the worker to abort as the first block row ends.
using CAbortingReduction = FilterTestKit::CAbortAfterStrip<CNoiseReduction>;

TEST(NoiseReductionBM, AbortHandsBackAnRgbPicture)
{
    // A noisy picture: after the abort some block rows are filtered and the rest are not, and the whole is RGB.
    auto noisy = WithNoise(*Scene(300, 280), 2500, 6, /*bGrey=*/true);
    CHalvicImage16 edgesOnly, full;
    ASSERT_TRUE(Reduce(noisy.get(), &edgesOnly, Record(90, false, true, 1)));
    ASSERT_TRUE(Reduce(noisy.get(), &full, Record(90, false, false, 1)));
    for (int nHelpers : {0, 4})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_TRUE(worker.Started());
        CAbortingReduction alg;
        PARAM rec = Record(90, false, false, 1);
        CHalvicImage16 dst;
        ASSERT_TRUE(worker.Run(alg, noisy.get(), &dst, &rec));
        // The first block row (rows 1..3) is as the full run has it; further down the picture stays as the edge
        // smoothing left it.
        int nLikeFull = 0, nLikeEdges = 0;
        for (uint32_t y = 1; y <= 3; y++)
            for (uint32_t x = 0; x < dst.m_nWidth; x++)
                nLikeFull += dst.GetPixel(x, y) == full.GetPixel(x, y) ? 1 : 0;
        for (uint32_t y = 200; y < dst.m_nHeight; y++)
            for (uint32_t x = 0; x < dst.m_nWidth; x++)
                nLikeEdges += dst.GetPixel(x, y) == edgesOnly.GetPixel(x, y) ? 1 : 0;
        EXPECT_EQ(nLikeFull, 3 * 300);
        EXPECT_EQ(nLikeEdges, 80 * 300);
    }
}

TEST(NoiseReductionBM, RecordReplaysFromItsBytes)
{
    // Strength 90, colour pass on, block pass kept, mode 1.
    std::vector<uint8_t> rg;
    PutU16(rg, 20);
    PutU16(rg, 0);
    PutI32(rg, 90);
    PutI32(rg, 1);
    PutI32(rg, 0);
    rg.push_back(1);
    rg.insert(rg.end(), 3, 0);
    ASSERT_EQ(rg.size(), 20u);
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    auto src = WithNoise(*Scene(270, 60), 1500, 2, /*bGrey=*/false);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Reduce(src.get(), &a, replayed));
    ASSERT_TRUE(Reduce(src.get(), &b, Record(90, true, false, 1)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    // The record's defaults: size 20, everything else 0.
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 20);
    EXPECT_EQ(defaults.m_nAmount | defaults.m_bCleanColor | defaults.m_bSkipLuma | defaults.m_nMode, 0);
}

TEST(NoiseReductionBM, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(260, 12, 6);
    const PARAM rec = Record(90, true, false, 1);
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"strength", 4, HostileRecords::I32},
                                                 {"clean colour", 8, HostileRecords::I32},
                                                 {"skip luma", 12, HostileRecords::I32},
                                                 {"mode", 16, HostileRecords::U8}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               PARAM param;
                               if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                                   return false;
                               return Reduce(src.get(), &dst, param);
                           });
    // Strength 500 is run as 199.
    CHalvicImage16 a, b;
    ASSERT_TRUE(Reduce(src.get(), &a, Record(500, true, false, 1)));
    ASSERT_TRUE(Reduce(src.get(), &b, Record(199, true, false, 1)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
}

TEST(NoiseReductionBM, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CNoiseReduction>();
}
} // namespace
