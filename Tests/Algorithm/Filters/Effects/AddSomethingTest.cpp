// Old-photo effect: what all-zero amounts leave, the fading ramps, the grain's spread, the scratches of both looks
// (tiny and very tall pictures included), the border darkening's cap, strips, the stored record and damaged records.
#include "Src/Algorithm/Filters/Effects/AddSomething.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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
using PARAM = CAddSomething::_PARAM_;

// The centre is given in percent of the width and height, so the defaults of 50 put it in the
// middle. The record's nSize is left as PARAM's own constructor sets it, which the replay test
// below expects to be 32.
PARAM Record(int32_t nNoise, int32_t nFading, bool bFilm, int32_t nScratch, int32_t nDarkCorner, int32_t nCX = 50,
             int32_t nCY = 50)
{
    PARAM p;
    p.m_nNoise = nNoise;
    p.m_nFading = nFading;
    p.m_bFilm = bFilm ? 1 : 0;
    p.m_nScratch = nScratch;
    p.m_nDarkCorner = nDarkCorner;
    p.m_nCenterX = nCX;
    p.m_nCenterY = nCY;
    return p;
}

// Each call builds a fresh effect object and sets its seed before the run, so two calls with equal
// arguments can be compared pixel for pixel. Tests that compare different amounts rely on the
// shared default seed of 1.
bool Age(CHalvicImage16* pSrc, CHalvicImage16* pDst, const PARAM& rec, uint32_t uSeed = 1)
{
    CAddSomething alg;
    alg.m_uSeed = uSeed;
    return RunDirect(alg, pSrc, pDst, &rec);
}

// Takes each colour component from 16 bits down to its 8-bit sRGB step and back up to that step's
// 16-bit level, leaving alpha alone. This is the loss expected of a pixel that passes through the
// border stage without being darkened.
CPixel16 RoundTrip(CPixel16 p)
{
    return CPixel16(g_sRGB[g_sRGBTab[p.r]], g_sRGB[g_sRGBTab[p.g]], g_sRGB[g_sRGBTab[p.b]], p.a);
}

TEST(AddSomething, ZeroAmountsTouchOnlyPixelsBeyondHalfTheRadius)
{
    auto src = TestImages::Noise16(120, 90, 3, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    // An off-centre point on a picture that is not square makes a mix-up of the two axes show as a
    // misplaced circle.
    ASSERT_TRUE(Age(src.get(), &dst, Record(0, 0, false, 0, 0, 30, 60)));
    // Centre (36, 54), radius unit 90 / 2.5 = 36: within 18 pixels unchanged, beyond only the sRGB round trip.
    int nInside = 0;
    for (int y = 0; y < 90; y++)
        for (int x = 0; x < 120; x++)
        {
            const CPixel16 p = src->GetPixel(x, y);
            // A pixel exactly 18 away, such as (54, 54), gives d = 0.5 and still has to come
            // through bit for bit.
            const double d = std::hypot(x - 36.0, y - 54.0) / 36.0;
            nInside += d <= 0.5;
            ASSERT_EQ(dst.GetPixel(x, y), d <= 0.5 ? p : RoundTrip(p)) << x << "," << y;
        }
    // The circle of radius 18 lies wholly inside the picture and covers about 3.14 * 18 * 18 =
    // 1018 pixels, so this shows that the exact comparison really ran over the whole disc.
    EXPECT_GT(nInside, 900);
}

TEST(AddSomething, FullFadingMapsBlackAndWhiteOntoTheTintRamp)
{
    const struct
    {
        // Black and white are the two ends of each component's ramp, so these pairs pin both its
        // offset and its slope. The odd alpha of 321 shows that fading leaves alpha alone.
        bool bFilm;
        CPixel16 black, white;
    } cases[] = {
        {false, CPixel16(8000, 6000, 4000, 321), CPixel16(60000, 59000, 58000, 321)},
        {true, CPixel16(6000, 5000, 500, 321), CPixel16(60000, 50000, 47000, 321)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bFilm ? "film" : "photo");
        // Black left of the centre, white right of it, both well inside half the radius unit.
        auto src = std::make_unique<CHalvicImage16>();
        src->Create(100, 100);
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 100; x++)
                *src->GetBuffer(x, y) = x < 50 ? CPixel16(0, 0, 0, 321) : CPixel16(65535, 65535, 65535, 321);
        CHalvicImage16 dst;
        ASSERT_TRUE(Age(src.get(), &dst, Record(0, 100, c.bFilm, 0, 0)));
        // The radius unit is 100 / 2.5 = 40, so pixels up to 20 from (50, 50) escape the border
        // stage's rounding. The two pixels read are 5 away, which is why exact values can be
        // expected.
        EXPECT_EQ(dst.GetPixel(45, 50), c.black);
        EXPECT_EQ(dst.GetPixel(55, 50), c.white);
        // Half fading: halfway between the colour and its target.
        ASSERT_TRUE(Age(src.get(), &dst, Record(0, 50, c.bFilm, 0, 0)));
        // The source is 0 here, so halfway is half the target: 8000 gives 4000 for the photo look,
        // 500 gives 250 for film. The black targets are all even, so no rounding enters.
        EXPECT_EQ(dst.GetPixel(45, 50), CPixel16(c.black.r / 2, c.black.g / 2, c.black.b / 2, 321));
    }
}

