// Pencil sketch: white paper for a white photo, repeatable runs, darker drawing for darker photos, the layer step's
// edge values (below 1, one layer), the smoothing switch, the colour bit and alpha, strips, the stored record and
// damaged records.
#include "Src/Algorithm/Filters/Effects/SketchSim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CSketchSim::_PARAM_;

PARAM Record(int32_t nStep, bool bColor, int32_t nSmoothLevel)
{
    PARAM p;
    p.m_nStep = nStep;
    p.m_bColor = bColor ? 1 : 0;
    p.m_nSmoothLevel = nSmoothLevel;
    return p;
}

bool Sketch(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CSketchSim alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// A photo-like scene: a diagonal gradient, a dark disc and a bright bar, alpha falling left to right.
std::unique_ptr<CHalvicImage16> Scene(uint32_t w, uint32_t h)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const double t = (double(x) / w + double(y) / h) / 2;
            int v = static_cast<int>(5000 + 55000 * t);
            const double dx = x - w * 0.4, dy = y - h * 0.5;
            if (dx * dx + dy * dy < (h * 0.25) * (h * 0.25))
                v = 3000;
            if (x > w * 0.7 && x < w * 0.8)
                v = 62000;
            const uint16_t a = static_cast<uint16_t>(65535 - (x * 40000) / w);
            *img->GetBuffer(x, y) = CPixel16(uint16_t(v), uint16_t(v * 0.8), uint16_t(v * 0.6), a);
        }
    return img;
}

double MeanRed(const CHalvicImage16& img, uint32_t x0, uint32_t x1)
{
    double dSum = 0;
    for (uint32_t y = 0; y < img.m_nHeight; y++)
        for (uint32_t x = x0; x < x1; x++)
            dSum += img.GetPixel(x, y).r;
    return dSum / (double(img.m_nHeight) * (x1 - x0));
}

TEST(SketchSim, WhitePhotoGivesWhitePaper)
{
    auto src = TestImages::Flat16(120, 90, CPixel16(65535, 65535, 65535, 20000));
    CHalvicImage16 dst;
    ASSERT_TRUE(Sketch(src.get(), &dst, Record(8, false, 2)));
    // Inside, every straight-edge weight is 5: the grey becomes 254, the four weights 63 each, and the first
    // layer's coverage rounds to 0. Within the blur's reach of the border the border's fixed weights (up to 110)
    // mix in and give a faint stroke; measured down to 62402 after the black-point stretch.
    for (int y = 0; y < 90; y++)
        for (int x = 0; x < 120; x++)
        {
            const CPixel16 p = dst.GetPixel(x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b && p.a == 65535);
            const bool bInside = x >= 5 && y >= 5 && x < 115 && y < 85;
            if (bInside)
                ASSERT_EQ(p.r, 65535) << x << "," << y;
            else
                ASSERT_GE(p.r, 60000) << x << "," << y;
        }
}

