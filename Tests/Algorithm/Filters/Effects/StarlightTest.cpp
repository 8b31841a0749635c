// Starlight: photos without highlights or with amount 0 keep their colours, the stamp's colour follows the photo at
// the peak, one bright dot is one star where it lies, the density radius, single-pixel stars, rainbow stars, repeated
// runs of one seed, and refused or hostile input.
#include "Src/Algorithm/Filters/Effects/Starlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CStarlight::_PARAM_;
const CPixel16 DARK(3000, 3000, 3000, 65535);
const CPixel16 WHITE(65535, 65535, 65535, 65535);

PARAM Record(const CChannel8* pStar, int nSize = 10, int nAmount = 50, int nHighlight = 100)
{
    PARAM p;
    p.m_pStar = pStar;
    p.m_nSize = nSize;
    p.m_nAmount = nAmount;
    p.m_nHighlight = nHighlight;
    return p;
}

// A dark photo with a 3 x 3 block of px centred on each of the points.
std::unique_ptr<CHalvicImage16> Dots(uint32_t w, uint32_t h, const std::vector<std::pair<int, int>>& rgPoints,
                                     CPixel16 px = WHITE)
{
    auto img = TestImages::Flat16(w, h, DARK);
    for (const auto& pt : rgPoints)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                *img->GetBuffer(pt.first + dx, pt.second + dy) = px;
    return img;
}

// Runs the starlight on this thread into dst (as given); the candidates go to pStars when asked.
bool Starlight(CHalvicImage16& src, CHalvicImage16& dst, const PARAM& rec, uint32_t uSeed = 1,
         std::vector<CStarlight::CANDIDATE>* pStars = nullptr)
{
    CStarlight alg;
    alg.m_uSeed = uSeed;
    const bool bOk = RunDirect(alg, &src, &dst, &rec);
    if (pStars != nullptr)
        *pStars = alg.m_rgCandidates;
    return bOk;
}

// The pixels whose colour differs between the two pictures.
std::set<std::pair<int, int>> Changed(const CHalvicImage16& a, const CHalvicImage16& b)
{
    std::set<std::pair<int, int>> rg;
    for (uint32_t y = 0; y < a.m_nHeight; y++)
        for (uint32_t x = 0; x < a.m_nWidth; x++)
        {
            const CPixel16 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                rg.insert({int(x), int(y)});
        }
    return rg;
}
} // namespace

TEST(Starlight, PhotosWithoutGreyAbove40000KeepTheirColours)
{
    auto src = TestImages::Noise16(300, 200, 1, true);
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        CPixel16& p = src->m_pBits[i];
        p.r = static_cast<uint16_t>(p.r * 40000u / 65535);
        p.g = static_cast<uint16_t>(p.g * 40000u / 65535);
        p.b = static_cast<uint16_t>(p.b * 40000u / 65535);
    }
    auto star = TestChannels::Flat8(128, 128, 255);
    CHalvicImage16 dst;
    std::vector<CStarlight::CANDIDATE> rgStars;
    ASSERT_TRUE(Starlight(*src, dst, Record(star.get()), 1, &rgStars));
    EXPECT_TRUE(rgStars.empty());
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(Starlight, AmountZeroKeepsTheColoursAndTheDestinationAlpha)
{
    auto src = Dots(1024, 768, {{200, 200}, {700, 500}});
    auto star = TestChannels::Flat8(128, 128, 255);
    auto dst = Marker(1024, 768);
    std::vector<CStarlight::CANDIDATE> rgStars;
    ASSERT_TRUE(Starlight(*src, *dst, Record(star.get(), 10, 0), 1, &rgStars));
    EXPECT_EQ(rgStars.size(), 2u);
    EXPECT_TRUE(TestImages::ImagesNear(*dst, *src, 0, /*bAlpha=*/false));
    auto marker = Marker(1024, 768);
    for (uint32_t i = 0; i < dst->m_nTotalPixel; i++)
        ASSERT_EQ(dst->m_pBits[i].a, marker->m_pBits[i].a) << "alpha written at " << i;
}