TEST(AddSomething, GrainOfStrengthOneStaysWithinEightyAndNearZero)
{
    // A mid-range grey leaves room for offsets of 80 either way, so clipping cannot distort the
    // measured spread.
    auto src = TestImages::Flat16(40, 40, CPixel16(30000, 30000, 30000));
    CHalvicImage16 dst;
    // Only the pixels within half the radius unit (8 pixels) of the centre are read: the border stage leaves them.
    ASSERT_TRUE(Age(src.get(), &dst, Record(1, 0, false, 0, 0)));
    int nMin = 0, nMax = 0;
    double dAbs = 0;
    int n = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
        {
            if (std::hypot(x - 20.0, y - 20.0) / 16.0 > 0.5)
                continue;
            const CPixel16 p = dst.GetPixel(x, y);
            // One offset is shared by the three components: the grain changes brightness and never
            // tints a neutral pixel.
            ASSERT_TRUE(p.r == p.g && p.g == p.b);
            const int nOffset = int(p.r) - 30000;
            nMin = std::min(nMin, nOffset);
            nMax = std::max(nMax, nOffset);
            dAbs += std::abs(nOffset);
            n++;
        }
    // The bounds differ because v runs from -80 to 79: 80 * 80 / 80 = 80 on the dark side, but 79
    // * 79 / 80 = 78 after truncation on the light side.
    EXPECT_GE(nMin, -80);
    EXPECT_LE(nMax, 78);
    // Passing 40 takes a |v| of at least 57, since 57 * 57 / 80 = 40.6. Grain that is far too weak
    // would meet the two bounds above but fail here.
    EXPECT_LT(nMin, -40);
    EXPECT_GT(nMax, 40);
    // |offset| = |v|^2 / 80 for v uniform in -80..79: a mean of about 80 / 3.
    EXPECT_NEAR(dAbs / n, 80.0 / 3, 5.0);
}

TEST(AddSomething, FilmScratchesAreDarkAndPhotoScratchesLight)
{
    auto src = TestImages::Flat16(300, 200, CPixel16(30000, 30000, 30000));
    CHalvicImage16 plain;
    // The baseline is a run without scratches, not the source, because the border stage rounds the
    // outer pixels in both runs. What then differs comes from the scratches or the film flag.
    ASSERT_TRUE(Age(src.get(), &plain, Record(0, 0, false, 0, 0)));
    for (bool bFilm : {true, false})
    {
        SCOPED_TRACE(bFilm ? "film" : "photo");
        CHalvicImage16 dst;
        ASSERT_TRUE(Age(src.get(), &dst, Record(0, 0, bFilm, 100, 0)));
        int nChanged = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 300; x++)
            {
                const CPixel16 p = dst.GetPixel(x, y), q = plain.GetPixel(x, y);
                if (p == q)
                    continue;
                nChanged++;
                if (bFilm)
                    ASSERT_LT(p.r, q.r) << x << "," << y;
                else
                    ASSERT_GT(p.r, q.r) << x << "," << y;
            }
        // Without this count, a run that drew nothing would pass, as equal pixels are skipped
        // above.
        EXPECT_GT(nChanged, 20);
    }
}

