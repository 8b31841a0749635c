// Descreen: the cut-off bands, the robust band means, the quantisation when nothing is cleaned, short pictures and
// the second tile's mirrored columns, luma-only colour, a screen removed from a ramp, strips, the 16-byte step and
// hostile records.
#include "Src/Algorithm/Filters/Detail/Descreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Detail/DetailSteps.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CDescreen::_PARAM_;

// The record's nSize is not set here, so it keeps the value PARAM p starts with. The screen size
// goes in unchecked, which lets the tests pass values such as 3 that name no screen.
PARAM Record(int nScreenSize, int nStrength, bool bLumaOnly)
{
    PARAM p;
    p.m_nScreenSize = nScreenSize;
    p.m_nStrength = nStrength;
    p.m_bLumaOnly = bLumaOnly ? 1 : 0;
    return p;
}

// Each call builds its own CDescreen, so nothing carries over from one run to the next. The result
// must be checked before dst is read, because a refused run returns false.
bool Descreen(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec)
{
    CDescreen alg;
    return RunDirect(alg, pSrc, pDst, &rec);
}

const double PI = 3.14159265358979323846;

// A smooth ramp with an additive screen of period 4 along both axes (DCT frequency 128 of 256, band 128).
std::unique_ptr<CHalvicImage16> ScreenedRamp(int W, int H, bool bScreen)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            // x + y stays below W + H, so the base runs from 60 to just under 180. With the
            // screen's swing of 40 either way the sum stays between 20 and 220, and the clamp
            // below never flattens a peak of the screen.
            const double base = 60 + 120.0 * (x + y) / (W + H);
            // For x + y = 0, 1, 2, 3 the cosine gives +40, 0, -40, 0 and then repeats, so stepping
            // along a row or down a column meets the same period of 4.
            const double screen = bScreen ? 40 * std::cos(2 * PI * (x + y) / 4.0) : 0.0;
            const int v8 = static_cast<int>(std::clamp(base + screen, 0.0, 255.0));
            // g_sRGB turns the 8-bit level into the 16-bit value a pixel holds; g_sRGBTab, used in
            // Psnr8, goes the other way.
            const uint16_t v = g_sRGB[v8];
            *img->GetBuffer(x, y) = CPixel16(v, v, v);
        }
    return img;
}

// PSNR of the 8-bit sRGB values of the red component.
double Psnr8(const CHalvicImage16& a, const CHalvicImage16& b)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const double d = double(g_sRGBTab[a.m_pBits[i].r]) - g_sRGBTab[b.m_pBits[i].r];
        dSum += d * d;
    }
    // The floor of 1e-12 keeps the division finite when the pictures are equal; the result is then
    // about 168 dB. The loop counts by a's pixels, so b must have at least as many.
    return 10 * std::log10(255.0 * 255.0 / std::max(dSum / a.m_nTotalPixel, 1e-12));
}

TEST(Descreen, CutOffBandsByScreenSize)
{
    EXPECT_EQ(CDescreen::CutOffBand(0), 85);
    EXPECT_EQ(CDescreen::CutOffBand(1), 51);
    EXPECT_EQ(CDescreen::CutOffBand(2), 21);
    // Bands run from 0 to 255, so a cut-off of 256 lies past the last one and leaves no band to
    // clean. Negative and huge sizes must land there too.
    for (int n : {3, -1, 1000000})
        EXPECT_EQ(CDescreen::CutOffBand(n), 256) << n;
}

TEST(Descreen, RobustBandMeanLeavesOutPeaks)
{
    std::vector<double> mag(256 * 256, 1.0);
    // The 201 coefficients are those whose larger index is 100, that is 2 * 100 + 1. The plain
    // mean would be (200 * 1 + 1000) / 201.
    mag[100 * 256 + 100] = 1000.0; // band 100: 201 coefficients, plain mean about 5.97, the peak left out
    std::vector<double> means(256);
    CDescreen::GetAverageMap(mag.data(), means.data());
    EXPECT_DOUBLE_EQ(means[100], 1.0);
    EXPECT_DOUBLE_EQ(means[0], 1.0);
    EXPECT_DOUBLE_EQ(means[255], 1.0);
}