TEST(Starlight, StampsTakeThePhotosColourAtThePeak)
{
    CStarlight alg;
    alg.m_Param = Record(nullptr, 3);
    CHalvicImage16 src;
    src.Create(20, 20);
    std::memset(static_cast<void*>(src.m_pBits), 0, sizeof(CPixel16) * src.m_nTotalPixel);
    src.GetBuffer(15, 15)->r = 60000;
    src.GetBuffer(18, 18)->r = 60000;
    alg.m_pSrcImage = &src;
    CHalvicImage8 stamp;
    stamp.Create(7, 7);
    for (uint32_t i = 0; i < stamp.m_nTotalPixel; i++)
        stamp.m_pBits[i] = CPixel8(255, 255, 255, 255);
    CHalvicImage16 layer;
    layer.Create(20, 20);
    std::memset(static_cast<void*>(layer.m_pBits), 0, sizeof(CPixel16) * layer.m_nTotalPixel);

    // A black peak adds nothing, nor does strength 0.
    alg.PutOneStar(&layer, 5, 5, 100, &stamp);
    alg.PutOneStar(&layer, 15, 15, 0, &stamp);
    for (uint32_t i = 0; i < layer.m_nTotalPixel; i++)
        ASSERT_EQ(layer.m_pBits[i], CPixel16(0, 0, 0, 0)) << i;

    // Pure red peaks add red only, 60000 * (255 * 100 / 100) / 30000 over the 7 x 7 square, cut at the edges.
    alg.PutOneStar(&layer, 15, 15, 100, &stamp);
    alg.PutOneStar(&layer, 18, 18, 100, &stamp);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
        {
            const CPixel16 p = layer.GetPixel(x, y);
            const int nStamps = (std::abs(x - 15) <= 3 && std::abs(y - 15) <= 3) + (x >= 15 && y >= 15);
            EXPECT_EQ(p.r, 510 * nStamps) << x << ", " << y;
            EXPECT_EQ(p.g + p.b + p.a, 0) << x << ", " << y;
        }
    // Positions outside the picture draw nothing.
    alg.PutOneStar(&layer, -1, 4, 100, &stamp);
    alg.PutOneStar(&layer, 4, 20, 100, &stamp);
    EXPECT_EQ(layer.GetPixel(0, 4).r, 0);
}

TEST(Starlight, OneBrightDotIsOneStarWhereItLies)
{
    auto star = TestChannels::Flat8(128, 128, 255);
    // At the search size the dot is found where it is. A smaller photo is enlarged for the search, its dot becomes a
    // plateau wider than the densest window, and at density 0 (radius 30) the star comes back within a pixel of it.
    const struct
    {
        uint32_t w, h;
        int x, y, nHighlight, nTolerance;
    } rgCases[] = {{1024, 768, 500, 300, 100, 0}, {256, 192, 100, 60, 0, 1}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        auto src = Dots(c.w, c.h, {{c.x, c.y}});
        CHalvicImage16 dst;
        std::vector<CStarlight::CANDIDATE> rgStars;
        ASSERT_TRUE(Starlight(*src, dst, Record(star.get(), 10, 50, c.nHighlight), 7, &rgStars));
        ASSERT_EQ(rgStars.size(), 1u);
        EXPECT_NEAR(int(rgStars[0].x), c.x, c.nTolerance);
        EXPECT_NEAR(int(rgStars[0].y), c.y, c.nTolerance);
        EXPECT_GT(rgStars[0].v, 0);
        // The star brightens the dot's surroundings.
        EXPECT_GT(dst.GetPixel(c.x + 5, c.y).r, src->GetPixel(c.x + 5, c.y).r);
    }
}

TEST(Starlight, DensityDecidesWhetherNeighbouringPeaksMerge)
{
    // Two dots 8 pixels apart: two stars at density 100 (a suppression radius of 5 pixels), one at density 50
    // (17 pixels).
    auto src = Dots(1024, 768, {{400, 300}, {408, 300}});
    auto star = TestChannels::Flat8(128, 128, 255);
    CHalvicImage16 dst;
    std::vector<CStarlight::CANDIDATE> rgStars;
    ASSERT_TRUE(Starlight(*src, dst, Record(star.get(), 10, 50, 100), 3, &rgStars));
    EXPECT_EQ(rgStars.size(), 2u);
    ASSERT_TRUE(Starlight(*src, dst, Record(star.get(), 10, 50, 50), 3, &rgStars));
    EXPECT_EQ(rgStars.size(), 1u);
}

TEST(Starlight, SizeZeroStarsAreSinglePixelsWithTheirNeighbours)
{
    // A grey dot, so its own pixels have room to brighten.
    auto star = TestChannels::Flat8(128, 128, 255);
    CHalvicImage16 dst;
    std::vector<CStarlight::CANDIDATE> rgStars;
    auto grey = Dots(1024, 768, {{500, 300}}, CPixel16(50000, 50000, 50000, 65535));
    ASSERT_TRUE(Starlight(*grey, dst, Record(star.get(), 0, 50, 100), 5, &rgStars));
    ASSERT_EQ(rgStars.size(), 1u);
    const auto rgChanged = Changed(dst, *grey);
    EXPECT_FALSE(rgChanged.empty());
    for (const auto& pt : rgChanged)
        EXPECT_TRUE(std::abs(pt.first - int(rgStars[0].x)) <= 1 && std::abs(pt.second - int(rgStars[0].y)) <= 1)
            << pt.first << ", " << pt.second;
}