TEST(AddSomething, PhotoScratchesNeedRoomAndFilmScratchesAnyHeight)
{
    // Width + height below 30: no scratch table, nothing drawn.
    auto tiny = TestImages::Flat16(14, 15, CPixel16(30000, 30000, 30000));
    // 14 + 15 = 29 is the largest sum still below the limit of 30.
    CHalvicImage16 plain, scratched;
    ASSERT_TRUE(Age(tiny.get(), &plain, Record(0, 0, false, 0, 0)));
    ASSERT_TRUE(Age(tiny.get(), &scratched, Record(0, 0, false, 100, 0)));
    EXPECT_TRUE(TestImages::ImagesNear(scratched, plain, 0));

    // A film strip taller than 65536 rows: the row pattern covers every row.
    auto tall = TestImages::Flat16(8, 70000, CPixel16(30000, 30000, 30000));
    CHalvicImage16 tallPlain, tallScratched;
    ASSERT_TRUE(Age(tall.get(), &tallPlain, Record(0, 0, true, 0, 0)));
    ASSERT_TRUE(Age(tall.get(), &tallScratched, Record(0, 0, true, 100, 0)));
    // Only rows from 66000 on are counted, all past 65536, so a pattern that ended at that row
    // would leave the count at 0.
    int nLowChanged = 0;
    for (int y = 66000; y < 70000; y++)
        for (int x = 0; x < 8; x++)
            nLowChanged += !(tallScratched.GetPixel(x, y) == tallPlain.GetPixel(x, y));
    EXPECT_GT(nLowChanged, 0);
}

TEST(AddSomething, BorderDarkeningIsCappedAt26Of256)
{
    auto src = TestImages::Flat16(100, 100, CPixel16(65535, 65535, 65535));
    CHalvicImage16 dst;
    ASSERT_TRUE(Age(src.get(), &dst, Record(0, 0, false, 0, 60, 0, 0)));
    // From the corner (0, 0) with a unit of 40: (99, 99) lies 3.5 units away, t = 1, k = 230.
    const uint16_t nCapped = g_sRGB[(255 * 26) >> 8];
    // 256 - 230 = 26 parts of 256 remain, so white ends at 8-bit grey (255 * 26) >> 8 = 25 and not
    // at black.
    EXPECT_EQ(dst.GetPixel(99, 99), CPixel16(nCapped, nCapped, nCapped));
    // (10, 10) is 14.1 pixels out, or 0.35 units, and so still untouched. The loop below starts at
    // 20, already 0.7 units out, and allows equal neighbours because the cap and the 8-bit steps
    // both make plateaus.
    EXPECT_EQ(dst.GetPixel(10, 10), CPixel16(65535, 65535, 65535));
    // Darker the farther out along the diagonal.
    for (int i = 20; i < 99; i++)
        EXPECT_LE(dst.GetPixel(i + 1, i + 1).r, dst.GetPixel(i, i).r) << i;
}

TEST(AddSomething, WorksInPlaceAndRepeatsWithItsSeed)
{
    auto src = TestImages::Ramp16(120, 80);
    auto inPlace = TestImages::Ramp16(120, 80);
    // Grain, fading, scratches and border are all switched on, so the in-place run covers each
    // stage reading what an earlier one wrote.
    const PARAM rec = Record(20, 40, false, 50, 30);
    CHalvicImage16 dst;
    ASSERT_TRUE(Age(src.get(), &dst, rec, 8));
    ASSERT_TRUE(Age(inPlace.get(), inPlace.get(), rec, 8));
    EXPECT_TRUE(TestImages::ImagesNear(*inPlace, dst, 0));
    CHalvicImage16 other;
    ASSERT_TRUE(Age(src.get(), &other, rec, 9));
    EXPECT_FALSE(TestImages::ImagesNear(other, dst, 0)) << "another seed, other grain";
}

