// Purple fringe removal: which hues the fringe method desaturates and which it leaves exactly, the hue distance,
// edge desaturation of the scaling method, one-pixel pictures, lateral colour error undone by the opposite scale,
// strips, the stored record and damaged records.
#include "Src/Algorithm/Filters/Repair/PurpleFringe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CPurpleFringe::_PARAM_;

PARAM Record(int32_t nMethod, int32_t kR, int32_t kB, CPixel16 fringe = CPixel16(20000, 0, 40000, 0))
{
    PARAM p;
    p.m_nMethod = nMethod;
    p.m_nRedScale = kR;
    p.m_nBlueScale = kB;
    p.m_FringeColor = fringe;
    return p;
}

bool Defringe(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CPurpleFringe alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// Black on the left, pxRight on the right: a strong vertical edge in the middle.
std::unique_ptr<CHalvicImage16> Edge(uint32_t w, uint32_t h, CPixel16 pxRight)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            *img->GetBuffer(x, y) = x < w / 2 ? CPixel16(0, 0, 0, 900) : pxRight;
    return img;
}

uint16_t Hue(CPixel16 p)
{
    CColorSpace::RGBToHSL(&p, 1);
    return p.r;
}

int Saturation(CPixel16 p)
{
    CColorSpace::RGBToHSL(&p, 1);
    return p.g;
}

TEST(PurpleFringe, HueDistanceGoesRoundTheCircle)
{
    EXPECT_EQ(HueDif(0, 0), 0);
    EXPECT_EQ(HueDif(100, 65500), 136);
    EXPECT_EQ(HueDif(65500, 100), 136);
    EXPECT_EQ(HueDif(0, 32768), 32768);
    EXPECT_EQ(HueDif(1000, 9000), 8000);
}

TEST(PurpleFringe, GreyFringeColourTreatsRedAndCyan)
{
    // A grey fringe colour has hue 0: red and its complement cyan are fringe hues, green and blue are not.
    const struct
    {
        const char* szName;
        CPixel16 px;
        bool bTreated;
    } cases[] = {
        {"red", CPixel16(50000, 8000, 8000, 900), true},
        {"cyan", CPixel16(8000, 50000, 50000, 900), true},
        {"green", CPixel16(8000, 50000, 8000, 900), false},
        {"blue", CPixel16(8000, 8000, 50000, 900), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto src = Edge(40, 20, c.px);
        CHalvicImage16 dst;
        ASSERT_TRUE(Defringe(src.get(), &dst, Record(0, 0, 0, CPixel16(30000, 30000, 30000))));
        const CPixel16 atEdge = dst.GetPixel(20, 10);
        if (c.bTreated)
        {
            EXPECT_LT(Saturation(atEdge), Saturation(c.px) / 2);
            EXPECT_EQ(atEdge.a, 900);
        }
        else
            EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
        // Far from the edge nothing changes.
        EXPECT_EQ(dst.GetPixel(35, 10), c.px);
    }
}

TEST(PurpleFringe, HuesFarFromTheFringeAreLeftExactly)
{
    const CPixel16 fringe(20000, 0, 40000, 0);
    const uint16_t h1 = Hue(fringe);
    // Colours of every hue on a strong edge: those 8000 or more from the fringe hue and its complement keep every
    // bit; the others near it lose saturation.
    int nTreated = 0, nKept = 0;
    for (int k = 0; k < 24; k++)
    {
        CPixel16 hsl(static_cast<uint16_t>(k * 65536 / 24), 60000, 32768, 65535);
        CColorSpace::HSLToRGB(&hsl, 1);
        const uint16_t h = Hue(hsl);
        const int u = std::min(HueDif(h, h1), HueDif(h, static_cast<uint16_t>((h1 + 32768) % 65536)));
        auto src = Edge(30, 12, hsl);
        CHalvicImage16 dst;
        ASSERT_TRUE(Defringe(src.get(), &dst, Record(0, 0, 0, fringe)));
        SCOPED_TRACE(::testing::Message() << "hue " << h << ", " << u << " from the fringe hues");
        if (u >= 8000)
        {
            EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
            nKept++;
        }
        else if (u < 4000)
        {
            EXPECT_LT(Saturation(dst.GetPixel(15, 6)), Saturation(hsl) / 2);
            nTreated++;
        }
    }
    EXPECT_GT(nTreated, 1);
    EXPECT_GT(nKept, 10);
}

TEST(PurpleFringe, ScalingMethodWithoutScaleStillDesaturatesEdges)
{
    const CPixel16 colour(50000, 20000, 10000, 900);
    auto src = Edge(40, 20, colour);
    CHalvicImage16 dst;
    ASSERT_TRUE(Defringe(src.get(), &dst, Record(1, 0, 0)));
    // On the edge the colour is pulled towards its grey; away from it nothing moves (not even red and blue).
    const CPixel16 p = dst.GetPixel(20, 10);
    const int q = colour.GetGray2();
    EXPECT_LT(std::abs(p.r - q), std::abs(colour.r - q));
    EXPECT_LT(std::abs(p.b - q), std::abs(colour.b - q));
    EXPECT_EQ(p.a, 900);
    EXPECT_EQ(dst.GetPixel(30, 10), colour);
    EXPECT_EQ(dst.GetPixel(20, 0), colour) << "the border row has no edge value";
}

TEST(PurpleFringe, OnePixelPicturesHaveNoEdges)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {1, 40}, {40, 1}, {2, 2}})
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto src = TestImages::Noise16(w, h, 4, /*bNoisyAlpha=*/true);
        for (const PARAM& rec : {Record(0, 0, 0, CPixel16(30000, 30000, 30000)), Record(1, 0, 0)})
        {
            CHalvicImage16 dst;
            ASSERT_TRUE(Defringe(src.get(), &dst, rec));
            EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
        }
    }
}