TEST(Starlight, RainbowStarsChangeHueOutwards)
{
    auto src = Dots(1024, 768, {{500, 300}}, CPixel16(50000, 50000, 50000, 65535));
    auto star = TestChannels::Flat8(128, 128, 255);
    PARAM rec = Record(star.get(), 20, 50, 100);
    rec.m_bColorful = 1;
    CHalvicImage16 dst;
    ASSERT_TRUE(Starlight(*src, dst, rec, 5));
    // Along a ray from the star the colour added changes its dominant component.
    std::set<int> rgDominant;
    for (int d = 2; d <= 18; d++)
    {
        const CPixel16 p = dst.GetPixel(500 + d, 300), s = src->GetPixel(500 + d, 300);
        const int r = p.r - s.r, g = p.g - s.g, b = p.b - s.b;
        if (r + g + b > 0)
            rgDominant.insert(r >= g && r >= b ? 0 : (g >= b ? 1 : 2));
    }
    EXPECT_GE(rgDominant.size(), 2u);
}

TEST(Starlight, RunsOfOneSeedAreEqual)
{
    // Dots of several levels, so the boosts decide which of two neighbours stays.
    auto src = Dots(1024, 768, {{100, 100}, {104, 100}, {300, 400}, {303, 402}, {800, 600}});
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            *src->GetBuffer(104 + dx, 100 + dy) = CPixel16(62000, 62000, 62000, 65535);
    auto star = TestChannels::Flat8(128, 128, 255);
    CHalvicImage16 first, second;
    std::vector<CStarlight::CANDIDATE> rgFirst, rgSecond;
    ASSERT_TRUE(Starlight(*src, first, Record(star.get(), 6, 30, 100), 1234, &rgFirst));
    ASSERT_TRUE(Starlight(*src, second, Record(star.get(), 6, 30, 100), 1234, &rgSecond));
    ASSERT_FALSE(rgFirst.empty());
    EXPECT_TRUE(TestImages::ImagesNear(first, second, 0));
    ASSERT_EQ(rgFirst.size(), rgSecond.size());
    for (size_t i = 0; i < rgFirst.size(); i++)
        EXPECT_TRUE(rgFirst[i].x == rgSecond[i].x && rgFirst[i].y == rgSecond[i].y && rgFirst[i].v == rgSecond[i].v);
}

TEST(Starlight, BadInputFailsAndLeavesTheDestination)
{
    auto src = Dots(64, 48, {{30, 20}});
    auto star = TestChannels::Flat8(128, 128, 255);
    CChannel8 noPlane;
    PARAM nanAngle = Record(star.get());
    nanAngle.m_dAngle = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* szName;
        PARAM rec;
    } rgCases[] = {{"null star", Record(nullptr)},
                   {"star without plane", Record(&noPlane)},
                   {"angle not a number", nanAngle},
                   {"negative size", Record(star.get(), -1)},
                   {"size beyond a 16-bit stamp", Record(star.get(), CStarlight::MAX_STAR_SIZE + 1)}};
    FilterTestKit::ExpectRecordsRefused<CStarlight>(*src, rgCases);
    CStarlight alg;
    CHalvicImage16 dst;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
    auto other = Marker(10, 10);
    const PARAM rec = Record(star.get());
    EXPECT_FALSE(RunDirect(alg, src.get(), other.get(), &rec));
}

TEST(Starlight, ExtremeValuesFailOrGiveADefinedResult)
{
    // The record lives in memory only, so a whole-record sweep is not needed; each field's extremes are.
    auto src = Dots(48, 36, {{20, 20}});
    auto star = TestChannels::Flat8(128, 128, 255);
    PARAM colourful = Record(star.get(), 4, 50, 100), hugeAngle = colourful, allDense = colourful;
    colourful.m_bColorful = 255;
    hugeAngle.m_dAngle = 1e300;
    allDense.m_nHighlight = std::numeric_limits<int32_t>::max();
    const struct
    {
        const char* szName;
        PARAM rec;
        bool bOk;
    } rgCases[] = {{"largest amount", Record(star.get(), 4, std::numeric_limits<int32_t>::max()), true},
                   {"most negative amount", Record(star.get(), 4, std::numeric_limits<int32_t>::min()), true},
                   {"most negative density", Record(star.get(), 4, 50, std::numeric_limits<int32_t>::min()), true},
                   {"largest density", allDense, true},
                   {"colour flag 255", colourful, true},
                   {"huge angle", hugeAngle, true},
                   {"most negative size", Record(star.get(), std::numeric_limits<int32_t>::min()), false}};
    for (const auto& c : rgCases)
    {
        auto dst = Marker(48, 36), marker = Marker(48, 36);
        EXPECT_EQ(Starlight(*src, *dst, c.rec), c.bOk) << c.szName;
        if (!c.bOk)
        {
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0)) << c.szName;
        }
    }
}