TEST(AddSomething, StripsGiveTheOneTaskResult)
{
    auto src = TestImages::Noise16(1200, 800, 5, /*bNoisyAlpha=*/true);
    for (bool bFilm : {false, true})
    {
        PARAM rec = Record(30, 60, bFilm, 40, 50, 40, 55);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
            [] {
                // The factory fixes the seed because the grain depends on it; otherwise runs with
                // different helper counts could differ for that reason alone.
                auto p = std::make_unique<CAddSomething>();
                p->m_uSeed = 12;
                return p;
            },
            *src, &rec));
    }
}

TEST(AddSomething, RecordReplaysFromItsBytes)
{
    // Step 39 as first stored: grain 10, fading 70, film, scratches 20, border 40, centre (50, 50).
    std::vector<uint8_t> rg;
    // The layout is the size in two bytes, two zero bytes, then the fields from offset 4. The film
    // flag is one byte at offset 12, and three bytes of padding bring the scratches to offset 16.
    PutU16(rg, 32);
    PutU16(rg, 0);
    PutI32(rg, 10);
    PutI32(rg, 70);
    rg.push_back(1);
    rg.insert(rg.end(), 3, 0);
    PutI32(rg, 20);
    PutI32(rg, 40);
    PutI32(rg, 50);
    PutI32(rg, 50);
    ASSERT_EQ(rg.size(), 32u);
    PARAM replayed;
    ASSERT_TRUE(CopyParamRecord(replayed, rg.data(), rg.size()));
    auto src = TestImages::Ramp16(90, 60);
    CHalvicImage16 a, b;
    ASSERT_TRUE(Age(src.get(), &a, replayed, 4));
    ASSERT_TRUE(Age(src.get(), &b, Record(10, 70, true, 20, 40), 4));
    EXPECT_TRUE(TestImages::ImagesNear(a, b, 0));
    const PARAM defaults;
    EXPECT_EQ(defaults.nSize, 32);
    // The OR is 0 only when all four amounts are 0, negative values included.
    EXPECT_EQ(defaults.m_nNoise | defaults.m_nFading | defaults.m_nScratch | defaults.m_nDarkCorner, 0);
}

TEST(AddSomething, HostileRecordsFailOrGiveADefinedResult)
{
    for (bool bFilm : {false, true})
    {
        const PARAM valid = Record(10, 50, bFilm, 30, 40);
        // The numbers are byte offsets into the record and must follow PARAM's layout; a field
        // that moves has to be moved here too.
        const auto rgCases = HostileRecords::Make(&valid, sizeof(valid),
                                                  {{"noise", 4, HostileRecords::I32},
                                                   {"fading", 8, HostileRecords::I32},
                                                   {"film", 12, HostileRecords::U8},
                                                   {"scratch", 16, HostileRecords::I32},
                                                   {"dark corner", 20, HostileRecords::I32},
                                                   {"centre x", 24, HostileRecords::I32},
                                                   {"centre y", 28, HostileRecords::I32}});
        // 1 x 1 is too small for photo scratches, 31 x 17 has room for them (48 against 30), and 2
        // x 70000 runs past 65536 rows.
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {31, 17}, {2, 70000}})
        {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            auto src = TestImages::Noise16(w, h, 6);
            ExpectHostileCasesSafe(rgCases, *src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
                PARAM param;
                // A record refused here counts as a failed run, with the destination not yet
                // touched.
                if (!CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()))
                    return false;
                return Age(src.get(), &dst, param);
            });
        }
    }
}

TEST(AddSomething, RefusesMissingPicturesAndRecords)
{
    FilterTestKit::ExpectRefusesMissingPicturesAndRecords<CAddSomething>();
}
} // namespace
