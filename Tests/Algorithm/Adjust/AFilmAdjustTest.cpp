// Film look: the all-zero copy, the gains of temperature and exposure, saturation to grey, softening and sharpening
// with the picture's edge rows, the dynamic-range step as one task, the grain, strips with any helper count, the
// stored record and damaged records.
#include "Src/Algorithm/Adjust/AFilmAdjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Src/Algorithm/Adjust/EnhanceDynamic.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Adjust/ToneTestKit.h"
#include "Tests/Algorithm/Filters/FilterTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
using PARAM = CAFilmAdjust::_PARAM_;

// Builds a record from the six adjustments in the order they are stored. The rest of the record
// stays as PARAM's default constructor sets it, so a test names only the values it is about and
// passes 0 for the others.
PARAM Record(int32_t nExposure, int32_t nDynamic, int32_t nTemperature, int32_t nSaturation, int32_t nGrain,
             int32_t nSharpness)
{
    PARAM p;
    p.m_nExposure = nExposure;
    p.m_nDynamic = nDynamic;
    p.m_nTemperature = nTemperature;
    p.m_nSaturation = nSaturation;
    p.m_nGrain = nGrain;
    p.m_nSharpness = nSharpness;
    return p;
}

// Runs the film look on the calling thread with a new CAFilmAdjust each time, so nothing carries
// over between calls. Two calls with the same record and the default seed of 1 can therefore be
// compared pixel by pixel, even with grain. pSrc and pDst may be the same picture, as WorksInPlace
// does.
bool Film(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec, uint32_t uSeed = 1)
{
    CAFilmAdjust alg;
    alg.m_uSeed = uSeed;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// The kernel blur the softening and sharpening measure against.
std::unique_ptr<CHalvicImage16> KernelBlur(const CHalvicImage16& src)
{
    // A diamond of 5 x 5 weights. The rows add up to 1 + 4 + 10 + 4 + 1 = 20, the number handed to
    // SetPattern below; a change to one weight has to change that number too.
    static const int32_t KERNEL[25] = {0, 0, 1, 0, 0, 0, 1, 2, 1, 0, 1, 2, 4, 2, 1, 0, 1, 2, 1, 0, 0, 0, 1, 0, 0};
    CPatternProcess pattern;
    auto blurred = std::make_unique<CHalvicImage16>();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void and this one returns the picture.
    EXPECT_TRUE(pattern.SetPattern(KERNEL, 20, 5, 5, 2, 2));
    EXPECT_TRUE(pattern.Apply(&src, blurred.get(), 0, -1));
    return blurred;
}

// Cuts towards zero. Callers add 0.5 first, which makes it rounding to nearest for values that are
// not negative: level 1000 with the gain 1000 / 1025 gives 975.61, plus 0.5 is 976.11, so 976.
int Truncated(double v)
{
    return static_cast<int>(v);
}

TEST(FilmAdjust, AllZeroIsAnExactCopyWithFullProgress)
{
    auto src = TestImages::Noise16(31, 17, 4, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CAFilmAdjust alg;
    // A const object without an initializer compiles only because PARAM sets its own defaults. The
    // test thus also pins that a default record means no change.
    const PARAM rec;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
    // The copy has no adjustment to work through, yet the progress must still end at 100, as after
    // a full run.
    EXPECT_EQ(alg.m_nProgCur.load(), 100);
}

TEST(FilmAdjust, TemperatureAndExposureApplyTheirGainsBelowTheShoulder)
{
    struct CASE
    {
        int32_t nTemperature, nExposure;
        double dRed, dGreen, dBlue; // gains up to the shoulder
        int nShoulderFrom;          // the first level the shoulder bends back
    };
    // The temperature rows follow a gain of 1 + |t| / 4000 for one of red and blue and its
    // reciprocal for the other, with green untouched: 100 gives 1.025 and -1500 gives 1.375.
    // Positive values lower red and raise blue, negative ones do the reverse. Exposure scales the
    // three components alike.
    const CASE rgCases[] = {
        {100, 0, 1000.0 / 1025, 1.0, 1025.0 / 1000, 65535 - 40000},
        {-100, 0, 1025.0 / 1000, 1.0, 1000.0 / 1025, 65535 - 40000},
        {-1500, 0, 1375.0 / 1000, 1.0, 1000.0 / 1375, 65535 - 40000},
        {0, 10, 2.69, 2.69, 2.69, 65535 - 50000},
    };
    auto src = ToneTestKit::GreyRamp(256, 256);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "temperature " << c.nTemperature << ", exposure " << c.nExposure);
        CHalvicImage16 dst;
        ASSERT_TRUE(Film(src.get(), &dst, Record(c.nExposure, 0, c.nTemperature, 0, 0, 0)));
        int nChecked = 0;
        for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
        {
            // The ramp is grey, so red alone stands for the source level of all three components.
            const int v = src->m_pBits[i].r;
            const CPixel16 out = dst.m_pBits[i];
            // White is tested before the shoulder check below, which would otherwise skip it,
            // since 65535 lies above the limit in every case.
            if (v == 65535)
            {
                EXPECT_EQ(out, CPixel16(65535, 65535, 65535)) << "white stays white";
            }
            if (v > c.nShoulderFrom)
                continue;
            // Fatal assertions stop at the first wrong level instead of reporting thousands of
            // them. Within the compared range the cap at 65535 is not reached: the largest
            // products are about 25535 * 1.375 = 35111 and 15535 * 2.69 = 41789.
            ASSERT_EQ(out.r, std::min(65535, Truncated(v * c.dRed + 0.5))) << "level " << v;
            ASSERT_EQ(out.g, std::min(65535, Truncated(v * c.dGreen + 0.5))) << "level " << v;
            ASSERT_EQ(out.b, std::min(65535, Truncated(v * c.dBlue + 0.5))) << "level " << v;
            nChecked++;
        }
        // Guards against a loop that passes because nearly every pixel was skipped.
        EXPECT_GT(nChecked, 10000);
    }
}

