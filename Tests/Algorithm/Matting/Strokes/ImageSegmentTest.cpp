// Image segmentation: seeds, growth with borders, small-group dissolving, the reduced seeding of large images, the
// overflow of seed groups, and the fast seeding, edges and growth (in row bands on several threads where the picture
// is large enough to split) against literal forms of the renumbering, the edge pass and the level-by-level rescans.
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <set>
#include <vector>

#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
class ImageSegment : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitImageCore(); }
};

bool IsGroupValue(uint16_t v)
{
    return v != SEGMENT_NONE && v != SEGMENT_BORDER;
}

// The seeding as first written: a new number for each run without a group above, and ranges of the map renumbered
// when two groups meet.
int ReferenceSeed(const CChannel8& edge, CChannel16& map, int nThreshold)
{
    const uint32_t w = edge.m_nWidth, h = edge.m_nHeight;
    map.Create(w, h);
    std::fill(map.m_pBits, map.m_pBits + map.m_nTotalPixel, 0);
    std::vector<uint32_t> rgStart;
    for (uint32_t y = 0; y < h; ++y)
    {
        int c = 0;
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint32_t o = y * w + x;
            if (edge.m_pBits[o] > nThreshold)
            {
                c = 0;
                continue;
            }
            const int u = y > 0 ? map.m_pBits[o - w] : 0;
            if (c == 0)
            {
                if (u != 0)
                    c = u;
                else
                {
                    rgStart.push_back(o);
                    c = int(rgStart.size());
                    if (rgStart.size() > SEGMENT_MAX_GROUPS)
                        return SEGMENT_OVERFLOW_COUNT;
                }
            }
            else if (u != 0 && u != c)
            {
                const int lo = std::min(c, u), hi = std::max(c, u);
                CImageSegment::ReplaceGroup(&map, hi, lo, rgStart[hi - 1], o);
                c = lo;
            }
            map.m_pBits[o] = uint16_t(c);
        }
    }
    for (uint32_t x = 0; x < w; ++x)
        map.Set(int(x), 0, SEGMENT_BORDER), map.Set(int(x), int(h - 1), SEGMENT_BORDER);
    for (uint32_t y = 0; y < h; ++y)
        map.Set(0, int(y), SEGMENT_BORDER), map.Set(int(w - 1), int(y), SEGMENT_BORDER);
    return int(rgStart.size());
}

// The growth as first written: every level rescans the whole map for ungrouped pixels next to a group.
void ReferenceGrow(const CChannel8& edge, CChannel16& map, int nThreshold)
{
    const int w = int(map.m_nWidth), h = int(map.m_nHeight);
    auto at = [&](int x, int y) -> uint16_t& { return map.m_pBits[y * w + x]; };
    auto grouped = [&](int x, int y) { return IsGroupValue(at(x, y)); };
    for (int level = nThreshold + 1; level <= 255; ++level)
    {
        std::deque<std::pair<int, int>> queue;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) == 0 && edge.Get(x, y) <= level &&
                    (grouped(x - 1, y) || grouped(x + 1, y) || grouped(x, y - 1) || grouped(x, y + 1)))
                    queue.emplace_back(x, y);
        while (!queue.empty())
        {
            const auto [x, y] = queue.front();
            queue.pop_front();
            if (at(x, y) != 0)
                continue;
            const std::pair<int, int> rgN[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            std::set<uint16_t> groups;
            for (auto [nx, ny] : rgN)
                if (grouped(nx, ny))
                    groups.insert(at(nx, ny));
            if (groups.size() > 1)
            {
                at(x, y) = SEGMENT_BORDER;
                continue;
            }
            at(x, y) = *groups.begin();
            for (auto [nx, ny] : rgN)
                if (at(nx, ny) == 0 && edge.Get(nx, ny) <= level)
                    queue.emplace_back(nx, ny);
        }
    }
}

// An edge map of seeded noise with the outermost ring at 255, as BuildEdge leaves it; nSmooth of 256 values fall
// at or below the threshold 12.
std::unique_ptr<CChannel8> NoiseEdge(uint32_t w, uint32_t h, uint32_t nSeed, int nSmooth)
{
    auto pEdge = std::make_unique<CChannel8>();
    pEdge->Create(w, h);
    std::mt19937 rng(nSeed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const int v = int(rng() & 255);
            uint8_t e = v < nSmooth ? uint8_t(v * 12 / std::max(1, nSmooth)) : uint8_t(13 + (v * 7) % 243);
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h)
                e = 255;
            pEdge->Set(int(x), int(y), e);
        }
    return pEdge;
}

