// Colour contrast: the copy at 0, flat pictures left at the HSL round trip, the push away from the surroundings'
// saturation, strips against one piece (each strip blurs on its own), runs in place, hostile records and refused
// input.
#include "Src/Algorithm/Adjust/ColorContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CColorContrast::_PARAM_;

PARAM Record(int32_t nContrast)
{
    PARAM p;
    p.m_nContrast = nContrast;
    return p;
}

uint16_t Saturation(CPixel16 px)
{
    CColorSpace::RGBToHSL(&px, 1);
    return px.g;
}

// Soft colour blobs on a pale ground: saturation varies over the picture at the scale of the blur.
std::unique_ptr<CHalvicImage16> Blobs(uint32_t w, uint32_t h)
{
    auto img = TestImages::Noise16(w, h, 11, /*bNoisyAlpha=*/true);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            CPixel16& p = *img->GetBuffer(x, y);
            const uint32_t cell = (x / 97 + y / 61) % 3;
            const uint16_t base = static_cast<uint16_t>(20000 + (p.g % 4000));
            p.r = cell == 0 ? static_cast<uint16_t>(base + 20000) : base;
            p.g = cell == 1 ? static_cast<uint16_t>(base + 15000) : base;
            p.b = cell == 2 ? static_cast<uint16_t>(base + 10000) : static_cast<uint16_t>(base - (p.b % 3000));
        }
    return img;
}

TEST(ColorContrast, ZeroIsAnExactCopy)
{
    auto src = TestImages::Noise16(21, 13, 1, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CColorContrast alg;
    const PARAM rec = Record(0);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    EXPECT_EQ(alg.m_Param.nSize, 8);
}

TEST(ColorContrast, FlatPictureOnlyTakesTheHslRoundTrip)
{
    // Every saturation equals the blurred one.
    auto src = TestImages::Flat16(60, 40, CPixel16(40000, 22000, 9000, 555));
    CHalvicImage16 dst, roundTrip;
    CColorContrast alg;
    const PARAM rec = Record(300);
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    roundTrip.DuplicateFrom(src.get());
    CColorSpace::RGBToHSL(roundTrip.m_pBits, static_cast<int>(roundTrip.m_nTotalPixel));
    CColorSpace::HSLToRGB(roundTrip.m_pBits, static_cast<int>(roundTrip.m_nTotalPixel));
    EXPECT_TRUE(TestImages::ImagesNear(dst, roundTrip, 0));
}

TEST(ColorContrast, SaturationIsPushedAwayFromTheSurroundings)
{
    // A pale patch in a saturated field loses saturation, a saturated patch in a pale field gains.
    const struct
    {
        const char* szName;
        CPixel16 pxField, pxPatch;
        bool bGains;
    } cases[] = {
        {"pale patch in a saturated field", CPixel16(50000, 10000, 10000), CPixel16(30000, 25000, 25000), false},
        {"saturated patch in a pale field", CPixel16(30000, 27000, 27000), CPixel16(45000, 20000, 20000), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto src = TestImages::Flat16(100, 100, c.pxField);
        for (int y = 45; y < 55; y++)
            for (int x = 45; x < 55; x++)
                *src->GetBuffer(x, y) = c.pxPatch;
        CHalvicImage16 dst;
        CColorContrast alg;
        const PARAM rec = Record(100);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_DOUBLE_EQ(alg.m_dRadius, 2.0); // the shorter side / 50
        const int nBefore = Saturation(c.pxPatch), nAfter = Saturation(dst.GetPixel(50, 50));
        // Measured +423 and -873.
        if (c.bGains)
            EXPECT_GT(nAfter, nBefore + 300);
        else
            EXPECT_LT(nAfter, nBefore - 300);
    }
}

TEST(ColorContrast, StripsDifferFromOnePieceOnlyNearTheirSeams)
{
    auto src = Blobs(1200, 800);
    const PARAM rec = Record(150);
    CHalvicImage16 strips;
    ASSERT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CColorContrast>(); }, *src,
                                                           const_cast<PARAM*>(&rec), &strips));
    CHalvicImage16 whole;
    CColorContrast alg;
    alg.m_pSrcImage = src.get();
    alg.m_pDstImage = &whole;
    alg.m_pParam = const_cast<PARAM*>(&rec);
    ASSERT_TRUE(alg.Prepare());
    ASSERT_TRUE(alg.ProcessRows(0, 800));
    // The rows that differ lie in bands around the seams, each narrower than the context read on both sides.
    int nMaxError = 0, nBands = 0, nBandStart = -1, nWidest = 0;
    for (int y = 0; y <= 800; y++)
    {
        int nRowError = 0;
        for (int x = 0; y < 800 && x < 1200; x++)
        {
            const CPixel16 a = strips.GetPixel(x, y), b = whole.GetPixel(x, y);
            nRowError = std::max({nRowError, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                                  std::abs(a.a - b.a)});
        }
        nMaxError = std::max(nMaxError, nRowError);
        if (nRowError > 0 && nBandStart < 0)
            nBandStart = y;
        if (nRowError == 0 && nBandStart >= 0)
        {
            nBands++;
            nWidest = std::max(nWidest, y - nBandStart);
            nBandStart = -1;
        }
    }
    // Three strips here: at most a band round each of the two seams.
    EXPECT_LE(nBands, 2);
    EXPECT_LT(nWidest, 2 * alg.m_nOverlap);
    // Measured 0: the context starts on the blur's shrink grid and the taps beyond the context have weight 0 at this
    // sigma. Context cut off the grid differs over some 440 rows by up to 567 levels.
    EXPECT_LE(nMaxError, 16);
}

TEST(ColorContrast, InPlaceEqualsIntoAnotherImage)
{
    auto src = Blobs(1200, 800);
    const PARAM rec = Record(120);
    CHalvicImage16 dst;
    CTestAlgorithmWorker worker(/*nHelpers=*/4);
    ASSERT_TRUE(worker.Started());
    CColorContrast alg;
    ASSERT_TRUE(worker.Run(alg, src.get(), &dst, const_cast<PARAM*>(&rec)));
    ASSERT_TRUE(worker.Run(alg, src.get(), src.get(), const_cast<PARAM*>(&rec)));
    EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
}

TEST(ColorContrast, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = Blobs(50, 40);
    const PARAM rec = Record(100);
    std::vector<HostileRecords::CASE> rgCases;
    for (auto& c : HostileRecords::Make(&rec, sizeof(rec), {{"contrast", 4, HostileRecords::I32}}))
        if (!c.bTruncated && c.rgBytes.size() >= sizeof(PARAM)) // a record held in memory is whole
            rgCases.push_back(c);
    ExpectHostileCasesSafe(rgCases, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
        PARAM param;
        std::memcpy(static_cast<void*>(&param), c.rgBytes.data(), sizeof(param));
        CColorContrast alg;
        return RunDirect(alg, src.get(), &dst, &param);
    });
}

TEST(ColorContrast, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CColorContrast>();
}
} // namespace