TEST(SketchSim, RunsRepeatExactly)
{
    auto src = Scene(160, 120);
    CHalvicImage16 a, b, c, other;
    ASSERT_TRUE(Sketch(src.get(), &a, Record(8, false, 2)));
    // Another run on another picture in between changes nothing.
    auto noise = TestImages::Noise16(70, 50, 3);
    ASSERT_TRUE(Sketch(noise.get(), &other, Record(16, false, 3)));
    ASSERT_TRUE(Sketch(src.get(), &b, Record(8, false, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    // The same object run again too.
    CSketchSim alg;
    const PARAM rec = Record(8, false, 2);
    ASSERT_TRUE(RunDirect(alg, src.get(), &c, &rec));
    ASSERT_TRUE(RunDirect(alg, src.get(), &c, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(a, c, 0));
}

TEST(SketchSim, DarkerPhotoGivesDarkerDrawing)
{
    // Left third black, middle third mid-grey, right third light grey.
    auto src = std::make_unique<CHalvicImage16>();
    src->Create(240, 80);
    for (uint32_t y = 0; y < 80; y++)
        for (uint32_t x = 0; x < 240; x++)
        {
            const uint16_t v = x < 80 ? 0 : x < 160 ? 12000 : 40000;
            *src->GetBuffer(x, y) = CPixel16(v, v, v);
        }
    CHalvicImage16 dst;
    ASSERT_TRUE(Sketch(src.get(), &dst, Record(8, false, 5)));
    const double dDark = MeanRed(dst, 10, 70), dMid = MeanRed(dst, 90, 150), dLight = MeanRed(dst, 170, 230);
    EXPECT_LT(dDark, dMid);
    EXPECT_LT(dMid, dLight);
    EXPECT_LT(dDark, 20000.0);
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
    {
        const CPixel16 p = dst.m_pBits[i];
        ASSERT_TRUE(p.r == p.g && p.g == p.b && p.a == 65535) << i;
    }
}

TEST(SketchSim, LayerStepEdgeValues)
{
    auto src = Scene(96, 72);
    CHalvicImage16 one, zero, negative, wide, wider;
    ASSERT_TRUE(Sketch(src.get(), &one, Record(1, false, 2)));
    // A step below 1 counts as 1 instead of never finishing.
    ASSERT_TRUE(Sketch(src.get(), &zero, Record(0, false, 2)));
    ASSERT_TRUE(Sketch(src.get(), &negative, Record(-4, false, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(zero, one, 0));
    EXPECT_TRUE(TestImages::ImagesNear(negative, one, 0));
    // 256 or more: one layer per direction over the whole tonal range, whatever the step.
    ASSERT_TRUE(Sketch(src.get(), &wide, Record(256, false, 2)));
    ASSERT_TRUE(Sketch(src.get(), &wider, Record(INT32_MAX, false, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(wide, wider, 0));
    EXPECT_FALSE(TestImages::ImagesNear(wide, one, 0));
}

TEST(SketchSim, SmoothingLevelFiveOrMoreLeavesTheGrey)
{
    auto src = TestImages::Noise16(80, 60, 11);
    CHalvicImage16 five, nine, two;
    ASSERT_TRUE(Sketch(src.get(), &five, Record(8, false, 5)));
    ASSERT_TRUE(Sketch(src.get(), &nine, Record(8, false, 9)));
    ASSERT_TRUE(Sketch(src.get(), &two, Record(8, false, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(five, nine, 0));
    EXPECT_FALSE(TestImages::ImagesNear(five, two, 0));
}

TEST(SketchSim, ColourBitKeepsTheSourceAlpha)
{
    auto src = Scene(120, 80);
    CHalvicImage16 grey, colour;
    ASSERT_TRUE(Sketch(src.get(), &grey, Record(8, false, 2)));
    ASSERT_TRUE(Sketch(src.get(), &colour, Record(8, true, 2)));
    int nColoured = 0;
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        EXPECT_EQ(grey.m_pBits[i].a, 65535);
        ASSERT_EQ(colour.m_pBits[i].a, src->m_pBits[i].a) << i;
        nColoured += colour.m_pBits[i].r != colour.m_pBits[i].b;
    }
    EXPECT_GT(nColoured, int(src->m_nTotalPixel / 2));
    // Only bit 0 counts.
    CHalvicImage16 otherBits;
    PARAM rec = Record(8, false, 2);
    rec.m_bColor = 0xFE;
    ASSERT_TRUE(Sketch(src.get(), &otherBits, rec));
    EXPECT_TRUE(TestImages::ImagesNear(otherBits, grey, 0));
}

TEST(SketchSim, WorksInPlace)
{
    auto src = Scene(100, 70);
    CHalvicImage16 dst;
    const PARAM rec = Record(8, true, 3);
    ASSERT_TRUE(Sketch(src.get(), &dst, rec));
    ASSERT_TRUE(Sketch(src.get(), src.get(), rec));
    EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
}

TEST(SketchSim, StripsGiveTheOneTaskResult)
{
    auto src = Scene(1200, 800);
    PARAM rec = Record(32, true, 3);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CSketchSim>(); }, *src,
                                                           &rec));
}

TEST(SketchSim, RecordReplaysFromItsBytes)
{
    // Step 40 as first stored: step 8, colour, smoothing level 2.
    std::vector<uint8_t> rg;
    PutU16(rg, 16);
    PutU16(rg, 0);
    PutI32(rg, 8);
    rg.push_back(1);
    rg.insert(rg.end(), 3, 0);
    PutI32(rg, 2);
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    auto src = Scene(90, 60);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Sketch(src.get(), &a, replayed));
    ASSERT_TRUE(Sketch(src.get(), &b, Record(8, true, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    EXPECT_EQ(PARAM().nSize, 16);
}

TEST(SketchSim, HostileRecordsFailOrGiveADefinedResult)
{
    const PARAM valid = Record(8, true, 2);
    const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                              {{"step", 4, HostileRecords::I32},
                                               {"colour", 8, HostileRecords::U8},
                                               {"smoothing", 12, HostileRecords::I32}});
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {1, 9}, {27, 19}})
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto src = TestImages::Noise16(w, h, 6, /*bNoisyAlpha=*/true);
        ExpectHostileCasesSafe(rgCases, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
            PARAM param;
            if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                return false;
            return Sketch(src.get(), &dst, param);
        });
    }
}

TEST(SketchSim, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CSketchSim>();
}
} // namespace