// The colour edges as first written, one pixel at a time: grey into alpha, then for each inner pixel the larger of
// the distances between the three-pixel column means left and right of it and the three-pixel row means above and
// below it; 255 on the outermost ring.
void ReferenceEdge(CHalvicImage8& image, CChannel8& edge)
{
    const int w = int(image.m_nWidth), h = int(image.m_nHeight);
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
        image.m_pBits[i].a = uint8_t(image.m_pBits[i].GetGray2());
    edge.Create(uint32_t(w), uint32_t(h));
    std::fill(edge.m_pBits, edge.m_pBits + edge.m_nbyteSize, uint8_t(255));
    auto component = [&](int x, int y, int k) { return int(reinterpret_cast<const uint8_t*>(image.GetBuffer(x, y))[k]); };
    auto columnMean = [&](int x, int y, int k) {
        return (component(x, y - 1, k) + component(x, y, k) + component(x, y + 1, k)) / 3;
    };
    auto rowMean = [&](int x, int y, int k) {
        return (component(x - 1, y, k) + component(x, y, k) + component(x + 1, y, k)) / 3;
    };
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            int nSide = 0, nUpDown = 0;
            for (int k = 0; k < 4; ++k)
            {
                nSide += std::abs(columnMean(x - 1, y, k) - columnMean(x + 1, y, k));
                nUpDown += std::abs(rowMean(x, y - 1, k) - rowMean(x, y + 1, k));
            }
            edge.Set(x, y, uint8_t(std::min(255, std::max(nSide, nUpDown))));
        }
}

// A rough edge landscape: seeded noise smoothed a little, so groups grow through valleys and meet at ridges.
std::unique_ptr<CChannel8> RoughEdge(uint32_t w, uint32_t h, uint32_t nSeed)
{
    auto pNoise = NoiseEdge(w, h, nSeed, 40);
    auto pEdge = std::make_unique<CChannel8>();
    pEdge->DuplicateFrom(pNoise.get());
    for (int y = 1; y + 1 < int(h); ++y)
        for (int x = 1; x + 1 < int(w); ++x)
            pEdge->Set(x, y, uint8_t((pNoise->Get(x, y) + pNoise->Get(x - 1, y) + pNoise->Get(x, y - 1)) / 3));
    return pEdge;
}

// Counts of the values in the interior of a map.
struct MapCensus
{
    std::set<uint16_t> groups;
    int nBorder = 0;
    int nNone = 0;
};

MapCensus Census(const CChannel16& map)
{
    MapCensus c;
    for (uint32_t y = 1; y + 1 < map.m_nHeight; ++y)
        for (uint32_t x = 1; x + 1 < map.m_nWidth; ++x)
        {
            const uint16_t v = map.Get(int(x), int(y));
            if (v == SEGMENT_BORDER)
                ++c.nBorder;
            else if (v == SEGMENT_NONE)
                ++c.nNone;
            else
                c.groups.insert(v);
        }
    return c;
}

bool RingIsBorder(const CChannel16& map)
{
    for (uint32_t x = 0; x < map.m_nWidth; ++x)
        if (map.Get(int(x), 0) != SEGMENT_BORDER || map.Get(int(x), int(map.m_nHeight - 1)) != SEGMENT_BORDER)
            return false;
    for (uint32_t y = 0; y < map.m_nHeight; ++y)
        if (map.Get(0, int(y)) != SEGMENT_BORDER || map.Get(int(map.m_nWidth - 1), int(y)) != SEGMENT_BORDER)
            return false;
    return true;
}
} // namespace

TEST_F(ImageSegment, UniformImageIsOneGroupInsideABorderRing)
{
    struct CASE
    {
        uint32_t nSide;
        int nExpectedGroup; // value of every interior pixel
    };
    // 8 x 8 = 64 interior pixels keep their group; 7 x 7 = 49 are dissolved and nothing regrows them.
    const CASE rgCases[] = {{10, 1}, {40, 1}, {9, 0}, {5, 0}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nSide);
        auto pImage = TestImages::Flat8(c.nSide, c.nSide, CPixel8(90, 140, 30, 255));
        CChannel16 map;
        CImageSegment seg;
        EXPECT_EQ(seg.Segment(pImage.get(), &map, SEGMENT_THRESHOLD), 1);
        EXPECT_TRUE(RingIsBorder(map));
        const MapCensus census = Census(map);
        if (c.nExpectedGroup == 0)
            EXPECT_EQ(census.nNone, int((c.nSide - 2) * (c.nSide - 2)));
        else
        {
            EXPECT_EQ(census.groups, std::set<uint16_t>{uint16_t(c.nExpectedGroup)});
            EXPECT_EQ(census.nBorder + census.nNone, 0);
        }
    }
}