TEST(Descreen, ScreenSizeOutsideTheThreeOnlyQuantisesToEightBits)
{
    auto src = TestImages::Noise16(70, 50, 3, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(Descreen(src.get(), &dst, Record(3, 50, false)));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        const CPixel16 s = src->m_pBits[i], d = dst.m_pBits[i];
        // The expected value is the source taken to 8 bits and back, not the source itself, so the
        // low bits are lost even with nothing cleaned. Alpha skips this round trip and must keep
        // all its 16 bits.
        ASSERT_EQ(d.r, g_sRGB[g_sRGBTab[s.r]]) << i;
        ASSERT_EQ(d.g, g_sRGB[g_sRGBTab[s.g]]) << i;
        ASSERT_EQ(d.b, g_sRGB[g_sRGBTab[s.b]]) << i;
        ASSERT_EQ(d.a, s.a) << i;
    }
}

TEST(Descreen, ShortPictureRepeatsItsLastRowDownTheTile)
{
    // 100 rows: rows 100..255 of every tile repeat row 99, as in a 256-row picture that repeats it itself.
    auto src = TestImages::Noise16(90, 100, 4);
    auto tall = std::make_unique<CHalvicImage16>();
    tall->Create(90, 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 90; x++)
            *tall->GetBuffer(x, y) = src->GetPixel(x, std::min(y, 99));
    // The two records cover both the per-channel and the luma-only path, each with a different
    // cut-off.
    for (const PARAM& rec : {Record(1, 50, false), Record(2, 80, true)})
    {
        CHalvicImage16 dst, dstTall;
        ASSERT_TRUE(Descreen(src.get(), &dst, rec));
        ASSERT_TRUE(Descreen(tall.get(), &dstTall, rec));
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 90; x++)
                ASSERT_EQ(dst.GetPixel(x, y), dstTall.GetPixel(x, y)) << x << "," << y;
    }
}

TEST(Descreen, SecondTileReadsMirroredColumnsBeyondTheRightEdge)
{
    // 300 columns: two tiles; the second (columns 160..415) reads columns 300..415 mirrored. The left part is flat,
    // so the first tile changes nothing and the mirror reads source values: a 416-column picture that holds the
    // mirrored columns itself gives the same first 300 columns.
    constexpr int W = 300, H = 64;
    auto src = TestImages::Flat16(W, H, CPixel16(20000, 30000, 40000));
    // From column 240 on, two bright pixels alternate with two flat ones, shifted by one on each
    // row: a diagonal screen of period 4.
    for (int y = 0; y < H; y++)
        for (int x = 240; x < W; x++)
            if ((x + y) % 4 < 2)
                *src->GetBuffer(x, y) = CPixel16(60000, 50000, 45000);
    auto wide = std::make_unique<CHalvicImage16>();
    wide->Create(416, H);
    // The mirror does not repeat the edge column: x = 300 reads column 298 and x = 415 reads
    // column 183.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < 416; x++)
            *wide->GetBuffer(x, y) = src->GetPixel(x < W ? x : 2 * W - x - 2, y);
    const PARAM rec = Record(1, 50, false);
    CHalvicImage16 dst, dstWide;
    ASSERT_TRUE(Descreen(src.get(), &dst, rec));
    ASSERT_TRUE(Descreen(wide.get(), &dstWide, rec));
    int nChanged = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            ASSERT_EQ(dst.GetPixel(x, y), dstWide.GetPixel(x, y)) << x << "," << y;
            // The comparison adds 1 for each pixel that differs from the source. Without this
            // count the test would also pass if both runs merely copied their input.
            nChanged += dst.GetPixel(x, y) != src->GetPixel(x, y);
        }
    EXPECT_GT(nChanged, 0) << "the screened part was not cleaned";
}

TEST(Descreen, RemovesAScreenFromARamp)
{
    auto clean = ScreenedRamp(256, 256, false);
    auto screened = ScreenedRamp(256, 256, true);
    // Both figures are taken against the same clean ramp, so the check below bounds the gain and
    // not an absolute quality.
    const double dBefore = Psnr8(*screened, *clean);
    // The cut-offs for these sizes are 85, 51 and 21, all below the screen's band 128, so every
    // size has to remove it.
    for (int nScreen : {0, 1, 2})
        for (bool bLuma : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "screen " << nScreen << " luma " << bLuma);
            CHalvicImage16 dst;
            ASSERT_TRUE(Descreen(screened.get(), &dst, Record(nScreen, 50, bLuma)));
            const double dAfter = Psnr8(dst, *clean);
            // Measured: about 17 dB before and above 40 dB after.
            EXPECT_GT(dAfter, dBefore + 15) << dBefore << " dB -> " << dAfter << " dB";
        }
}

