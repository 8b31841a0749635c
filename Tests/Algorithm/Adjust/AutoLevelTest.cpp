// Auto level and auto contrast: the black and white points with and without a cut, their limits, the linear and
// sRGB-encoded stretches, grey kept grey, refused input, the one-byte step records, and the histogram strips.
#include "Src/Algorithm/Adjust/AutoLevel.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Levels from nFrom in steps of nStep, with nTo always the last one even when the steps miss it:
// Span(0, 10, 4) gives 0, 4, 8, 10. nFrom must not exceed nTo, since back() needs at least one
// element, and nStep must be positive for the loop to end.
std::vector<int> Span(int nFrom, int nTo, int nStep)
{
    std::vector<int> rg;
    for (int v = nFrom; v <= nTo; v += nStep)
        rg.push_back(v);
    if (rg.back() != nTo)
        rg.push_back(nTo);
    return rg;
}

// Black and white point of one histogram of the listed levels.
void Levels(const std::vector<int>& rgLevels, uint64_t nCut, int& nBlack, int& nWhite)
{
    // One bin for each 16-bit level. A level listed several times counts as that many pixels,
    // which is how the cases below build their outliers.
    std::vector<uint32_t> hist(65536, 0);
    for (int v : rgLevels)
        hist[v]++;
    CAutoLevel::FindLevels(hist.data(), nCut, nBlack, nWhite);
}