TEST_F(ImageSegment, TwoRegionsAreTwoGroupsSplitByABorderLine)
{
    const uint32_t w = 64, h = 40;
    CHalvicImage8 image;
    image.Create(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.PutPixel(int(x), int(y), x < 30 ? CPixel8(200, 40, 40, 255) : CPixel8(30, 60, 210, 255));
    CChannel16 map;
    CImageSegment seg;
    ASSERT_GT(seg.Segment(&image, &map, SEGMENT_THRESHOLD), 0);
    const MapCensus census = Census(map);
    ASSERT_EQ(census.groups.size(), 2u);
    EXPECT_EQ(census.nNone, 0);
    const uint16_t nLeft = map.Get(1, 1), nRight = map.Get(int(w - 2), 1);
    EXPECT_NE(nLeft, nRight);
    // Every row: the left group, then a border line of one pixel near the colour step, then the right group.
    for (uint32_t y = 1; y + 1 < h; ++y)
    {
        SCOPED_TRACE(y);
        int nBorderX = -1;
        for (uint32_t x = 1; x + 1 < w; ++x)
        {
            const uint16_t v = map.Get(int(x), int(y));
            if (v == SEGMENT_BORDER)
            {
                EXPECT_EQ(nBorderX, -1) << "a second border pixel at " << x;
                nBorderX = int(x);
            }
            else
                EXPECT_EQ(v, nBorderX < 0 ? nLeft : nRight) << "x " << x;
        }
        EXPECT_GE(nBorderX, 28);
        EXPECT_LE(nBorderX, 31);
    }
}

TEST_F(ImageSegment, SeedingEqualsRangeRenumbering)
{
    struct CASE
    {
        uint32_t w, h, nSeed;
        int nSmooth;
    };
    // From sparse seeds to nearly all smooth pixels, where runs join through many pixels above.
    const CASE rgCases[] = {{97, 61, 1, 60}, {120, 80, 2, 150}, {150, 90, 3, 220}, {64, 64, 4, 250}, {33, 7, 5, 128}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nSeed);
        auto pEdge = NoiseEdge(c.w, c.h, c.nSeed, c.nSmooth);
        CChannel16 expected, actual;
        const int nExpected = ReferenceSeed(*pEdge, expected, SEGMENT_THRESHOLD);
        CImageSegment seg;
        seg.m_nThreshold = SEGMENT_THRESHOLD;
        ASSERT_TRUE(seg.InitGroupSeed(pEdge.get(), &actual));
        EXPECT_EQ(seg.m_nGroupCount, nExpected);
        EXPECT_TRUE(TestChannels::ChannelsNear(expected, actual, 0));
    }
}

TEST_F(ImageSegment, TwoRunsJoinedFromAboveKeepTheSmallerNumber)
{
    // Two columns of smooth pixels start separate groups 1 and 2; the bottom row joins them, so every pixel of
    // both columns ends as 1 and the number 2 is used no more.
    CChannel8 edge;
    edge.Create(7, 6);
    std::fill(edge.m_pBits, edge.m_pBits + edge.m_nbyteSize, uint8_t(255));
    for (int y = 1; y <= 4; ++y)
        edge.Set(1, y, 0), edge.Set(4, y, 0);
    for (int x = 1; x <= 4; ++x)
        edge.Set(x, 4, 0);
    CChannel16 map;
    CImageSegment seg;
    seg.m_nThreshold = SEGMENT_THRESHOLD;
    ASSERT_TRUE(seg.InitGroupSeed(&edge, &map));
    EXPECT_EQ(seg.m_nGroupCount, 2);
    for (int y = 1; y <= 4; ++y)
    {
        EXPECT_EQ(map.Get(1, y), 1);
        EXPECT_EQ(map.Get(4, y), 1);
    }
    EXPECT_EQ(map.Get(3, 4), 1);
    EXPECT_EQ(map.Get(2, 2), 0);
}