TEST(FilmAdjust, SaturationMinusFiftyGivesGrey)
{
    auto src = TestImages::Checker16(40, 30, 5, CPixel16(34000, 21000, 26000), CPixel16(18000, 29000, 36000));
    CHalvicImage16 dst;
    ASSERT_TRUE(Film(src.get(), &dst, Record(0, 0, 0, -50, 0, 0)));
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
    {
        const CPixel16 p = dst.m_pBits[i];
        // One level of difference is allowed between neighbouring components for rounding, so red
        // and blue may lie up to two apart.
        ASSERT_LE(std::abs(p.r - p.g), 1) << i;
        ASSERT_LE(std::abs(p.g - p.b), 1) << i;
    }
    // Plus fifty pushes the colours further apart.
    ASSERT_TRUE(Film(src.get(), &dst, Record(0, 0, 0, 50, 0, 0)));
    // The bound is 13000, the distance of red and green in the first checker colour. The second
    // colour has only 11000 between them, so the check holds for either colour only if the
    // distance really grew.
    EXPECT_GT(std::abs(dst.m_pBits[0].r - dst.m_pBits[0].g), 34000 - 21000);
}

TEST(FilmAdjust, SofteningAndSharpeningSpareTheTwoEdgeRowsOfAOneTaskPicture)
{
    auto src = TestImages::Noise16(40, 30, 9, /*bNoisyAlpha=*/true);
    auto blurred = KernelBlur(*src);
    // The amount is in thirtieths of the difference from the blur: -30 removes the difference, 30
    // adds it once more, and 50 adds five thirds of it.
    for (int32_t nSharpness : {-30, 30, 50})
    {
        SCOPED_TRACE(nSharpness);
        CHalvicImage16 dst;
        ASSERT_TRUE(Film(src.get(), &dst, Record(0, 0, 0, 0, 0, nSharpness)));
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++)
            {
                const CPixel16 s = src->GetPixel(x, y), b = blurred->GetPixel(x, y), o = dst.GetPixel(x, y);
                ASSERT_EQ(o.a, s.a);
                // The kernel reaches two rows up and down, so rows 0, 1, 28 and 29 of the 30 must
                // come back unchanged. The outer columns get no such exception: they are compared
                // with what KernelBlur gives there.
                if (y < 2 || y >= 28)
                {
                    ASSERT_EQ(o, s) << "edge row " << y << " changed";
                    continue;
                }
                // Multiplies before dividing, in integers, so the quotient is cut towards zero: a
                // level of 1000 over a blur of 993 with sharpness 50 gives 7 * 50 / 30 = 11, so
                // 1011. Dividing first would lose the fraction. The clamp matters because
                // sharpening noise overshoots both ends of the range.
                const auto Expected = [&](int c, int blur) {
                    return std::clamp(c + (c - blur) * nSharpness / 30, 0, 65535);
                };
                ASSERT_EQ(o.r, Expected(s.r, b.r)) << x << "," << y;
                ASSERT_EQ(o.g, Expected(s.g, b.g)) << x << "," << y;
                ASSERT_EQ(o.b, Expected(s.b, b.b)) << x << "," << y;
                if (nSharpness == -30)
                {
                    ASSERT_EQ(o, CPixel16(b.r, b.g, b.b, s.a)) << "softening by 30 is the kernel blur";
                }
            }
    }
}

