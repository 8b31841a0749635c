// Stroke growing by colour difference: labels of the strokes, full and reduced working size, the band along the
// grown border and its radius table, the fast passes and band against their literal forms, and the growth over
// segments.
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Tests/Algorithm/Matting/Strokes/StrokeTestUtil.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
class StrokeGrow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitImageCore(); }
};

std::shared_ptr<CChannel8> NewChannel()
{
    return std::make_shared<CChannel8>();
}

// The passes as first written: every pass scans the whole map for its start list.
void ReferenceGrow(CStrokeGrow& g)
{
    const uint32_t W = g.m_LabelMap.m_nWidth, H = g.m_LabelMap.m_nHeight;
    uint8_t* pLabel = g.m_LabelMap.m_pBits;
    for (int T = 4; T <= 260; T += 4)
    {
        g.InitLookupTable(T);
        std::deque<uint32_t> queue(g.m_GrowQueue.begin(), g.m_GrowQueue.end());
        while (!queue.empty())
        {
            const uint32_t o = queue.front();
            queue.pop_front();
            if (pLabel[o] != 0)
                continue;
            const uint32_t x = o % W, y = o / W;
            for (uint32_t n : {o - W, o + W, o - 1, o + 1})
                if (pLabel[n] != 0)
                {
                    pLabel[o] = pLabel[n];
                    break;
                }
            const CPixel8 d = g.m_DifMap.m_pBits[o];
            if (y < H - 2 && pLabel[o + W] == 0 && d.r < T)
                queue.push_back(o + W);
            if (y > 1 && pLabel[o - W] == 0 && d.a < T)
                queue.push_back(o - W);
            if (x < W - 2 && pLabel[o + 1] == 0 && d.b < T)
                queue.push_back(o + 1);
            if (x > 1 && pLabel[o - 1] == 0 && d.g < T)
                queue.push_back(o - 1);
        }
    }
}

// A difference map whose steps are symmetric (the right step of a pixel is the left step of its neighbour), from
// seeded noise on a coarse grid so that the growth meets along ridges.
void RandomDifMap(CStrokeGrow& g, uint32_t w, uint32_t h, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    std::vector<int> rgHeight(size_t(w) * h);
    for (int& v : rgHeight)
        v = int(rng() % 256);
    g.m_DifMap.Create(w, h);
    std::fill(g.m_DifMap.m_pBits, g.m_DifMap.m_pBits + g.m_DifMap.m_nTotalPixel, CPixel8());
    auto step = [&](uint32_t a, uint32_t b) { return uint8_t(std::min(255, (rgHeight[a] + rgHeight[b]) / 2)); };
    for (uint32_t y = 1; y + 1 < h; ++y)
        for (uint32_t x = 1; x + 1 < w; ++x)
        {
            const uint32_t o = y * w + x;
            CPixel8& d = g.m_DifMap.m_pBits[o];
            d.a = step(o, o - w);
            d.r = step(o, o + w);
            d.g = step(o, o - 1);
            d.b = step(o, o + 1);
        }
}
} // namespace

TEST_F(StrokeGrow, GrowthEqualsFullRescans)
{
    for (uint32_t nSeed = 1; nSeed <= 4; ++nSeed)
    {
        SCOPED_TRACE(nSeed);
        const uint32_t w = 70, h = 50;
        CStrokeGrow fast, reference;
        RandomDifMap(fast, w, h, nSeed);
        RandomDifMap(reference, w, h, nSeed);
        fast.m_LabelMap.Create(w, h);
        std::fill(fast.m_LabelMap.m_pBits, fast.m_LabelMap.m_pBits + fast.m_LabelMap.m_nbyteSize, uint8_t(0));
        std::mt19937 rng(nSeed + 100);
        for (int i = 0; i < 12; ++i)
            fast.m_LabelMap.Set(int(rng() % w), int(rng() % h), i % 2 ? 80 : 240);
        reference.m_LabelMap.DuplicateFrom(&fast.m_LabelMap);
        fast.Grow();
        ReferenceGrow(reference);
        EXPECT_TRUE(TestChannels::ChannelsNear(reference.m_LabelMap, fast.m_LabelMap, 0));
    }
}

TEST_F(StrokeGrow, BandRadiusTable)
{
    struct CASE
    {
        int nDif, nLong, nRadius;
    };
    const CASE rgCases[] = {
        {127, 2000, 5}, // a busy neighbourhood (d close to 128) gives the narrowest band
        {128, 2000, 5},  {1020, 2000, 5},
        {0, 2000, 105},  // a perfectly smooth one: R_max + 5, R_max = 2000 / 20
        {64, 2000, 11},  // 100 x (1/2)^4 = 6.25
        {0, 50, 10},     // R_max never below 5
        {0, 1024, 56},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nDif * 10000 + c.nLong);
        EXPECT_EQ(CStrokeGrow::BandRadius(c.nDif, c.nLong), c.nRadius);
    }
}

