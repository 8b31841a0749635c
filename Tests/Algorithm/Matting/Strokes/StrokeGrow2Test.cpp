// Stroke growing with a learned classifier: the fall-back below 1000 training pixels, the batch and sample-scale
// rules, sample labelling, guided growth and band, the verdict and masks on separable and on noise images, and the
// passes in bands of the helper pool against the training pairs as first gathered and against one thread.
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Algorithm/Matting/Strokes/StrokeTestUtil.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
class StrokeGrow2 : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitImageCore(); }
    void SetUp() override { std::srand(12345); }
};

std::shared_ptr<CChannel8> NewChannel()
{
    return std::make_shared<CChannel8>();
}

// A sample of w x h cells with every colour and classifier output given, labels all unknown, no steps.
void SetSample(CStrokeGrow2& g, int w, int h, uint8_t nNN)
{
    g.m_SmallBmp.Create(uint32_t(w), uint32_t(h));
    std::fill(g.m_SmallBmp.m_pBits, g.m_SmallBmp.m_pBits + g.m_SmallBmp.m_nTotalPixel, CPixel8(50, 50, 50, nNN));
    g.m_SmallTrimap.Create(uint32_t(w), uint32_t(h));
    std::fill(g.m_SmallTrimap.m_pBits, g.m_SmallTrimap.m_pBits + g.m_SmallTrimap.m_nbyteSize, SMALL_UNKNOWN);
    g.BuildDifMap();
}
} // namespace

TEST_F(StrokeGrow2, BelowAThousandStrokePixelsFallsBack)
{
    struct CASE
    {
        int nStrokePixels;
        int nVerdict; // -1: fell back
    };
    const CASE rgCases[] = {{999, -1}, {1000, 0}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nStrokePixels);
        const int w = 64, h = 48;
        auto pImage = TestImages::Noise16(w, h, 3);
        std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(w, h, 0));
        // Strokes on the image border never count.
        for (int x = 0; x < w; ++x)
            pStroke->Set(x, 0, STROKE_IN);
        int n = 0;
        for (int y = 1; y < h - 1 && n < c.nStrokePixels; ++y)
            for (int x = 1; x < w - 1 && n < c.nStrokePixels; ++x, ++n)
                pStroke->Set(x, y, (n % 2) ? STROKE_IN : STROKE_OUT);
        auto pIn = NewChannel(), pArea = NewChannel();
        CStrokeGrow2 g;
        ASSERT_TRUE(g.GrowStroke(pStroke, pIn, pArea, pImage.get()));
        if (c.nVerdict < 0)
        {
            EXPECT_EQ(g.IsSuitableForStrokeMatting(), -1);
            auto pInRef = NewChannel(), pAreaRef = NewChannel();
            CStrokeGrow ref;
            ASSERT_TRUE(ref.GrowStroke(pStroke, pInRef, pAreaRef, pImage.get()));
            EXPECT_TRUE(TestChannels::ChannelsNear(*pInRef, *pIn, 0));
            EXPECT_TRUE(TestChannels::ChannelsNear(*pAreaRef, *pArea, 0));
        }
        else
            EXPECT_NE(g.IsSuitableForStrokeMatting(), -1);
    }
}

TEST_F(StrokeGrow2, BatchesAtTheEndOfTheListOverlap)
{
    struct CASE
    {
        int i, n, nStart;
    };
    const CASE rgCases[] = {{0, 1000, 0},     {976, 1000, 976}, {984, 1000, 984}, {992, 1000, 984},
                            {1000, 1000, 0},  {1984, 1000, 984}, {99984, 1000, 984}, {48, 5000, 48}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(CStrokeGrow2::BatchStart(c.i, c.n), c.nStart);
    }
}

TEST_F(StrokeGrow2, SampleScaleTable)
{
    struct CASE
    {
        int nLong, nScale, nSampleLong;
    };
    const CASE rgCases[] = {{300, 1, 300}, {301, 2, 151}, {600, 2, 300}, {601, 2, 301}, {602, 3, 201},
                            {2408, 8, 301}, {5000, 8, 625}, {1, 1, 1}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nLong);
        const int s = CStrokeGrow2::SampleScale(c.nLong);
        EXPECT_EQ(s, c.nScale);
        EXPECT_EQ((c.nLong + s - 1) / s, c.nSampleLong);
    }
}