TEST_F(ImageSegment, GrowthEqualsLevelByLevelRescans)
{
    for (uint32_t nSeed = 11; nSeed < 16; ++nSeed)
    {
        SCOPED_TRACE(nSeed);
        // A rough edge landscape: noise smoothed a little, so groups grow through valleys and meet at ridges.
        auto pEdge = NoiseEdge(80, 60, nSeed, 40);
        CChannel8 edge;
        edge.DuplicateFrom(pEdge.get());
        for (int y = 1; y < 59; ++y)
            for (int x = 1; x < 79; ++x)
                edge.Set(x, y, uint8_t((pEdge->Get(x, y) + pEdge->Get(x - 1, y) + pEdge->Get(x, y - 1)) / 3));
        CImageSegment seg;
        seg.m_nThreshold = SEGMENT_THRESHOLD;
        CChannel16 actual, expected;
        ASSERT_TRUE(seg.InitGroupSeed(&edge, &actual));
        ASSERT_GT(seg.m_nGroupCount, 1);
        expected.DuplicateFrom(&actual);
        seg.m_EdgeMap.DuplicateFrom(&edge);
        seg.m_pGroupMap = &actual;
        ASSERT_TRUE(seg.GroupGrows(false));
        ReferenceGrow(edge, expected, SEGMENT_THRESHOLD);
        EXPECT_TRUE(TestChannels::ChannelsNear(expected, actual, 0));
        EXPECT_GT(Census(actual).nBorder, 0);
    }
}

TEST_F(ImageSegment, GrowthInBandsEqualsLevelByLevelRescans)
{
    // 1200 x 800 = 960 000 pixels, so the strength sort and the first scan really split into bands; many fronts meet,
    // so pixels are reached by several neighbours before their turn.
    const uint32_t w = 1200, h = 800;
    const std::unique_ptr<CChannel8> pEdge = RoughEdge(w, h, 21);
    const CChannel8& edge = *pEdge;
    CImageSegment seg;
    seg.m_nThreshold = SEGMENT_THRESHOLD;
    CChannel16 actual, expected;
    ASSERT_TRUE(seg.InitGroupSeed(&edge, &actual));
    ASSERT_GT(seg.m_nGroupCount, 100);
    expected.DuplicateFrom(&actual);
    ReferenceGrow(edge, expected, SEGMENT_THRESHOLD);
    for (int nThreads : {1, 4})
    {
        SCOPED_TRACE(nThreads);
        CThreadStripRunner runner(nThreads);
        CChannel16 map;
        map.DuplicateFrom(&actual);
        seg.m_EdgeMap.DuplicateFrom(&edge);
        seg.m_pGroupMap = &map;
        ASSERT_TRUE(seg.GroupGrows(false));
        EXPECT_TRUE(TestChannels::ChannelsNear(expected, map, 0));
    }
    EXPECT_GT(Census(expected).nBorder, 1000);
}

TEST_F(ImageSegment, EdgesInBandsEqualAPlainPass)
{
    // A picture of several bands and one below the size that splits; noisy alpha, which the grey replaces.
    for (uint32_t w : {1200u, 90u})
    {
        SCOPED_TRACE(w);
        const uint32_t h = w * 2 / 3;
        auto pImage = TestImages::Noise8(w, h, 5, true);
        CHalvicImage8 plain;
        plain.DuplicateFrom(pImage.get());
        CChannel8 expected, actual;
        ReferenceEdge(plain, expected);
        CThreadStripRunner runner(4);
        ASSERT_TRUE(CImageSegment::BuildEdge(pImage.get(), &actual));
        EXPECT_TRUE(TestChannels::ChannelsNear(expected, actual, 0));
        EXPECT_TRUE(TestImages::ImagesNear(plain, *pImage, 0)) << "grey written into alpha";
    }
}

TEST_F(ImageSegment, SegmentationOnTheHelperPoolEqualsOneThread)
{
    // A soft disc on a noisy ground at 1200 x 800: the map of the job (converted and segmented in bands) equals the
    // map of the photo's To8Bit copy segmented with no pool at all.
    auto pPhoto = TestImages::Noise16(1200, 800, 9);
    auto pDisc = TestImages::Disc16(1200, 800, 250, 20, CPixel16(50000, 20000, 10000, 65535),
                                    CPixel16(0, 0, 0, 0));
    for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; ++i)
    {
        CPixel16& p = pPhoto->m_pBits[i];
        const CPixel16 d = pDisc->m_pBits[i];
        p = CPixel16(uint16_t(p.r / 8 + d.r), uint16_t(p.g / 8 + d.g), uint16_t(p.b / 8 + d.b), 65535);
    }
    CHalvicImage8 image8;
    ASSERT_TRUE(pPhoto->To8Bit(&image8, COLOR_SPACE_SRGB));
    CChannel16 expected;
    CImageSegment plain;
    ASSERT_GT(plain.Segment(&image8, &expected, SEGMENT_THRESHOLD), 1);
    for (int nHelpers : {0, 8})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_TRUE(worker.Started());
        CImageSegment segment;
        CChannel16 map;
        ASSERT_TRUE(worker.Run(segment, pPhoto.get(), nullptr, &map));
        EXPECT_TRUE(TestChannels::ChannelsNear(expected, map, 0));
    }
}