TEST_F(StrokeGrow, BandEqualsSquaresAroundBorderPoints)
{
    for (uint32_t nSeed = 1; nSeed <= 3; ++nSeed)
    {
        SCOPED_TRACE(nSeed);
        const int w = 90, h = 64;
        CStrokeGrow g;
        RandomDifMap(g, uint32_t(w), uint32_t(h), nSeed);
        // Flatten some steps so that radii vary from 5 to the widest.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 3; ++x)
                g.m_DifMap.PutPixel(x, y, CPixel8());
        g.m_LabelMap.Create(uint32_t(w), uint32_t(h));
        std::mt19937 rng(nSeed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int dx = x - 30, dy = y - 30;
                g.m_LabelMap.Set(x, y, (dx * dx + dy * dy < 400 || rng() % 97 == 0) ? 255 : 0);
            }
        CChannel8 in, area;
        ASSERT_TRUE(g.MakeTrimap(&in, &area));

        CChannel8 inRef, areaRef;
        inRef.DuplicateFrom(&g.m_LabelMap);
        areaRef.DuplicateFrom(&g.m_LabelMap);
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
            {
                auto lab = [&](int u, int v) { return g.m_LabelMap.Get(u, v) != 0; };
                if (!lab(x, y) || (lab(x - 1, y) && lab(x + 1, y) && lab(x, y - 1) && lab(x, y + 1)))
                    continue;
                int nSum = 0, n = 0;
                for (int v = std::max(0, y - 3); v < std::min(h, y + 4); ++v)
                    for (int u = std::max(0, x - 3); u < std::min(w, x + 4); ++u, ++n)
                    {
                        const CPixel8 d = g.m_DifMap.GetPixel(u, v);
                        nSum += d.a + d.r + d.g + d.b;
                    }
                const int r = CStrokeGrow::BandRadius(nSum / n, std::max(w, h));
                for (int v = std::max(0, y - r); v <= std::min(h - 1, y + r); ++v)
                    for (int u = std::max(0, x - r); u <= std::min(w - 1, x + r); ++u)
                    {
                        inRef.Set(u, v, 0);
                        areaRef.Set(u, v, 255);
                    }
            }
        EXPECT_TRUE(TestChannels::ChannelsNear(inRef, in, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(areaRef, area, 0));
    }
}

TEST_F(StrokeGrow, InStrokesAloneLeaveABandAlongTheImageBorder)
{
    const uint32_t w = 120, h = 90;
    auto pImage = TestImages::Flat16(w, h, CPixel16(20000, 30000, 40000));
    auto pStroke = NewChannel();
    pStroke->Create(w, h);
    std::fill(pStroke->m_pBits, pStroke->m_pBits + pStroke->m_nbyteSize, uint8_t(0));
    pStroke->Set(60, 45, STROKE_IN);
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    ASSERT_TRUE(g.GrowStroke(pStroke, pIn, pArea, pImage.get()));
    // The border points lie one pixel inside the edge. Their radius is at least 5 and at most R_max + 5 = 11 (the
    // outermost ring keeps the texture of full alpha, so the steps next to it are not smooth).
    EXPECT_EQ(TestChannels::Mean(*pArea), 255.0);
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x)
        {
            const int nEdge = std::min({x, y, int(w) - 1 - x, int(h) - 1 - y});
            if (nEdge <= 6)
            {
                ASSERT_EQ(pIn->Get(x, y), 0) << x << "," << y;
            }
            else if (nEdge > 12)
            {
                ASSERT_EQ(pIn->Get(x, y), 255) << x << "," << y;
            }
        }
}

TEST_F(StrokeGrow, OutStrokeLabelDoesNotCountAsObject)
{
    // Only an out-stroke: the grown label 80 is not object, so nothing is object and no band appears.
    const uint32_t w = 40, h = 30;
    auto pImage = TestImages::Flat16(w, h, CPixel16(20000, 30000, 40000));
    auto pStroke = TestChannels::Flat8(w, h, 0);
    pStroke->Set(20, 15, STROKE_OUT);
    std::shared_ptr<CChannel8> pStrokeShared(std::move(pStroke));
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    ASSERT_TRUE(g.GrowStroke(pStrokeShared, pIn, pArea, pImage.get()));
    EXPECT_EQ(TestChannels::Mean(*pIn), 0.0);
    EXPECT_EQ(TestChannels::Mean(*pArea), 0.0);
    EXPECT_EQ(g.m_LabelMap.Get(5, 5), 0);
}