TEST_F(StrokeGrow2, SampleCellsNeedOneKindOfStrokeOnMoreThanHalf)
{
    // 301 x 4 pixels: scale 2, cells of 2 x 2 = 4 pixels (the last column's cells hold 2).
    auto pImage = TestImages::Flat16(301, 4, CPixel16(1000, 2000, 3000));
    CStrokeGrow2 g;
    g.m_pImage = pImage.get();
    g.m_pStroke = std::shared_ptr<CChannel8>(TestChannels::Flat8(301, 4, 0));
    g.m_NNMap.Create(301, 4);
    std::fill(g.m_NNMap.m_pBits, g.m_NNMap.m_pBits + g.m_NNMap.m_nbyteSize, uint8_t(100));
    auto set = [&](int x, int y, uint8_t v) { g.m_pStroke->Set(x, y, v); };
    // Cell 0: three in-strokes -> object. Cell 1: two in-strokes (not more than half) -> unknown. Cell 2: three
    // in-strokes and one out-stroke -> unknown. Cell 3: three out-strokes -> background.
    set(0, 0, 3), set(1, 0, 3), set(0, 1, 3);
    set(2, 0, 3), set(3, 0, 3);
    set(4, 0, 3), set(5, 0, 3), set(4, 1, 3), set(5, 1, 1);
    set(6, 0, 1), set(7, 0, 1), set(6, 1, 1);
    set(300, 0, 3), set(300, 1, 3);
    ASSERT_TRUE(g.CreateSmallSample());
    EXPECT_EQ(g.m_nScale, 2);
    EXPECT_EQ(g.m_SmallTrimap.m_nWidth, 151u);
    EXPECT_EQ(g.m_SmallTrimap.Get(0, 0), SMALL_OBJECT);
    EXPECT_EQ(g.m_SmallTrimap.Get(1, 0), SMALL_UNKNOWN);
    EXPECT_EQ(g.m_SmallTrimap.Get(2, 0), SMALL_UNKNOWN);
    EXPECT_EQ(g.m_SmallTrimap.Get(3, 0), SMALL_BACKGROUND);
    EXPECT_EQ(g.m_SmallTrimap.Get(150, 0), SMALL_OBJECT);
    EXPECT_EQ(g.m_SmallBmp.GetPixel(5, 1), CPixel8(g_sRGBTab[1000], g_sRGBTab[2000], g_sRGBTab[3000], 100));
}

TEST_F(StrokeGrow2, ReliableClassifierOverridesStrokeLabels)
{
    CStrokeGrow2 g;
    SetSample(g, 12, 10, 128);
    g.m_SmallTrimap.Set(5, 5, SMALL_OBJECT);
    g.m_SmallBmp.PutPixel(5, 5, CPixel8(50, 50, 50, 1));  // in-strokes, but the classifier says background
    g.m_SmallBmp.PutPixel(8, 5, CPixel8(50, 50, 50, 254)); // no strokes, the classifier says object
    g.m_nStrokeMatting = 1;
    ASSERT_TRUE(g.GrowSmall());
    // Both seeds spread over the uniform sample; the override decides which label each starts from.
    EXPECT_EQ(g.m_SmallTrimap.Get(5, 5), SMALL_BACKGROUND);
    EXPECT_EQ(g.m_SmallTrimap.Get(8, 5), SMALL_OBJECT);
    g.m_nStrokeMatting = 0;
    SetSample(g, 12, 10, 128);
    g.m_SmallTrimap.Set(5, 5, SMALL_OBJECT);
    g.m_SmallBmp.PutPixel(5, 5, CPixel8(50, 50, 50, 1));
    ASSERT_TRUE(g.GrowSmall());
    EXPECT_EQ(g.m_SmallTrimap.Get(5, 5), SMALL_OBJECT);
}