TEST(Descreen, LumaOnlyKeepsGreyPicturesGreyAndAlphaAsItWas)
{
    auto src = TestImages::Noise16(80, 60, 11, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    ASSERT_TRUE(Descreen(src.get(), &dst, Record(2, 100, true)));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        ASSERT_EQ(src->m_pBits[i].a, dst.m_pBits[i].a) << i;
    // Only the luma is cleaned: a grey picture's colour differences stay neutral, so it stays grey.
    auto grey = ScreenedRamp(96, 64, true);
    CHalvicImage16 greyOut;
    ASSERT_TRUE(Descreen(grey.get(), &greyOut, Record(1, 50, true)));
    for (uint32_t i = 0; i < greyOut.m_nTotalPixel; i++)
    {
        const CPixel16 p = greyOut.m_pBits[i];
        // The components promote to int before the subtraction, so a negative difference does not
        // wrap. The tolerance of 2 is in 16-bit units and leaves room for rounding in the colour
        // conversion.
        ASSERT_LE(std::abs(p.r - p.g), 2) << i;
        ASSERT_LE(std::abs(p.b - p.g), 2) << i;
    }
}

TEST(Descreen, StripsGiveTheOneTaskResult)
{
    // Both sides are longer than a 256-pixel tile, so the picture takes several tiles across and
    // down.
    auto src = TestImages::Noise16(1200, 800, 13);
    PARAM rec = Record(1, 50, true);
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CDescreen>(); }, *src,
                                                           &rec));
}

TEST(Descreen, StepReplaysFromItsSixteenBytes)
{
    const PARAM rec = Record(1, 50, true);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    // Comparing the raw bytes with the stored file pins the record's layout: moving, resizing or
    // adding a field fails here, before stored steps are misread.
    EXPECT_TRUE(Golden::MatchesBytes("Records/DescreenParam.bin", std::vector<uint8_t>(p, p + sizeof(rec))));
    const std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/DescreenParam.bin"));
    ASSERT_EQ(rgStored.size(), 16u);
    auto src = ScreenedRamp(120, 90, true);
    CHalvicImage16 replayed, direct;
    ADJUST_STEP_RUN run;
    run.pSrc = src.get();
    run.pDst = &replayed;
    // The replay reads the stored bytes, not rec, and must match the direct run exactly, as the
    // tolerance of 0 demands.
    ASSERT_TRUE(ReplayDetailStep(STEP_DESCREEN, rgStored.data(), rgStored.size(), run));
    ASSERT_TRUE(Descreen(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
}

TEST(Descreen, HostileRecordsFailOrGiveADefinedResult)
{
    auto src = TestImages::Noise16(40, 30, 6);
    const PARAM rec = Record(1, 50, false);
    // The offsets 4, 8 and 12 follow the 4-byte nSize at the start of the record and must move
    // with the fields if the layout changes.
    ExpectHostileCasesSafe(HostileRecords::Make(&rec, sizeof(rec),
                                                {{"screen size", 4, HostileRecords::I32},
                                                 {"strength", 8, HostileRecords::I32},
                                                 {"luma only", 12, HostileRecords::I32}}),
                           *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                               ADJUST_STEP_RUN run;
                               run.pSrc = src.get();
                               run.pDst = &dst;
                               return ReplayDetailStep(STEP_DESCREEN, c.rgBytes.data(), c.rgBytes.size(), run);
                           });
}

TEST(Descreen, RefusesMissingPicturesAndRecords)
{
    auto src = TestImages::Noise16(10, 10, 1);
    // empty is never given a size, so it stands for a picture that exists but has no pixels.
    CHalvicImage16 dst, empty;
    CDescreen alg;
    const PARAM rec = Record(1, 50, true);
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, nullptr));
    EXPECT_FALSE(RunDirect(alg, &empty, &dst, &rec));
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &rec));
    PARAM zeroSize = rec;
    // nSize is the length the record claims for itself; a claim of zero must be refused, not
    // filled up with defaults.
    zeroSize.nSize = 0;
    EXPECT_FALSE(RunDirect(alg, src.get(), &dst, &zeroSize));
}
} // namespace