TEST(FilmAdjust, DynamicRangeCompressionRunsOnTheWholePictureAsOneTask)
{
    // Large enough to be cut into strips otherwise; strips would smooth each with its own radius and show seams.
    auto src = TestImages::Disc16(1000, 950, 300, 200, CPixel16(60000, 52000, 40000), CPixel16(1500, 2500, 4000));
    CHalvicImage16 film, whole;
    const PARAM rec = Record(0, 30, 0, 0, 0, 0);
    CTestAlgorithmWorker worker(8);
    ASSERT_TRUE(worker.Started());
    CAFilmAdjust alg;
    ASSERT_TRUE(worker.Run(alg, src.get(), &film, const_cast<PARAM*>(&rec)));

    // The settings that a film dynamic of 30 has to amount to. Film look and dynamic step are
    // compared with tolerance 0, so a change to the film look's mapping of this value must be made
    // here as well.
    CEnhanceDynamic::_PARAM_ hdr;
    hdr.m_nMode = CEnhanceDynamic::MODE_SINGLE_HDR;
    hdr.m_dRatio = 2.0;
    hdr.m_nShadow = 60;
    hdr.m_nHighlight = 60;
    hdr.m_nSmooth = 20;
    hdr.m_nLocalContrast = 90;
    CEnhanceDynamic dynamic;
    // The reference runs through RunDirect, without the worker that the film run above was given.
    ASSERT_TRUE(RunDirect(dynamic, src.get(), &whole, &hdr));
    EXPECT_TRUE(TestImages::ImagesNear(film, whole, 0));
    // Without this check the test would also pass if both runs merely copied the source.
    EXPECT_FALSE(TestImages::ImagesNear(film, *src, 1000)) << "the compression changed nothing";
}

TEST(FilmAdjust, GrainIsMonochromeStrongerInTheShadowsAndFollowsTheSeed)
{
    // Squares of 32 pixels in a 64 x 48 picture give large areas of just two grey levels, one dark
    // and one bright, both reaching well inside the frame that gets no grain.
    auto src = TestImages::Checker16(64, 48, 32, CPixel16(5000, 5000, 5000), CPixel16(60000, 60000, 60000));
    CHalvicImage16 dst, again, other;
    const PARAM rec = Record(0, 0, 0, 0, 60, 0);
    ASSERT_TRUE(Film(src.get(), &dst, rec, 5));
    ASSERT_TRUE(Film(src.get(), &again, rec, 5));
    ASSERT_TRUE(Film(src.get(), &other, rec, 6));
    EXPECT_TRUE(TestImages::ImagesNear(dst, again, 0)) << "the same seed gives the same grain";
    EXPECT_FALSE(TestImages::ImagesNear(dst, other, 0)) << "another seed gives other grain";
    double dDark = 0, dBright = 0;
    int nDark = 0, nBright = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
        {
            const CPixel16 s = src->GetPixel(x, y), o = dst.GetPixel(x, y);
            // The source is grey, so equal components afterwards mean that the same grain was
            // added to all three.
            ASSERT_EQ(o.r, o.g);
            ASSERT_EQ(o.g, o.b);
            if (y == 0 || y == 47 || x == 0 || x == 63)
            {
                ASSERT_EQ(o, s) << "the outermost rows and columns get no grain";
                continue;
            }
            // Sums the size of the change separately for each tone. The threshold of 30000 only
            // has to part the levels 5000 and 60000; the frame pixels were skipped above and enter
            // neither the sums nor the counts.
            const double d = std::abs(static_cast<int>(o.r) - static_cast<int>(s.r));
            (s.r < 30000 ? dDark : dBright) += d;
            (s.r < 30000 ? nDark : nBright)++;
        }
    dDark /= nDark;
    dBright /= nBright;
    // A floor for the bright grain, so that the ratio below compares real grain and not two values
    // near zero. Together the two checks demand more than 30 levels on average in the dark
    // squares.
    EXPECT_GT(dBright, 20.0);
    EXPECT_GT(dDark, 1.5 * dBright) << "dark " << dDark << ", bright " << dBright;
}