TEST_F(StrokeGrow2, UniformSampleSpreadsFromAllSeedsAndMeetsBetween)
{
    CStrokeGrow2 g;
    SetSample(g, 21, 5, 128);
    g.m_SmallTrimap.Set(3, 2, SMALL_OBJECT);
    g.m_SmallTrimap.Set(17, 2, SMALL_BACKGROUND);
    ASSERT_TRUE(g.GrowSmall());
    // One cell a pass from both seeds at once: the object takes columns up to 9, the background from 11; column 10,
    // reached by both in the same pass, goes to the seed listed first (the object's, earlier in scanning order).
    for (int x = 0; x < 21; ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(g.m_SmallTrimap.Get(x, 2), x <= 10 ? SMALL_OBJECT : SMALL_BACKGROUND);
    }
    EXPECT_EQ(g.m_SmallTrimap.Get(0, 0), SMALL_OBJECT);
    EXPECT_EQ(g.m_SmallTrimap.Get(20, 4), SMALL_BACKGROUND);
}

TEST_F(StrokeGrow2, NoLabelledInteriorCellGrowsNothing)
{
    CStrokeGrow2 g;
    SetSample(g, 10, 8, 128);
    g.m_SmallTrimap.Set(0, 0, SMALL_OBJECT); // a border cell is never a seed
    ASSERT_TRUE(g.GrowSmall());
    // Only the border pass labels anything: it works in place in scanning order, so the label runs along the border
    // cells, while the interior stays unknown.
    EXPECT_EQ(g.m_SmallTrimap.Get(1, 0), SMALL_OBJECT);
    EXPECT_EQ(g.m_SmallTrimap.Get(0, 1), SMALL_OBJECT);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 9; ++x)
            EXPECT_EQ(g.m_SmallTrimap.Get(x, y), SMALL_UNKNOWN);
}

TEST_F(StrokeGrow2, BandNarrowsWithClassifierContrast)
{
    struct CASE
    {
        uint8_t nInside, nOutside;
        int nBandCells; // cleared cells on the middle row
    };
    // Sample 80 wide: R = 2. Full contrast gives E = 1 (a band of 2 cells a border cell: E cells left, E - 1 right),
    // none gives E = 3.
    const CASE rgCases[] = {{250, 5, 3}, {128, 128, 7}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(int(c.nInside));
        CStrokeGrow2 g;
        SetSample(g, 80, 20, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x)
            {
                g.m_SmallTrimap.Set(x, y, x < 40 ? SMALL_OBJECT : SMALL_BACKGROUND);
                g.m_SmallBmp.PutPixel(x, y, CPixel8(0, 0, 0, x < 40 ? c.nInside : c.nOutside));
            }
        ASSERT_TRUE(g.GenerateSmallTrimap());
        int nCleared = 0;
        for (int x = 0; x < 80; ++x)
            nCleared += g.m_SmallTrimap.Get(x, 10) == SMALL_UNKNOWN;
        EXPECT_EQ(nCleared, c.nBandCells);
    }
}

TEST_F(StrokeGrow2, SeparableImageIsReliableAndGrowsToTheTruth)
{
    StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(320, 240, 5, true);
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow2 g;
    ASSERT_TRUE(g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get()));
    EXPECT_EQ(g.IsSuitableForStrokeMatting(), 1);
    // The classifier path ran (no fall-back): the sample exists and the classifier tells the sides apart.
    ASSERT_NE(g.m_SmallTrimap.m_pBits, nullptr);
    EXPECT_EQ(g.m_nScale, 2);
    EXPECT_GT(g.m_NNMap.Get(144, 120), 200);
    EXPECT_LT(g.m_NNMap.Get(20, 200), 50);
    const StrokeTestUtil::SCORE s = StrokeTestUtil::Score(*pIn, *pArea, *p.pTruth);
    EXPECT_GE(s.dIoU, 0.98);
    EXPECT_LT(s.dBandFraction, 0.2);
    // Outside the band both masks agree; inside it the in-mask is 0 and the area 255.
    for (uint32_t i = 0; i < pIn->m_nbyteSize; ++i)
        ASSERT_TRUE((pIn->m_pBits[i] == 255 && pArea->m_pBits[i] == 255) ||
                    (pIn->m_pBits[i] == 0 && pArea->m_pBits[i] == 0) ||
                    (pIn->m_pBits[i] == 0 && pArea->m_pBits[i] == 255));
}