TEST_F(ImageSegment, SmallGroupsDissolveAndBordersFormAnew)
{
    struct CASE
    {
        int nBlockW, nBlockH;
        bool bKept;
    };
    const CASE rgCases[] = {{9, 7, false}, {8, 8, true}, {1, 63, false}, {64, 1, true}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nBlockW * 100 + c.nBlockH);
        // Group 1 everywhere, group 2 in a block at (3, 3) separated from it by a border ring; smooth edges.
        const uint32_t w = 80, h = 80;
        CImageSegment seg;
        seg.m_nThreshold = SEGMENT_THRESHOLD;
        seg.m_EdgeMap.Create(w, h);
        std::fill(seg.m_EdgeMap.m_pBits, seg.m_EdgeMap.m_pBits + seg.m_EdgeMap.m_nbyteSize, uint8_t(0));
        CChannel16 map;
        map.Create(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                const int dx = int(x) - 3, dy = int(y) - 3;
                uint16_t v = 1;
                if (dx >= 0 && dx < c.nBlockW && dy >= 0 && dy < c.nBlockH)
                    v = 2;
                else if (dx >= -1 && dx <= c.nBlockW && dy >= -1 && dy <= c.nBlockH)
                    v = SEGMENT_BORDER;
                if (x == 0 || y == 0 || x + 1 == w || y + 1 == h)
                    v = SEGMENT_BORDER;
                map.Set(int(x), int(y), v);
            }
        seg.m_pGroupMap = &map;
        ASSERT_TRUE(seg.BlockOptimize());
        const MapCensus census = Census(map);
        EXPECT_EQ(census.nNone, 0);
        if (c.bKept)
        {
            EXPECT_EQ(census.groups, (std::set<uint16_t>{1, 2}));
            EXPECT_EQ(map.Get(3, 3), 2);
            EXPECT_GT(census.nBorder, 0);
        }
        else
        {
            EXPECT_EQ(census.groups, std::set<uint16_t>{1});
            EXPECT_EQ(census.nBorder, 0);
        }
        EXPECT_TRUE(RingIsBorder(map));
    }
}

TEST_F(ImageSegment, LargeImagesAreSeededOnAReducedCopy)
{
    // A uniform image: at full size column 1 belongs to the group; seeded on a copy of 512 columns, column 1 of a
    // 641-wide image takes the copy's border column 0.
    struct CASE
    {
        uint32_t w, h;
        uint16_t nColumn1;
    };
    const CASE rgCases[] = {{640, 480, 1}, {641, 480, SEGMENT_BORDER}, {300, 700, SEGMENT_BORDER}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.w);
        auto pImage = TestImages::Flat8(c.w, c.h, CPixel8(120, 120, 120, 255));
        CImageSegment seg;
        ASSERT_TRUE(CImageSegment::BuildEdge(pImage.get(), &seg.m_EdgeMap));
        CChannel16 map;
        ASSERT_TRUE(seg.SegmentInit(pImage.get(), &map, SEGMENT_THRESHOLD));
        EXPECT_EQ(seg.m_nGroupCount, 1);
        EXPECT_EQ(map.Get(1, int(c.h / 2)), c.nColumn1);
        EXPECT_EQ(map.Get(int(c.w / 2), int(c.h / 2)), 1);
        EXPECT_TRUE(RingIsBorder(map));
    }
}