TEST(PurpleFringe, OppositeScaleUndoesLateralColourError)
{
    // A smooth colour pattern of one grey level (green falls as red rises, so there is no edge to desaturate) whose
    // red is moved outwards with kR = +20; running kR = -20 on the result brings the red back close to where it
    // was, well inside the error the move made, in the outer third of the picture where the move is largest.
    const int W = 480, H = 320;
    auto clean = std::make_unique<CHalvicImage16>();
    clean->Create(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const double v = 0.5 + 0.45 * std::sin(x * 0.09) * std::cos(y * 0.07);
            const int r = static_cast<int>(v * 60000);
            *clean->GetBuffer(x, y) = CPixel16(uint16_t(r), uint16_t(45000 - r / 2), 30000);
        }
    CHalvicImage16 moved, restored;
    ASSERT_TRUE(Defringe(clean.get(), &moved, Record(1, 20, 0)));
    ASSERT_TRUE(Defringe(&moved, &restored, Record(1, -20, 0)));
    auto redRms = [&](const CHalvicImage16& img) {
        double dSum = 0;
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                const double r = std::hypot(x - W / 2.0, y - H / 2.0) / std::hypot(W / 2.0, H / 2.0);
                if (r < 2.0 / 3 || x < 2 || y < 2 || x >= W - 2 || y >= H - 2)
                    continue;
                const double d = double(img.GetPixel(x, y).r) - clean->GetPixel(x, y).r;
                dSum += d * d;
                n++;
            }
        return std::sqrt(dSum / n);
    };
    const double dMoved = redRms(moved), dRestored = redRms(restored);
    EXPECT_GT(dMoved, 200.0);
    EXPECT_LT(dRestored, 0.25 * dMoved) << "moved " << dMoved << ", restored " << dRestored;
}

TEST(PurpleFringe, StripsGiveTheOneTaskResult)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    for (PARAM rec : {Record(0, 0, 0), Record(1, 30, -40)})
    {
        SCOPED_TRACE(rec.m_nMethod);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
            [] { return std::make_unique<CPurpleFringe>(); }, *src, &rec));
    }
}

TEST(PurpleFringe, WorksInPlace)
{
    for (const PARAM& rec : {Record(0, 0, 0), Record(1, 50, -50)})
    {
        auto src = TestImages::Checker16(60, 40, 7, CPixel16(40000, 5000, 45000), CPixel16(2000, 3000, 1000));
        CHalvicImage16 dst;
        ASSERT_TRUE(Defringe(src.get(), &dst, rec));
        ASSERT_TRUE(Defringe(src.get(), src.get(), rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(PurpleFringe, RecordReplaysFromItsBytes)
{
    // Step 34 as first stored: method 1, kR 15, kB -25, fringe colour r 20000 g 0 b 40000.
    std::vector<uint8_t> rg;
    PutU16(rg, 24);
    PutU16(rg, 0);
    PutI32(rg, 1);
    PutI32(rg, 15);
    PutI32(rg, -25);
    PutU16(rg, 40000); // b
    PutU16(rg, 0);     // g
    PutU16(rg, 20000); // r
    PutU16(rg, 0);     // a
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    EXPECT_EQ(replayed.m_FringeColor, CPixel16(20000, 0, 40000, 0));
    auto src = TestImages::Ramp16(70, 50);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Defringe(src.get(), &a, replayed));
    ASSERT_TRUE(Defringe(src.get(), &b, Record(1, 15, -25)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 24);
    EXPECT_EQ(defaults.m_FringeColor, CPixel16(0, 0, 0, 0));
}

TEST(PurpleFringe, HostileRecordsFailOrGiveADefinedResult)
{
    for (int32_t nMethod : {0, 1})
    {
        const PARAM valid = Record(nMethod, 20, -20);
        const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                                  {{"method", 4, HostileRecords::I32},
                                                   {"red scale", 8, HostileRecords::I32},
                                                   {"blue scale", 12, HostileRecords::I32}});
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}, {3, 70000}})
        {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            auto src = TestImages::Noise16(w, h, 6);
            // The very tall strip takes every fifth case, to keep the test short.
            std::vector<HostileRecords::CASE> rgRun;
            for (size_t i = 0; i < rgCases.size(); i += h > 1000 ? 5 : 1)
                rgRun.push_back(rgCases[i]);
            ExpectHostileCasesSafe(rgRun, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                PARAM param;
                if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                    return false;
                return Defringe(src.get(), &dst, param);
            });
        }
    }
}

TEST(PurpleFringe, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CPurpleFringe>();
}
} // namespace