TEST_F(StrokeGrow2, NoiseImageIsUnreliable)
{
    StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(200, 150, 9, false);
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow2 g;
    ASSERT_TRUE(g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get()));
    EXPECT_EQ(g.IsSuitableForStrokeMatting(), 0);
}

TEST_F(StrokeGrow2, RefusesMismatchedStrokeMap)
{
    auto pImage = TestImages::Flat16(30, 20, CPixel16(1, 2, 3));
    std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(31, 20, 3));
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow2 g;
    EXPECT_FALSE(g.GrowStroke(pStroke, pIn, pArea, pImage.get()));
    EXPECT_FALSE(g.GrowStroke(pStroke, pIn, pArea, nullptr));
    EXPECT_EQ(g.IsSuitableForStrokeMatting(), -1);
}

// A grower trained on a separable problem (about a megapixel by default, so that its classification splits into
// strips) and the map it classified on the calling thread alone, with no worker about.
struct TRAINED
{
    StrokeTestUtil::PROBLEM problem;
    CStrokeGrow2 grower;
    CChannel8 oneThread;

    bool Train(uint32_t w = 1200, uint32_t h = 800)
    {
        problem = StrokeTestUtil::Make(w, h, 5, true);
        grower.m_pImage = problem.pImage.get();
        grower.m_pStroke = problem.pStroke;
        return grower.TrainNN() && oneThread.DuplicateFrom(&grower.m_NNMap);
    }
    void ClearMap() { std::fill(grower.m_NNMap.m_pBits, grower.m_NNMap.m_pBits + grower.m_NNMap.m_nbyteSize, 0); }
};

TEST_F(StrokeGrow2, ClassificationOnTheHelperPoolEqualsOneThread)
{
    TRAINED t;
    ASSERT_TRUE(t.Train());
    ASSERT_GT(t.oneThread.Get(540, 400), 200) << "the object is classified";
    for (int nHelpers : {1, 4})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        t.ClearMap();
        ASSERT_TRUE(worker.RunFunction([&] { return t.grower.ClassifyRows(); }));
        EXPECT_TRUE(TestChannels::ChannelsNear(t.grower.m_NNMap, t.oneThread, 0));
        // Started on the calling thread (the page's), the strips use the pool as well.
        t.ClearMap();
        ASSERT_TRUE(t.grower.ClassifyRows());
        EXPECT_TRUE(TestChannels::ChannelsNear(t.grower.m_NNMap, t.oneThread, 0));
    }
}

namespace
{
// The training pairs as first gathered: each stroke pixel off the border in scanning order appended to the list,
// and the list shuffled with a generator seeded from the C library's generator.
std::vector<_TRAIN_PAIR_> ReferencePairs(const CHalvicImage16& image, const CChannel8& stroke)
{
    const int W = int(image.m_nWidth), H = int(image.m_nHeight);
    std::vector<_TRAIN_PAIR_> rgPairs;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x)
        {
            const uint8_t v = stroke.Get(x, y);
            if (v != STROKE_IN && v != STROKE_OUT)
                continue;
            _TRAIN_PAIR_ pair;
            CStrokeGrow2::GetPxVec(image.GetBuffer(x, y), W, pair.rgFeature);
            pair.nLabel = v == STROKE_IN ? 1 : 0;
            rgPairs.push_back(pair);
        }
    if (int(rgPairs.size()) < CStrokeGrow2::MIN_TRAIN_PAIRS)
        return {};
    std::mt19937 rng(static_cast<uint32_t>(std::rand()));
    std::shuffle(rgPairs.begin(), rgPairs.end(), rng);
    return rgPairs;
}
} // namespace