TEST_F(ImageSegment, TooManySeedsLeaveOnlySeedsAndTheJobStillSucceeds)
{
    // 2 x 2 blocks of grey levels 0, 128, 255, 128 along the diagonals: on the 512 x 512 seeding copy the smooth
    // pixels form a checkerboard of isolated seeds, about 130 000 of them.
    const uint8_t rgLevel[4] = {0, 128, 255, 128};
    CHalvicImage8 image8;
    image8.Create(1024, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const uint8_t v = rgLevel[(x / 2 + y / 2) % 4];
            image8.PutPixel(x, y, CPixel8(v, v, v, 255));
        }
    CHalvicImage16 image16;
    ASSERT_TRUE(image16.From8Bit(&image8, COLOR_SPACE_SRGB));
    CChannel16 map;
    CImageSegment seg;
    seg.m_pSrcImage = &image16;
    seg.m_pParam = &map;
    EXPECT_TRUE(seg.DoAlgorithm());
    EXPECT_EQ(seg.m_nGroupCount, SEGMENT_OVERFLOW_COUNT);
    EXPECT_EQ(seg.Segment(&image8, &map, SEGMENT_THRESHOLD), 0);
    int nSeeds = 0;
    for (uint32_t o = 0; o < map.m_nTotalPixel; ++o)
    {
        ASSERT_NE(map.m_pBits[o], SEGMENT_BORDER);
        nSeeds += map.m_pBits[o] != SEGMENT_NONE;
    }
    EXPECT_GT(nSeeds, SEGMENT_MAX_GROUPS);
}

TEST_F(ImageSegment, RefusesMissingMapOrSource)
{
    auto pImage = TestImages::Flat16(20, 20, CPixel16(100, 100, 100));
    CChannel16 map;
    CImageSegment seg;
    seg.m_pSrcImage = pImage.get();
    EXPECT_FALSE(seg.DoAlgorithm());
    seg.m_pSrcImage = nullptr;
    seg.m_pParam = &map;
    EXPECT_FALSE(seg.DoAlgorithm());
    EXPECT_EQ(seg.Segment(nullptr, &map, SEGMENT_THRESHOLD), 0);
}

TEST_F(ImageSegment, BlockStateIsMeanColourAndTexture)
{
    CHalvicImage8 image;
    image.Create(4, 1);
    image.PutPixel(0, 0, CPixel8(0, 0, 0, 255));
    image.PutPixel(1, 0, CPixel8(30, 60, 90, 255));
    image.PutPixel(2, 0, CPixel8(7, 7, 7, 255));
    image.PutPixel(3, 0, CPixel8(7, 7, 7, 255));
    // Means 15, 30, 45; squares 2 x (225 + 900 + 2025) over 3 x 2 give 1050; 4 x sqrt(1050) = 129.6.
    EXPECT_EQ(CImageSegment::GetBlockState(&image, CRectI(-3, 0, 5, 1)), CPixel8(15, 30, 45, 129));
    EXPECT_EQ(CImageSegment::GetBlockState(&image, CRectI(2, 0, 2, 1)), CPixel8(7, 7, 7, 0));
    EXPECT_EQ(CImageSegment::GetBlockState(&image, CRectI(5, 0, 2, 1)), CPixel8(0, 0, 0, 0));
}

TEST_F(ImageSegment, TextureSegmentSplitsTwoTextures)
{
    // Left: fine stripes; right: flat with the same mean. Colour edges inside the stripes are strong everywhere, the
    // texture edge only along the change of texture.
    const uint32_t w = 60, h = 30;
    CHalvicImage8 image;
    image.Create(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t v = x < 30 ? ((x & 1) ? 160 : 80) : 120;
            image.PutPixel(int(x), int(y), CPixel8(v, v, v, 255));
        }
    CChannel16 map;
    CImageSegment seg;
    ASSERT_GT(seg.TextureSegment(&image, &map, SEGMENT_THRESHOLD), 0);
    const MapCensus census = Census(map);
    EXPECT_EQ(census.groups.size(), 2u);
    EXPECT_NE(map.Get(5, 15), map.Get(55, 15));
}

TEST_F(ImageSegment, GroupPictureUsesTwelveColours)
{
    CChannel16 map;
    map.Create(3, 1);
    map.Set(0, 0, 13);
    map.Set(1, 0, SEGMENT_BORDER);
    map.Set(2, 0, SEGMENT_NONE);
    CHalvicImage8 picture;
    ASSERT_TRUE(CImageSegment::BuildGroupPicture(&map, &picture));
    EXPECT_EQ(picture.GetPixel(0, 0), CPixel8(0, 128, 0, 255));
    EXPECT_EQ(picture.GetPixel(1, 0), CPixel8(128, 128, 0, 255));
    EXPECT_EQ(picture.GetPixel(2, 0), CPixel8(0, 0, 0, 0));
}