TEST(AutoLevel, BlackAndWhitePointsWithTheirLimits)
{
    // Counting from each end, a point is the first level at which the running count exceeds nCut.
    // With three pixels at 100 and a cut of 2, the dark count reaches 3 at once, so black is 100;
    // from the bright end 50000 and 49900 use up the cut and 49800 becomes white.
    const struct
    {
        const char* szName;
        std::vector<int> rgLevels;
        uint64_t nCut;
        // Black is at most 30000 and white at least 40000, so the two points stay at least 10000
        // levels apart however narrow the histogram is.
        int nBlack, nWhite;
    } cases[] = {
        {"cut 0: lowest and highest occupied bins", Span(5000, 50000, 100), 0, 5000, 50000},
        {"black point capped at 30000", Span(35000, 60000, 100), 0, 30000, 60000},
        {"white point never below 40000", Span(1000, 20000, 100), 0, 1000, 40000},
        // A cut of 2 drops two pixels at each end: the two dark outliers, and the bright outlier with 50000.
        {"two outliers within a cut of 2 are cut off", [] { auto v = Span(5000, 50000, 100); v.push_back(100);
                                                           v.push_back(100); v.push_back(65000); return v; }(),
         2, 5000, 49900},
        {"three outliers exceed it", [] { auto v = Span(5000, 50000, 100); v.insert(v.end(), {100, 100, 100});
                                           return v; }(),
         2, 100, 49800},
        {"full range", {0, 0, 0, 65535, 65535, 65535}, 2, 0, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Starts from values that no case expects, so a point that was never written cannot pass.
        int nBlack = -1, nWhite = -1;
        Levels(c.rgLevels, c.nCut, nBlack, nWhite);
        EXPECT_EQ(nBlack, c.nBlack);
        EXPECT_EQ(nWhite, c.nWhite);
    }
}

TEST(AutoLevel, CutZeroStretchesTheRangeOntoTheFullRange)
{
    // Blue 5000..50000, green 10000..45000, red 20000..60000: each component gets its own points.
    auto src = std::make_unique<CHalvicImage16>();
    // With 101 columns, x runs from 0 to 100 and both end levels of each component occur exactly.
    // The black points are all below 30000 and the white points all above 40000, so neither limit
    // interferes.
    ASSERT_TRUE(src->Create(101, 2));
    for (int x = 0; x <= 100; x++)
        for (int y = 0; y < 2; y++)
            *src->GetBuffer(x, y) = CPixel16(20000 + 400 * x, 10000 + 350 * x, 5000 + 450 * x, x * 600 + y);
    CHalvicImage16 dst;
    CAutoLevel al;
    ASSERT_TRUE(al.AutoLevel16(src.get(), &dst, /*dCut=*/0));
    for (int x = 0; x <= 100; x++)
    {
        SCOPED_TRACE(x);
        const CPixel16 p = dst.GetPixel(x, 1);
        // The stretch is (v - black) * 65535 / (white - black), cut to an integer. For blue, v -
        // black is 450 x and the range is 45000, so x = 1 gives 655.35 and thus 655. Green and red
        // follow with their own steps and ranges.
        EXPECT_EQ(p.b, static_cast<int>((450.0 * x) * 65535 / 45000));
        EXPECT_EQ(p.g, static_cast<int>((350.0 * x) * 65535 / 35000));
        EXPECT_EQ(p.r, static_cast<int>((400.0 * x) * 65535 / 40000));
        EXPECT_EQ(p.a, src->GetPixel(x, 1).a);
    }
    // The sRGB-encoded stretch meets the same end points.
    ASSERT_TRUE(al.AutoLevel(src.get(), &dst, 0));
    // Only the end points are fixed for the encoded stretch; in between, the test asks no more
    // than that the middle is not black. The alphas 0 and 60000 are the source's own, 600 x in row
    // 0.
    EXPECT_EQ(dst.GetPixel(0, 0), CPixel16(0, 0, 0, 0));
    EXPECT_EQ(dst.GetPixel(100, 0), CPixel16(65535, 65535, 65535, 60000));
    EXPECT_GT(dst.GetPixel(50, 0).b, 0);
}

TEST(AutoLevel, FullRangeComesBackUnchangedFromTheLinearVariant)
{
    auto src = TestImages::Noise16(40, 30, 1, /*bNoisyAlpha=*/true);
    for (int x = 0; x < 10; x++) // more than the cut in both end bins of every component
    {
        *src->GetBuffer(x, 0) = CPixel16(0, 0, 0, 9);
        *src->GetBuffer(x, 1) = CPixel16(65535, 65535, 65535, 9);
    }
    CHalvicImage16 dst;
    // With the points at 0 and 65535 the linear stretch is v * 65535 / 65535 = v, so the
    // comparison can ask for tolerance 0. Without the black and white pixels set above, the cut
    // could move the points inwards and change the picture.
    ASSERT_TRUE(CAutoLevel().AutoLevel16(src.get(), &dst, /*dCut=*/2));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
}

TEST(AutoLevel, AutoContrastUsesOneCurveSoGreyStaysGrey)
{
    auto src = std::make_unique<CHalvicImage16>();
    // Grey levels from 5000 to 50000 in steps of 500, one pixel each; with a cut of 0 even a
    // single pixel sets an end point.
    ASSERT_TRUE(src->Create(91, 1));
    for (int x = 0; x <= 90; x++)
        *src->GetBuffer(x, 0) = CPixel16(5000 + 500 * x, 5000 + 500 * x, 5000 + 500 * x, 77);
    // Variant 0 is the sRGB-encoded AutoContrast, variant 1 the linear AutoContrast16.
    for (int nVariant = 0; nVariant < 2; nVariant++)
    {
        SCOPED_TRACE(nVariant);
        CHalvicImage16 dst;
        CAutoLevel al;
        ASSERT_TRUE(nVariant ? al.AutoContrast16(src.get(), &dst, 0) : al.AutoContrast(src.get(), &dst, 0));
        EXPECT_EQ(dst.GetPixel(0, 0), CPixel16(0, 0, 0, 77));
        EXPECT_EQ(dst.GetPixel(90, 0), CPixel16(65535, 65535, 65535, 77));
        for (int x = 0; x <= 90; x++)
        {
            const CPixel16 p = dst.GetPixel(x, 0);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << x;
        }
        if (nVariant)
        {
            // Column 45 holds 27500, which is 22500 above black, half the range of 45000. The
            // result is 32767.5 cut to 32767, and the product still fits in a 32-bit int. Only the
            // linear variant has a middle that can be written down this simply.
            EXPECT_EQ(dst.GetPixel(45, 0).g, 22500 * 65535 / 45000);
        }
    }
}

TEST(AutoLevel, EmptySourceFailsAndLeavesTheDestination)
{
    CHalvicImage16 empty;
    auto src = TestImages::Noise16(5, 4, 2);
    for (int nOp = 0; nOp < 4; nOp++)
    {
        SCOPED_TRACE(nOp);
        // The destination already has a size and content of its own, so a run that resized,
        // cleared or partly wrote it before failing would show against the second marker.
        auto dst = Marker(5, 4), marker = Marker(5, 4);
        CAutoLevel al;
        const bool bOk = nOp == 0 ? al.AutoLevel(&empty, dst.get(), 2)
                         : nOp == 1 ? al.AutoLevel16(&empty, dst.get(), 2)
                         : nOp == 2 ? al.AutoContrast(&empty, dst.get(), 2)
                                    : al.AutoContrast16(&empty, dst.get(), 2);
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
    // The source is valid here, so the missing destination alone must cause the refusal.
    EXPECT_FALSE(CAutoLevel().AutoLevel(src.get(), nullptr, 2));
    // Odd cuts end with a defined result.
    CHalvicImage16 dst;
    // Converting NaN or 1e300 to an integer is undefined in C++, and a negative cut has no meaning
    // as a number of pixels. These must still end in success, not in a refusal.
    for (double dCut : {std::numeric_limits<double>::quiet_NaN(), -5.0, 1e300})
        EXPECT_TRUE(CAutoLevel().AutoLevel(src.get(), &dst, dCut)) << dCut;
    // AutoContrast takes its cut as an int, so its odd values are a negative one and the largest
    // int.
    for (int nCut : {-1, std::numeric_limits<int>::max()})
        EXPECT_TRUE(CAutoLevel().AutoContrast(src.get(), &dst, nCut)) << nCut;
}

TEST(AutoLevel, OneByteStepRecordsPickTheVariant)
{
    auto src = TestImages::Noise16(50, 40, 3, /*bNoisyAlpha=*/true);
    // Each row sets exactly one of the two member pointers, because level and contrast take their
    // cut as different types. Byte 0 picks the sRGB-encoded variant; 1 and 200 both pick the
    // linear one, so the byte is not limited to 0 and 1.
    const struct
    {
        int nStep;
        uint8_t nByte;
        bool (CAutoLevel::*pfnLevel)(const CHalvicImage16*, CHalvicImage16*, double);
        bool (CAutoLevel::*pfnContrast)(const CHalvicImage16*, CHalvicImage16*, int);
    } cases[] = {{STEP_AUTO_LEVEL, 0, &CAutoLevel::AutoLevel, nullptr},
                 {STEP_AUTO_LEVEL, 1, &CAutoLevel::AutoLevel16, nullptr},
                 {STEP_AUTO_LEVEL, 200, &CAutoLevel::AutoLevel16, nullptr},
                 {STEP_AUTO_CONTRAST, 0, nullptr, &CAutoLevel::AutoContrast},
                 {STEP_AUTO_CONTRAST, 1, nullptr, &CAutoLevel::AutoContrast16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nStep << " byte " << int(c.nByte));
        CHalvicImage16 replayed, direct;
        ASSERT_TRUE(ReplayAdjustStep(c.nStep, &c.nByte, 1, {src.get(), &replayed}));
        CAutoLevel al;
        // The direct run uses the same cut constant as the steps. With another cut the points
        // could differ and the exact comparison below would fail.
        ASSERT_TRUE(c.pfnLevel ? (al.*c.pfnLevel)(src.get(), &direct, AUTO_LEVEL_STEP_CUT)
                               : (al.*c.pfnContrast)(src.get(), &direct, AUTO_LEVEL_STEP_CUT));
        EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    }
    ExpectHostileCasesSafe({{"no bytes", {}}}, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
        // The contrast step runs only if the level step has refused, and on the same destination.
        // When both refuse, the marker must still be intact after the two attempts.
        return ReplayAdjustStep(STEP_AUTO_LEVEL, c.rgBytes.data(), c.rgBytes.size(), {src.get(), &dst}) ||
               ReplayAdjustStep(STEP_AUTO_CONTRAST, c.rgBytes.data(), c.rgBytes.size(), {src.get(), &dst});
    });
}

// The four operations as worker jobs, so the strip helper can run them with each helper count.
class CAutoLevelJob : public CAlgorithm
{
public:
    explicit CAutoLevelJob(int nOp) : m_nOp(nOp) {}
    // Passes the worker's pictures to a CAutoLevel of its own and returns its result. It never
    // reads m_pParam, which is why the test below can pass nullptr as the record.
    bool DoAlgorithm() override
    {
        CAutoLevel al;
        // The numbers stand for the same operations as in the empty-source test; 3 falls to the
        // default. Level runs with a cut of 2 and contrast with a cut of 1.
        switch (m_nOp)
        {
        case 0: return al.AutoLevel(m_pSrcImage, m_pDstImage, 2);
        case 1: return al.AutoLevel16(m_pSrcImage, m_pDstImage, 2);
        case 2: return al.AutoContrast(m_pSrcImage, m_pDstImage, 1);
        default: return al.AutoContrast16(m_pSrcImage, m_pDstImage, 1);
        }
    }

private:
    int m_nOp;
};

TEST(AutoLevel, HistogramStripsAreBitIdenticalWithOneAndEightHelpers)
{
    // 960000 pixels, a size meant to have the histogram counted in strips. Each strip sees only
    // part of the pixels, so a count lost or doubled in joining them could move a point and change
    // the result.
    auto src = TestImages::Noise16(1200, 800, 4, /*bNoisyAlpha=*/true);
    for (int nOp = 0; nOp < 4; nOp++)
    {
        SCOPED_TRACE(nOp);
        CHalvicImage16 first;
        // Also hands back a result in first, so that it can be compared with the run without a
        // worker. The lambda captures nOp by value and makes a new job whenever it is called.
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([nOp] { return std::make_unique<CAutoLevelJob>(nOp); },
                                                               *src, nullptr, &first));
        // And equal to a run without any worker.
        CHalvicImage16 alone;
        CAutoLevelJob job(nOp);
        ASSERT_TRUE(RunDirect(job, src.get(), &alone, nullptr));
        EXPECT_TRUE(TestImages::ImagesNear(alone, first, 0));
    }
}
} // namespace