TEST(FilmAdjust, GrainOfZeroOrLessAddsNothing)
{
    auto src = TestImages::Noise16(30, 20, 2, /*bNoisyAlpha=*/true);
    // INT32_MIN has no positive counterpart in 32 bits, so code that negates the amount or takes
    // its absolute value would overflow on it.
    for (int32_t nGrain : {-1, -100000, INT32_MIN})
    {
        CHalvicImage16 dst;
        ASSERT_TRUE(Film(src.get(), &dst, Record(0, 0, 0, 0, nGrain, 0)));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0)) << nGrain;
    }
}

TEST(FilmAdjust, StripsGiveTheSameResultWithEveryHelperCount)
{
    auto src = TestImages::Noise16(1200, 800, 8, /*bNoisyAlpha=*/true);
    // The dynamic values -30, 0 and 20 cover both signs and none at all, each combined with
    // exposure, grain and sharpness. They differ from each other, which is why the trace names the
    // case by this value alone.
    for (PARAM rec : {Record(3, -30, -400, 20, 40, 25), Record(-4, 0, 900, -20, 10, -20), Record(2, 20, 0, 0, 30, 10)})
    {
        SCOPED_TRACE(::testing::Message() << "dynamic " << rec.m_nDynamic);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
            [] {
                auto p = std::make_unique<CAFilmAdjust>();
                // The helper gets its algorithm objects from this function, so the seed is fixed
                // here. Grain follows the seed, and runs with different seeds would differ for
                // reasons that have nothing to do with strips.
                p->m_uSeed = 77;
                return p;
            },
            *src, &rec));
    }
}

TEST(FilmAdjust, WorksInPlace)
{
    // A plain copy, several adjustments chained, and the dynamic-range compression alone.
    for (const PARAM& rec : {Record(0, 0, 0, 0, 0, 0), Record(2, -10, 300, 10, 20, 20), Record(0, 15, 0, 0, 0, 0)})
    {
        auto src = TestImages::Noise16(50, 40, 3);
        CHalvicImage16 dst;
        ASSERT_TRUE(Film(src.get(), &dst, rec));
        // This run must come second, because it overwrites the source that the run above still
        // needs.
        ASSERT_TRUE(Film(src.get(), src.get(), rec));
        EXPECT_TRUE(TestImages::ImagesNear(*src, dst, 0));
    }
}

TEST(FilmAdjust, StepOneReplaysFromItsStoredBytes)
{
    // As the film dialog stores it: exposure 4, contrast 20, temperature 600, saturation 15, no grain, sharpness 20.
    const PARAM rec = Record(4, -20, 600, 15, 0, 20);
    const std::vector<uint8_t> rgStored = ToneTestKit::GoldenRecordBytes("FilmAdjustParam.bin", rec);
    // Six adjustments of 4 bytes each at offsets 4 to 24, after the first 4 bytes, make 28. A
    // changed size would mean that records already stored no longer fit.
    ASSERT_EQ(rgStored.size(), 28u);
    auto src = TestImages::Ramp16(60, 40);
    CHalvicImage16 replayed, direct;
    ASSERT_TRUE(ToneTestKit::ReplayStoredStep(1, rgStored, *src, replayed));
    // Grain is 0 in this record, so the comparison does not depend on which seed the replay uses.
    ASSERT_TRUE(Film(src.get(), &direct, rec));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    EXPECT_FALSE(TestImages::ImagesNear(replayed, *src, 100));
}

TEST(FilmAdjust, HostileRecordsFailOrGiveADefinedResult)
{
    const PARAM valid = Record(3, -20, 500, 10, 20, 15);
    // The offsets are those of the stored layout and must move with the fields of PARAM.
    const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                              {{"exposure", 4, HostileRecords::I32},
                                               {"dynamic", 8, HostileRecords::I32},
                                               {"temperature", 12, HostileRecords::I32},
                                               {"saturation", 16, HostileRecords::I32},
                                               {"grain", 20, HostileRecords::I32},
                                               {"sharpness", 24, HostileRecords::I32}});
    // One pixel is smaller than the 5 x 5 kernel in both directions and consists of nothing but
    // edge; 23 x 17 also has an interior.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {23, 17}})
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto src = TestImages::Noise16(w, h, 6);
        // PARAM is named explicitly because it cannot be deduced from a lambda passed for a
        // std::function parameter.
        ExpectHostileRecordsSafe<PARAM>(rgCases, *src, [&](const PARAM& param, CHalvicImage16& dst) {
            return Film(src.get(), &dst, param);
        });
    }
}

TEST(FilmAdjust, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CAFilmAdjust>();
}
} // namespace