TEST_F(StrokeGrow, LargeImagesAreGrownAtReducedSize)
{
    struct CASE
    {
        uint32_t w, h, nWorkW, nWorkH;
    };
    const CASE rgCases[] = {{2000, 1500, 2000, 1500}, {2001, 1500, 1024, 767}, {1500, 2400, 640, 1024}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.w);
        auto pImage = TestImages::Flat16(c.w, c.h, CPixel16(20000, 30000, 40000));
        std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(c.w, c.h, 0));
        for (uint32_t x = c.w / 4; x < c.w / 2; ++x)
            pStroke->Set(int(x), int(c.h / 2), STROKE_IN);
        auto pIn = NewChannel(), pArea = NewChannel();
        CStrokeGrow g;
        ASSERT_TRUE(g.GrowStroke(pStroke, pIn, pArea, pImage.get()));
        EXPECT_EQ(g.m_LabelMap.m_nWidth, c.nWorkW);
        EXPECT_EQ(g.m_LabelMap.m_nHeight, c.nWorkH);
        EXPECT_EQ(pIn->m_nWidth, c.w);
        EXPECT_EQ(pArea->m_nHeight, c.h);
        EXPECT_GT(pIn->Get(int(c.w / 2), int(c.h / 2)), 128);
        EXPECT_LT(pIn->Get(2, 2), 128);
    }
}

TEST_F(StrokeGrow, SeparableImageGrowsToTheTruth)
{
    StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(320, 240, 7, true);
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    ASSERT_TRUE(g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get()));
    const StrokeTestUtil::SCORE s = StrokeTestUtil::Score(*pIn, *pArea, *p.pTruth);
    EXPECT_GE(s.dIoU, 0.98);
    EXPECT_LT(s.dBandFraction, 0.35);
}

TEST_F(StrokeGrow, RefusesMissingOrMismatchedInputs)
{
    auto pImage = TestImages::Flat16(30, 20, CPixel16(1, 2, 3));
    std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(30, 21, 3));
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    EXPECT_FALSE(g.GrowStroke(pStroke, pIn, pArea, pImage.get()));
    EXPECT_FALSE(g.GrowStroke(nullptr, pIn, pArea, pImage.get()));
    EXPECT_FALSE(g.GrowStroke(pStroke, nullptr, pArea, pImage.get()));
    CChannel16 segments;
    segments.Create(30, 20);
    EXPECT_FALSE(g.GrowStrokeByDrop(pStroke, pIn, pArea, &segments));
    EXPECT_FALSE(g.GrowStrokeByDrop(pStroke, pIn, pArea, nullptr));
}

TEST_F(StrokeGrow, DropMarksGroupsUnderOutStrokes)
{
    // Groups 1 (x < 10) and 2 (x > 10) split by a border column at x = 10; an out-stroke on group 2 makes it
    // background, group 1 stays object.
    const int w = 24, h = 16;
    CChannel16 segments;
    segments.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            segments.Set(x, y, x < 10 ? 1 : x == 10 ? SEGMENT_BORDER : 2);
    std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(w, h, 0));
    // An out-stroke on the border pixel marks nothing (its filled value would be group 1).
    pStroke->Set(10, 5, STROKE_OUT);
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    ASSERT_TRUE(g.GrowStrokeByDrop(pStroke, pIn, pArea, &segments));
    EXPECT_EQ(TestChannels::Mean(*pIn), 255.0);
    pStroke->Set(20, 5, STROKE_OUT);
    ASSERT_TRUE(g.GrowStrokeByDrop(pStroke, pIn, pArea, &segments));
    // The border column took group 1 (the left pixel; the one above is also border except in row 0, which took
    // the left value too), so the object ends at x = 10; area grows 2 steps, inside shrinks 4 from there.
    for (int x = 0; x < w; ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(pArea->Get(x, 8), x <= 12 ? 255 : 0);
        EXPECT_EQ(pIn->Get(x, 8), x <= 8 ? 255 : 0);
    }
}

TEST_F(StrokeGrow, AllBorderSegmentsGiveUndecidedMasks)
{
    CChannel16 segments;
    segments.Create(12, 9);
    std::fill(segments.m_pBits, segments.m_pBits + segments.m_nTotalPixel, SEGMENT_BORDER);
    std::shared_ptr<CChannel8> pStroke(TestChannels::Flat8(12, 9, STROKE_OUT));
    auto pIn = NewChannel(), pArea = NewChannel();
    CStrokeGrow g;
    ASSERT_TRUE(g.GrowStrokeByDrop(pStroke, pIn, pArea, &segments));
    EXPECT_TRUE(TestChannels::ChannelsNear(*pIn, *TestChannels::Flat8(12, 9, 128), 0));
    EXPECT_TRUE(TestChannels::ChannelsNear(*pArea, *TestChannels::Flat8(12, 9, 128), 0));
}