TEST_F(StrokeGrow2, TrainingPairsGatheredInBandsEqualTheScanOrderShuffled)
{
    // 1200 x 800 splits into bands; 60 x 40 holds fewer than MIN_TRAIN_PAIRS stroke pixels and gathers none.
    const struct
    {
        uint32_t w, h;
        bool bGathered; // false: too few stroke pixels
    } rgCases[] = {{1200, 800, true}, {60, 40, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.w);
        StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(c.w, c.h, 5, true);
        std::srand(77);
        const std::vector<_TRAIN_PAIR_> rgExpected = ReferencePairs(*p.pImage, *p.pStroke);
        for (int nThreads : {1, 4})
        {
            SCOPED_TRACE(nThreads);
            CThreadStripRunner runner(nThreads);
            CStrokeGrow2 g;
            g.m_pImage = p.pImage.get();
            g.m_pStroke = p.pStroke;
            std::vector<_TRAIN_PAIR_> rgPairs;
            std::srand(77);
            EXPECT_EQ(g.GatherTrainPairs(&rgPairs), c.bGathered);
            ASSERT_EQ(rgPairs.size(), rgExpected.size());
            EXPECT_TRUE(!c.bGathered || rgPairs.size() > size_t(CStrokeGrow2::MIN_TRAIN_PAIRS));
            for (size_t i = 0; i < rgPairs.size(); ++i)
            {
                ASSERT_EQ(rgPairs[i].nLabel, rgExpected[i].nLabel) << "pair " << i;
                ASSERT_EQ(0, std::memcmp(rgPairs[i].rgFeature, rgExpected[i].rgFeature, sizeof(rgPairs[i].rgFeature)))
                    << "pair " << i;
            }
            // The generator was drawn from exactly when the reference drew from it.
            std::srand(77);
            ReferencePairs(*p.pImage, *p.pStroke);
            const int nNext = std::rand();
            std::srand(77);
            g.GatherTrainPairs(&rgPairs);
            EXPECT_EQ(std::rand(), nNext);
        }
    }
}

TEST_F(StrokeGrow2, GrowthOnTheHelperPoolEqualsOneThread)
{
    // The whole growth at 1200 x 800 (sample, growth and enlarged masks) with and without helpers.
    StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(1200, 800, 3, true);
    CChannel8 inOne, areaOne;
    for (int nHelpers : {0, 8})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        auto pIn = NewChannel(), pArea = NewChannel();
        std::srand(3);
        ASSERT_TRUE(worker.RunFunction([&] {
            CStrokeGrow2 g;
            return g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get()) && g.IsSuitableForStrokeMatting() == 1;
        }));
        if (nHelpers == 0)
        {
            inOne.DuplicateFrom(pIn.get());
            areaOne.DuplicateFrom(pArea.get());
            continue;
        }
        EXPECT_TRUE(TestChannels::ChannelsNear(inOne, *pIn, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(areaOne, *pArea, 0));
    }
}

TEST_F(StrokeGrow2, AbortStopsTheClassificationBeforeItsNextRow)
{
    // A picture of several strips (the pool skips the strips not started) and one of a single strip (the strip itself
    // stops before its next row).
    const struct
    {
        uint32_t w, h;
        int nHelpers;
    } rgCases[] = {{1200, 800, 0}, {1200, 800, 4}, {320, 240, 0}, {320, 240, 4}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", helpers " << c.nHelpers);
        TRAINED t;
        ASSERT_TRUE(t.Train(c.w, c.h));
        CTestAlgorithmWorker worker(c.nHelpers);
        t.ClearMap();
        // The job is aborted before the classification starts: it fails and classifies no row.
        EXPECT_FALSE(worker.RunFunction([&] {
            CAlgorithmThread::Current()->Abort();
            return t.grower.ClassifyRows();
        }));
        EXPECT_TRUE(TestChannels::ChannelsNear(t.grower.m_NNMap, *TestChannels::Flat8(c.w, c.h, 0), 0));
    }
}
